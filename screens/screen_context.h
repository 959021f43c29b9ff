// What every screen of the program draws and reads with: the toolkit, the
// colour scheme chosen at start-up, and the shared state of the field editor.
// The program builds one at start-up (a test builds one per case) and hands
// it to every screen; the screens keep nothing of their own between calls
// beyond what this holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screens/colour_scheme.h"
#include "toolkit/toolkit_state.h"

namespace screens {

// The field editor's state that outlives a field: both entry boxes save it on
// entry and put it back when they close, so a box can open over any screen.
struct EditorState {
  bool keepCursor = false;    // start the next field at keptColumn
  int keptColumn = 1;         // where the last field's cursor was left
  std::string helpLine = "N"; // shown centred on the status line; "N" shows nothing
  bool upperCase = false;     // typed letters are made capitals
};

// The screens where F1 opens the manual at their own section (and "?" too
// where it types nothing).
enum class HelpPlace : std::uint8_t { mainMenu, fileBox, picker, viewer };

// The heading of the manual's section on `place`.
std::string_view HelpHeading(HelpPlace place);

struct ScreenContext {
  explicit ScreenContext(toolkit::ToolkitState& toolkit) : tk(toolkit) {}
  ScreenContext(toolkit::ToolkitState& toolkit, const ColourScheme& colours) : tk(toolkit), scheme(colours) {}

  toolkit::ToolkitState& tk;
  ColourScheme scheme;
  EditorState editor;
  // The row the boxes of the output in progress stand from; each driver sets
  // its own (7 printing a file, 10 two-column, 12 scene sort, 14 prompter).
  int boxRow = 10;
  // Opens the manual at the section on a screen, and returns with that
  // screen as it was; empty where the program has no manual to show.
  std::function<void(HelpPlace)> help;
  // While an output is made: the pages it has made so far (-1 where it
  // counts none), and when it began; the "Lines" box shows the page it is at.
  std::function<int()> pagesMade;
  std::chrono::steady_clock::time_point madeSince;
  // Opens the file at a disk path in the user's editor, and returns with the
  // screen as it was; empty where the program has no terminal to hand over.
  std::function<void(const std::string&)> edit;

  bool Mono() const { return scheme.Mono(); }
  // The attribute of the help lines: green, or plain on a mono display.
  std::uint8_t HelpAttr() const { return Mono() ? 7 : 2; }
};

// A coloured-string escape: the text after it shows in `attr`.
std::string Colour(std::uint8_t attr);

// Blanks columns `col1` to `col2` of rows `row1` to `row2` in the plain
// attribute (light grey on black), as a cleared screen is.
void ClearArea(toolkit::ToolkitState& tk, int row1, int row2, int col1, int col2);

// Clears the whole screen in the plain attribute, with the console window
// made the whole screen first.
void ClearScreen(toolkit::ToolkitState& tk);

// Writes `text` at (row, col) in `attr`; the console's attribute is left as
// it was.
void WriteAt(toolkit::ToolkitState& tk, int row, int col, std::string_view text, std::uint8_t attr);

// Shows `text` as a status line on `row` (a msgStatusLine message).
void ShowStatusLine(toolkit::ToolkitState& tk, int row, std::string text);

// Waits for one key, or a mouse press, and returns its character: 27 for Esc
// and the right button, 0 for an extended key or another press. An extended
// key is read whole, so its scan code is never taken for a second key.
std::uint8_t ReadAnyKey(toolkit::ToolkitState& tk);

} // namespace screens
