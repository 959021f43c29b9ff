// The text device: the PC's display adapter, keyboard and mouse driver as the
// toolkit sees them, on top of a terminal.
//
// It owns display memory (the cell buffer the toolkit draws into), the
// hardware cursor (position and BIOS shape), the keyboard buffer, and the
// mouse driver's event handler. Whatever is drawn reaches the terminal only
// through Flush(), which every wait here calls first: the renderer sends the
// cells that changed since the last frame shown, and the whole screen after a
// resize or a return from suspension.
//
// A terminal of 24 rows shows the 80 x 25 screen less one row: the lowest row
// that shows nothing (all blanks on one background, not the row of a visible
// cursor), or, where every row shows something, the top row (the frame line of
// the viewer). The rows below it move up by one, and a mouse press is taken
// at the screen cell it points at. A terminal smaller than 80 x 24 shows a
// request to enlarge it, wrapped to its width, until it is big enough; then
// the screen comes back as it was. Meanwhile no key acts, except Esc and X,
// which leave the program (the leave handler).
//
// A termination signal or a hangup seen while waiting calls the termination
// handler (the program's exit chain); it must not return. Without one, or if
// it returns, the terminal is restored, the temporary files are deleted and
// the process ends with 128 + the signal number.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal/cell_buffer.h"
#include "platform/terminal/grid_screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_port.h"

namespace platform {

class TextDevice {
public:
  // The press handler receives the driver's condition mask (4 left, 16
  // right) and the text row and column of the press, counted from 1.
  using MouseHandler = std::function<void(int mask, int row, int col)>;
  using TerminationHandler = std::function<void(int signo)>;
  using LeaveHandler = std::function<void()>;

  static constexpr std::uint16_t kHiddenCursor = 0x2000;
  static constexpr std::uint16_t kUnderlineCursor = 0x0607;
  // At most this often does KeyWaiting() bring the screen up to date, so
  // that progress shown during a long output reaches the terminal.
  static constexpr int kPollFlushMs = 40;
  // The smallest terminal the screen is shown on.
  static constexpr int kFewestRows = kScreenRows - 1;

  explicit TextDevice(TerminalPort& port);

  TerminalPort& Port() { return port_; }
  const TerminalInfo& Info() const { return port_.Info(); }
  TimeSource& Clock() { return port_.Clock(); }

  CellBuffer& Display() { return display_; }
  const CellBuffer& Display() const { return display_; }

  // The hardware cursor; rows and columns counted from 1.
  void SetCursorPosition(int row, int col);
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  void SetCursorShape(std::uint16_t shape) { cursorShape_ = shape; }
  std::uint16_t CursorShape() const { return cursorShape_; }

  // Sends what changed on the screen since the last frame shown.
  void Flush();
  // Flush(), unless the last frame went out less than kPollFlushMs ago: for
  // progress shown while the program works without waiting for input.
  // Also ends the program on a termination signal that is waiting.
  void FlushIfDue();
  // Rings the terminal's bell (with the screen brought up to date).
  void Bell();

  // Keyboard: whether a key is waiting (without waiting or removing it).
  bool KeyWaiting(BiosKey* key = nullptr);
  // Takes the next key, waiting for one.
  BiosKey ReadKey();
  // Waits until input arrives: a key or a mouse press.
  void WaitForInput();
  // Waits `ms` milliseconds. Keys typed meanwhile stay in the keyboard buffer.
  void Sleep(std::int64_t ms);
  // Sleep(), but the keys that arrive meanwhile are dropped: a note that
  // keeps the screen for a while is not answered by keys typed at it.
  // Keys that had arrived before it stay.
  void SleepDroppingKeys(std::int64_t ms);
  // Waits up to `timeoutMs` (negative: no limit) for a key or a mouse press,
  // or for one of `watched` to be ready (a printer port, a child process);
  // returns true for the latter, with their revents set. Keys go to the
  // keyboard buffer.
  bool WaitForInputOr(std::span<pollfd> watched, std::int64_t timeoutMs);

  void SetMouseHandler(MouseHandler handler) { mouseHandler_ = std::move(handler); }
  void SetTerminationHandler(TerminationHandler handler) { terminationHandler_ = std::move(handler); }
  // Called when the user leaves from the request to enlarge the terminal; it
  // must not return. Without one, or if it returns, the terminal is restored,
  // the temporary files are deleted and the process ends with status 0.
  void SetLeaveHandler(LeaveHandler handler) { leaveHandler_ = std::move(handler); }

  // A view of the whole terminal, shown instead of the 80 x 25 screen while
  // it is set (the viewer on a terminal of another size): every Flush()
  // has it compose the frame for the terminal's size of the moment, so a
  // resize draws it anew at the new size. Mouse presses are not passed on
  // meanwhile. An empty one gives the screen back, drawn afresh.
  using GridView = std::function<void(GridFrame& next, TerminalSize size)>;
  void SetGridView(GridView view);
  bool ShowsGridView() const { return static_cast<bool>(gridView_); }

  // The screen row the terminal does not show (24 rows), 0 when all show.
  int RowLeftOut() const { return rowLeftOut_; }

  // Another view drew on the terminal directly (the live prompter): the next
  // Flush() draws the whole screen again.
  void Invalidate() { fullRepaint_ = true; }
  // Ends the program as a termination signal does: the termination handler,
  // then the terminal restored and the process ended with 128 + `signo`.
  [[noreturn]] void Terminate(int signo);

  // Runs `args` on the terminal handed over as it was found (an editor),
  // and draws the whole screen again once it ends. Returns its wait status,
  // or -1 with errno set.
  int RunProgram(const std::vector<std::string>& args);

  // The terminal put back as found; nothing is drawn afterwards.
  void Close();
  bool Closed() const { return closed_; }

  // Bytes sent to the terminal so far (for measurements).
  std::uint64_t BytesSent() const { return bytesSent_; }

private:
  // One wait of at most `timeoutMs` (negative: no limit); returns true when
  // a key or a mouse press arrived.
  bool Pump(std::int64_t timeoutMs, std::span<pollfd> watched = {}, bool* ready = nullptr);
  bool Deliver();
  void Poll(); // takes in what has arrived, without waiting
  bool WaitUntilBigEnough();
  void ShowEnlargeRequest(TerminalSize size);
  void SendFrame(std::string bytes);
  [[noreturn]] void Leave();
  Frame CurrentFrame() const;

  TerminalPort& port_;
  CellBuffer display_;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  std::uint16_t cursorShape_ = kUnderlineCursor;
  ShownFrame shown_;
  bool fullRepaint_ = true;
  std::string pendingBell_;
  std::int64_t lastFlushMs_ = 0;
  KeyDecoder decoder_;
  std::deque<BiosKey> keys_;
  std::string input_;
  MouseHandler mouseHandler_;
  TerminationHandler terminationHandler_;
  LeaveHandler leaveHandler_;
  GridView gridView_;
  GridFrame gridNext_;
  ShownGrid gridShown_;
  int rowLeftOut_ = 0;
  int rowsShown_ = kScreenRows;
  bool closed_ = false;
  std::uint64_t bytesSent_ = 0;
};

// Whether a terminal of this size shows the screen (80 x 24 or more).
bool TerminalBigEnough(TerminalSize size);

// The row of `frame` a terminal of 24 rows leaves out (see above).
int RowToLeaveOut(const Frame& frame);

// `frame` without row `row`: the rows below it one higher, the last row blank,
// the cursor moved with its row.
Frame FrameWithoutRow(const Frame& frame, int row);

// The request shown on a terminal too small for the screen, broken into
// lines of at most `size.cols` characters.
std::vector<std::string> EnlargeRequestLines(TerminalSize size);

} // namespace platform
