// The interactive program on the headless terminal, driven by scripted keys
// from start-up to the end: the display test, the title screen, the main
// menu, and two-column outputs to a disk file, the screen and the printer
// port, compared byte for byte with what the batch mode writes.
#include "shell/program_fixture.h"

#include <filesystem>

using namespace program_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace keys = platform::keys;

namespace {

TEST_F(ProgramTest, DisplayTestThenTitleScreen) {
  Key("m");    // the display test: mono
  Key("\r");   // the title screen
  Key("\x1b"); // the main menu
  EXPECT_TRUE(Run({}));
  const platform::ScreenImage* test = FrameWith("Welcome to Folioframe");
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Part(*test, 4, 29, 21), "Welcome to Folioframe");
  EXPECT_EQ(Part(*test, 6, 11, 60), "If you can't read both boxes below, press M for Mono display");
  EXPECT_EQ(Part(*test, 8, 28, 24), "Box 1 is below this line");
  EXPECT_EQ(Part(*test, 12, 28, 24), "Box 2 is below this line");
  EXPECT_EQ(Part(*test, 10, 14, 54), "If you can read both boxes, press any key to continue.");
  EXPECT_EQ(Part(*test, 14, 14, 54), "If you can read both boxes, press any key to continue.");
  EXPECT_EQ(Part(*test, 23, 7, 68), "To skip this step in the future, read FFR Quick Start in the manual.");
  // Still in the colour values: one box in the progress colours, one in the alert colours.
  EXPECT_EQ(test->Attr(9, 12), 95);
  EXPECT_EQ(test->Attr(10, 14), 95);
  EXPECT_EQ(test->Attr(13, 12), 29);
  EXPECT_EQ(test->Attr(14, 14), 30);
  EXPECT_EQ(test->Attr(4, 29), 7);
  EXPECT_TRUE(Showed("To continue, press any key.  To eXit, press X."));
  EXPECT_TRUE(Showed("Folioframe 4.1 Main Menu"));
  // Mono: the palette follows the mono values.
  EXPECT_EQ(tk.Palette[10], 14);
  EXPECT_EQ(tk.Palette[36], 112);
  EXPECT_TRUE(program->State().ui.Mono());
}

TEST_F(ProgramTest, TheParameterChoosesTheDisplay) {
  struct {
    std::vector<std::string> args;
    std::string keys; // up to the main menu
    bool test;
    bool mono;
  } cases[] = {
      {{"M"}, "", false, true},       {{"mono"}, "", false, true}, {{"C"}, "", false, false},
      {{"colour"}, "", false, false}, {{"x"}, "a\r", true, false}, {{}, "q\r", true, false},
      {{}, "M\r", true, true},
  };
  for (const auto& c : cases) {
    term.ClearFrames();
    for (char k : c.keys)
      Key(std::string(1, k));
    Key("\x1b");
    EXPECT_TRUE(Run(c.args)) << c.keys;
    EXPECT_EQ(Showed("Welcome to Folioframe"), c.test) << c.keys;
    EXPECT_EQ(program->State().ui.Mono(), c.mono) << c.keys;
    EXPECT_EQ(tk.Palette[10], c.mono ? 14 : 29) << c.keys;
  }
}

TEST_F(ProgramTest, TheTitleScreenCanEndTheProgram) {
  for (std::string key : {"x", "X", "\x1b"}) {
    term.ClearFrames();
    Key(" ");
    Key(key);
    EXPECT_TRUE(Run({})) << key;
    EXPECT_FALSE(Showed("Main Menu")) << key;
  }
  // An extended key is read whole at the display test: F12's code is no X.
  term.ClearFrames();
  Key("\x1b[24~");
  Key("\r");
  Key("\x1b");
  EXPECT_TRUE(Run({}));
  EXPECT_TRUE(Showed("Main Menu"));
  EXPECT_EQ(tk.CursorShape, 0x2000);
}

TEST_F(ProgramTest, EveryItemLeadsToItsOptionScreen) {
  // The item, then the script; Esc leaves the option screen, then the menu.
  struct {
    std::string item, file, title;
  } cases[] = {
      {"t", "nature", "Options: Folioframe Two-Column Output"},
      {"p", "nature", "Options: Folioframe Prompter Output"},
      {"s", "nature", "Options: Folioframe Scene Sort Output"},
      {"ef", "nature", "Print existing ASCII file"},
      {"et", "nature.two", "Print existing 2-column file"},
      {"ep", "nature.prm", "Print existing prompter file"},
      {"es", "nature.srt", "Print existing scene sort file"},
      {"fp ", "", "Print FFR mini-manual"},
  };
  for (const char* name : {"NATURE.TWO", "NATURE.PRM", "NATURE.SRT"})
    WriteFile(name, "a file\r\n");
  for (const auto& c : cases) {
    term.ClearFrames();
    Key(c.item);
    Key(c.file.empty() ? "\r" : "\x19" + c.file + "\r");
    Key("\x1b"); // the option screen
    Key("\x1b"); // the menu
    EXPECT_TRUE(Run()) << c.item;
    EXPECT_TRUE(Showed(c.title)) << c.item;
    EXPECT_FALSE(WorkFilesLeft()) << c.item;
  }
  // Esc in the file dialog goes back to the menu at once.
  term.ClearFrames();
  Key("p");
  Key("\x1b");
  Key("x");
  EXPECT_TRUE(Run());
  EXPECT_FALSE(Showed("Options: Folioframe Prompter Output"));
  EXPECT_TRUE(Showed("Select full-width ASCII source file for prompter output: "));
}

TEST_F(ProgramTest, TwoColumnOutputToDisk) {
  TwoColumnOf("nature");
  Key("aa" + kF1); // Disk
  Key("\r");       // NATURE.TWO
  Key("n");        // no other output
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("NATURE.TWO"), Batch("--two-column NATURE.ASC"));
  EXPECT_FALSE(WorkFilesLeft());
  const platform::ScreenImage* asked = FrameWith("Do another two-column output from NATURE.ASC? (Y/N)?");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(Part(*asked, 11, 19, 52), "Do another two-column output from NATURE.ASC? (Y/N)?");
  EXPECT_TRUE(Showed("Two-column file to be created from NATURE.ASC:"));
  EXPECT_TRUE(Showed("Select full-width ASCII file for two-column output:"));
}

TEST_F(ProgramTest, AnotherOutputReusesTheWorkFiles) {
  // A disk file, then the printer from the same work files: both equal
  // the batch mode's bytes, even though the script was read only once.
  TwoColumnOf("training");
  Key("aa" + kF1);
  Key("\r");
  Key("y");        // another output
  Key("aa" + kF1); // Printer, past PDF
  Key("y");        // the printer is ready
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("TRAINING.TWO"), Batch("--two-column TRAINING.ASC"));
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--two-column TRAINING.ASC --printer"));
  EXPECT_FALSE(WorkFilesLeft());
  const platform::ScreenImage* printer = FrameWith("Is your printer loaded and turned on? (Y/N)?");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->Char(10, 23), 0xDA); // at column 23, below row 9
}

TEST_F(ProgramTest, PrinterPortCopiesAndPause) {
  TwoColumnOf("training");
  Key("d2\r");    // two copies
  Key("e");       // pause between pages
  Key("f" + kF1); // LPT2
  Key("y");
  // Three pauses: between the pages of each copy and between the copies.
  Key(" ");
  Key(" ");
  Key(" ");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("lpt2.out"), Batch("--two-column TRAINING.ASC --printer --copies 2"));
  EXPECT_FALSE(std::filesystem::exists("lpt1.out"));
  EXPECT_EQ(term.Bells(), 3);
  const platform::ScreenImage* paused = FrameWith("Print pause to change paper.");
  ASSERT_NE(paused, nullptr);
  EXPECT_EQ(Part(*paused, 18, 15, 63), "Print pause to change paper.  To resume printing, press any key");
  EXPECT_NE(paused->Line(11).find("Folioframe is now processing TRAINING.ASC"), std::string::npos);
  EXPECT_NE(paused->Line(15).find("Lines"), std::string::npos);
}

// A port that leads nowhere is told before anything is written, and the
// option screen comes back for another destination; a missing /dev/lpN is
// not made a file.
TEST_F(ProgramTest, AnUnreachablePrinterIsNamedOnTheOptionScreen) {
  ::setenv("FOLIOFRAME_LPT1", "no/dir/lpt1.out", 1);
  ::unsetenv("FOLIOFRAME_LPT3");
  const bool noLp2 = !std::filesystem::exists("/dev/lp2");
  // No print spooler on the PATH: where there is one, it takes the jobs of
  // a port that is neither set nor present.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", dir.Path().c_str(), 1);
  TwoColumnOf("training");
  Key(kF1);    // LPT1
  Key("\x1b"); // the notice
  if (noLp2) {
    Key("ff" + kF1); // LPT3, /dev/lp2
    Key("\x1b");
  }
  Key("aa" + kF1); // Disk
  Key("\r");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(Showed("Set FOLIOFRAME_LPT1 to a printer: none at no/dir/lpt1.out"));
  if (noLp2) {
    EXPECT_TRUE(Showed("Set FOLIOFRAME_LPT3 to a printer: none at /dev/lp2"));
    EXPECT_FALSE(std::filesystem::exists("/dev/lp2"));
  }
  EXPECT_FALSE(Showed("Is your printer loaded and turned on?"));
  EXPECT_EQ(ReadFile("TRAINING.TWO"), Batch("--two-column TRAINING.ASC"));
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ProgramTest, AKeyWhilePrintingAsksWhetherToAbandon) {
  TwoColumnOf("training");
  Key(kF1);
  Key("yq"); // ready; then a key while printing
  Key("n");  // go on
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  const std::string full = Batch("--two-column TRAINING.ASC --printer");
  EXPECT_EQ(ReadFile("lpt1.out"), full);
  const platform::ScreenImage* asked = FrameWith("Abandon printing? (Y/N)?");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(Part(*asked, 18, 30, 24), "Abandon printing? (Y/N)?");
  EXPECT_NE(asked->Line(11).find("Folioframe is now processing TRAINING.ASC"), std::string::npos);

  // Y abandons: what was sent, then a carriage return and a form feed; the
  // question whether to do another output follows.
  std::filesystem::remove("lpt1.out");
  term.ClearFrames();
  TwoColumnOf("training");
  Key(kF1);
  Key("yq");
  Key("y");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  const std::string abandoned = ReadFile("lpt1.out");
  EXPECT_LT(abandoned.size(), full.size());
  EXPECT_EQ(abandoned.substr(abandoned.size() - 2), "\r\f");
  EXPECT_TRUE(Showed("Do another two-column output from TRAINING.ASC?"));
}

TEST_F(ProgramTest, StartAndStopPages) {
  TwoColumnOf("training");
  Key("b2\r" + kF1); // from page 2, to the printer
  Key("y");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--two-column TRAINING.ASC --printer --start-page 2"));

  // A stop before the start: the notice, and back to the option screen.
  term.ClearFrames();
  TwoColumnOf("training");
  Key("b2\r");
  Key("c1\r" + kF1);
  Key("\x1b"); // the notice
  Key("\x1b"); // the option screen
  Key("\x1b"); // the menu
  EXPECT_TRUE(Run());
  const platform::ScreenImage* notice = FrameWith("You're set to STOP printing before you START!");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Char(10, 17), 0xC9);

  // A start page after the last page: the notice, and no file is made.
  term.ClearFrames();
  TwoColumnOf("training");
  Key("b5\r");
  Key("aa" + kF1);
  Key("\r");
  Key("\x1b"); // the notice
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("The script ends before the start page: nothing was printed."));
  EXPECT_FALSE(std::filesystem::exists("TRAINING.TWO"));
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ProgramTest, ScreenOutputIsShownAgainWithoutComposing) {
  const std::string twoColumn = Batch("--two-column TRAINING.ASC");
  // Up to the first view, where the keys run out.
  auto firstView = [&] {
    TwoColumnOf("training");
    Key("a" + kF1);
  };
  firstView();
  EXPECT_FALSE(Run());
  const std::uint64_t counted = program->State().output.progressCount;
  const platform::ScreenImage viewed = Shown();
  // The first page of the screen file, as a disk file has it.
  std::size_t at = 0;
  for (int row = 2; row <= 23; ++row) {
    const std::size_t end = twoColumn.find("\r\n", at);
    std::string line = twoColumn.substr(at, end - at);
    line.resize(78, ' ');
    EXPECT_EQ(Part(viewed, row, 2, 78), line) << row;
    at = end + 2;
  }
  EXPECT_NE(viewed.Line(25).find("To eXit press X or <ESC>."), std::string::npos);

  // Y and F1 with nothing changed: the same screen file at once.
  firstView();
  Key(std::string(keys::pgDn));
  Key("\x1b");
  Key("y");
  Key(kF1);
  EXPECT_FALSE(Run());
  EXPECT_EQ(program->State().output.progressCount, counted);
  EXPECT_TRUE(Showed("Do another two-column output from TRAINING.ASC?"));

  // With an option acted on, the screen file is made again from the work files.
  firstView();
  Key("\x1b");
  Key("y");
  Key("b1\r" + kF1);
  EXPECT_FALSE(Run());
  EXPECT_LT(program->State().output.progressCount, counted);
}

TEST_F(ProgramTest, ProblemsOfAScriptEndTheRun) {
  // A page too short for its lines: the warning, a key, and nothing is written.
  WriteFile("SHORT.ASC", ".PL 20\r\n.NL 18\r\n.V text\r\n");
  WriteFile("SHORT.TWO", "earlier");
  TwoColumnOf("short");
  Key("aa" + kF1);
  Key("\r");
  Key("y"); // overwrite
  Key(" "); // the warning
  Key("\x1b");
  EXPECT_TRUE(Run());
  const platform::ScreenImage* warned = FrameWith("You're currently set for 18 lines per page");
  ASSERT_NE(warned, nullptr);
  EXPECT_EQ(warned->Char(10, 20), 0xC9);
  EXPECT_EQ(ReadFile("SHORT.TWO"), "earlier");
  EXPECT_FALSE(WorkFilesLeft());
  EXPECT_EQ(term.Bells(), 1);

  // A chain to a missing file: the notice, and back to the main menu.
  WriteFile("CHAIN.ASC", ".V first\r\n.CH NOFILE.ASC\r\n");
  term.ClearFrames();
  TwoColumnOf("chain");
  Key(kF1);
  Key("y");
  Key("\x1b"); // the notice
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("I can't find NOFILE.ASC to chain. Press ESC"));
  EXPECT_FALSE(WorkFilesLeft());
  EXPECT_TRUE(Showed("Main Menu"));
}

TEST_F(ProgramTest, DotCommandsDoNotCarryOverToTheNextRun) {
  WriteFile("LONG.ASC", ".PL 60\r\n.V text\r\n");
  TwoColumnOf("long");
  Key("aa" + kF1);
  Key("\r");
  Key("n");
  TwoColumnOf("nature");
  Key(kF1); // Disk, as the output before
  Key("\r");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("LONG.TWO"), Batch("--two-column LONG.ASC"));
  EXPECT_EQ(ReadFile("NATURE.TWO"), Batch("--two-column NATURE.ASC"));
  EXPECT_EQ(program->State().files.lastSourcePath, program->State().files.sourcePath);
}

} // namespace
