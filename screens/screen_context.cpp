/*
 * Small drawing and key helpers shared by the screens, on top of the toolkit's console. They work
 * on the one ToolkitState passed in, and those that change its text attribute put it back, so
 * callers can mix them freely with their own writing.
 */
#include "screens/screen_context.h"

#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

std::string Colour(std::uint8_t attr) {
  // Built from a list of characters because the first is a NUL, at which a C string would end.
  return std::string{'\0', static_cast<char>(attr)};
}

void ClearArea(toolkit::ToolkitState& tk, int row1, int row2, int col1, int col2) {
  platform::CellBuffer& display = tk.device->Display();
  // Both ends are included, and a range whose end lies before its start clears nothing.
  for (int row = row1; row <= row2; ++row)
    for (int col = col1; col <= col2; ++col)
      display.Set(row, col, ' ', platform::kNormalAttr);
}

void ClearScreen(toolkit::ToolkitState& tk) {
  // The viewer leaves a smaller window behind, so the full one is set before clearing. It stays
  // set afterwards.
  toolkit::Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  const std::uint8_t attr = tk.TextAttr;
  tk.TextAttr = platform::kNormalAttr;
  toolkit::ClrScr(tk);
  tk.TextAttr = attr;
}

void WriteAt(toolkit::ToolkitState& tk, int row, int col, std::string_view text, std::uint8_t attr) {
  const std::uint8_t saved = tk.TextAttr;
  tk.TextAttr = attr;
  toolkit::WriteText(tk, row, col, text);
  tk.TextAttr = saved;
}

void ShowStatusLine(toolkit::ToolkitState& tk, int row, std::string text) {
  tk.StatusRow = row;
  tk.MessageText = std::move(text);
  toolkit::ShowMessage(tk, toolkit::msgStatusLine);
}

std::uint8_t ReadAnyKey(toolkit::ToolkitState& tk) {
  toolkit::ReadCommand(tk);
  if (tk.Command == toolkit::cmdChar) return tk.KeyChar;
  if (tk.Command == toolkit::cmdExit) return 27;
  return 0;
}

namespace {

struct HelpSection {
  HelpPlace place;
  std::string_view heading;
};

constexpr HelpSection kHelpSections[] = {
    {HelpPlace::mainMenu, "The Main Menu and the Screen"},
    {HelpPlace::fileBox, "The File Dialog and the File Picker"},
    {HelpPlace::picker, "The File Dialog and the File Picker"},
    {HelpPlace::viewer, "The viewer and the mouse"},
};

} // namespace

std::string_view HelpHeading(HelpPlace place) {
  for (const HelpSection& section : kHelpSections)
    if (section.place == place) return section.heading;
  // A place without an entry gets an empty heading.
  return {};
}

} // namespace screens
