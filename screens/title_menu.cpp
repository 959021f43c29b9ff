/*
 * Draws the opening screen and runs the main menu, both by filling in a toolkit spec from the
 * colours in ScreenContext and handing it to the toolkit to draw. The menu entries are strings
 * whose first byte is their menu level, and their order in the array fixes the numbers that the
 * caller dispatches on. The help lines are only built here, with colour changes embedded in the
 * text; showing them is left to the caller. ShowTitleScreen clears the screen first, while
 * RunMainMenu works over what is already there and puts the toolkit's window record back when the
 * menu ends.
 */
#include "screens/title_menu.h"

#include <vector>

#include "toolkit/menu.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

std::string Item(int level, const char* text) {
  // Level 0 is a real NUL byte at the front, so the string has to be built by length; a C string
  // starting with it would be empty.
  return std::string(1, static_cast<char>(level)) + text;
}

// A line of the title window, centred in its 75 columns.
std::string Centred(const std::string& text) {
  const std::size_t room = 75;
  // An odd column left over falls to the right: the 11 characters of "Version 4.1" get (75 - 11) /
  // 2 = 32 blanks before them. The test also keeps the unsigned subtraction from wrapping on text
  // wider than the room.
  return text.size() >= room ? text : std::string((room - text.size()) / 2, ' ') + text;
}

} // namespace

// The entry at index i answers to MainChoice i + 1, so a reordering here must be matched in that
// enum.
const std::array<std::string, 10>& MainMenuItems() {
  static const std::array<std::string, 10> items = {
      Item(0, "Two-column output to printer, screen, disk or PDF"),
      Item(0, " Prompter output to printer, screen, disk or PDF"),
      Item(0, "    Sort scenes according to first video line"),
      Item(0, "     print Existing files with no formatting"),
      Item(1, "Full-width ASCII text file"),
      Item(1, " existing Two-column file"),
      Item(1, "  existing Prompter file"),
      Item(1, " existing Scene sort file"),
      Item(0, "            print the FFR mini-manual"),
      Item(0, "        eXit from program - or press <ESC>"),
  };
  return items;
}

void ShowTitleScreen(ScreenContext& ui) {
  toolkit::ToolkitState& tk = ui.tk;
  ClearScreen(tk);
  std::vector<std::string> lines = {
      "",
      Centred("F  O  L  I  O  F  R  A  M  E"),
      "",
      Centred("Version 4.1"),
      "",
      Centred("Scripts for audio and video production"),
      "",
      "",
      Centred("Type your script as plain text, with dot commands such as .V and .A"),
      Centred("for the VIDEO and the AUDIO column, and Folioframe lays it out as"),
      "",
      Centred("a two-column AV script with scene numbers and page headings,"),
      Centred("a prompter script of the words to be spoken,"),
      Centred("or a list of the scenes in the order of their first pictures,"),
      "",
      Centred("for the printer, the screen or a disk file."),
      "",
      "",
      Centred("The mini-manual, FOLIOFRM.DOC, tells how."),
      "",
  };
  toolkit::BoxSpec box;
  box.lines = lines;
  box.style = toolkit::frameDouble;
  box.frameAttr = ui.scheme.FrameColor;
  box.textAttr = ui.scheme.InfoTextColor;
  box.topTitle = "Folioframe 4.1";
  box.bottomTitle = "Two-column, prompter and scene-sort scripts";
  box.topTitleAttr = box.bottomTitleAttr = ui.scheme.ReverseColor;
  int row = 0, col = 0;
  toolkit::ShowBox(tk, box, true, platform::kScreenCols - 1, row, col);
  // The 17 blanks centre the 46 visible characters on 80 columns; the colour changes take up no
  // column.
  ShowStatusLine(tk, platform::kScreenRows,
                 Colour(7) + std::string(17, ' ') + "To continue, press any key.  To e" + Colour(14) + "X" +
                     Colour(7) + "it, press " + Colour(14) + "X" + Colour(7) + ".");
}

std::string MainMenuHelpLine1(const ScreenContext& ui) {
  return Colour(ui.HelpAttr()) + std::string(11, ' ') +
         "Use <SPACE> bar or arrow keys to highlight desired function.";
}

// The switch back to HelpAttr right after "L" lets the highlighted capital and "etter" read as one
// word.
std::string MainMenuHelpLine2(const ScreenContext& ui) {
  return Colour(ui.HelpAttr()) + std::string(4, ' ') + "Press " + Colour(14) + "L" + Colour(ui.HelpAttr()) +
         "etter or <ENTER> to select, <ESC> to return to previous menu box.";
}

std::string MainMenuHelpLine3(const ScreenContext& ui) {
  return Colour(ui.HelpAttr()) + std::string(19, ' ') + "Press " + Colour(14) + "F1" + Colour(ui.HelpAttr()) +
         " or " + Colour(14) + "?" + Colour(ui.HelpAttr()) + " to read the manual on this screen.";
}

void RunMainMenu(ScreenContext& ui, int row, int col, int& mainChoice) {
  toolkit::ToolkitState& tk = ui.tk;
  const toolkit::WindowRecord saved = tk.window;
  tk.window.WindowTextAttr = ui.scheme.NormalTextColor;
  tk.window.WindowHiliteAttr = ui.scheme.ActiveFieldColor;
  // Copied before the menu draws anything, so it holds the screen as it was without the boxes.
  std::vector<std::uint8_t> background(tk.ScreenTarget.begin(), tk.ScreenTarget.end());
  const auto& items = MainMenuItems();
  toolkit::MenuTreeSpec spec;
  spec.items = items;
  spec.frameAttr = ui.scheme.FrameColor;
  spec.textAttr = ui.scheme.NormalTextColor;
  spec.barAttr = ui.scheme.ReverseColor;
  spec.hotAttr = ui.scheme.HighlightColor;
  spec.disabledAttr = 0;
  spec.topRow = row;
  spec.leftCol = col;
  spec.topTitle = "Folioframe 4.1 Main Menu";
  spec.bottomTitle = toolkit::kPageIndicator;
  spec.topTitleAttr = spec.bottomTitleAttr = ui.scheme.HighlightColor;
  spec.background = background;
  // Without a help handler spec.help stays unset, so an empty function is never called.
  if (ui.help) spec.help = [&ui] { ui.help(HelpPlace::mainMenu); };
  toolkit::MenuTree(tk, spec, mainChoice);
  tk.window = saved;
}

} // namespace screens
