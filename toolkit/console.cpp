/*
 * Writes a byte stream into a rectangular window of the display and keeps no state of its own: the
 * window bounds and attribute live in ToolkitState, and the position is the device's cursor. The
 * bounds are absolute screen cells, counted from 1 and inclusive, and the cursor is absolute too;
 * GotoXY, WhereX and WhereY convert between these and window coordinates. Write stores a character
 * and then advances the cursor, leaving it to LineFeed to scroll.
 */
#include "toolkit/console.h"

#include <cstring>

#include "toolkit/messages.h"

namespace toolkit {

namespace {

platform::CellBuffer& Display(ToolkitState& tk) {
  return tk.device->Display();
}

void LineFeed(ToolkitState& tk) {
  platform::TextDevice& d = *tk.device;
  if (d.CursorRow() < tk.WindMaxY) {
    d.SetCursorPosition(d.CursorRow() + 1, d.CursorCol());
    return;
  }
  // Scroll the window up by one row and blank its last row.
  auto bytes = Display(tk).Bytes();
  // Both bounds lie inside the window and a cell takes two bytes, so columns 11 to 20 give 10
  // cells, 20 bytes.
  const std::size_t width = static_cast<std::size_t>(tk.WindMaxX - tk.WindMinX + 1) * 2;
  // Rows are copied from the top down, so each one is read before it is overwritten; the cursor
  // stays on the bottom row.
  for (int row = tk.WindMinY; row < tk.WindMaxY; ++row)
    std::memmove(&bytes[platform::CellBuffer::Offset(row, tk.WindMinX)],
                 &bytes[platform::CellBuffer::Offset(row + 1, tk.WindMinX)], width);
  for (int col = tk.WindMinX; col <= tk.WindMaxX; ++col)
    Display(tk).Set(tk.WindMaxY, col, ' ', tk.TextAttr);
}

} // namespace

void Window(ToolkitState& tk, int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > platform::kScreenCols || y2 > platform::kScreenRows || x1 > x2 || y1 > y2)
    return;
  tk.WindMinX = x1;
  tk.WindMinY = y1;
  tk.WindMaxX = x2;
  tk.WindMaxY = y2;
  tk.device->SetCursorPosition(y1, x1);
}

void GotoXY(ToolkitState& tk, int x, int y) {
  int col = tk.WindMinX + x - 1, row = tk.WindMinY + y - 1;
  if (x < 1 || y < 1 || col > tk.WindMaxX || row > tk.WindMaxY) return;
  tk.device->SetCursorPosition(row, col);
}

int WhereX(const ToolkitState& tk) {
  return tk.device->CursorCol() - tk.WindMinX + 1;
}
int WhereY(const ToolkitState& tk) {
  return tk.device->CursorRow() - tk.WindMinY + 1;
}

void ClrScr(ToolkitState& tk) {
  for (int row = tk.WindMinY; row <= tk.WindMaxY; ++row)
    for (int col = tk.WindMinX; col <= tk.WindMaxX; ++col)
      Display(tk).Set(row, col, ' ', tk.TextAttr);
  tk.device->SetCursorPosition(tk.WindMinY, tk.WindMinX);
}

void ClrEol(ToolkitState& tk) {
  int row = tk.device->CursorRow();
  for (int col = tk.device->CursorCol(); col <= tk.WindMaxX; ++col)
    Display(tk).Set(row, col, ' ', tk.TextAttr);
}

void Write(ToolkitState& tk, std::string_view text) {
  platform::TextDevice& d = *tk.device;
  for (char c : text) {
    auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
    case 7:
      Beep(tk);
      continue;
    case 8:
      if (d.CursorCol() > tk.WindMinX) d.SetCursorPosition(d.CursorRow(), d.CursorCol() - 1);
      continue;
    case 10:
      LineFeed(tk);
      continue;
    case 13:
      d.SetCursorPosition(d.CursorRow(), tk.WindMinX);
      continue;
    default:
      break;
    }
    Display(tk).Set(d.CursorRow(), d.CursorCol(), ch, tk.TextAttr);
    if (d.CursorCol() < tk.WindMaxX) {
      d.SetCursorPosition(d.CursorRow(), d.CursorCol() + 1);
    } else {
      // The wrap happens as soon as the last column is filled, so a character in the bottom right
      // cell scrolls the window at once.
      d.SetCursorPosition(d.CursorRow(), tk.WindMinX);
      LineFeed(tk);
    }
  }
}

void WriteLn(ToolkitState& tk, std::string_view text) {
  Write(tk, text);
  Write(tk, "\r\n");
}

} // namespace toolkit
