// The console: a text window on the screen, the current text attribute and
// the text cursor, for the screens that write text as a stream (the viewer,
// the display test, the fatal-error screens). It writes into display memory
// and moves the hardware cursor; coordinates given to GotoXY and returned by
// WhereX / WhereY count from the window's top-left corner, from 1.
#pragma once

#include <string_view>

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Restricts the console to columns x1 to x2 and rows y1 to y2 of the screen
// and moves the cursor to the window's top-left corner. An invalid window is
// ignored.
void Window(ToolkitState& tk, int x1, int y1, int x2, int y2);
// Moves the cursor within the window; a position outside it is ignored.
void GotoXY(ToolkitState& tk, int x, int y);
int WhereX(const ToolkitState& tk);
int WhereY(const ToolkitState& tk);
// Blanks the window in the current attribute; the cursor goes to its corner.
void ClrScr(ToolkitState& tk);
// Blanks from the cursor to the right edge of the window.
void ClrEol(ToolkitState& tk);
// Writes text at the cursor in the current attribute. A carriage return goes
// to the window's left edge, a line feed one row down, scrolling the window
// at its bottom; text wraps at the right edge; BEL rings the bell; backspace
// moves left within the row. Every other byte is a character.
void Write(ToolkitState& tk, std::string_view text);
// Write, then a line end.
void WriteLn(ToolkitState& tk, std::string_view text = {});

} // namespace toolkit
