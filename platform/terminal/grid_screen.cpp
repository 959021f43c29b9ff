#include "platform/terminal/grid_screen.h"

#include <algorithm>

#include "platform/terminal/cell_buffer.h"
#include "platform/text/cp437.h"
#include "platform/text/text_width.h"

namespace platform {

namespace {

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendCup(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

void AppendRegion(std::string& out, int top, int bottom) {
  out += "\x1b[";
  AppendNumber(out, top);
  out += ';';
  AppendNumber(out, bottom);
  out += 'r';
}

} // namespace

void GridFrame::Reset(int rows, int cols, std::uint8_t attr) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  cells_.assign(static_cast<std::size_t>(rows_ * cols_), GridCell{" ", attr, 1});
}

void GridFrame::Set(int row, int col, std::string_view cluster, std::uint8_t attr, int width) {
  if (!Inside(row, col)) return;
  bool printable = !cluster.empty();
  std::size_t length = 0;
  for (std::size_t i = 0; printable && i < cluster.size(); i += length)
    printable = !Unprintable(DecodeAt(cluster, i, length));
  // A wide character whose right half would fall off the row, or one over
  // a cell already holding half of another, is not shown.
  if (width == 2 && col == cols_) {
    cluster = " ";
    width = 1;
  }
  GridCell& cell = cells_[Index(row, col)];
  if (cell.width == 0 && col > 1) cells_[Index(row, col - 1)] = {" ", attr, 1};
  if (cell.width == 2 && col < cols_) cells_[Index(row, col + 1)] = {" ", attr, 1};
  cell = {std::string(printable ? cluster : "?"), attr, static_cast<std::uint8_t>(width == 2 ? 2 : 1)};
  if (width == 2) {
    GridCell& tail = cells_[Index(row, col + 1)];
    if (tail.width == 2 && col + 1 < cols_) cells_[Index(row, col + 2)] = {" ", attr, 1};
    tail = {std::string(), attr, 0};
  }
}

int GridFrame::Write(int row, int col, std::string_view text, std::uint8_t attr, bool utf8) {
  if (!utf8) {
    for (char c : text) {
      if (col > cols_) break;
      Set(row, col++, Cp437Utf8(static_cast<std::uint8_t>(c)), attr);
    }
    return col;
  }
  for (std::size_t i = 0; i < text.size() && col <= cols_;) {
    std::size_t cells = 1;
    const std::size_t end = NextCharacter(text, i, cells);
    // A mark with nothing to combine with (at the start of a text) takes a
    // cell of its own.
    const int width = cells == 2 ? 2 : 1;
    Set(row, col, text.substr(i, end - i), attr, width);
    col += width;
    i = end;
  }
  return col;
}

void GridFrame::Underline(int row, int from, int to) {
  for (int col = std::max(from, 1); col <= std::min(to, cols_); ++col)
    if (Inside(row, col)) cells_[Index(row, col)].underline = true;
}

void GridFrame::ClearRow(int row, std::uint8_t attr) {
  if (row < 1 || row > rows_) return;
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1)), cols_, GridCell{" ", attr, 1});
}

void GridFrame::ScrollUp(int top, int bottom, std::uint8_t attr) {
  Scroll(top, bottom, attr, true);
}

void GridFrame::ScrollDown(int top, int bottom, std::uint8_t attr) {
  Scroll(top, bottom, attr, false);
}

// Moves rows `top` to `bottom` by one row, up or down, and clears the row
// that comes in.
void GridFrame::Scroll(int top, int bottom, std::uint8_t attr, bool up) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top >= bottom) return ClearRow(top, attr);
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  const auto last =
      cells_.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1) + static_cast<std::size_t>(cols_));
  std::rotate(first, up ? first + cols_ : last - cols_, last);
  ClearRow(up ? bottom : top, attr);
}

std::string RenderGrid(ShownGrid& shown, const GridFrame& next, const TerminalCaps& caps) {
  std::string out;
  const bool full = !shown.valid || shown.frame.Rows() != next.Rows() || shown.frame.Cols() != next.Cols();
  if (full) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    shown.pen = Pen{};
    shown.pen.known = true;
  }
  for (int row = 1; row <= next.Rows(); ++row) {
    int first = 1, last = next.Cols();
    if (!full) {
      while (first <= last && shown.frame.At(row, first) == next.At(row, first))
        ++first;
      while (last >= first && shown.frame.At(row, last) == next.At(row, last))
        --last;
      if (first > last) continue;
      // Half a wide character is drawn with its other half.
      if (next.At(row, first).width == 0 && first > 1) --first;
      if (next.At(row, last).width == 2 && last < next.Cols()) ++last;
    }
    AppendCup(out, row, first);
    for (int col = first; col <= last; ++col) {
      const GridCell& cell = next.At(row, col);
      if (cell.width == 0) continue; // the terminal moved past it with the wide character
      Pen pen = PenForAttr(cell.attr, caps);
      pen.underline = pen.underline || cell.underline;
      AppendPen(out, shown.pen, pen);
      if (AttrHidesText(cell.attr, caps))
        out.append(cell.width == 2 ? "  " : " ");
      else
        out += cell.glyph;
    }
  }
  shown.frame = next;
  shown.valid = true;
  return out;
}

namespace {
// Moves the text of rows `top` to `bottom` by one row through a scroll
// region: a line feed at its bottom row moves it up, a reverse index at its
// top row down. The line that comes in is erased in the current background:
// set it to the fill's first, so that the new line needs no blanks written.
std::string ScrollBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill, const TerminalCaps& caps,
                        bool up) {
  std::string out;
  AppendPen(out, shown.pen, PenForAttr(fill, caps));
  AppendRegion(out, top, bottom);
  AppendCup(out, up ? bottom : top, 1);
  out += up ? "\n" : "\x1bM";
  out += "\x1b[r";
  if (up)
    shown.frame.ScrollUp(top, bottom, fill);
  else
    shown.frame.ScrollDown(top, bottom, fill);
  return out;
}
} // namespace

std::string ScrollUpBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill,
                          const TerminalCaps& caps) {
  return ScrollBytes(shown, top, bottom, fill, caps, true);
}

std::string ScrollDownBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill,
                            const TerminalCaps& caps) {
  return ScrollBytes(shown, top, bottom, fill, caps, false);
}

} // namespace platform
