/*
 * Undoes the program's temporary changes when a signal ends or stops it. The watch functions fill
 * plain globals that the handlers later read, and each does so under HeldSignals, so no handled
 * signal sees a half-made update. The flags say whether the terminal and path data may be used.
 */
#include "wsconvert/signal_cleanup.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace wsconvert {

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t terminalWatched = 0;
int terminalFd = -1;
termios foundMode{};
termios currentMode{};

volatile sig_atomic_t partialWatched = 0;
std::array<char, 8192> partialPath{};

// _exit runs no destructors, so the cleanup has to happen here. SIGINT, number 2, ends with status
// 130.
extern "C" void OnTermination(int sig) {
  if (partialWatched) ::unlink(partialPath.data());
  // Ctrl-C leaves the cursor after a question: the shell's prompt goes on
  // the next line.
  if (terminalWatched && sig == SIGINT) {
    [[maybe_unused]] ssize_t written = ::write(terminalFd, "\n", 1);
  }
  if (terminalWatched) ::tcsetattr(terminalFd, TCSANOW, &foundMode);
  ::_exit(128 + sig);
}

extern "C" void OnSuspend(int) {
  int savedErrno = errno;
  if (terminalWatched) ::tcsetattr(terminalFd, TCSANOW, &foundMode);
  // Stop for real: the default action, with SIGTSTP unblocked for the
  // moment (it is blocked while its own handler runs).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine {};
  ::sigaction(SIGTSTP, &dfl, &mine);
  // Once SIGTSTP is unblocked, raise stops the process; what follows runs after SIGCONT resumes it
  // and puts the mask and this handler back.
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, &old);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  errno = savedErrno;
}

extern "C" void OnContinue(int) {
  int savedErrno = errno;
  if (terminalWatched) ::tcsetattr(terminalFd, TCSANOW, &currentMode);
  errno = savedErrno;
}

void Install(int sig, void (*handler)(int), bool keepIgnored) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  // A program started under nohup, for instance, keeps ignoring SIGHUP.
  if (keepIgnored && old.sa_handler == SIG_IGN) return;
  struct sigaction act {};
  act.sa_handler = handler;
  act.sa_flags = SA_RESTART;
  sigemptyset(&act.sa_mask);
  // Blocking the whole group keeps a second termination signal from interrupting a handler's work.
  for (int other : kTerminationSignals)
    sigaddset(&act.sa_mask, other);
  ::sigaction(sig, &act, nullptr);
}

} // namespace

HeldSignals::HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals)
    sigaddset(&set, sig);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  // Saving the previous mask lets holds nest: an inner one ending does not release the outer.
  sigprocmask(SIG_BLOCK, &set, &old_);
}

HeldSignals::~HeldSignals() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void InstallSignalCleanup() {
  for (int sig : kTerminationSignals)
    Install(sig, OnTermination, true);
  Install(SIGTSTP, OnSuspend, true);
  Install(SIGCONT, OnContinue, false);
}

void WatchTerminal(int fd, const termios& found) {
  HeldSignals held;
  terminalFd = fd;
  foundMode = found;
  // Until NoteTerminalMode is called, SIGCONT just sets the found mode again.
  currentMode = found;
  terminalWatched = 1;
}

void NoteTerminalMode(const termios& current) {
  HeldSignals held;
  currentMode = current;
}

void ForgetTerminal() {
  HeldSignals held;
  terminalWatched = 0;
}

void WatchPartialFile(const std::string& path) {
  HeldSignals held;
  // Cleared first, so a rejected path leaves nothing watched, not the previous file. With 8192
  // bytes, 8191 characters plus the NUL still fit.
  partialWatched = 0;
  if (path.size() >= partialPath.size()) return; // too long to have been created
  std::memcpy(partialPath.data(), path.c_str(), path.size() + 1);
  partialWatched = 1;
}

void ForgetPartialFile() {
  HeldSignals held;
  partialWatched = 0;
}

} // namespace wsconvert
