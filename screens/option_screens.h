// The option screens: before anything is printed, a menu box lists the print
// options of the output with their current values. Enter (or an option's
// letter) steps a choice to its next value, flips a yes/no option or opens a
// number box; F1 starts printing with the values shown; Esc or the eXit item
// goes back to the main menu.
//
// Calling protocol, the same for all four screens: the caller sets the
// settings' starting values, calls ShowOptionHelp, calls the screen once with
// `refresh` true (which fills in every value and shows nothing) and once with
// `refresh` false (the user's turn). Then, if state.leaveToMenu, nothing is
// printed; otherwise the output is made with the settings. `optionsChosen`
// tells whether the user acted on any item.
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

// The source path on status row 1, and the help line on row boxRow + 3.
void ShowOptionHelp(ScreenContext& ui, const std::string& sourcePath, int boxRow);

// `firstPageNumber` is the script's (the lower bound of the page range).
void RunTwoColumnOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         int firstPageNumber, bool& optionsChosen, int row, int col, bool refresh);
// `firstSceneOffset` is the first scene number less one.
void RunPrompterOptions(ScreenContext& ui, OptionScreenState& state, prompter::PrompterSettings& options,
                        int firstSceneOffset, bool& optionsChosen, int row, int col, bool refresh);
void RunSceneSortOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         bool& optionsChosen, int row, int col, bool refresh);
// Copies, pause and port for printing a file as it is; `title` is the
// screen's bottom title ("Print existing ASCII file" and so on).
void RunPrintExistingOptions(ScreenContext& ui, OptionScreenState& state, const std::string& title,
                             formatter::OutputSettings& output, bool& optionsChosen, int row, int col,
                             bool refresh);

} // namespace screens
