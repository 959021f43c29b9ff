/*
 * Holds a screen of glyph-and-attribute cells and turns changes to it into terminal escape
 * sequences. RenderGrid compares the next frame with the one in ShownGrid, sends the differing
 * stretch of each row and stores the new frame there. The scroll functions send a band move and
 * apply the same move to the stored frame, so a later RenderGrid sends only what still differs.
 * The returned bytes must reach the terminal in the order they were made, since each call builds
 * on the cells and pen left by the one before.
 */
#include "platform/grid_screen.h"

#include <algorithm>

#include "platform/cp437.h"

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

// Encodes one code point as UTF-8. Control codes are blanked first, because a raw 0x1B would start
// an escape sequence. U+2588 takes the three-byte branch and gives E2 96 88.
void AppendGlyph(std::string& out, char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = U' ';
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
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
  cells_.assign(static_cast<std::size_t>(rows_ * cols_), GridCell{U' ', attr});
}

void GridFrame::Set(int row, int col, char32_t glyph, std::uint8_t attr) {
  if (Inside(row, col)) cells_[Index(row, col)] = {glyph, attr};
}

// A start left of the frame clips the text instead of shifting it: "ABCD" written at column -1
// puts C in column 1, since Set ignores the first two.
void GridFrame::Write(int row, int col, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    if (col > cols_) break;
    Set(row, col++, Cp437ToUnicode(static_cast<std::uint8_t>(c)), attr);
  }
}

void GridFrame::ClearRow(int row, std::uint8_t attr) {
  if (row < 1 || row > rows_) return;
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1)), cols_, GridCell{U' ', attr});
}

void GridFrame::ScrollUp(int top, int bottom, std::uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top >= bottom) return ClearRow(top, attr);
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  const auto last =
      cells_.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1) + static_cast<std::size_t>(cols_));
  // For rows 2 to 4 this puts 3 and 4 in places 2 and 3 and the old row 2 in place 4, which must
  // then be blanked.
  std::rotate(first, first + cols_, last);
  ClearRow(bottom, attr);
}

void GridFrame::ScrollDown(int top, int bottom, std::uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top >= bottom) return ClearRow(top, attr);
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  const auto last =
      cells_.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1) + static_cast<std::size_t>(cols_));
  std::rotate(first, last - cols_, last);
  ClearRow(top, attr);
}

std::string RenderGrid(ShownGrid& shown, const GridFrame& next, const TerminalCaps& caps) {
  std::string out;
  // A size change has to skip the comparison below, which reads both frames at the same positions.
  const bool full = !shown.valid || shown.frame.Rows() != next.Rows() || shown.frame.Cols() != next.Cols();
  if (full) {
    // Attributes are reset before the erase, which may otherwise fill with the current background;
    // the recorded pen then matches that reset.
    out += "\x1b[0m\x1b[H\x1b[2J";
    shown.pen = Pen{};
    shown.pen.known = true;
  }
  for (int row = 1; row <= next.Rows(); ++row) {
    // One span per row: if columns 3 and 7 differ, 3 to 7 are all sent after a single cursor move.
    int first = 1, last = next.Cols();
    if (!full) {
      while (first <= last && shown.frame.At(row, first) == next.At(row, first))
        ++first;
      while (last >= first && shown.frame.At(row, last) == next.At(row, last))
        --last;
      if (first > last) continue;
    }
    AppendCup(out, row, first);
    for (int col = first; col <= last; ++col) {
      const GridCell& cell = next.At(row, col);
      AppendPen(out, shown.pen, PenForAttr(cell.attr, caps));
      AppendGlyph(out, AttrHidesText(cell.attr, caps) ? U' ' : cell.glyph);
    }
  }
  shown.frame = next;
  shown.valid = true;
  return out;
}

std::string ScrollUpBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill,
                          const TerminalCaps& caps) {
  std::string out;
  // The line that comes in is erased in the current background: set it to
  // the fill's first, so that the new line needs no blanks written.
  AppendPen(out, shown.pen, PenForAttr(fill, caps));
  // Setting the region moves the cursor home, so the cursor is placed after it; only a line feed
  // on the bottom margin scrolls the band.
  AppendRegion(out, top, bottom);
  AppendCup(out, bottom, 1);
  out += '\n';
  out += "\x1b[r";
  shown.frame.ScrollUp(top, bottom, fill);
  return out;
}

std::string ScrollDownBytes(ShownGrid& shown, int top, int bottom, std::uint8_t fill,
                            const TerminalCaps& caps) {
  std::string out;
  AppendPen(out, shown.pen, PenForAttr(fill, caps));
  AppendRegion(out, top, bottom);
  AppendCup(out, top, 1);
  out += "\x1bM";
  out += "\x1b[r";
  shown.frame.ScrollDown(top, bottom, fill);
  return out;
}

} // namespace platform
