// The first steps of most journeys through the interactive program in a
// real terminal: the main menu, then a source typed into the file box.
#pragma once

#include <string>

#include "support/tmux.h"

namespace testing_support {

inline const std::string kMainMenuTitle = "Folioframe 4.1 Main Menu";

// Starts the session `session` and waits for the main menu.
inline bool StartAtMainMenu(const Tmux& tmux, const std::string& session) {
  return tmux.Run(session) && tmux.WaitFor(kMainMenuTitle);
}

// From the main menu: the item of the keys `item`, then `name` typed over the
// name the file box proposes; waits for `next`, the screen the name leads to.
inline bool ChooseSource(const Tmux& tmux, const std::string& item, const std::string& name,
                         const std::string& next) {
  tmux.Keys(item);
  if (!tmux.WaitFor("Filename or Directory Mask")) return false;
  tmux.Keys("C-y");
  tmux.Keys("-l " + name);
  return tmux.Step("Enter", next);
}

} // namespace testing_support
