// The first two screens of the program: the title screen, shown once at
// start-up, and the main menu from which every function is chosen.
//
// The main loop reads the title screen's answer key itself and dispatches on
// the item number RunMainMenu leaves in mainChoice.
#pragma once

#include <array>
#include <string>

#include "screens/screen_context.h"

namespace screens {

// Item numbers of the main menu.
enum MainChoice : int {
  choiceTwoColumn = 1,
  choicePrompter = 2,
  choiceSceneSort = 3,
  choicePrintExisting = 4, // opens the sub-box; never returned
  choicePrintAscii = 5,
  choicePrintTwoColumn = 6,
  choicePrintPrompter = 7,
  choicePrintSceneSort = 8,
  choicePrintManual = 9,
  choiceExit = 10,
};

// The main menu's items: level byte (0 main box, 1 the sub-box of item 4)
// and text.
const std::array<std::string, 10>& MainMenuItems();

// The title screen and its status line ("To continue, press any key.  To
// eXit, press X."). Reads no key.
void ShowTitleScreen(ScreenContext& ui);

// The two help lines of the main menu, as coloured strings (the mono variant
// on a mono display).
std::string MainMenuHelpLine1(const ScreenContext& ui);
std::string MainMenuHelpLine2(const ScreenContext& ui);
// The line under them that tells of the help: F1 or "?" open the manual.
std::string MainMenuHelpLine3(const ScreenContext& ui);

// Runs the main menu with its box at (row, col). On return mainChoice holds
// the item chosen (5 to 8 from the sub-box); Command is cmdExit when Esc was
// pressed in the main box.
void RunMainMenu(ScreenContext& ui, int row, int col, int& mainChoice);

} // namespace screens
