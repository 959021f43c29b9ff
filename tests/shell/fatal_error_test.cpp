// How the program ends on a fatal input/output error: the screen that
// explains it, the printer page finished first (unless the printer failed),
// the program's temporary files removed and the terminal put back. First the
// exit handler on the headless terminal, then real failures provoked in tmux.
#include <csignal>
#include <ctime>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

#include "formatter/work_files.h"
#include "platform/system/printer_port.h"
#include "screens/screens_fixture.h"
#include "shell/interactive.h"
#include "shell/tmux_session.h"
#include "support/read_only_folder.h"
#include "test_dir.h"

using namespace tmux_testing;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

class ExitHandlerTest : public screens_testing::ScreensTest {
protected:
  // `dir` is ready here although it is declared last, since members are constructed before the
  // constructor's body runs.
  ExitHandlerTest() { ::setenv("FOLIOFRAME_LPT1", (dir.Path() / "lpt1.out").c_str(), 1); }
  ~ExitHandlerTest() override { ::unsetenv("FOLIOFRAME_LPT1"); }

  // The exit handler after `code` struck while printing; returns the screen
  // it showed while it waited for the first key.
  std::string EndWith(int code) {
    shell::InteractiveProgram program(tk);
    shell::ProgramState& state = program.State();
    state.output.printTo = formatter::Destination::printer;
    // Decimal character codes: 27 is ESC and 70 is "F", which is the "\x1B" "F" the disk-full test
    // finds after the page text.
    state.settings.printerEndCodes = "27 70";
    output::Request printer;
    printer.destination = output::Destination::printer;
    printer.printer = output::CheckPrinter("LPT1");
    state.out.Open(printer);
    // Text without a line end or form feed leaves the page open, so there is something for the
    // exit handler to finish.
    state.out.Writer().Write("page text");
    // `work` stays in scope until after the checks below, so the file's disappearance is the exit
    // handler's doing and not that of a destructor.
    platform::TempFile work;
    ::close(work.Create("!C1A2345.lft"));
    platform::FatalError error;
    error.code = code;
    error.place = {3, 1};
    state.fatalError = error;
    // Both keys are queued before the handler runs, because the call returns only after it has
    // read them; `ScriptDone` then proves that neither was left over.
    Later("a");
    Later("b");
    program.ExitHandler();
    EXPECT_FALSE(std::filesystem::exists("!C1A2345.lft"));
    EXPECT_FALSE(state.fatalError.has_value());
    EXPECT_TRUE(term.ScriptDone()) << "two keys are read";
    EXPECT_GE(term.Bells(), 1);
    // The loop doesn't stop at the first match, so the last frame with either wording wins. With
    // no match the result is empty and the caller's search for its text fails.
    std::string shown;
    for (const auto& frame : term.Frames())
      if (frame.screen.Text().find("Runtime Error") != std::string::npos ||
          frame.screen.Text().find("stopped execution") != std::string::npos)
        shown = frame.screen.Text();
    return shown;
  }

  ScratchDir dir;
};

TEST_F(ExitHandlerTest, DiskFullFinishesThePrinterPage) {
  const std::string shown = EndWith(101);
  EXPECT_NE(shown.find("Folioframe reports Runtime Error 101"), std::string::npos) << shown;
  // The literal is split because a hex escape takes every hex digit that follows: "\x1BF" would be
  // read as one oversized character instead of ESC and "F".
  EXPECT_EQ(ReadFile("lpt1.out"), "page text\x1B"
                                  "F\r\f");
}

// Even "page text", written before the error struck, must not arrive, nor the end codes.
TEST_F(ExitHandlerTest, APrinterFailureSendsNothingMoreToThePrinter) {
  const std::string shown = EndWith(160);
  EXPECT_NE(shown.find("Folioframe reports Runtime Error 160"), std::string::npos) << shown;
  EXPECT_EQ(ReadFile("lpt1.out"), "");
}

// A code other than the two above gets a screen with padded numbers: code 2 and the place {3, 1}
// set in `EndWith` appear as "  2" and "   3:   1".
TEST_F(ExitHandlerTest, OtherErrorsShowCodeAndAddress) {
  const std::string shown = EndWith(2);
  EXPECT_NE(shown.find("CODE    =   2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ADDRESS =    3:   1"), std::string::npos) << shown;
}

// A script of about `bytes` bytes.
std::string BigScript(std::size_t bytes) {
  std::string script;
  // The size is tested before a whole scene is added, so the script reaches at least `bytes` and
  // overshoots by less than one scene.
  for (int scene = 1; script.size() < bytes; ++scene)
    script += ".V# Scene " + std::to_string(scene) +
              ": a wide shot of the valley at dawn, mist over the river.\r\n.A NARRATOR: Every great river "
              "begins as something you could hold in your hand, and this one is no different.\r\n\r\n";
  return script;
}

// Chooses `name` for a two-column output to Disk and confirms the proposed
// output file.
void TwoColumnToDisk(const Tmux& tmux, const std::string& name) {
  // A failed ASSERT here leaves only this helper, not the test that called it; callers therefore
  // wait for the next screen themselves.
  ASSERT_TRUE(tmux.WaitFor(kMainMenuTitle));
  ASSERT_TRUE(ChooseSource(tmux, "t", name, "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("a a", "A. Print to                    Disk"));
  ASSERT_TRUE(tmux.Step("F1", "Two-column file to be created from"));
  tmux.Keys("Enter");
}

// The name of a work file the program may have made between `from` and `to`
// (a second either side), from the code that names them: the name holds the
// date and time, so it differs from day to day.
bool IsWorkFileNameOf(const std::string& name, std::time_t from, std::time_t to) {
  // Each second is tried with both extensions: from 100 to 103 means the names for 99 through 104.
  for (std::time_t t = from - 1; t <= to + 1; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // `tm` counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    const platform::DateTime when{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    for (const char* extension : {".lft", ".rit"})
      if (name == formatter::MakeWorkFileName(when) + extension) return true;
  }
  return false;
}

// The file named on the last line of an error screen, without its folder.
std::string FileNamedOn(const std::string& screen, const std::filesystem::path& folder) {
  const std::string label = "File: " + folder.string() + "/";
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  // The name ends at a space, the box border or a line end. If none follows, the huge count is cut
  // by `substr` to the rest of the screen.
  return screen.substr(start, screen.find_first_of(" \u2551\n", start) - start);
}

TEST(FatalErrors, AFullDiskShowsItsScreenAndLeavesTheSourceAlone) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDir dir;
  const std::filesystem::path small = dir.Path() / "small";
  std::filesystem::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  // Declared after `dir`, so it is destroyed first: the process steps out of the mount and
  // detaches it before the scratch folder goes. It exists only once the mount has succeeded.
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() {
      std::filesystem::current_path(at.parent_path());
      ::umount2(at.c_str(), MNT_DETACH);
    }
  } unmount{small};
  std::filesystem::current_path(small);
  // The script takes 120 of the 256 KB, leaving too little room for the work files and the output
  // together.
  const std::string script = BigScript(120 * 1024);
  WriteFile("BIG.ASC", script);
  Tmux tmux(dir.Path().string());
  // This time and `failed` bracket the run, since the work file's name depends on the moment it
  // was made.
  const std::time_t started = std::time(nullptr);
  ASSERT_TRUE(tmux.Run(Session(small)));
  TwoColumnToDisk(tmux, "big");
  ASSERT_TRUE(tmux.WaitFor("Runtime Error 101")) << tmux.Screen();
  const std::time_t failed = std::time(nullptr);
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY."), std::string::npos);
  EXPECT_TRUE(IsWorkFileNameOf(FileNamedOn(screen, small), started, failed)) << screen;
  tmux.Keys("x");
  tmux.Keys("x");
  EXPECT_TRUE(EndedWith(1)) << "a failure is not reported as success";
  for (const auto& entry : std::filesystem::directory_iterator(small))
    EXPECT_NE(entry.path().filename().string()[0], '!') << entry.path();
  // Compared inside EXPECT_TRUE so that a failure doesn't print the whole script twice.
  EXPECT_TRUE(ReadFile("BIG.ASC") == script);
  EXPECT_FALSE(std::filesystem::exists("BIG.TWO")); // no half-written output
}

TEST(FatalErrors, APrinterThatCannotBeWrittenShowsThePrinterScreen) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  // On Linux, /dev/full opens normally but fails every write with "no space left", which must
  // still be reported as a printer error, not as a full disk.
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path(), "/dev/full")));
  ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("y", "Runtime Error 160")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Printer: LPT1, FOLIOFRAME_LPT1=/dev/full"), std::string::npos)
      << tmux.Screen();
  tmux.Keys("a b");
  EXPECT_TRUE(EndedWith(1));
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
}

TEST(FatalErrors, TerminationInTheMiddleOfALongOutput) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  // 40 << 20 is 40 MiB, enough for the output to be still under way when the signal arrives.
  WriteFile("LONG.ASC", BigScript(40 << 20));
  WriteFile("LONG.TWO", "earlier");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Session(dir.Path())));
  TwoColumnToDisk(tmux, "long");
  ASSERT_TRUE(tmux.WaitFor("Overwrite"));
  ASSERT_TRUE(tmux.Step("y", "Lines"));
  ASSERT_TRUE(SignalProgram(SIGTERM));
  // The shell's convention for death by signal: 128 + 15 gives 143.
  EXPECT_TRUE(EndedWith(128 + SIGTERM));
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
  // The overwrite was confirmed with "y", yet the old file must survive until the new output is
  // complete.
  EXPECT_TRUE(ReadFile("LONG.TWO") == "earlier") << "the earlier output was replaced";
}

// A current folder that cannot be written is no write-protected disk: the
// screen file goes to TMPDIR, where start-up also removed what a killed run
// had left, and said so on the main menu.
TEST(FatalErrors, AReadOnlyCurrentFolderStillShowsTheScreenOutput) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  testing_support::ReadOnlyFolder ro(
      dir.Path() / "ro",
      {{"NATURE.ASC", ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/NATURE.ASC")}});
  if (!ro.Ready()) GTEST_SKIP() << ro.Why();
  std::filesystem::create_directory("tmp");
  WriteFile("tmp/!1100000.lft", "left by a run that was killed");
  // The process number is written before `cd ro`, where nothing can be created, and `exec` keeps
  // that number for the program. The exit code is moved into place under its final name so that a
  // reader never sees `rc` half written.
  WriteFile("session.sh", "cd '" + dir.Path().string() +
                              "'\n"
                              "stty -g > modes.before\n"
                              "TMPDIR='" + (dir.Path() / "tmp").string() +
                              "' sh -c 'echo $$ > prog.pid; cd ro; exec " + kProgram +
                              " C'\n"
                              "echo $? > rc.tmp\n"
                              "stty -g > modes.after\n"
                              "mv rc.tmp rc\n"
                              "sleep 60\n");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run("new-session -d -x 80 -y 25 'sh " + (dir.Path() / "session.sh").string() + "'"));
  ASSERT_TRUE(tmux.WaitFor("Removed 1 work file left by an earlier run that ended early.")) << tmux.Screen();
  EXPECT_FALSE(std::filesystem::exists("tmp/!1100000.lft"));
  ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("a", "A. Print to                    Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>.")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("NARRATOR:"), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("x", "Do another two-column output from NATURE.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  // The main menu is shown a second time here, without the notice.
  EXPECT_EQ(tmux.Screen().find("Removed 1 work file"), std::string::npos) << "said once";
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
  for (const auto& entry : std::filesystem::directory_iterator("tmp"))
    ADD_FAILURE() << entry.path() << " is left";
}

} // namespace
