// What the screen driver needs of a terminal, so that the real terminal and
// the headless one used by tests are interchangeable: its capabilities and
// size, a way to send a frame's bytes, a wait for input that also reports
// resizes and signals, and a millisecond clock.
#pragma once

#include <cstdint>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cell_buffer.h"
#include "platform/terminal/renderer.h"

namespace platform {

// A monotonic millisecond clock. Injected so that timed waits can be tested
// with scripted time.
class TimeSource {
public:
  virtual ~TimeSource() = default;
  virtual std::int64_t NowMs() = 0;
};

// The system's monotonic clock.
TimeSource& SystemClock();

struct TerminalSize {
  int rows = kScreenRows;
  int cols = kScreenCols;
  bool operator==(const TerminalSize&) const = default;
};

struct TerminalInfo {
  TerminalCaps caps;
  bool mouse = false;      // button presses are reported
  bool monochrome = false; // counts as text mode 7
  int escDelayMs = 30;
};

enum class WaitResult : std::uint8_t {
  input,     // bytes were appended
  timeout,   // the time ran out
  resized,   // the terminal changed size: measure and repaint
  repaint,   // back from suspension: everything must be drawn again
  terminate, // a termination signal arrived (see TerminationSignal())
  hangup,    // the terminal is gone
  ready,     // a descriptor watched besides the terminal is ready (WaitAlso)
};

class TerminalPort {
public:
  virtual ~TerminalPort() = default;
  virtual const TerminalInfo& Info() const = 0;
  virtual TerminalSize Size() = 0;
  // Sends bytes in one write. Nothing is sent once the terminal is restored.
  virtual void Write(std::string_view bytes) = 0;
  // Waits up to `timeoutMs` (negative: without limit) for input, appending
  // what arrived to `bytes`. Never spins: it blocks in the system.
  virtual WaitResult Wait(std::int64_t timeoutMs, std::string& bytes) = 0;
  // Wait, watching `watched` as well (a printer port that may take bytes
  // again, a child process that may have ended): WaitResult::ready once one
  // of them is, with its revents set. Input and signals are reported first.
  // A port that cannot watch them itself looks at them before its own wait
  // and wakes up every few milliseconds to look again.
  virtual WaitResult WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes);
  // The signal behind the last WaitResult::terminate.
  virtual int TerminationSignal() const = 0;
  virtual TimeSource& Clock() = 0;
  // Runs another program on the terminal, handed over as it was found, and
  // takes the terminal back when it ends: its wait status, or -1 with errno
  // set (a port that cannot hand its terminal over: ENOTTY).
  virtual int RunProgram(const std::vector<std::string>& args);
  // Puts the terminal back as it was found. Safe to call more than once.
  virtual void Restore() = 0;
};

} // namespace platform
