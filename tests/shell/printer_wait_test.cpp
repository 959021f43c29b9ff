// Printers that take nothing for a while: a printer port that is a named
// pipe (with a one-shot reader, with no reader, with a reader that stops
// reading) and a print spooler's `lp` that is slow, leaves a child behind
// holding its error output, or is still at work when the program is ended.
// The screen stays alive and Esc gives up; the program is never held.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "screens/printer_wait.h"
#include "shell/program_fixture.h"
#include "shell/tmux_session.h"

using namespace program_testing;

namespace {

// Whether process `pid` has ended (gone, or a zombie no one has reaped
// yet), waiting up to ten seconds for it.
bool ProcessEnds(const std::string& pidFile) {
  const std::string pid = ReadFile(pidFile);
  if (pid.empty()) return false;
  const std::string stat = "/proc/" + std::to_string(std::stoi(pid)) + "/stat";
  for (int i = 0; i < 1000; ++i) {
    const std::string line = ReadFile(stat);
    const std::size_t close = line.rfind(')');
    if (line.empty() || (close != std::string::npos && line.compare(close, 4, ") Z ") == 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class PrinterWaitTest : public ProgramTest {
protected:
  PrinterWaitTest() {
    // A reader that goes away makes a write fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    fifo_ = (dir.Path() / "printer.fifo").string();
  }
  ~PrinterWaitTest() override {
    if (reader_ >= 0) ::close(reader_);
    if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
  }

  // LPT1 is a named pipe; with `reader`, one that opened it and reads nothing.
  void PortIsAPipe(bool reader) {
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    ::setenv("FOLIOFRAME_LPT1", fifo_.c_str(), 1);
    if (!reader) return;
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    // A pipe of one page fills at the first pages of the job.
    ::fcntl(reader_, F_SETPIPE_SZ, 4096);
  }

  // A stand-in spooler on the PATH, where no port leads to a printer.
  void InstallSpooler(const std::string& script) {
    std::filesystem::create_directories("bin");
    WriteFile("bin/lp", "#!/bin/sh\n" + script);
    ::chmod("bin/lp", 0755);
    oldPath_ = std::getenv("PATH");
    ::setenv("PATH", ((dir.Path() / "bin").string() + ":" + oldPath_).c_str(), 1);
    ::unsetenv("FOLIOFRAME_LPT1");
  }

  std::string fifo_;
  int reader_ = -1;
  std::string oldPath_;
};

TEST_F(PrinterWaitTest, AOneShotReaderOfAPipeGetsTheWholeJob) {
  PortIsAPipe(false);
  // Like `cat printer.fifo > out`: it reads one writer's bytes to their end.
  int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string got;
  std::thread reader([fd, &got] {
    char buffer[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, -1);
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  // Twenty copies: more than the pipe holds, so the program waits for it.
  TwoColumnOf("training");
  Key("d20\r" + kF1);
  Key("y");
  Key("n");
  Key("\x1b");
  const bool ran = Run();
  reader.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(got == Batch("--two-column TRAINING.ASC --printer --copies 20")) << got.size() << " bytes";
  EXPECT_FALSE(Showed("Set FOLIOFRAME_LPT1"));
}

TEST_F(PrinterWaitTest, FindingAPipeReachableIsNoJobToItsReader) {
  PortIsAPipe(true);
  EXPECT_EQ(platform::ReachPrinterPort(platform::PrinterPortOf("LPT1")), platform::PortReach::reachable);
  // A writer that came and went would be the end of the text to a reader
  // such as `cat`.
  pollfd p{reader_, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << p.revents;
}

TEST_F(PrinterWaitTest, EscGivesUpAPipeThatTakesNothing) {
  struct Case {
    bool reader;         // a reader that opened the pipe and reads nothing
    const char* after;   // the screen Esc leads to
  };
  for (const Case c : {Case{true, "Do another two-column output"}, Case{false, "To begin printing, press <F1>"}}) {
    SCOPED_TRACE(c.reader ? "a reader that stops reading" : "no reader");
    std::filesystem::remove(fifo_);
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
    PortIsAPipe(c.reader);
    term.SetOutsideWait(0);
    term.ClearFrames();
    TwoColumnOf("training");
    Key("d20\r" + kF1); // more than the pipe holds
    Key("y");
    term.Pass(screens::kPortPatienceMs + 100);
    Key("\x1b"); // abandon
    Key(c.reader ? "n" : "\x1b"); // no other output; or from the option screen
    Key("\x1b");
    EXPECT_TRUE(Run());
    const platform::ScreenImage* waiting = FrameWith(screens::PrinterWaitText(fifo_));
    ASSERT_NE(waiting, nullptr);
    EXPECT_NE(waiting->Text().find("Press ESC to abandon"), std::string::npos);
    EXPECT_TRUE(Showed(c.after));
    EXPECT_FALSE(Showed("Abandon printing?"));
    EXPECT_FALSE(WorkFilesLeft());
    if (c.reader) {
      // The job stopped where the pipe was full: not a byte more came.
      char buffer[65536];
      const ssize_t n = ::read(reader_, buffer, sizeof buffer);
      EXPECT_GT(n, 0);
      EXPECT_LE(n, 4096);
    }
  }
}

TEST_F(PrinterWaitTest, AWaitShowsTheEndOfALongPath) {
  const std::string path = "/home/" + std::string(40, 'x') + "/printer.fifo";
  const std::string text = screens::PrinterWaitText(path);
  EXPECT_EQ(text.size(), 74u);
  EXPECT_EQ(text.rfind("Waiting for the printer at ...", 0), 0u);
  EXPECT_NE(text.find("/printer.fifo... Press ESC to abandon"), std::string::npos);
  // Never cut inside a character.
  const std::string utf8 = screens::PrinterWaitText("/" + std::string(30, 'y') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_NE(static_cast<unsigned char>(utf8[30]) & 0xC0, 0x80u);
}

TEST_F(PrinterWaitTest, EscCancelsASlowSpoolerAndEndsAllItStarted) {
  // It submits only after a long sleep, which runs as a child of its own.
  InstallSpooler("echo $$ > lp.pid\nsleep 60 &\necho $! > sleep.new && mv sleep.new sleep.pid\nwait\ncat > lp.input\n");
  term.SetOutsideWait(0);
  TwoColumnOf("training");
  Key(kF1);
  Key("y");
  term.Then([] { EXPECT_TRUE(testing_support::WaitForFile("sleep.pid")); });
  Key("\x1b"); // cancel
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed(screens::SpoolerWaitText("")));
  EXPECT_TRUE(Showed("Sending to lp... press ESC to cancel"));
  EXPECT_TRUE(Showed("Do another two-column output"));
  EXPECT_TRUE(ProcessEnds("lp.pid"));
  EXPECT_TRUE(ProcessEnds("sleep.pid"));
  EXPECT_FALSE(std::filesystem::exists("lp.input"));
}

TEST_F(PrinterWaitTest, ASpoolerIsDoneWhenItEndsNotWhenItsErrorOutputCloses) {
  struct Case {
    const char* ending; // how the stand-in ends, its child still holding its error output
    const char* notice; // what the program then says, or nothing
  };
  const Case cases[] = {
      {"exit 0\n", nullptr},
      {"echo 'lp: Error - no such printer' >&2\nexit 1\n", "Not printed: lp: Error - no such printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    std::filesystem::remove("lp.input");
    InstallSpooler("cat > lp.input\nsleep 60 &\necho $! > child.new && mv child.new child.pid\n" + std::string(c.ending));
    term.ClearFrames();
    TwoColumnOf("training");
    Key(kF1);
    Key("y");
    if (c.notice != nullptr) Key("\x1b");
    Key("n");
    Key("\x1b");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(std::filesystem::exists("lp.input"));
    if (c.notice != nullptr) {
      EXPECT_TRUE(Showed(c.notice));
    }
    EXPECT_TRUE(Showed("Do another two-column output"));
    // What it left behind is its own affair.
    ::kill(std::stoi(ReadFile("child.pid")), SIGKILL);
  }
}

TEST(PrinterWaitTerminal, ATerminationSignalEndsTheSpoolerBeforeItSubmits) {
  using namespace tmux_testing;
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  CopyExamples();
  std::filesystem::create_directories("bin");
  WriteFile("bin/lp", "#!/bin/sh\necho $$ > lp.pid\nsleep 60 &\necho $! > sleep.new && mv sleep.new sleep.pid\nwait\ncat > lp.input\n");
  ::chmod("bin/lp", 0755);
  // No port is mapped: the job goes to the spooler.
  const std::string program = "env -u FOLIOFRAME_LPT1 PATH=" + (dir.Path() / "bin").string() + ":" +
                              std::getenv("PATH") + " " + kProgram;
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path(), {}, "C", program)));
  ASSERT_TRUE(ChooseSource(tmux, "t", "training", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on?"));
  ASSERT_TRUE(tmux.Step("y", "Sending to lp... press ESC to cancel"));
  ASSERT_TRUE(WaitForFile("sleep.pid"));
  ASSERT_TRUE(SignalProgram(SIGTERM));
  EXPECT_TRUE(EndedWith(128 + SIGTERM));
  EXPECT_TRUE(ProcessEnds("lp.pid"));
  EXPECT_TRUE(ProcessEnds("sleep.pid"));
  EXPECT_FALSE(std::filesystem::exists("lp.input"));
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
}

} // namespace
