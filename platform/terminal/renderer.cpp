#include "platform/terminal/renderer.h"

#include <algorithm>
#include <charconv>

#include "platform/text/cp437.h"

namespace platform {

namespace {

// PC colour numbers have red in bit 2 and blue in bit 0; ANSI the other way.
constexpr std::uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

int Digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// Parameters that take the terminal from `from` to `to`, ";"-separated.
std::string SgrParams(const Pen& from, const Pen& to) {
  std::string p;
  auto add = [&p](int code) {
    if (!p.empty()) p.push_back(';');
    AppendNumber(p, code);
  };
  if (!from.known) {
    add(0);
    if (to.bold) add(1);
    if (to.underline) add(4);
    if (to.blink) add(5);
    if (to.reverse) add(7);
    if (to.fg != 39) add(to.fg);
    if (to.bg != 49) add(to.bg);
    return p;
  }
  if (from.bold != to.bold) add(to.bold ? 1 : 22);
  if (from.underline != to.underline) add(to.underline ? 4 : 24);
  if (from.blink != to.blink) add(to.blink ? 5 : 25);
  if (from.reverse != to.reverse) add(to.reverse ? 7 : 27);
  if (from.fg != to.fg) add(to.fg);
  if (from.bg != to.bg) add(to.bg);
  return p;
}

void AppendSgr(std::string& out, Pen& pen, const Pen& want) {
  if (pen.known && pen == want) return;
  std::string p = SgrParams(pen, want);
  if (pen.known) {
    // A reset and the full set can be shorter than switching several things off.
    Pen unknown;
    std::string fresh = SgrParams(unknown, want);
    if (fresh.size() < p.size()) p = fresh;
  }
  out.append("\x1b[");
  out.append(p);
  out.push_back('m');
  pen = want;
  pen.known = true;
}

int SgrCost(const Pen& pen, const Pen& want) {
  if (pen.known && pen == want) return 0;
  std::string p = SgrParams(pen, want);
  if (pen.known) {
    Pen unknown;
    std::size_t fresh = SgrParams(unknown, want).size();
    if (fresh < p.size()) return static_cast<int>(fresh) + 3;
  }
  return static_cast<int>(p.size()) + 3;
}

std::string_view GlyphFor(std::uint8_t ch, std::uint8_t attr, const TerminalCaps& caps) {
  return AttrHidesText(attr, caps) ? std::string_view(" ") : Cp437Utf8(ch);
}

// Cursor motion: the shortest of the absolute move and the relative forms
// whose result does not depend on anything the renderer does not know.
struct Cursor {
  int row = 0, col = 0;
};

void AppendCup(std::string& out, int row, int col) {
  if (row == 1 && col == 1) {
    out.append("\x1b[H");
    return;
  }
  out.append("\x1b[");
  AppendNumber(out, row);
  if (col != 1) {
    out.push_back(';');
    AppendNumber(out, col);
  }
  out.push_back('H');
}

void AppendForward(std::string& out, int n) {
  out.append("\x1b[");
  if (n != 1) AppendNumber(out, n);
  out.push_back('C');
}

int ForwardCost(int n) {
  return n == 1 ? 3 : 3 + Digits(n);
}
int CupCost(int row, int col) {
  if (row == 1 && col == 1) return 3;
  return 3 + Digits(row) + (col == 1 ? 0 : 1 + Digits(col));
}

void MoveTo(std::string& out, Cursor& at, int row, int col) {
  if (at.row == row && at.col == col) return;
  int best = CupCost(row, col);
  int how = 0; // 0 absolute, 1 forward on the row, 2 CR (+ forward), 3 CR LF (+ forward)
  if (at.row == row && at.col != 0 && col > at.col && ForwardCost(col - at.col) < best) {
    best = ForwardCost(col - at.col);
    how = 1;
  }
  if (at.row == row) {
    int cost = 1 + (col > 1 ? ForwardCost(col - 1) : 0);
    if (cost < best) {
      best = cost;
      how = 2;
    }
  }
  // LF moves down without scrolling: the target row lies within the rows
  // the terminal is known to have, and output post-processing is off.
  if (at.row != 0 && row == at.row + 1) {
    int cost = 2 + (col > 1 ? ForwardCost(col - 1) : 0);
    if (cost < best) {
      best = cost;
      how = 3;
    }
  }
  switch (how) {
  case 0:
    AppendCup(out, row, col);
    break;
  case 1:
    AppendForward(out, col - at.col);
    break;
  case 2:
  case 3:
    out.append(how == 2 ? "\r" : "\r\n");
    if (col > 1) AppendForward(out, col - 1);
    break;
  }
  at.row = row;
  at.col = col;
}

void AppendCursorShape(std::string& out, CursorStyle style, const TerminalCaps& caps) {
  if (caps.family == TerminalFamily::linuxConsole)
    out.append(style == CursorStyle::block ? "\x1b[?6c" : "\x1b[?2c");
  else
    out.append(style == CursorStyle::block ? caps.shapes.block : caps.shapes.bar);
}

} // namespace

bool AttrHidesText(std::uint8_t attr, const TerminalCaps& caps) {
  return caps.tier == ColourTier::mono && (attr & 0x07) == ((attr >> 4) & 0x07);
}

Pen PenForAttr(std::uint8_t attr, const TerminalCaps& caps) {
  Pen pen;
  pen.known = true;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool blinkBit = (attr & 0x80) != 0;
  switch (caps.tier) {
  case ColourTier::colour16:
    pen.fg = static_cast<std::uint8_t>((fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
    pen.bg = static_cast<std::uint8_t>((blinkBit && caps.blinkAsBright ? 100 : 40) + kAnsiColour[bg]);
    pen.blink = blinkBit && !caps.blinkAsBright;
    break;
  case ColourTier::colour8:
    pen.fg = static_cast<std::uint8_t>(30 + kAnsiColour[fg & 7]);
    pen.bg = static_cast<std::uint8_t>(40 + kAnsiColour[bg]);
    pen.bold = (fg & 8) != 0;
    pen.blink = blinkBit;
    break;
  case ColourTier::mono:
    pen.bold = (fg & 8) != 0;
    pen.underline = (fg & 7) == 1 && bg == 0;
    pen.reverse = bg == 7;
    pen.blink = blinkBit && !caps.blinkAsBright;
    break;
  }
  return pen;
}

namespace {

// One frame being rendered: the bytes so far, and the pen and the cursor as
// the terminal has them.
class FramePass {
public:
  FramePass(const ShownFrame* last, const Frame& next, const TerminalCaps& caps)
      : next_(next), caps_(caps), cells_(next.cells.Bytes().data()),
        before_(last == nullptr ? nullptr : last->frame.cells.Bytes().data()),
        beforeCells_(last == nullptr ? nullptr : &last->frame.cells) {
    if (last == nullptr) {
      out_.append("\x1b[0m\x1b[H\x1b[2J");
      pen_.known = true;
      at_ = {1, 1};
    } else {
      pen_ = last->pen;
      at_ = {last->row, last->col};
      shapeSet_ = last->shapeSet;
      wasShowing_ = last->frame.cursor;
    }
  }

  // A fresh screen is blank in the default colours: blanks on black need
  // no writing there in the colour tiers only if the default is black,
  // which is unknown, so every cell is drawn.
  void DrawRow(int row) {
    int col = 1;
    while (col <= kScreenCols) {
      if (!Changed(row, col)) {
        ++col;
        continue;
      }
      // The right half of a wide character is drawn with its left half.
      int cells = 1;
      if (col > 1 && (Shown(row, col, cells), cells == 0)) --col;
      MoveTo(out_, at_, row, col);
      col = DrawStretch(row, col);
      // After the last column the terminal's cursor may sit in a pending-wrap
      // state or stay put: its column is unknown, its row is not.
      if (at_.col > kScreenCols) at_.col = 0;
    }
  }

  // The cursor, on one of the `rows` rows drawn.
  void PlaceCursor(int rows) {
    const bool full = before_ == nullptr;
    const int crow = std::clamp(next_.cursorRow, 1, rows);
    const int ccol = std::clamp(next_.cursorCol, 1, kScreenCols);
    if (next_.cursor != CursorStyle::hidden) {
      MoveTo(out_, at_, crow, ccol);
      if (full || shapeSet_ != next_.cursor) {
        AppendCursorShape(out_, next_.cursor, caps_);
        shapeSet_ = next_.cursor;
      }
      if (full || wasShowing_ == CursorStyle::hidden) out_.append("\x1b[?25h");
    } else if (full || wasShowing_ != CursorStyle::hidden) {
      out_.append("\x1b[?25l");
    }
  }

  std::string Finish(ShownFrame& shown) {
    shown.frame = next_;
    shown.pen = pen_;
    shown.row = at_.row;
    shown.col = at_.col;
    shown.shapeSet = shapeSet_;
    return std::move(out_);
  }

private:
  static int Offset(int row, int col) { return ((row - 1) * kScreenCols + (col - 1)) * 2; }

  bool Changed(int row, int col) const {
    const int i = Offset(row, col);
    if (before_ == nullptr || before_[i] != cells_[i] || before_[i + 1] != cells_[i + 1]) return true;
    if (cells_[i] != CellBuffer::kTextByte) return false;
    bool tail = false;
    bool tailBefore = false;
    return next_.cells.TextAt(row, col, tail) != beforeCells_->TextAt(row, col, tailBefore) ||
           tail != tailBefore;
  }

  // The bytes that show cell (row, col), and the cells they take; 0 for the
  // right half of a wide character, which its left half has drawn.
  std::string_view Shown(int row, int col, int& cells) const {
    const int i = Offset(row, col);
    cells = 1;
    if (cells_[i] == CellBuffer::kTextByte) {
      bool tail = false;
      const std::string_view text = next_.cells.TextAt(row, col, tail);
      if (tail) {
        cells = 0;
        return {};
      }
      if (!text.empty()) {
        bool nextTail = false;
        if (col < kScreenCols) next_.cells.TextAt(row, col + 1, nextTail);
        cells = nextTail ? 2 : 1;
        if (AttrHidesText(cells_[i + 1], caps_)) return cells == 2 ? "  " : " ";
        return text;
      }
    }
    return GlyphFor(cells_[i], cells_[i + 1], caps_);
  }

  // Writes the changed cell at `col` with the cursor on it, then keeps going
  // across short stretches of unchanged cells when rewriting them is cheaper
  // than a cursor move. Returns the column after the last cell written.
  int DrawStretch(int row, int col) {
    while (col <= kScreenCols) {
      const int i = Offset(row, col);
      int cells = 1;
      const std::string_view shown = Shown(row, col, cells);
      if (cells == 0) {
        // A right half whose left half was not drawn: a blank stands in.
        cells = 1;
        AppendSgr(out_, pen_, PenForAttr(cells_[i + 1], caps_));
        out_.push_back(' ');
      } else {
        AppendSgr(out_, pen_, PenForAttr(cells_[i + 1], caps_));
        out_.append(shown);
      }
      col += cells;
      at_.col = col;
      if (col > kScreenCols) break;
      int gap = 0;
      while (col + gap <= kScreenCols && !Changed(row, col + gap))
        ++gap;
      if (gap == 0) continue;
      if (col + gap > kScreenCols || gap > 4) break; // nothing more on this row worth joining
      if (RewriteCost(row, col, gap) > ForwardCost(gap)) break;
    }
    return col;
  }

  // What writing `gap` unchanged cells from `col` again would cost.
  int RewriteCost(int row, int col, int gap) const {
    Pen probe = pen_;
    int cost = 0;
    for (int k = 0; k < gap; ++k) {
      const int j = Offset(row, col + k);
      const Pen want = PenForAttr(cells_[j + 1], caps_);
      int cells = 1;
      cost += SgrCost(probe, want) + static_cast<int>(Shown(row, col + k, cells).size());
      probe = want;
    }
    return cost;
  }

  const Frame& next_;
  const TerminalCaps& caps_;
  const std::uint8_t* cells_;
  const std::uint8_t* before_; // null: the whole screen is drawn
  const CellBuffer* beforeCells_;
  std::string out_;
  Pen pen_;
  Cursor at_;
  CursorStyle shapeSet_ = CursorStyle::hidden;
  CursorStyle wasShowing_ = CursorStyle::hidden;
};

} // namespace

std::string RenderFrame(const ShownFrame* last, const Frame& next, const TerminalCaps& caps,
                        ShownFrame& shown, int rows) {
  rows = std::clamp(rows, 1, kScreenRows);
  FramePass pass(last, next, caps);
  for (int row = 1; row <= rows; ++row)
    pass.DrawRow(row);
  pass.PlaceCursor(rows);
  return pass.Finish(shown);
}

} // namespace platform

namespace platform {

void AppendPen(std::string& out, Pen& pen, const Pen& want) {
  AppendSgr(out, pen, want);
}

} // namespace platform
