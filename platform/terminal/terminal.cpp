#include "platform/terminal/terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/system/exit_chain.h"
#include "platform/terminal/terminfo.h"

namespace platform {

namespace {

class MonotonicClock final : public TimeSource {
public:
  std::int64_t NowMs() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
};

// Everything a signal handler may need, prepared while the terminal is set
// up, so that the handlers only copy bytes and make system calls.
struct SignalState {
  volatile sig_atomic_t active = 0;  // the terminal is set up
  volatile sig_atomic_t stopped = 0; // put back for a suspension
  volatile sig_atomic_t handedOver = 0; // put back for a program run on the terminal
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t termSignal = 0;
  int fd = -1;
  termios saved{};
  termios raw{};
  char setup[128] = {};
  std::size_t setupLength = 0;
  char restore[160] = {};
  std::size_t restoreLength = 0;
  int savedStderr = -1; // the real standard error while it is held back
  int heldStderr = -1;  // where it goes meanwhile
  int pipe[2] = {-1, -1};
  bool handlersInstalled = false;
  struct sigaction previous[NSIG] = {}; // by signal number: see PreviousAction
};

SignalState signalState;

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void WakeMainLoop() {
  int saved = errno;
  if (signalState.pipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalState.pipe[1], &byte, 1);
  }
  errno = saved;
}

// Async-signal-safe: the real standard error back in place, then what was
// written meanwhile.
void ReleaseStderr() {
  int saved = signalState.savedStderr, held = signalState.heldStderr;
  if (saved < 0) return;
  signalState.savedStderr = signalState.heldStderr = -1; // a signal arriving meanwhile finds nothing to do
  ::dup2(saved, STDERR_FILENO);
  if (::lseek(held, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(held, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(held);
  ::close(saved);
}

void HoldStderr() {
  if (!::isatty(STDERR_FILENO)) return; // a file or a pipe does not disturb the screen
  int held = ::memfd_create("folioframe-stderr", MFD_CLOEXEC);
  if (held < 0) held = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (held < 0) return;
  int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) {
    ::close(held);
    return;
  }
  signalState.savedStderr = saved;
  signalState.heldStderr = held;
  ::dup2(held, STDERR_FILENO);
}

// Async-signal-safe: the terminal modes and screen as found, without touching
// standard error (kept for a suspension).
void PutTerminalBack() {
  if (!signalState.active || signalState.fd < 0) return;
  WriteAll(signalState.fd, signalState.restore, signalState.restoreLength);
  ::tcsetattr(signalState.fd, TCSADRAIN, &signalState.saved);
}

void SetTerminalUp() {
  if (!signalState.active || signalState.fd < 0) return;
  ::tcsetattr(signalState.fd, TCSADRAIN, &signalState.raw);
  WriteAll(signalState.fd, signalState.setup, signalState.setupLength);
}

void OnResize(int) {
  signalState.resized = 1;
  WakeMainLoop();
}

void OnContinue(int) {
  int saved = errno;
  // While another program has the terminal, it is not taken from it.
  if (signalState.active && !signalState.handedOver) SetTerminalUp();
  signalState.stopped = 0;
  signalState.continued = 1;
  WakeMainLoop();
  errno = saved;
}

void OnStop(int) {
  int saved = errno;
  // A program the terminal was handed over to put it as it wants it.
  if (signalState.active && !signalState.stopped && !signalState.handedOver) {
    PutTerminalBack();
    signalState.stopped = 1;
  }
  ::kill(::getpid(), SIGSTOP);
  errno = saved;
}

void OnTerminate(int signo) {
  if (signalState.termSignal != 0) EmergencyExit(signo); // asked twice: end now
  signalState.termSignal = signo;
  WakeMainLoop();
  ::alarm(kTerminationGraceSeconds);
}

void OnAlarm(int) {
  if (signalState.termSignal != 0) EmergencyExit(signalState.termSignal);
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

constexpr bool AllBelowNsig(const auto& signals) {
  for (int s : signals)
    if (s <= 0 || s >= NSIG) return false;
  return true;
}
static_assert(AllBelowNsig(kCrashSignals) && AllBelowNsig(kTerminationSignals));

// The handler a signal had before ours, or null for a number outside the
// table (no such signal).
struct sigaction* PreviousAction(int signo) {
  return signo > 0 && signo < NSIG ? &signalState.previous[signo] : nullptr;
}

void OnCrash(int signo) {
  // The work files go as they do on a termination signal (unlink of paths
  // prepared beforehand), then the terminal is put back.
  RunSignalSafeExitProcedures();
  RestoreTerminalSignalSafe();
  // Pass the signal on to whoever handled it before (a sanitizer's report,
  // or the default: the process ends with a core dump).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  const struct sigaction* previous = PreviousAction(signo);
  ::sigaction(signo, previous != nullptr ? previous : &fallback, nullptr);
  ::raise(signo);
}

void Install(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signo, &action, PreviousAction(signo));
}

void RestoreAtExit() {
  RestoreTerminalSignalSafe();
}

void InstallHandlers() {
  if (signalState.handlersInstalled) return;
  signalState.handlersInstalled = true;
  std::atexit(RestoreAtExit); // std::exit() skips the destructors of the stack
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGALRM, OnAlarm, SA_RESTART);
  for (int s : kTerminationSignals)
    Install(s, OnTerminate, SA_RESTART);
  for (int s : kCrashSignals)
    Install(s, OnCrash, SA_NODEFER);
  // A terminal gone away must not kill the program in the middle of a write:
  // the write fails, and the hangup is seen by the input wait.
  ::signal(SIGPIPE, SIG_IGN);
}

bool MakePipe() {
  if (signalState.pipe[0] >= 0) return true;
  return ::pipe2(signalState.pipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

void DrainPipe() {
  char buffer[64];
  while (::read(signalState.pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace

int TerminalPort::RunProgram(const std::vector<std::string>&) {
  errno = ENOTTY;
  return -1;
}

WaitResult TerminalPort::WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes) {
  if (watched.empty()) return Wait(timeoutMs, bytes);
  constexpr std::int64_t kLookAgainMs = 20;
  const std::int64_t deadline = timeoutMs >= 0 ? Clock().NowMs() + timeoutMs : -1;
  for (;;) {
    if (::poll(watched.data(), static_cast<nfds_t>(watched.size()), 0) > 0) return WaitResult::ready;
    std::int64_t slice = kLookAgainMs;
    if (deadline >= 0) {
      const std::int64_t left = deadline - Clock().NowMs();
      if (left <= 0) return WaitResult::timeout;
      slice = std::min(slice, left);
    }
    if (const WaitResult r = Wait(slice, bytes); r != WaitResult::timeout) return r;
  }
}

TimeSource& SystemClock() {
  static MonotonicClock clock;
  return clock;
}

namespace {

// The terminals known to take DECSCUSR where their description does not say.
bool TakesCursorShapes(std::string_view term) {
  for (std::string_view family : {"xterm", "tmux", "screen", "rxvt", "vte", "gnome", "konsole", "foot",
                                  "kitty", "alacritty", "wezterm", "ghostty", "st", "contour", "mintty"})
    if (term == family || StartsWith(term, std::string(family) + "-")) return true;
  return false;
}

// The description's own "Ss" and "Se" where it has them, else DECSCUSR on
// the terminals known to take it, else none.
CursorShapeCodes CursorShapesFor(std::string_view term, const GetEnv& getenv) {
  const CursorStyleStrings described = TerminalCursorStyle(term, getenv);
  CursorShapeCodes codes;
  // A long string would not fit the restore prepared for the signals.
  constexpr std::size_t kLongest = 24;
  if (!described.set.empty() && described.set.size() <= kLongest && described.reset.size() <= kLongest) {
    const std::string bar = ExpandWithNumber(described.set, 5), block = ExpandWithNumber(described.set, 1);
    if (!bar.empty() && !block.empty()) {
      codes.bar = bar;
      codes.block = block;
      if (!described.reset.empty()) codes.reset = described.reset;
      return codes;
    }
  }
  if (TakesCursorShapes(term)) return codes;
  return {.bar = "", .block = "", .reset = ""};
}

} // namespace

TerminalInfo TerminalInfoFromEnvironment(const GetEnv& getenv) {
  auto get = [&getenv](const char* name) -> std::string_view {
    const char* value = getenv(name);
    return value ? std::string_view(value) : std::string_view();
  };
  TerminalInfo info;
  std::string_view term = get("TERM");
  bool linuxConsole = StartsWith(term, "linux");
  info.caps.family = linuxConsole ? TerminalFamily::linuxConsole : TerminalFamily::xterm;
  if (!linuxConsole) info.caps.shapes = CursorShapesFor(term, getenv);

  bool mono = !get("NO_COLOR").empty() || term.find("mono") != std::string_view::npos ||
              EndsWith(term, "-m") || term == "dumb" || term == "vt52" || term == "vt100" ||
              term == "vt102" || term == "vt220";
  bool eight = (linuxConsole && term.find("16color") == std::string_view::npos) || term == "screen" ||
               term == "ansi" || term == "cons25" || term == "sun";
  info.caps.tier = mono ? ColourTier::mono : eight ? ColourTier::colour8 : ColourTier::colour16;
  info.monochrome = mono;
  info.caps.blinkAsBright = get("FOLIOFRAME_BLINK") == "bright";
  info.mouse = !linuxConsole && get("FOLIOFRAME_MOUSE") != "off";

  std::string_view delay = get("FOLIOFRAME_ESCDELAY");
  if (!delay.empty()) {
    int ms = 0;
    bool digits = delay.size() <= 5;
    for (char c : delay) {
      if (c < '0' || c > '9')
        digits = false;
      else
        ms = ms * 10 + (c - '0');
    }
    if (digits) info.escDelayMs = ms > 5000 ? 5000 : ms;
  }
  return info;
}

TerminalInfo TerminalInfoFromEnvironment() {
  return TerminalInfoFromEnvironment([](const char* name) { return std::getenv(name); });
}

std::string Terminal::SetupBytes(const TerminalInfo& info) {
  std::string s = "\x1b[?1049h\x1b[?7l\x1b[?25l";
  if (info.caps.family != TerminalFamily::linuxConsole) s += "\x1b=";
  // Presses and drags (1002), not every motion, so that the terminal's own
  // selection with Shift behaves as usual; SGR coordinates (1006).
  if (info.mouse) s += "\x1b[?1002h\x1b[?1006h";
  return s;
}

std::string Terminal::RestoreBytes(const TerminalInfo& info) {
  std::string s = "\x1b[0m\x1b[H\x1b[2J";
  if (info.mouse) s += "\x1b[?1006l\x1b[?1002l";
  if (info.caps.family != TerminalFamily::linuxConsole)
    s += "\x1b>" + info.caps.shapes.reset;
  else
    s += "\x1b[?0c";
  s += "\x1b[?7h\x1b[?25h\x1b[?1049l";
  return s;
}

bool Terminal::Open(const TerminalInfo& info, const char* path) {
  if (signalState.active || fd_ >= 0) {
    errno = EBUSY;
    return false;
  }
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0 || !MakePipe()) {
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  std::string setup = SetupBytes(info);
  std::string restore = RestoreBytes(info);
  if (setup.size() > sizeof signalState.setup || restore.size() > sizeof signalState.restore) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  std::memcpy(signalState.setup, setup.data(), setup.size());
  signalState.setupLength = setup.size();
  std::memcpy(signalState.restore, restore.data(), restore.size());
  signalState.restoreLength = restore.size();
  signalState.saved = saved;
  signalState.raw = raw;
  signalState.fd = fd;
  signalState.resized = 0;
  signalState.continued = 0;
  signalState.stopped = 0;
  signalState.termSignal = 0;
  DrainPipe();
  InstallHandlers();

  fd_ = fd;
  info_ = info;
  HoldStderr();
  signalState.active = 1;
  SetTerminalUp();
  return true;
}

int Terminal::RunProgram(const std::vector<std::string>& args) {
  if (fd_ < 0 || args.empty()) {
    errno = ENOTTY;
    return -1;
  }
  signalState.handedOver = 1;
  PutTerminalBack();
  // As a shell runs a command: Ctrl-C and Ctrl-\ are the program's, not
  // ours; the terminal's real standard error is its standard error.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int realStderr = signalState.savedStderr;
  int status = -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signo = 1; signo < NSIG; ++signo)
      if (signo != SIGKILL && signo != SIGSTOP) ::signal(signo, SIG_DFL);
    if (realStderr >= 0) ::dup2(realStderr, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int err = 0;
  if (pid < 0) {
    err = errno;
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  signalState.handedOver = 0;
  signalState.stopped = 0;
  SetTerminalUp();
  signalState.continued = 1; // everything is drawn again
  WakeMainLoop();
  if (pid < 0) {
    errno = err;
    return -1;
  }
  return status;
}

TerminalSize Terminal::Size() {
  winsize ws{};
  if (fd_ < 0 || ::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void Terminal::Write(std::string_view bytes) {
  if (fd_ < 0 || !signalState.active) return;
  WriteAll(fd_, bytes.data(), bytes.size());
}

int Terminal::TerminationSignal() const {
  return signalState.termSignal;
}

WaitResult Terminal::Wait(std::int64_t timeoutMs, std::string& bytes) {
  return WaitAlso({}, timeoutMs, bytes);
}

WaitResult Terminal::WaitAlso(std::span<pollfd> watched, std::int64_t timeoutMs, std::string& bytes) {
  if (fd_ < 0) return WaitResult::hangup;
  TimeSource& clock = SystemClock();
  const std::int64_t deadline = timeoutMs >= 0 ? clock.NowMs() + timeoutMs : -1;
  std::vector<pollfd> fds;
  fds.reserve(2 + watched.size());
  for (;;) {
    if (signalState.termSignal != 0) return WaitResult::terminate;
    if (signalState.continued) {
      signalState.continued = 0;
      signalState.resized = 0;
      return WaitResult::repaint;
    }
    if (signalState.resized) {
      signalState.resized = 0;
      return WaitResult::resized;
    }
    int wait = -1;
    if (deadline >= 0) {
      std::int64_t left = deadline - clock.NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    fds.assign({{fd_, POLLIN, 0}, {signalState.pipe[0], POLLIN, 0}});
    for (const pollfd& w : watched)
      fds.push_back({w.fd, w.events, 0});
    int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::hangup;
    }
    if (n == 0) return WaitResult::timeout;
    if (fds[1].revents & POLLIN) {
      DrainPipe();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      char buffer[4096];
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        return WaitResult::input;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return WaitResult::hangup;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return WaitResult::hangup;
    bool ready = false;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      watched[i].revents = fds[2 + i].revents;
      ready = ready || watched[i].revents != 0;
    }
    if (ready) return WaitResult::ready;
  }
}

void Terminal::Restore() {
  if (fd_ < 0) return;
  RestoreTerminalSignalSafe();
  ::close(fd_);
  fd_ = -1;
  signalState.fd = -1;
}

void RestoreTerminalSignalSafe() {
  if (signalState.active) {
    if (!signalState.stopped) PutTerminalBack();
    signalState.active = 0; // SIGCONT no longer sets it up again
  }
  ReleaseStderr();
}

void EmergencyExit(int signo) {
  RunSignalSafeExitProcedures();
  RestoreTerminalSignalSafe();
  ::_exit(128 + signo);
}

int PendingTerminationSignal() {
  return signalState.termSignal;
}

void NotifyTerminationSignalSafe(int signo) {
  if (signalState.termSignal == 0) signalState.termSignal = signo;
  WakeMainLoop();
}

} // namespace platform
