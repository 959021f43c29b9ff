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
// No glyph ever goes out as a control byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/renderer.h"

namespace platform {

// A cell shows a character: the UTF-8 of a grapheme cluster (a code page 437
// character is held as the UTF-8 of its glyph). A wide character takes two
// cells: its own, of width 2, and the one to its right, of width 0 and empty.
struct GridCell {
  std::string glyph = " ";
  std::uint8_t attr = kNormalAttr;
  std::uint8_t width = 1;
  bool underline = false; // shown underlined, whatever the attribute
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
  // Shows `cluster` (UTF-8, `width` 1 or 2 cells) at (row, col). A control
  // or bidirectional formatting character shows as "?"; a wide character
  // that does not fit on the row as a blank.
  void Set(int row, int col, std::string_view cluster, std::uint8_t attr, int width = 1);
  // Writes `text` from (row, col) on, cut at the right edge: UTF-8 with
  // `utf8`, otherwise code page 437 characters. Returns the column after it.
  int Write(int row, int col, std::string_view text, std::uint8_t attr, bool utf8 = false);
  // Underlines the cells of row `row` from column `from` to `to`.
  void Underline(int row, int from, int to);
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
  void Scroll(int top, int bottom, std::uint8_t attr, bool up);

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
