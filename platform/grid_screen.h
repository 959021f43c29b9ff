// A screen the size of the whole terminal, for a view that is not bound to
// the 80 x 25 display memory (the live prompter, which fills a terminal of
// any size from 20 x 6 up).
//
// GridFrame is what one screenful shows: a glyph and a PC attribute a cell,
// no I/O. The two functions here are pure, like the cell-buffer renderer:
// RenderGrid sends what changed between the frame the terminal shows and the
// next one; ScrollUpBytes and ScrollDownBytes move a band of rows by one line
// the way the terminal itself does it (a scroll region and a line feed at its
// bottom, or a reverse index at its top), so that a scrolling view costs one
// new line instead of a repaint. Both keep `shown` as the terminal holds it.
// No glyph ever goes out as a control byte: glyphs below 32 and 127 to 159
// are sent as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/renderer.h"

namespace platform {

struct GridCell {
  char32_t glyph = U' ';
  std::uint8_t attr = kNormalAttr;
  bool operator==(const GridCell&) const = default;
};

class GridFrame {
public:
  GridFrame() = default;
  GridFrame(int rows, int cols, std::uint8_t attr = kNormalAttr) { Reset(rows, cols, attr); }

  // Resizes and blanks every cell in `attr`.
  void Reset(int rows, int cols, std::uint8_t attr = kNormalAttr);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Rows and columns count from 1; cells outside the frame are ignored.
  const GridCell& At(int row, int col) const { return cells_[Index(row, col)]; }
  void Set(int row, int col, char32_t glyph, std::uint8_t attr);
  // Writes the code page 437 characters of `text` from (row, col) on, cut at
  // the right edge.
  void Write(int row, int col, std::string_view text, std::uint8_t attr);
  // Blanks row `row` in `attr`.
  void ClearRow(int row, std::uint8_t attr);
  // Moves rows top+1..bottom up by one, blanking row `bottom` in `attr`;
  // ScrollDown the other way.
  void ScrollUp(int top, int bottom, std::uint8_t attr);
  void ScrollDown(int top, int bottom, std::uint8_t attr);

  bool operator==(const GridFrame&) const = default;

private:
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * cols_ + (col - 1));
  }
  bool Inside(int row, int col) const { return row >= 1 && row <= rows_ && col >= 1 && col <= cols_; }

  int rows_ = 0;
  int cols_ = 0;
  std::vector<GridCell> cells_;
};

// What the terminal shows after grid bytes went out.
struct ShownGrid {
  GridFrame frame;
  Pen pen;
  bool valid = false; // false: the next RenderGrid clears and draws everything
};

// The bytes that turn what `shown` holds into `next`. When `shown` is not
// valid or its size differs, the screen is cleared and every cell drawn.
std::string RenderGrid(ShownGrid& shown, const GridFrame& next, const TerminalCaps& caps);

// The bytes that scroll rows top..bottom of the terminal up (or down) by one
// line, the new line blank in `fill`; `shown` is moved the same way. The
// scroll region is set for the move and reset afterwards, and the cursor is
// left where the terminal leaves it after the reset (top left).
std::string ScrollUpBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill, const TerminalCaps& caps);
std::string ScrollDownBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill,
                            const TerminalCaps& caps);

} // namespace platform
