// The option screens: before anything is printed, a menu box lists the print
// options of the output with their current values. Enter (or an option's
// letter) steps a choice to its next value, flips a yes/no option or opens a
// number box; F1 starts printing with the values shown; Esc or the eXit item
// goes back to the main menu.
//
// Calling protocol, the same for all four screens: the caller sets the
// settings' starting values, calls ShowOptionHelp, calls the screen once for
// the refresh pass (which fills in every value and shows nothing) and once
// for the user's pass. Then, if state.leaveToMenu, nothing is printed;
// otherwise the output is made with the settings. Each screen returns
// whether the user acted on any item.
#pragma once

#include <string>
#include <vector>

#include "formatter/script_settings.h"
#include "prompter/prompter_settings.h"
#include "screens/screen_context.h"

namespace screens {

// What the option screens keep between calls, and leaveToMenu, which the
// drivers read.
struct OptionScreenState {
  struct Screen {
    int optionCursor = 1;
    std::vector<std::string> items; // level byte and label, with the value written in
  };
  Screen twoColumn, prompter, sceneSort, printExisting;
  bool leaveToMenu = false;
};

enum class OptionPass { refresh, user };

// Where a screen's box stands (its top left corner) and which pass it is.
struct OptionScreenCall {
  int row = 3;
  int col = 1;
  OptionPass pass = OptionPass::user;
};

// The source path on status row 1, and the help line on row boxRow + 3.
void ShowOptionHelp(ScreenContext& ui, const std::string& sourcePath, int boxRow);

// `firstPageNumber` is the script's (the lower bound of the page range).
bool RunTwoColumnOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         int firstPageNumber, const OptionScreenCall& call);
// `firstSceneOffset` is the first scene number less one.
bool RunPrompterOptions(ScreenContext& ui, OptionScreenState& state, prompter::PrompterSettings& options,
                        int firstSceneOffset, const OptionScreenCall& call);
bool RunSceneSortOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         const OptionScreenCall& call);
// Copies, pause and port for printing a file as it is; `title` is the
// screen's bottom title ("Print existing ASCII file" and so on).
bool RunPrintExistingOptions(ScreenContext& ui, OptionScreenState& state, const std::string& title,
                             formatter::OutputSettings& output, const OptionScreenCall& call);

} // namespace screens
