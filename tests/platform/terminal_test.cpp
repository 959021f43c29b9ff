/*
 * Checks the terminal layer by what it sends and by what it does to a tty's settings, on a
 * pseudo-terminal whose master side the test reads and writes. The cases on TerminalInfo turn an
 * environment into capabilities and byte strings without opening anything. Other cases open a
 * Terminal on the slave side and compare what Drain collects with SetupBytes and RestoreBytes.
 * Whatever ends, crashes or stops a process runs through InChild in a forked child, which reports
 * by its exit status, with numbers from 90 up for a step that went wrong, and by the bytes left on
 * its terminal.
 */
#include "platform/terminal/terminal.h"

#include "platform/system/temp_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace platform;

namespace {

// A pseudo-terminal whose slave side the terminal under test opens.
class Pty {
public:
  // The size is the one Terminal::Size() must report later. If openpty fails, both descriptors are
  // -1, which makes Ok() false and leaves the destructor nothing to close.
  Pty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (::openpty(&master_, &slave_, name_, nullptr, &ws) != 0) master_ = slave_ = -1;
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  bool Ok() const { return master_ >= 0; }
  const char* Name() const { return name_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  // Everything the program wrote so far (waits briefly for it to arrive).
  std::string Drain(int waitMs = 200) {
    std::string out;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    // The full wait applies to the first bytes; after a read, 50 ms of silence ends the
    // collecting. With nothing sent, Drain(100) returns an empty string after 100 ms.
    while (::poll(&p, 1, waitMs) > 0) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      waitMs = 50;
    }
    return out;
  }
  void Send(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

private:
  // The test keeps a slave descriptor of its own, so the tty outlives a Terminal or a child that
  // opened it by name: its settings can be read afterwards and its last output can still be
  // drained.
  int master_ = -1, slave_ = -1;
  char name_[256] = {};
};

// The bytes with which the terminal leaves the alternate screen: the restore ran.
constexpr std::string_view kAlternateScreenLeft = "\x1b[?1049l";

bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

TEST(TerminalInfo, ComesFromTheEnvironment) {
  // The lookup owns a copy of the map, so the pointers it returns last as long as it does. An
  // absent name gives null, as getenv does.
  auto info = [](std::map<std::string, std::string> env) {
    return TerminalInfoFromEnvironment([env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  TerminalInfo xterm = info({{"TERM", "xterm-256color"}});
  EXPECT_EQ(xterm.caps.tier, ColourTier::colour16);
  EXPECT_TRUE(xterm.mouse);
  EXPECT_FALSE(xterm.monochrome);
  EXPECT_EQ(xterm.escDelayMs, 30);

  TerminalInfo console = info({{"TERM", "linux"}});
  EXPECT_EQ(console.caps.tier, ColourTier::colour8);
  EXPECT_EQ(console.caps.family, TerminalFamily::linuxConsole);
  EXPECT_FALSE(console.mouse);

  EXPECT_EQ(info({{"TERM", "screen"}}).caps.tier, ColourTier::colour8);
  EXPECT_EQ(info({{"TERM", "tmux-256color"}}).caps.tier, ColourTier::colour16);
  EXPECT_EQ(info({{"TERM", "xterm-mono"}}).caps.tier, ColourTier::mono);
  // NO_COLOR wins over a TERM that has colours, and sets the flag as well as the tier.
  TerminalInfo noColor = info({{"TERM", "xterm"}, {"NO_COLOR", "1"}});
  EXPECT_EQ(noColor.caps.tier, ColourTier::mono);
  EXPECT_TRUE(noColor.monochrome);
  EXPECT_TRUE(info({{"TERM", "xterm"}, {"FOLIOFRAME_BLINK", "bright"}}).caps.blinkAsBright);
  EXPECT_FALSE(info({{"TERM", "xterm"}, {"FOLIOFRAME_MOUSE", "off"}}).mouse);
  EXPECT_EQ(info({{"FOLIOFRAME_ESCDELAY", "100"}}).escDelayMs, 100);
  // Not a number, so the default of 30 stays.
  EXPECT_EQ(info({{"FOLIOFRAME_ESCDELAY", "fast"}}).escDelayMs, 30);
}

// The cursor's shapes: the description's own "Ss" and "Se" first, then
// DECSCUSR on the terminals known to take it, none on others; the Linux
// console sizes its cursor itself. The restore gives the terminal its own
// shape back, so a signal's restore does too.
TEST(TerminalInfo, CursorShapesFollowTheTerminal) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "cursor-shapes";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "f");
  {
    // "fancy": Ss = ESC [ %p1%d SP q, Se = ESC [ 2 SP q, in the extended part.
    std::string entry;
    auto put = [&entry](int v) {
      entry.push_back(static_cast<char>(v & 0xFF));
      entry.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    // The legacy header: the magic number, 6 bytes of names ("fancy" and its NUL), and no
    // booleans, numbers, strings or string table. After 12 bytes of header the extended part
    // starts at byte 18, which is even, so no padding is needed.
    for (int v : {0432, 6, 0, 0, 0, 0})
      put(v);
    entry += std::string("fancy") + '\0';
    const std::string values = std::string("\x1b[%p1%d q") + '\0' + "\x1b[2 q" + '\0';
    const std::string names = std::string("Ss") + '\0' + "Se" + '\0';
    // The extended header: no booleans, no numbers, 2 strings, 4 offsets and a string table of 22
    // bytes. Then come the offsets of the values, 0 and 10 since Ss takes 9 bytes and a NUL, and
    // those of the names, 0 and 3, counted from the first name.
    for (int v : {0, 0, 2, 4, static_cast<int>(values.size() + names.size()), 0, 10, 0, 3})
      put(v);
    std::ofstream(dir / "f" / "fancy", std::ios::binary) << entry + values + names;
  }
  auto shapes = [&dir](const char* term) {
    std::map<std::string, std::string> env = {{"TERM", term}, {"TERMINFO_DIRS", dir.string()}};
    return TerminalInfoFromEnvironment([env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  const CursorShapeCodes decscusr{"\x1b[5 q", "\x1b[1 q", "\x1b[0 q"}, none{"", "", ""};
  // The first two codes of "fancy" are its Ss with 5 and 1 put in as the parameter; the third is
  // its Se, which resets to 2 where the known terminals reset to 0.
  struct {
    const char* term;
    CursorShapeCodes expected;
  } cases[] = {
      {"fancy", {"\x1b[5 q", "\x1b[1 q", "\x1b[2 q"}},
      {"xterm-256color", decscusr},
      {"tmux-256color", decscusr},
      {"screen", decscusr},
      {"foot", decscusr},
      {"alacritty", decscusr},
      {"vt100", none},
      {"ansi", none},
      {"footloose", none}, // a name that only begins like a known one
  };
  for (const auto& c : cases) {
    const TerminalInfo info = shapes(c.term);
    EXPECT_EQ(info.caps.shapes, c.expected) << c.term;
    const std::string restore = Terminal::RestoreBytes(info);
    // " q" ends a cursor shape sequence, so the restore must hold one exactly when the terminal
    // has a reset code.
    EXPECT_EQ(restore.find(" q") != std::string::npos, !c.expected.reset.empty()) << c.term;
    if (!c.expected.reset.empty()) {
      EXPECT_NE(restore.find(c.expected.reset), std::string::npos) << c.term;
    }
  }
  const TerminalInfo console = shapes("linux");
  EXPECT_EQ(Terminal::RestoreBytes(console).find(" q"), std::string::npos);
  // The console gets its own cursor sequence in place of the shape codes.
  EXPECT_NE(Terminal::RestoreBytes(console).find("\x1b[?0c"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(Terminal, SetsUpRawModeAndPutsEverythingBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.Slave(), &before), 0);
  TerminalInfo info;
  info.mouse = true;
  {
    Terminal t;
    ASSERT_TRUE(t.Open(info, pty.Name()));
    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &raw), 0);
    // Without ISIG a typed Ctrl-C arrives as a byte instead of a signal, without ICRNL Enter stays
    // a carriage return, and without OPOST a newline is sent as it is.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // Draining the setup here leaves the master empty, so the next Drain can be compared with
    // "frame" alone.
    std::string setup = pty.Drain();
    EXPECT_EQ(setup, Terminal::SetupBytes(info));
    EXPECT_TRUE(Contains(setup, "\x1b[?1049h"));
    EXPECT_TRUE(Contains(setup, "\x1b[?1002h\x1b[?1006h"));
    EXPECT_FALSE(Contains(setup, "\x1b[?1003h")) << "every motion is not reported";
    EXPECT_TRUE(Contains(setup, "\x1b="));

    EXPECT_EQ(t.Size(), (TerminalSize{25, 80}));
    t.Write("frame");
    EXPECT_EQ(pty.Drain(), "frame");

    // With ECHO off these bytes do not come back to the master; an echo would turn up in the
    // restore compared below.
    pty.Send("\x1b[A");
    std::string in;
    EXPECT_EQ(t.Wait(1000, in), WaitResult::input);
    EXPECT_EQ(in, "\x1b[A");
    in.clear();
    EXPECT_EQ(t.Wait(20, in), WaitResult::timeout);

    ::raise(SIGWINCH);
    // raise() returns after the handler has run, so the resize is already pending when Wait begins
    // and must not be lost.
    EXPECT_EQ(t.Wait(1000, in), WaitResult::resized);
  }
  // The destructor has run by now, and what it wrote is the whole of this output.
  std::string restore = pty.Drain();
  EXPECT_EQ(restore, Terminal::RestoreBytes(info));
  EXPECT_TRUE(Contains(restore, kAlternateScreenLeft));
  EXPECT_TRUE(Contains(restore, "\x1b[?1006l\x1b[?1002l"));
  EXPECT_TRUE(Contains(restore, "\x1b>"));
  EXPECT_TRUE(Contains(restore, "\x1b[?25h"));
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.Slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(Terminal, TheLinuxConsoleKeepsItsKeypadAndHasNoMouse) {
  TerminalInfo info;
  info.caps.family = TerminalFamily::linuxConsole;
  EXPECT_FALSE(Contains(Terminal::SetupBytes(info), "\x1b="));
  EXPECT_FALSE(Contains(Terminal::SetupBytes(info), "\x1b[?1002h"));
  EXPECT_TRUE(Contains(Terminal::RestoreBytes(info), "\x1b[?0c"));
}

TEST(Terminal, StandardErrorIsHeldBackUntilTheRestore) {
  // Two pseudo-terminals, so that text meant for standard error can be told from what goes to the
  // screen.
  Pty screen, errors;
  ASSERT_TRUE(screen.Ok() && errors.Ok());
  int savedErr = ::dup(STDERR_FILENO);
  ::dup2(errors.Slave(), STDERR_FILENO);
  {
    Terminal t;
    // Standard error already points at the second pseudo-terminal when Open runs, so that is where
    // Restore has to deliver the held text.
    ASSERT_TRUE(t.Open(TerminalInfo{}, screen.Name()));
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, "late news\n", 10);
    EXPECT_EQ(errors.Drain(100), "");
    t.Restore();
  }
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedErr);
  // The tty may turn the newline into CR LF on its way out, so the text is searched for rather
  // than compared whole.
  std::string out = errors.Drain();
  EXPECT_TRUE(Contains(out, "late news")) << out;
}

// How a child ran by InChild ended, and all it wrote to its terminal.
struct ChildEnd {
  int status = 0; // the wait status
  std::string out;

  // It exited, not by a signal, with `code`.
  ::testing::AssertionResult ExitedWith(int code) const {
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "not exited; wait status " << status;
    if (WEXITSTATUS(status) != code)
      return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(status) << ", not " << code;
    return ::testing::AssertionSuccess();
  }
};

// Runs `body` in a child whose terminal is a pseudo-terminal of its own. With
// `stopAndContinue` the child is continued once it stops, and "<stopped:1>"
// marks that moment in what it wrote.
template <class Body> ChildEnd InChild(Body body, bool stopAndContinue = false) {
  // Made before the fork: the child opens the slave by name while the parent holds the master and
  // collects the output.
  Pty pty;
  ChildEnd end;
  if (!pty.Ok()) {
    end.status = -1;
    end.out = "no pseudo-terminal";
    return end;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // Some bodies crash on purpose and should leave no core file.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    Terminal t;
    if (!t.Open(TerminalInfo{}, pty.Name())) ::_exit(90);
    // A body that returns is followed by _exit(0), which runs neither the destructor of t nor exit
    // handlers. A restore in the output therefore comes from the path the body took.
    body(t);
    ::_exit(0);
  }
  if (stopAndContinue) {
    ::waitpid(pid, &end.status, WUNTRACED);
    end.out += "<stopped:" + std::to_string(WIFSTOPPED(end.status)) + ">";
    end.out += pty.Drain();
    ::kill(pid, SIGCONT);
  }
  ::waitpid(pid, &end.status, 0);
  end.out += pty.Drain();
  return end;
}

TEST(Terminal, TerminationSignalWakesTheWait) {
  // The signal arrives before the wait, which has no time limit and must still return. The first
  // signal is merely reported; the program calls Restore itself.
  const ChildEnd end = InChild([](Terminal& t) {
    ::raise(SIGTERM);
    std::string in;
    if (t.Wait(-1, in) != WaitResult::terminate || t.TerminationSignal() != SIGTERM) ::_exit(91);
    t.Restore();
    ::_exit(0);
  });
  EXPECT_TRUE(end.ExitedWith(0));
  EXPECT_TRUE(Contains(end.out, kAlternateScreenLeft));
}

TEST(Terminal, AProgramsOwnHandlerCanReportATermination) {
  // SIGUSR1 reaches the terminal layer through the program's handler. The wait then ends as for a
  // termination, and the free function tells which signal it was.
  const ChildEnd end = InChild([](Terminal& t) {
    ::signal(SIGUSR1, [](int) { NotifyTerminationSignalSafe(SIGUSR1); });
    ::raise(SIGUSR1);
    std::string in;
    if (t.Wait(-1, in) != WaitResult::terminate || PendingTerminationSignal() != SIGUSR1) ::_exit(95);
    ::_exit(0);
  });
  EXPECT_TRUE(end.ExitedWith(0));
}

TEST(Terminal, ASecondTerminationSignalEndsAtOnceWithTheTerminalRestored) {
  // The first SIGHUP is left to the program, the second ends it with 128 + 1 = 129. The body does
  // not call Restore, so the restore seen must come from the signal path; status 92 would mean
  // that both signals were survived.
  const ChildEnd end = InChild([](Terminal&) {
    ::raise(SIGHUP);
    ::raise(SIGHUP);
    ::_exit(92);
  });
  EXPECT_TRUE(end.ExitedWith(128 + SIGHUP));
  EXPECT_TRUE(Contains(end.out, kAlternateScreenLeft));
}

TEST(Terminal, AProgramThatIgnoresTerminationIsEndedAfterTheGracePeriod) {
  const ChildEnd end = InChild([](Terminal&) {
    ::raise(SIGTERM);
    // Up to 100 sleeps of 100 ms, about 10 seconds, within which the grace period must run out;
    // otherwise the status is 93. Many short sleeps are used because a signal cuts usleep short.
    for (int i = 0; i < 100; ++i)
      ::usleep(100000);
    ::_exit(93);
  });
  EXPECT_TRUE(end.ExitedWith(128 + SIGTERM));
  EXPECT_TRUE(Contains(end.out, kAlternateScreenLeft));
}

TEST(Terminal, ACrashRemovesTheWorkFilesRestoresTheTerminalAndIsRaisedAgain) {
  const std::string work = ::testing::TempDir() + "!crash.lft";
  for (int signo : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
    ::unlink(work.c_str());
    // The file object is not destroyed on a crash, so the signal path has to delete the file. A
    // child that survives the signal exits with 0, which the parent rejects.
    const ChildEnd end = InChild([&](Terminal&) {
      TempFile file;
      if (file.Create(work) < 0) ::_exit(96);
      if (signo == SIGABRT) ::abort();
      ::raise(signo);
      ::_exit(0);
    });
    ASSERT_NE(end.status, -1) << end.out;
    // A sanitizer's own handler may end the process its way; without one the
    // signal is raised again.
    EXPECT_FALSE(end.ExitedWith(0)) << signo;
    if (signo == SIGABRT) {
      EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGABRT);
    }
    EXPECT_TRUE(Contains(end.out, kAlternateScreenLeft)) << signo;
    EXPECT_NE(::access(work.c_str(), F_OK), 0) << "left behind after signal " << signo;
  }
}

TEST(Terminal, ExitWithoutTheDestructorStillRestores) {
  // std::exit runs exit handlers but does not destroy local objects, so the destructor of the
  // Terminal cannot have done the restore.
  const ChildEnd end = InChild([](Terminal&) { std::exit(3); });
  EXPECT_TRUE(end.ExitedWith(3));
  EXPECT_TRUE(Contains(end.out, kAlternateScreenLeft));
}

TEST(Terminal, SuspensionPutsTheTerminalBackAndResumingSetsItUpAgain) {
  const ChildEnd end = InChild(
      [](Terminal& t) {
        ::raise(SIGTSTP);
        std::string in;
        // The program has to draw its screen again after it is resumed, so the wait must say so;
        // 94 reports another result.
        if (t.Wait(2000, in) != WaitResult::repaint) ::_exit(94);
        ::_exit(0);
      },
      true);
  EXPECT_TRUE(end.ExitedWith(0));
  const std::string& out = end.out;
  std::size_t stopped = out.find("<stopped:1>");
  ASSERT_NE(stopped, std::string::npos) << out;
  std::string before = out.substr(0, stopped), after = out.substr(stopped);
  EXPECT_TRUE(Contains(after.substr(0, 200), "\x1b[?1049h")) << "set up again after SIGCONT";
  EXPECT_TRUE(Contains(out, Terminal::RestoreBytes(TerminalInfo{})));
}

} // namespace
