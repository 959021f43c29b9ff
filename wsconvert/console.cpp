#include "wsconvert/console.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

#include "wsconvert/signal_cleanup.h"

namespace wsconvert {

namespace {

constexpr std::size_t kLineLimit = PATH_MAX + 1;
constexpr std::size_t kReadSize = 4096;
// The rest of an escape sequence comes within this time of its ESC.
constexpr int kSequenceMs = 30;

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return; // the console is gone; the dialogue goes on to its end
    }
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

// What a terminal in line mode hands on when a key that is no character is
// typed: the escape sequence of an arrow or function key, or a control
// character. None of it belongs in a name.
class KeySequence {
public:
  // True when `c` is part of such a key and is to be dropped.
  bool Swallows(unsigned char c) {
    switch (state_) {
    case State::text:
      if (c == 0x1B) {
        state_ = State::escape;
        return true;
      }
      return c < 0x20 || c == 0x7F;
    case State::escape: // "ESC [" and "ESC O" start a key; Esc alone is dropped by itself
      if (c == '[') {
        state_ = State::csi;
        started_ = false;
        return true;
      }
      if (c == 'O') {
        state_ = State::ss3;
        return true;
      }
      state_ = State::text;
      return Swallows(c);
    case State::csi:               // parameters and intermediates up to the final byte
      if (c == '[' && !started_) { // the Linux console's "ESC [ [ A" for F1: one letter follows
        state_ = State::ss3;
        return true;
      }
      started_ = true;
      if (c < 0x20 || c > 0x7E) {
        state_ = State::text;
        return Swallows(c);
      }
      if (c >= 0x40) state_ = State::text;
      return true;
    case State::ss3:
      state_ = State::text;
      return c >= 0x20 && c <= 0x7E ? true : Swallows(c);
    }
    return false;
  }

  // Between keys: the next byte starts a key of its own.
  bool BetweenKeys() const { return state_ == State::text; }

private:
  enum class State : std::uint8_t { text, escape, csi, ss3 };
  State state_ = State::text;
  bool started_ = false; // a byte of the sequence after "ESC [" was seen
};

} // namespace

Console::Console(int in, int out, int err) : in_(in), out_(out), err_(err) {
  if (::isatty(in_) && ::tcgetattr(in_, &found_) == 0) {
    terminal_ = true;
    screen_ = ::isatty(out_) != 0;
    WatchTerminal(in_, found_);
    // Lines need the canonical mode with echo; a terminal left in raw mode
    // by an earlier program gets it for the time the converter runs.
    lineMode_ = found_;
    lineMode_.c_lflag |= ICANON | ECHO | ECHOE;
    lineMode_.c_iflag |= ICRNL;
    lineMode_.c_oflag |= OPOST | ONLCR;
    if (lineMode_.c_lflag != found_.c_lflag || lineMode_.c_iflag != found_.c_iflag ||
        lineMode_.c_oflag != found_.c_oflag) {
      HeldSignals held;
      ::tcsetattr(in_, TCSADRAIN, &lineMode_);
      NoteTerminalMode(lineMode_);
    }
    keyMode_ = lineMode_;
    // ISIG stays: Ctrl-C at the key ends the program as at the other prompts.
    keyMode_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    keyMode_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
    keyMode_.c_cc[VMIN] = 1;
    keyMode_.c_cc[VTIME] = 0;
  }
}

Console::~Console() {
  if (terminal_) {
    ::tcsetattr(in_, TCSADRAIN, &found_);
    ForgetTerminal();
  }
}

void Console::ClearScreen() {
  if (screen_) Write("\x1b[H\x1b[2J");
}

void Console::Write(std::string_view text) {
  WriteAll(out_, text);
}

void Console::Error(std::string_view line) {
  std::string text(line);
  text += '\n';
  WriteAll(err_, text);
}

bool Console::Fill() {
  if (ended_) return false;
  buffer_.resize(kReadSize);
  for (;;) {
    ssize_t got = ::read(in_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      buffer_.clear();
      pos_ = 0;
      ended_ = true;
      return false;
    }
    buffer_.resize(static_cast<std::size_t>(got));
    pos_ = 0;
    return true;
  }
}

void Console::SetMode(const termios& mode) {
  HeldSignals held;
  ::tcsetattr(in_, TCSADRAIN, &mode);
  NoteTerminalMode(mode);
}

bool Console::ByteWithin(int ms) {
  pollfd p{in_, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN) != 0;
}

std::optional<std::string> Console::ReadLine() {
  if (terminal_) return ReadTerminalLine();
  std::string line;
  bool any = false;
  for (;;) {
    if (pos_ == buffer_.size() && !Fill()) break;
    char c = buffer_[pos_++];
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (c == '\n') continue;
    }
    any = true;
    if (c == '\n') return line;
    if (c == '\r') {
      skipLineFeed_ = true;
      return line;
    }
    if (line.size() < kLineLimit) line += c;
  }
  if (!any) return std::nullopt;
  return line;
}

// The terminal's line editing would echo every byte of an arrow or function
// key before the line reaches the program, so the line is read in raw mode
// and only what goes into it is echoed: printable characters, and the erase
// and kill keys as they change it. ISIG stays on: Ctrl-C, Ctrl-\ and
// Ctrl-Z act as at any prompt.
std::optional<std::string> Console::ReadTerminalLine() {
  if (ended_) return std::nullopt;
  // Echoed on the terminal typed on, also when the output goes elsewhere.
  const int echoFd = screen_ ? out_ : in_;
  std::string echo;
  auto eraseLast = [&](std::string& line) {
    // One character: a UTF-8 sequence goes as a whole.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
      line.pop_back();
    if (!line.empty()) line.pop_back();
    echo += "\b \b";
  };
  const auto erase = static_cast<unsigned char>(found_.c_cc[VERASE]);
  const auto kill = static_cast<unsigned char>(found_.c_cc[VKILL]);
  SetMode(keyMode_);
  std::string line;
  KeySequence sequence;
  std::optional<std::string> answer;
  for (;;) {
    if (pos_ == buffer_.size()) {
      WriteAll(echoFd, echo);
      echo.clear();
      if (!Fill()) break;
    }
    const auto c = static_cast<unsigned char>(buffer_[pos_++]);
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      skipLineFeed_ = c == '\r';
      echo += '\n';
      answer = std::move(line);
      break;
    }
    if (sequence.BetweenKeys()) {
      if (c == 0x7F || c == '\b' || (c == erase && erase != _POSIX_VDISABLE)) {
        if (!line.empty()) eraseLast(line);
        continue;
      }
      if (c == kill && kill != _POSIX_VDISABLE) {
        while (!line.empty())
          eraseLast(line);
        continue;
      }
      if (c == 0x04) { // Ctrl-D
        if (!line.empty()) continue;
        // The end of input, as Ctrl-D on an empty line is to the terminal.
        buffer_.clear();
        pos_ = 0;
        ended_ = true;
        break;
      }
      // Esc pressed by itself: nothing of a sequence follows it in time.
      if (c == 0x1B && pos_ == buffer_.size() && !ByteWithin(kSequenceMs)) continue;
    }
    if (sequence.Swallows(c)) continue;
    if (line.size() >= kLineLimit) continue;
    line += static_cast<char>(c);
    echo += static_cast<char>(c);
  }
  // Ended by Ctrl-D: the cursor still stands on the line.
  if (!answer) echo += '\n';
  WriteAll(echoFd, echo);
  SetMode(lineMode_);
  return answer;
}

std::optional<unsigned char> Console::ReadKey() {
  if (terminal_) return ReadTerminalKey();
  std::optional<std::string> line = ReadLine();
  if (!line || line->empty()) return std::nullopt;
  return static_cast<unsigned char>((*line)[0]);
}

std::optional<unsigned char> Console::ReadTerminalKey() {
  if (pos_ < buffer_.size()) return static_cast<unsigned char>(buffer_[pos_++]);
  if (ended_) return std::nullopt;
  SetMode(keyMode_);
  std::optional<unsigned char> key;
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = ::read(in_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got == 1)
      key = byte;
    else
      ended_ = true;
    break;
  }
  // A function key or a non-ASCII character arrives as several bytes; the
  // rest must not become the start of the next answer.
  if (key && (*key == 0x1B || *key >= 0xC0)) DiscardKeyRest();
  SetMode(lineMode_);
  return key;
}

void Console::DiscardKeyRest() {
  pollfd p{in_, POLLIN, 0};
  unsigned char sink[64];
  while (::poll(&p, 1, kSequenceMs) == 1 && (p.revents & POLLIN) != 0) {
    if (::read(in_, sink, sizeof sink) <= 0) break;
  }
}

} // namespace wsconvert
