/*
 * Plays both ends of a terminal in memory: queued script items become the results of waits, and
 * written bytes become changes to a grid of cells. Wait takes items from the front of the script
 * and moves the fake clock; WaitAlso first gives real descriptors a chance and is the one place
 * where queued calls run. Write passes its bytes to Interpret, which splits them into text,
 * control bytes and escape sequences that update the shared screen, pen and scroll region, and
 * then records a frame. The screen and pen persist between writes, but a sequence or character
 * must be complete within one write. Rows and columns count from 1.
 */
#include "platform/terminal/headless_terminal.h"

#include "platform/text/cp437.h"
#include "platform/text/text_width.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The two orders differ by swapping bits 0 and 2: 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7
// stay as they are.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

std::string ScreenImage::Line(int row) const {
  std::string out;
  // Both limits matter: a narrower emulated screen has no cells beyond cols, and a wider one is
  // cut at kScreenCols.
  for (int col = 1; col <= kScreenCols && col <= cols; ++col)
    if (At(row, col).glyph != U'\0') AppendUtf8(out, At(row, col).glyph); // not a wide one's right half
  return out;
}

std::string ScreenImage::Text() const {
  std::string out;
  for (int row = 1; row <= kScreenRows && row <= rows; ++row) {
    out += Line(row);
    out += '\n';
  }
  return out;
}

std::uint8_t ScreenImage::Char(int row, int col) const {
  int ch = GlyphToCp437(At(row, col).glyph);
  return ch < 0 ? ' ' : static_cast<std::uint8_t>(ch);
}

// Builds the byte as blink in bit 7, background in bits 4 to 6 and foreground in bits 0 to 3. SGR
// 31 on 44 gives foreground 4 and background 1, so 0x14, and bold makes it 0x1C.
std::uint8_t ScreenImage::Attr(int row, int col) const {
  const Pen& p = At(row, col).pen;
  int fg = 7, bg = 0, blink = p.blink ? 0x80 : 0;
  if (p.fg >= 30 && p.fg <= 37) fg = kAnsiToPc[p.fg - 30];
  if (p.fg >= 90 && p.fg <= 97) fg = kAnsiToPc[p.fg - 90] | 8;
  if (p.bg >= 40 && p.bg <= 47) bg = kAnsiToPc[p.bg - 40];
  // Three bits cannot hold a bright background, so its brightness goes into bit 7, the one blink
  // uses: 104 gives 0x90 before the foreground is added.
  if (p.bg >= 100 && p.bg <= 107) {
    bg = kAnsiToPc[p.bg - 100];
    blink = 0x80;
  }
  // Reverse and underline count only when both colours are the defaults: reverse gives 0x70,
  // underline 0x01, and reverse wins when both are set.
  if (p.fg == 39 && p.bg == 49) { // a monochrome rendition
    if (p.reverse) {
      fg = 0;
      bg = 7;
    } else if (p.underline) {
      fg = 1;
    }
  }
  if (p.bold) fg |= 8;
  return static_cast<std::uint8_t>(blink | (bg << 4) | fg);
}

// size_ keeps the size as given, while Resize raises the emulated grid to at least 1 by 1.
HeadlessTerminal::HeadlessTerminal(TerminalInfo info, TerminalSize size) : info_(info), size_(size) {
  Resize(size.rows, size.cols);
}

TerminalInfo HeadlessTerminal::DefaultInfo() {
  TerminalInfo info;
  info.mouse = true;
  return info;
}

void HeadlessTerminal::Type(std::string_view bytes) {
  Item item;
  item.kind = Item::Kind::bytes;
  item.bytes = std::string(bytes);
  script_.push_back(std::move(item));
}

// Queues an SGR mouse press and its release as one item, so a single wait delivers both. The
// column goes before the row: Click(3, 10) types ESC [ < 0;10;3 M and then the same with a final
// m.
void HeadlessTerminal::Click(int row, int col, MouseButton button) {
  const int code = button == MouseButton::left      ? 0
                   : button == MouseButton::right   ? 2
                   : button == MouseButton::wheelUp ? 64
                                                    : 65;
  std::string press = "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row);
  Type(press + "M" + press + "m");
}

void HeadlessTerminal::Pass(std::int64_t ms) {
  Item item;
  item.kind = Item::Kind::pass;
  item.ms = ms;
  script_.push_back(std::move(item));
}

void HeadlessTerminal::ResizeTo(int rows, int cols) {
  Item item;
  item.kind = Item::Kind::resize;
  item.a = rows;
  item.b = cols;
  script_.push_back(std::move(item));
}

void HeadlessTerminal::Signal(int signo) {
  Item item;
  item.kind = Item::Kind::signal;
  item.a = signo;
  script_.push_back(std::move(item));
}

void HeadlessTerminal::Continue(std::int64_t stoppedMs) {
  Item item;
  item.kind = Item::Kind::cont;
  item.ms = stoppedMs;
  script_.push_back(std::move(item));
}

void HeadlessTerminal::Then(std::function<void()> then) {
  Item item;
  item.kind = Item::Kind::call;
  item.call = std::move(then);
  script_.push_back(std::move(item));
}

// Goes round the loop only after a Pass that ends within the limit; every other path returns, so
// one call delivers at most one event. A negative timeout means no limit.
WaitResult HeadlessTerminal::Wait(std::int64_t timeoutMs, std::string& bytes) {
  for (;;) {
    if (script_.empty()) {
      if (timeoutMs < 0) return WaitResult::hangup;
      clock_.Advance(timeoutMs);
      return WaitResult::timeout;
    }
    // A reference, not a copy, since a partly used Pass is shortened in place; its fields must be
    // read before pop_front.
    Item& item = script_.front();
    switch (item.kind) {
    case Item::Kind::bytes:
      bytes += item.bytes;
      script_.pop_front();
      return WaitResult::input;
    case Item::Kind::pass:
      // With Pass(500) and a limit of 200 the clock moves 200 and 300 stay queued. A following
      // wait of 1000 uses up those 300 and has 700 left for the items behind.
      if (timeoutMs >= 0 && timeoutMs < item.ms) {
        clock_.Advance(timeoutMs);
        item.ms -= timeoutMs;
        return WaitResult::timeout;
      }
      clock_.Advance(item.ms);
      // A Pass exactly as long as the limit leaves 0 here, and the loop goes on, so input queued
      // right behind it still arrives in this wait.
      if (timeoutMs >= 0) timeoutMs -= item.ms;
      script_.pop_front();
      continue;
    case Item::Kind::resize:
      // The new size takes effect only when the wait reaches this item; until then Size() and the
      // screen both keep the old one.
      size_ = {item.a, item.b};
      Resize(item.a, item.b);
      script_.pop_front();
      return WaitResult::resized;
    case Item::Kind::signal:
      signal_ = item.a;
      script_.pop_front();
      return WaitResult::terminate;
    case Item::Kind::cont:
      // The whole stop is added whatever the timeout, because the program was not running to time
      // out.
      clock_.Advance(item.ms);
      script_.pop_front();
      return WaitResult::repaint;
    case Item::Kind::call:
      // The item stays queued, since only WaitAlso may run it; until then a limited wait just lets
      // its time pass, as on an empty script.
      if (timeoutMs < 0) return WaitResult::hangup;
      clock_.Advance(timeoutMs);
      return WaitResult::timeout;
    }
  }
}

WaitResult HeadlessTerminal::WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes) {
  // A ready descriptor returns before the script or the fake clock is touched. On a timeout or a
  // failed poll the script takes over.
  if (!watched.empty() && ::poll(watched.data(), static_cast<nfds_t>(watched.size()), outsideWaitMs_) > 0)
    return WaitResult::ready;
  while (!watched.empty() && !script_.empty() && script_.front().kind == Item::Kind::call) {
    const std::function<void()> call = std::move(script_.front().call);
    // Removed before it runs, so a wait made from inside the call sees the next item and not this
    // one again.
    script_.pop_front();
    call();
  }
  return Wait(timeoutMs, bytes);
}

// Moves the region by one row; only the sign of `by` counts. For rows 2 to 5, a positive value
// rotates row 2 to the bottom, shifts 3 to 5 up to 2 to 4, and then blanks row 5. A negative value
// does the reverse and blanks row 2.
void HeadlessTerminal::ScrollRegion(int by) {
  ScreenImage& s = screen_;
  // row(rows + 1) is the end of the cells, which the rotation needs when the region reaches the
  // last row.
  auto row = [&](int r) { return s.cells.begin() + (r - 1) * s.cols; };
  if (by > 0)
    std::rotate(row(scrollTop_), row(scrollTop_ + 1), row(scrollBottom_ + 1));
  else
    std::rotate(row(scrollTop_), row(scrollBottom_), row(scrollBottom_ + 1));
  const int blank = by > 0 ? scrollBottom_ : scrollTop_;
  // The uncovered row takes the current pen, so a background colour set before the scroll shows in
  // it.
  std::fill(row(blank), row(blank + 1), ShownCell{U' ', pen_});
  ++scrolls_;
}

// Starts a blank screen with the cursor home and the region covering all rows. The pen, autowrap
// and cursor visibility carry over.
void HeadlessTerminal::Resize(int rows, int cols) {
  regionSet_ = false;
  scrollTop_ = 1;
  scrollBottom_ = rows > 0 ? rows : 1;
  screen_.rows = rows > 0 ? rows : 1;
  screen_.cols = cols > 0 ? cols : 1;
  screen_.cells.assign(static_cast<std::size_t>(screen_.rows * screen_.cols), ShownCell{});
  screen_.cursorRow = screen_.cursorCol = 1;
}

void HeadlessTerminal::Write(std::string_view bytes) {
  if (restored_) {
    Error("output after the terminal was restored");
    return;
  }
  // Interpreted before the frame is taken, so the snapshot shows the effect of these very bytes.
  Interpret(bytes);
  RecordedFrame frame;
  frame.atMs = clock_.NowMs();
  frame.bytes = std::string(bytes);
  if (recordScreens_) frame.screen = screen_;
  frames_.push_back(std::move(frame));
}

void HeadlessTerminal::Error(std::string what) {
  // Keeps the first 100, so the earliest cause survives a flood of later errors.
  if (errors_.size() < 100) errors_.push_back(std::move(what));
}

void HeadlessTerminal::Put(char32_t glyph) {
  ScreenImage& s = screen_;
  // The wrap is delayed: a glyph in column 80 of 80 leaves the cursor at 81, and only the next
  // glyph moves it to column 1 of the row below. Without autowrap that glyph overwrites the last
  // column.
  if (s.cursorCol > s.cols) {
    if (!autowrap_) {
      s.cursorCol = s.cols;
    } else {
      s.cursorCol = 1;
      if (s.cursorRow < s.rows) ++s.cursorRow;
    }
  }
  ShownCell& cell = s.cells[(s.cursorRow - 1) * s.cols + (s.cursorCol - 1)];
  cell.glyph = glyph;
  cell.pen = pen_;
  ++s.cursorCol;
  // A wide character also covers the next cell, which then shows nothing.
  if (IsWideCodePoint(glyph) && s.cursorCol <= s.cols) {
    // The zero glyph marks the right half, which Line leaves out. A wide character in column 10
    // fills 10 and 11 and puts the cursor at 12.
    s.cells[(s.cursorRow - 1) * s.cols + (s.cursorCol - 1)] = ShownCell{U'\0', pen_};
    ++s.cursorCol;
  }
}

namespace {

std::string Hex(unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

// The numbers of a control sequence's parameters, separated by ';', into
// `n`: -1 for an empty one. False at a byte that is neither.
bool ParseParameters(std::string_view digits, std::vector<int>& n) {
  int v = 0;
  bool any = false;
  for (char c : digits) {
    if (c == ';') {
      n.push_back(any ? v : -1);
      v = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      any = true;
    } else {
      return false;
    }
  }
  // A trailing ';' still stands for an empty parameter: "5;" gives 5 and -1, ";5" gives -1 and 5,
  // and an empty string gives no numbers at all.
  if (any || !digits.empty()) n.push_back(any ? v : -1);
  return true;
}

} // namespace

void HeadlessTerminal::Interpret(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Unsigned, because where char is signed a UTF-8 byte would compare as negative and be taken
    // for a control byte.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B)
      i = Escape(bytes, i);
    else if (c < 0x20 || c == 0x7F)
      i = Control(c, i);
    else
      i = Text(bytes, i);
  }
}

std::size_t HeadlessTerminal::Escape(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) {
    Error("ESC at the end of a write");
    return bytes.size();
  }
  const char next = bytes[at + 1];
  if (next == '=' || next == '>') return at + 2; // keypad modes
  if (next == 'M') {                             // reverse index: up a row, scrolling at the region's top
    // Away from the region's top the cursor just moves up, and on row 1 with no region set nothing
    // happens.
    if (regionSet_ && screen_.cursorRow == scrollTop_)
      ScrollRegion(-1);
    else if (screen_.cursorRow > 1)
      --screen_.cursorRow;
    return at + 2;
  }
  if (next != '[') {
    Error(std::string("unknown escape ESC ") + next);
    return at + 2;
  }
  std::size_t j = at + 2;
  std::string params;
  char intermediate = 0;
  // Collects up to the first byte that is neither parameter nor intermediate, which becomes the
  // final byte. ESC [ ? 2 5 l gives the parameters "?25" and the final 'l'.
  while (j < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[j]);
    if (b >= 0x30 && b <= 0x3F)
      params.push_back(static_cast<char>(b));
    else if (b >= 0x20 && b <= 0x2F)
      intermediate = static_cast<char>(b);
    else
      break;
    ++j;
  }
  if (j >= bytes.size()) {
    Error("unfinished control sequence");
    return bytes.size();
  }
  Sequence(bytes[j], params, intermediate);
  return j + 1;
}

std::size_t HeadlessTerminal::Control(unsigned char c, std::size_t at) {
  ScreenImage& s = screen_;
  if (c == '\r') {
    s.cursorCol = 1;
  } else if (c == '\n') {
    // A line feed keeps the column. On the last row it scrolls only if that row is the bottom of a
    // region that was set; otherwise it is recorded as an error and nothing moves.
    if (regionSet_ && s.cursorRow == scrollBottom_)
      ScrollRegion(1);
    else if (s.cursorRow < s.rows)
      ++s.cursorRow;
    else
      Error("line feed on the last row scrolls");
  } else if (c == 0x07) {
    ++bells_;
  } else {
    Error("control byte " + Hex(c) + " in the text");
  }
  return at + 1;
}

// Decodes one character of one to three bytes and puts it on the screen. E2 94 80 starts as 2,
// becomes 0x94 with the second byte and 0x2500 with the third.
std::size_t HeadlessTerminal::Text(std::string_view bytes, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(bytes[at]);
  char32_t cp = 0;
  std::size_t need = 0;
  if (c < 0x80) {
    cp = c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    cp = c & 0x1F;
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    cp = c & 0x0F;
    need = 2;
  } else {
    Error("invalid UTF-8 lead byte " + Hex(c));
    return at + 1;
  }
  if (need > 0 && at + need >= bytes.size()) {
    Error("truncated UTF-8");
    return bytes.size();
  }
  bool ok = true;
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned char b = static_cast<unsigned char>(bytes[at + k]);
    if ((b & 0xC0) != 0x80) ok = false;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Three bytes for a value below 0x800 are an overlong form; for two bytes the lead range from
  // 0xC2 already rules that out.
  if (!ok || (need == 2 && cp < 0x800)) {
    Error("invalid UTF-8");
    // Skips only the lead byte, so an ESC or a letter that broke the character is still
    // interpreted.
    return at + 1;
  }
  if (cp >= 0x80 && cp < 0xA0) Error("C1 control in the text");
  Put(cp);
  return at + 1 + need;
}

void HeadlessTerminal::Sequence(char final, std::string_view params, char intermediate) {
  ScreenImage& s = screen_;
  std::vector<int> n;
  bool priv = !params.empty() && params.front() == '?';
  if (!ParseParameters(priv ? params.substr(1) : params, n)) {
    Error("bad parameter in a control sequence");
    return;
  }
  // A missing, empty or zero parameter takes the default, so ESC [ H and ESC [ 0;0 H both mean row
  // 1, column 1.
  auto arg = [&n](std::size_t k, int def) { return k < n.size() && n[k] > 0 ? n[k] : def; };
  if (intermediate == ' ' && final == 'q') {
    s.cursorShape = n.empty() ? 0 : n[0] < 0 ? 0 : n[0];
    return;
  }
  if (intermediate != 0) {
    Error("unknown control sequence with an intermediate byte");
    return;
  }
  switch (final) {
  case 'r': // the scroll region; the cursor goes home
    scrollTop_ = std::clamp(arg(0, 1), 1, s.rows);
    scrollBottom_ = std::clamp(arg(1, s.rows), 1, s.rows);
    // A region needs at least two rows. On 25 rows "5;20" sets 5 to 20, while "20;5" falls back to
    // the whole screen.
    if (scrollTop_ >= scrollBottom_) {
      scrollTop_ = 1;
      scrollBottom_ = s.rows;
    }
    // A region covering the whole screen counts as none, so a line feed on the last row is then an
    // error again.
    regionSet_ = scrollTop_ != 1 || scrollBottom_ != s.rows;
    s.cursorRow = s.cursorCol = 1;
    return;
  case 'H':
    s.cursorRow = std::min(arg(0, 1), s.rows);
    s.cursorCol = std::min(arg(1, 1), s.cols);
    return;
  case 'C':
    s.cursorCol = std::min(s.cursorCol + arg(0, 1), s.cols);
    return;
  case 'J':
    if (arg(0, 0) != 2) Error("only ED 2 is expected");
    // Erased cells take the current pen, so the background set before the erase colours the whole
    // screen; the cursor stays where it is.
    for (auto& cell : s.cells)
      cell = ShownCell{U' ', pen_};
    return;
  case 'm':
    SelectGraphicRendition(std::move(n));
    return;
  case 'h':
  case 'l':
    if (!priv) {
      Error("unknown mode change");
      return;
    }
    SetPrivateModes(n, final == 'h');
    return;
  case 'c': // the Linux console's cursor size
    if (!priv) Error("device attributes request");
    s.cursorShape = n.empty() ? 0 : n[0];
    return;
  default:
    Error(std::string("unknown control sequence final ") + final);
    return;
  }
}

// Applies the codes from left to right, so "0;1;31" first resets the pen and then makes it bold
// and red.
void HeadlessTerminal::SelectGraphicRendition(std::vector<int> codes) {
  if (codes.empty()) codes.push_back(0);
  for (int code : codes) {
    // Covers the -1 of an empty parameter too, which resets just as 0 does.
    if (code <= 0) {
      pen_ = Pen{};
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 4) {
      pen_.underline = true;
    } else if (code == 5) {
      pen_.blink = true;
    } else if (code == 7) {
      pen_.reverse = true;
    } else if (code == 22) {
      pen_.bold = false;
    } else if (code == 24) {
      pen_.underline = false;
    } else if (code == 25) {
      pen_.blink = false;
    } else if (code == 27) {
      pen_.reverse = false;
    } else if ((code >= 30 && code <= 37) || code == 39 || (code >= 90 && code <= 97)) {
      // Stores the SGR number itself, not a colour index; ScreenImage::Attr translates it later
      // and relies on these ranges.
      pen_.fg = static_cast<std::uint8_t>(code);
    } else if ((code >= 40 && code <= 47) || code == 49 || (code >= 100 && code <= 107)) {
      pen_.bg = static_cast<std::uint8_t>(code);
    } else {
      Error("unexpected SGR " + std::to_string(code));
    }
  }
}

// One sequence may switch several modes. Modes 1049, 1002 and 1006 are accepted but change nothing
// in the emulated screen.
void HeadlessTerminal::SetPrivateModes(const std::vector<int>& modes, bool set) {
  for (int mode : modes) {
    if (mode == 25)
      screen_.cursorVisible = set;
    else if (mode == 7)
      autowrap_ = set;
    else if (mode != 1049 && mode != 1002 && mode != 1006)
      Error("unknown private mode " + std::to_string(mode));
  }
}

} // namespace platform
