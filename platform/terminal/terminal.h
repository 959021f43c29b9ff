// The terminal: the /dev/tty file descriptor and everything that depends on
// it. While it is open the terminal is in raw mode (no echo, no line editing,
// no signals or flow control from keys, no output processing), shows the
// alternate screen with autowrap off, reports mouse presses where the mouse
// counts as present, and has the keypad in application mode (not on the Linux
// console, whose keypad would then lose its arrows). Standard error, when it
// is a terminal, is held back in memory and written out after the restore.
//
// Signals: SIGWINCH and SIGCONT only set a flag and write to a self-pipe that
// the input wait polls. SIGTSTP puts the terminal back before the process
// stops; SIGCONT sets it up again and asks for a repaint. A termination signal
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) sets a flag and wakes the input wait,
// where the program runs its exit chain; if the program does not end within a
// grace period, or a second termination signal arrives, the handler itself
// deletes the temporary files, restores the terminal and ends the process
// with 128 + the signal number. A crash signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) deletes the temporary files, restores the terminal and is
// raised again. std::exit()
// restores it as well.
//
// Only one terminal is open at a time in a process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_port.h"

namespace platform {

// Capabilities from the environment: TERM (the Linux console, 8-colour and
// monochrome terminals), NO_COLOR, FOLIOFRAME_BLINK=bright,
// FOLIOFRAME_MOUSE=off and FOLIOFRAME_ESCDELAY (milliseconds).
using GetEnv = std::function<const char*(const char*)>;
TerminalInfo TerminalInfoFromEnvironment(const GetEnv& getenv);
TerminalInfo TerminalInfoFromEnvironment();

class Terminal final : public TerminalPort {
public:
  Terminal() = default;
  ~Terminal() override { Restore(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Opens `path` (the controlling terminal unless a test names a pseudo-
  // terminal) and sets it up. Returns false with errno set when it cannot
  // be opened or is not a terminal, or another terminal is already open.
  bool Open(const TerminalInfo& info, const char* path = "/dev/tty");
  bool IsOpen() const { return fd_ >= 0; }

  const TerminalInfo& Info() const override { return info_; }
  TerminalSize Size() override;
  void Write(std::string_view bytes) override;
  WaitResult Wait(std::int64_t timeoutMs, std::string& bytes) override;
  WaitResult WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes) override;
  int TerminationSignal() const override;
  TimeSource& Clock() override { return SystemClock(); }
  // Leaves raw mode and the alternate screen, switches mouse reporting and
  // the keypad mode off, restores the cursor and the colours, writes what
  // standard error held back, and closes the descriptor.
  void Restore() override;

  // Runs `args` (args[0] found on the PATH) on the terminal as it was found
  // (cooked mode, the normal screen, no mouse) and waits for it to end; the
  // terminal is then set up again and the next wait asks for a repaint.
  // Returns the wait status, or -1 with errno set.
  int RunProgram(const std::vector<std::string>& args) override;

  // The bytes sent at set-up and at restore, for these capabilities.
  static std::string SetupBytes(const TerminalInfo& info);
  static std::string RestoreBytes(const TerminalInfo& info);

private:
  int fd_ = -1;
  TerminalInfo info_;
};

// Async-signal-safe: puts the open terminal back from the prepared byte
// string and the saved terminal modes, and writes out held-back standard
// error. Does nothing when no terminal is set up.
void RestoreTerminalSignalSafe();

// Async-signal-safe: deletes the temporary files, restores the terminal and
// ends the process with 128 + `signo`.
[[noreturn]] void EmergencyExit(int signo);

// The termination signal that arrived and is not yet handled, or 0.
int PendingTerminationSignal();

// Async-signal-safe: records a termination request as the termination
// handlers do (the first one counts) and wakes the input wait through the
// self-pipe, which then reports WaitResult::terminate. For signal handlers
// of the program's own.
void NotifyTerminationSignalSafe(int signo);

// Seconds a program has, after a termination signal, to run its exit chain
// before the signal handler ends it.
inline constexpr unsigned kTerminationGraceSeconds = 2;

} // namespace platform
