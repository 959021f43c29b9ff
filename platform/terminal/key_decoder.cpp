#include "platform/terminal/key_decoder.h"

#include "platform/terminal/cell_buffer.h"
#include "platform/text/cp437.h"

namespace platform {

namespace {

// Scan codes of a key alone and with Shift, Ctrl and Alt, as the BIOS reports them.
struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr ScanSet kUp{0x48, 0x48, 0x8D, 0x98}, kDown{0x50, 0x50, 0x91, 0xA0};
constexpr ScanSet kLeft{0x4B, 0x4B, 0x73, 0x9B}, kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr ScanSet kHome{0x47, 0x47, 0x77, 0x97}, kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr ScanSet kPgUp{0x49, 0x49, 0x84, 0x99}, kPgDn{0x51, 0x51, 0x76, 0xA1};
constexpr ScanSet kIns{0x52, 0x52, 0x92, 0xA2}, kDel{0x53, 0x53, 0x93, 0xA3};
constexpr ScanSet kF11{0x85, 0x87, 0x89, 0x8B}, kF12{0x86, 0x88, 0x8A, 0x8C};

constexpr ScanSet FunctionKey(int n) { // F1 to F10
  return ScanSet{static_cast<std::uint8_t>(0x3B + n - 1), static_cast<std::uint8_t>(0x54 + n - 1),
                 static_cast<std::uint8_t>(0x5E + n - 1), static_cast<std::uint8_t>(0x68 + n - 1)};
}

// Alt with a letter: the scan code of the letter's key.
constexpr std::uint8_t kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// xterm's modifier parameter is 1 + a bit mask: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
BiosKey Modified(const ScanSet& set, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  std::uint8_t code = set.plain;
  if (bits & 4)
    code = set.ctrl;
  else if (bits & (2 | 8))
    code = set.alt;
  else if (bits & 1)
    code = set.shift;
  return BiosKey{0, code};
}

// The numbers of a parameter string such as "1;5"; a missing number is 0.
struct Params {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
};

Params ParseParams(std::string_view s) {
  Params p;
  int n = 0;
  bool any = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (n < 100000) n = n * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      if (p.count < 4) p.value[p.count++] = n;
      n = 0;
      any = true;
    }
  }
  if (any && p.count < 4) p.value[p.count++] = n;
  return p;
}

// Keys of the "CSI number ~" form (xterm, VTE, tmux, the Linux console, rxvt).
bool TildeKey(int number, ScanSet& set) {
  switch (number) {
  case 1:
  case 7:
    set = kHome;
    return true;
  case 2:
    set = kIns;
    return true;
  case 3:
    set = kDel;
    return true;
  case 4:
  case 8:
    set = kEnd;
    return true;
  case 5:
    set = kPgUp;
    return true;
  case 6:
    set = kPgDn;
    return true;
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
    set = FunctionKey(number - 10);
    return true;
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
    set = FunctionKey(number - 11);
    return true;
  case 23:
    set = kF11;
    return true;
  case 24:
    set = kF12;
    return true;
  default:
    break;
  }
  // The Linux console and rxvt send Shift-F1 ... Shift-F8 as F13 ... F20.
  static constexpr int kShifted[8] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (number == kShifted[i]) {
      ScanSet f = FunctionKey(i + 1);
      set = ScanSet{f.shift, f.shift, f.ctrl, f.alt};
      return true;
    }
  }
  return false;
}

bool LetterKey(std::uint8_t final, ScanSet& set) {
  switch (final) {
  case 'A':
    set = kUp;
    return true;
  case 'B':
    set = kDown;
    return true;
  case 'C':
    set = kRight;
    return true;
  case 'D':
    set = kLeft;
    return true;
  case 'H':
    set = kHome;
    return true;
  case 'F':
    set = kEnd;
    return true;
  case 'P':
  case 'Q':
  case 'R':
  case 'S':
    set = FunctionKey(final - 'P' + 1);
    return true;
  default:
    return false;
  }
}

} // namespace

void KeyDecoder::Emit(BiosKey key) {
  if (queue_.size() >= kMaxQueued) return;
  InputEvent e;
  e.key = key;
  queue_.push_back(e);
}

void KeyDecoder::EmitMouse(int code, int col, int row, bool press) {
  // Where asked, the wheel reports itself (the live prompter tells it from
  // the arrows).
  if (reportWheel_ && press && (code & (32 | 64 | 128)) == 64 && (code & 3) < 2) {
    if (row < 1 || col < 1 || queue_.size() >= kMaxQueued) return;
    InputEvent e;
    e.kind = InputEvent::Kind::mousePress;
    e.button = (code & 3) == 0 ? MouseButton::wheelUp : MouseButton::wheelDown;
    e.row = row;
    e.col = col;
    queue_.push_back(e);
    return;
  }
  // The wheel scrolls as the arrow keys do: a step up is Up, a step down Down.
  if (press && (code & (32 | 64 | 128)) == 64) {
    if ((code & 3) == 0) Emit(BiosKey{0, 0x48});
    if ((code & 3) == 1) Emit(BiosKey{0, 0x50});
    return;
  }
  // Otherwise only presses of the left and right buttons count; releases,
  // motion (a drag) and the middle button are ignored.
  if (!press || (code & (32 | 64 | 128)) != 0) return;
  int button = code & 3;
  if (button != 0 && button != 2) return;
  if (row < 1 || col < 1 || queue_.size() >= kMaxQueued) return;
  InputEvent e;
  e.kind = InputEvent::Kind::mousePress;
  e.button = button == 0 ? MouseButton::left : MouseButton::right;
  e.row = row;
  e.col = col;
  queue_.push_back(e);
}

bool KeyDecoder::Next(InputEvent& event) {
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

std::int64_t KeyDecoder::Deadline() const {
  bool waiting = state_ == State::esc || ((state_ == State::csi || state_ == State::ss3) && seq_.empty());
  return waiting ? escTime_ + escDelayMs_ : -1;
}

void KeyDecoder::Tick(std::int64_t nowMs) {
  std::int64_t deadline = Deadline();
  if (deadline >= 0 && nowMs >= deadline) ResolvePending();
}

// The delay ran out: what was typed is Esc, and after "ESC [" or "ESC O" the
// second byte as a character of its own.
void KeyDecoder::ResolvePending() {
  State was = state_;
  state_ = State::ground;
  seq_.clear();
  Emit({27, scan::esc});
  if (was == State::csi) Emit({'[', 0});
  if (was == State::ss3) Emit({'O', 0});
}

void KeyDecoder::Push(std::string_view bytes, std::int64_t nowMs) {
  Tick(nowMs);
  for (char c : bytes)
    Byte(static_cast<std::uint8_t>(c), nowMs);
}

void KeyDecoder::Byte(std::uint8_t b, std::int64_t nowMs) {
  switch (state_) {
  case State::ground:
    Ground(b, nowMs);
    return;
  case State::utf8:
    Utf8(b, nowMs);
    return;
  case State::esc:
    AfterEsc(b, nowMs);
    return;
  case State::csi:
    Csi(b, nowMs);
    return;
  case State::csiSkip:
    if (b >= 0x40 && b <= 0x7E) {
      state_ = State::ground;
    } else if (b < 0x20) {
      state_ = State::ground;
      Ground(b, nowMs);
    }
    return;
  case State::ss3:
    Ss3(b, nowMs);
    return;
  case State::linuxFn:
    state_ = State::ground;
    if (b >= 'A' && b <= 'E')
      Emit(BiosKey{0, FunctionKey(b - 'A' + 1).plain});
    else if (b < 0x20)
      Ground(b, nowMs);
    return;
  case State::x10:
    X10(b);
    return;
  }
}

void KeyDecoder::Utf8(std::uint8_t b, std::int64_t nowMs) {
  if ((b & 0xC0) != 0x80) { // a broken sequence is dropped; the byte starts afresh
    state_ = State::ground;
    Ground(b, nowMs);
    return;
  }
  utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
  if (--utf8Need_ > 0) return;
  state_ = State::ground;
  const bool valid =
      utf8Code_ >= utf8Min_ && utf8Code_ <= 0x10FFFF && (utf8Code_ < 0xD800 || utf8Code_ > 0xDFFF);
  if (!valid || Unprintable(utf8Code_)) return;
  const int ch = UnicodeToCp437(utf8Code_);
  Emit({static_cast<std::uint8_t>(ch >= 0 ? ch : '?'), 0, utf8Code_});
}

void KeyDecoder::AfterEsc(std::uint8_t b, std::int64_t nowMs) {
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::csi : State::ss3;
    seq_.clear();
    return;
  }
  if (b == 0x1B) { // Esc twice: the first is a key of its own
    Emit({27, scan::esc});
    escTime_ = nowMs;
    return;
  }
  state_ = State::ground;
  if (b >= 'a' && b <= 'z') {
    Emit({0, kAltLetter[b - 'a']});
  } else if (b >= 'A' && b <= 'Z') {
    Emit({0, kAltLetter[b - 'A']});
  } else if (b >= '1' && b <= '9') {
    Emit({0, static_cast<std::uint8_t>(0x78 + (b - '1'))});
  } else if (b == '0') {
    Emit({0, 0x81});
  } else if (b == 0x7F || b == 0x08) {
    Emit({0, scan::backspace}); // Alt-Backspace
  } else {
    // Esc, then a key that Alt does not change on the PC.
    Emit({27, scan::esc});
    Ground(b, nowMs);
  }
}

void KeyDecoder::Ss3(std::uint8_t b, std::int64_t nowMs) {
  if (b >= '0' && b <= '9' && seq_.size() < 4) {
    seq_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::ground;
  if (b < 0x20 || b == 0x7F) { // not a sequence after all
    seq_.clear();
    Ground(b, nowMs);
    return;
  }
  DispatchSs3(b);
  seq_.clear();
}

void KeyDecoder::X10(std::uint8_t b) {
  seq_.push_back(static_cast<char>(b));
  if (seq_.size() < 3) return;
  state_ = State::ground;
  const int code = static_cast<std::uint8_t>(seq_[0]) - 32;
  const int col = static_cast<std::uint8_t>(seq_[1]) - 32;
  const int row = static_cast<std::uint8_t>(seq_[2]) - 32;
  seq_.clear();
  // X10 reports a release as button 3.
  if (code >= 0) EmitMouse(code, col, row, (code & 3) != 3);
}

void KeyDecoder::Ground(std::uint8_t b, std::int64_t nowMs) {
  if (b == 0x1B) {
    state_ = State::esc;
    escTime_ = nowMs;
  } else if (b == 0x7F || b == 0x08) {
    Emit({8, scan::backspace}); // terminals send DEL or BS for the Backspace key
  } else if (b == 0x00) {
    Emit({0, scan::ctrl2}); // Ctrl-2 (Ctrl-@, Ctrl-Space)
  } else if (b == 0x09) {
    Emit({9, scan::tab});
  } else if (b == 0x0D) {
    Emit({13, scan::enter});
  } else if (b < 0x80) {
    Emit({b, 0});
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::utf8;
    utf8Need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    utf8Min_ = utf8Need_ == 3 ? 0x10000 : utf8Need_ == 2 ? 0x800 : 0x80;
    utf8Code_ = b & (utf8Need_ == 3 ? 0x07 : utf8Need_ == 2 ? 0x0F : 0x1F);
  }
  // Other bytes of 128 and above cannot start UTF-8 text: dropped.
}

void KeyDecoder::Csi(std::uint8_t b, std::int64_t nowMs) {
  if (seq_.empty() && b == '[') { // the Linux console's F1 to F5
    state_ = State::linuxFn;
    return;
  }
  if (seq_.empty() && b == 'M') { // an X10 mouse report: three raw bytes follow
    state_ = State::x10;
    return;
  }
  if (b < 0x20 || b == 0x7F) { // a control byte breaks off the sequence
    state_ = State::ground;
    seq_.clear();
    Ground(b, nowMs);
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    DispatchCsi(b);
    seq_.clear();
    return;
  }
  if (b >= 0x80) { // text, not a sequence: what came before is dropped
    state_ = State::ground;
    seq_.clear();
    Ground(b, nowMs);
    return;
  }
  if (seq_.size() >= 32) { // longer than any key's sequence: skipped up to its end
    state_ = State::csiSkip;
    seq_.clear();
    return;
  }
  seq_.push_back(static_cast<char>(b));
}

void KeyDecoder::DispatchCsi(std::uint8_t final) {
  std::string_view body = seq_;
  if (!body.empty() && body.front() == '<') { // SGR mouse: ESC [ < code ; col ; row M (press) or m
    if (final != 'M' && final != 'm') return;
    Params p = ParseParams(body.substr(1));
    if (p.count == 3) EmitMouse(p.value[0], p.value[1], p.value[2], final == 'M');
    return;
  }
  if (!body.empty() && (body.front() < '0' || body.front() > ';')) return; // private reports
  Params p = ParseParams(body);
  int modifier = p.count >= 2 ? p.value[1] : 0;
  ScanSet set{};
  switch (final) {
  case '~':
  case '^': // rxvt: Ctrl
  case '$': // rxvt: Shift
  case '@': // rxvt: Ctrl-Shift
    if (p.count < 1 || !TildeKey(p.value[0], set)) return;
    if (final == '^' || final == '@') modifier = 5;
    if (final == '$') modifier = 2;
    Emit(Modified(set, modifier));
    return;
  case 'Z':
    Emit({0, scan::tab}); // Shift-Tab
    return;
  case 'a': // rxvt: Shift and an arrow
  case 'b':
  case 'c':
  case 'd': {
    static constexpr const ScanSet* kArrows[4] = {&kUp, &kDown, &kRight, &kLeft};
    Emit(Modified(*kArrows[final - 'a'], 2));
    return;
  }
  default:
    if (LetterKey(final, set)) Emit(Modified(set, modifier));
    return; // focus reports, paste brackets and unknown keys are ignored
  }
}

void KeyDecoder::DispatchSs3(std::uint8_t final) {
  Params p = ParseParams(seq_);
  int modifier = p.count >= 1 ? p.value[0] : 0; // older xterms: ESC O 5 P is Ctrl-F1
  ScanSet set{};
  if (LetterKey(final, set)) {
    Emit(Modified(set, modifier));
    return;
  }
  switch (final) {
  case 'a': // rxvt: Ctrl and an arrow
    Emit({0, kUp.ctrl});
    return;
  case 'b':
    Emit({0, kDown.ctrl});
    return;
  case 'c':
    Emit({0, kRight.ctrl});
    return;
  case 'd':
    Emit({0, kLeft.ctrl});
    return;
  // The numeric keypad in application mode; the PC tells these keys apart by
  // their scan codes (the grey minus and plus matter to the program).
  case 'm':
    Emit({'-', scan::keypadMinus});
    return;
  case 'k':
    Emit({'+', scan::keypadPlus});
    return;
  case 'j':
    Emit({'*', 0x37});
    return;
  case 'o':
    Emit({'/', 0x35});
    return;
  case 'M':
    Emit({13, scan::enter});
    return;
  case 'n':
    Emit({'.', 0x53});
    return;
  case 'l':
    Emit({',', 0x53});
    return;
  case 'X':
    Emit({'=', 0x0D});
    return;
  default:
    break;
  }
  if (final >= 'p' && final <= 'y') {
    static constexpr std::uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
    Emit({static_cast<std::uint8_t>('0' + (final - 'p')), kDigitScan[final - 'p']});
  }
}

} // namespace platform
