// What a termination signal must undo before the program ends.
//
// The converter changes two things that must not outlive it: the terminal's
// modes (raw while it waits for the overwrite key) and the temporary file
// that becomes the ASCII file once complete. The handlers installed here
// restore the terminal found at start and remove the temporary file on
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, then end with 128 + the signal's
// number. SIGTSTP puts the terminal back before the program stops; SIGCONT
// sets the program's mode again. The handlers do only async-signal-safe work
// on state prepared here beforehand.
//
// Single-threaded use only.
#pragma once

#include <csignal>
#include <string>
#include <termios.h>

namespace wsconvert {

// Holds back the handled signals for as long as it lives, so that a change
// and its watch happen as one step.
class HeldSignals {
public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

private:
  sigset_t old_;
};

// Installs the handlers. Signals found ignored at start stay ignored.
void InstallSignalCleanup();

// The terminal on `fd` is to be put back into `found` by any signal.
void WatchTerminal(int fd, const termios& found);

// The mode the program has set on the watched terminal, set again after
// SIGCONT.
void NoteTerminalMode(const termios& current);

void ForgetTerminal();

// A partially written file that a signal must remove.
void WatchPartialFile(const std::string& path);
void ForgetPartialFile();

} // namespace wsconvert
