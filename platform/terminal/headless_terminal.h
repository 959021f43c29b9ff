// A terminal for tests: input comes from a script (bytes, mouse presses, the
// passing of time, resizes, signals), and what the program writes is
// interpreted by a small terminal emulator, so that every frame can be read
// back as text and attributes, exactly as a real terminal would show it.
//
// The emulator understands only what the renderer and the terminal layer
// send; anything else (an unknown sequence, a stray control byte, invalid
// UTF-8) is recorded in Errors(), so tests also prove that no byte of the
// displayed text ever acts as a control.
//
// Time is scripted: the clock stands still until the program waits, and a
// wait consumes Pass() items of the script. A wait without limit on an
// exhausted script reports a hangup.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cell_buffer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_port.h"

namespace platform {

class FakeClock final : public TimeSource {
public:
  std::int64_t NowMs() override { return now_; }
  void Advance(std::int64_t ms) { now_ += ms; }

private:
  std::int64_t now_ = 1000;
};

// One cell as the emulated terminal shows it.
struct ShownCell {
  char32_t glyph = U' ';
  Pen pen;
};

// The emulated screen at one moment.
struct ScreenImage {
  int rows = kScreenRows;
  int cols = kScreenCols;
  std::vector<ShownCell> cells;
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  int cursorShape = 0; // DECSCUSR number last set (0 = the terminal's default)

  const ShownCell& At(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
  // Row `row` (from 1) of the 80-column screen as UTF-8.
  std::string Line(int row) const;
  // The 25 rows, each followed by "\n".
  std::string Text() const;
  // The code page 437 character shown at a cell (a blank for a glyph outside it).
  std::uint8_t Char(int row, int col) const;
  // The PC attribute the cell's rendition stands for.
  std::uint8_t Attr(int row, int col) const;
};

struct RecordedFrame {
  std::int64_t atMs = 0;
  std::string bytes;
  ScreenImage screen;
};

// Byte strings of common keys as xterm sends them, for scripts.
namespace keys {
inline constexpr std::string_view enter = "\r", esc = "\x1b", tab = "\t", backspace = "\x7f";
inline constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H", end = "\x1b[F", pgUp = "\x1b[5~", pgDn = "\x1b[6~";
inline constexpr std::string_view ins = "\x1b[2~", del = "\x1b[3~", shiftTab = "\x1b[Z";
inline constexpr std::string_view f1 = "\x1bOP", f2 = "\x1bOQ", f3 = "\x1bOR", f4 = "\x1bOS", f10 = "\x1b[21~", ctrlF1 = "\x1b[1;5P";
inline constexpr std::string_view keypadMinus = "\x1bOm", keypadPlus = "\x1bOk";
inline constexpr std::string_view ctrlLeft = "\x1b[1;5D", ctrlRight = "\x1b[1;5C";
} // namespace keys

class HeadlessTerminal final : public TerminalPort {
public:
  explicit HeadlessTerminal(TerminalInfo info = DefaultInfo(), TerminalSize size = {});
  static TerminalInfo DefaultInfo();

  // The script, consumed in order as the program waits.
  void Type(std::string_view bytes);
  void Click(int row, int col, MouseButton button = MouseButton::left);
  void Pass(std::int64_t ms);
  void ResizeTo(int rows, int cols);
  void Signal(int signo);
  // A return from suspension, after `stoppedMs` on the clock while the
  // program was stopped (it saw nothing of them).
  void Continue(std::int64_t stoppedMs = 0);
  // Runs `then` once the program waits for a descriptor besides the
  // terminal (WaitAlso): the test's side of what the program waits for
  // outside, such as a child process that has started. Until then plain
  // waits see nothing of the script (one without limit, a hangup).
  void Then(std::function<void()> then);
  bool ScriptDone() const { return script_.empty(); }

  // Keeps a snapshot of the screen with every frame (on by default).
  void RecordScreens(bool on) { recordScreens_ = on; }
  const std::vector<RecordedFrame>& Frames() const { return frames_; }
  void ClearFrames() { frames_.clear(); }
  const ScreenImage& Screen() const { return screen_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  int Bells() const { return bells_; }
  // Lines scrolled within a scroll region (by a line feed at its bottom or a
  // reverse index at its top).
  int Scrolls() const { return scrolls_; }
  bool Restored() const { return restored_; }
  FakeClock& Time() { return clock_; }

  const TerminalInfo& Info() const override { return info_; }
  TerminalSize Size() override { return size_; }
  void Write(std::string_view bytes) override;
  WaitResult Wait(std::int64_t timeoutMs, std::string& bytes) override;
  // Gives the descriptors up to OutsideWait() of real time, then takes the
  // script as Wait does.
  WaitResult WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes) override;
  // How long, in real time, a wait that watches descriptors (a printer port,
  // a child process) gives them before it takes the next item of the script:
  // by default what the program waits for outside comes before the next key;
  // 0 for keys that come while the outside is still busy.
  void SetOutsideWait(int ms) { outsideWaitMs_ = ms; }
  int TerminationSignal() const override { return signal_; }
  TimeSource& Clock() override { return clock_; }
  void Restore() override { restored_ = true; }

  // Interprets bytes as the emulated terminal would (used by Write).
  void Interpret(std::string_view bytes);

private:
  struct Item {
    enum class Kind : std::uint8_t { bytes, pass, resize, signal, cont, call };
    Kind kind = Kind::bytes;
    std::string bytes;
    std::int64_t ms = 0;
    int a = 0, b = 0;
    std::function<void()> call;
  };

  int outsideWaitMs_ = 10000;

  void Error(std::string what);
  // The pieces of Interpret: each reads from `at` and returns where the
  // next piece starts (the end of `bytes` after an unfinished one).
  std::size_t Escape(std::string_view bytes, std::size_t at);
  std::size_t Control(unsigned char c, std::size_t at);
  std::size_t Text(std::string_view bytes, std::size_t at);
  void Sequence(char final, std::string_view params, char intermediate);
  // The pen of SGR codes `codes` (an empty list resets it).
  void SelectGraphicRendition(std::vector<int> codes);
  // DECSET (`set`) or DECRST of the private modes `modes`.
  void SetPrivateModes(const std::vector<int>& modes, bool set);
  void Put(char32_t glyph);
  void Resize(int rows, int cols);
  void ScrollRegion(int by);

  TerminalInfo info_;
  TerminalSize size_;
  FakeClock clock_;
  std::deque<Item> script_;
  std::vector<RecordedFrame> frames_;
  ScreenImage screen_;
  Pen pen_;
  std::vector<std::string> errors_;
  int bells_ = 0;
  int signal_ = 0;
  bool restored_ = false;
  bool recordScreens_ = true;
  bool autowrap_ = true;
  // The scroll region (rows, from 1); a line feed scrolls only inside one
  // that was set.
  bool regionSet_ = false;
  int scrollTop_ = 1;
  int scrollBottom_ = kScreenRows;
  int scrolls_ = 0;
};

} // namespace platform
