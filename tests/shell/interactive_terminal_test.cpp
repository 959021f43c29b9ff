// The built program in a real terminal emulator (tmux, 80 x 25 and the
// 80 x 24 most terminals start with), as a user
// meets it: a script chosen from the examples in the file picker, then
// two-column outputs to a disk file, to the screen (paged through) and to the
// printer port mapped to a file. The files must equal what the batch mode
// writes, and the terminal must be left as it was found, also when the
// program is ended by a signal.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tmux_testing;

namespace {

std::string Batch(const std::string& args) {
  const std::string command =
      "SOURCE_DATE_EPOCH=1700000000 " + kProgram + " " + args + " -o batch.out 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << args;
  std::string bytes = ReadFile("batch.out");
  std::filesystem::remove("batch.out");
  return bytes;
}

// Each journey runs on a terminal of 25 rows and on one of 24, where tmux
// is installed.
class InteractiveTerminal : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    SessionRows() = GetParam();
  }
  void TearDown() override { SessionRows() = 25; }
};

INSTANTIATE_TEST_SUITE_P(Rows, InteractiveTerminal, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& rows) {
                           return std::to_string(rows.param);
                         });

// Line `n` (from 1) of a text with CR LF line ends.
std::string LineOf(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i)
    at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST_P(InteractiveTerminal, DiskScreenAndPrinterOutputs) {
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  EXPECT_EQ(tmux.Screen().find("LEFT-OVER"), std::string::npos);

  // The script, from the picker.
  ASSERT_TRUE(tmux.Step("t", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("Enter", "To highlight file, press first letter of name."));
  const std::string listed = tmux.Screen();
  EXPECT_NE(listed.find("NATURE.ASC     SPOT30.ASC     TRAINING.ASC"), std::string::npos) << listed;
  ASSERT_TRUE(tmux.Step("t Enter", "To begin printing, press <F1>"));

  // Disk.
  ASSERT_TRUE(tmux.Step("a a", "A. Print to                    Disk"));
  ASSERT_TRUE(tmux.Step("F1", "Two-column file to be created from TRAINING.ASC:"));
  ASSERT_TRUE(tmux.Step("Enter", "Do another two-column output from TRAINING.ASC? (Y/N)?"));
  EXPECT_EQ(ReadFile("TRAINING.TWO"), Batch("--two-column TRAINING.ASC"));

  // Screen: page down and up again.
  const std::string twoColumn = ReadFile("TRAINING.TWO");
  ASSERT_TRUE(tmux.Step("y", "A. Print to                    Disk"));
  ASSERT_TRUE(tmux.Step("a a a", "A. Print to                    Screen")); // past PDF and Printer
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  // A line of the first 22 and one of the next 22 that the first lacks.
  auto firstText = [&](int from, int to) {
    for (int n = from; n <= to; ++n)
      if (LineOf(twoColumn, n).find_first_not_of(' ') != std::string::npos) return LineOf(twoColumn, n);
    return std::string();
  };
  const std::string top = firstText(1, 22), next = firstText(23, 44);
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(next.empty());
  std::string page = tmux.Screen();
  EXPECT_NE(page.find("│" + top), std::string::npos) << page;
  EXPECT_EQ(page.find(next), std::string::npos) << page;
  ASSERT_TRUE(tmux.Step("PageDown", "│" + next));
  ASSERT_TRUE(tmux.Step("PageUp", "│" + top));
  ASSERT_TRUE(tmux.Step("Escape", "Do another two-column output from TRAINING.ASC? (Y/N)?"));

  // The printer port.
  ASSERT_TRUE(tmux.Step("y", "A. Print to                    Screen"));
  ASSERT_TRUE(tmux.Step("a a a", "A. Print to                    Printer")); // past Disk and PDF
  ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("y", "Do another two-column output from TRAINING.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--two-column TRAINING.ASC --printer"));
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
}

// PDF, the fourth destination: the file the output dialog proposes is the
// batch mode's PDF, byte for byte.
TEST_P(InteractiveTerminal, PdfOnTheTwoColumnOptionScreen) {
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtTwoColumnOptions(tmux, dir.Path(), "training"));
  ASSERT_TRUE(tmux.Step("a a a", "A. Print to                    PDF"));
  ASSERT_TRUE(tmux.Step("F1", "TRAINING.PDF"));
  ASSERT_TRUE(tmux.Step("Enter", "Do another two-column output from TRAINING.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
  EXPECT_TRUE(ReadFile("TRAINING.PDF") == Batch("--two-column TRAINING.ASC --pdf"));
}

TEST_P(InteractiveTerminal, ASignalEndsTheProgramCleanly) {
  ScratchDir dir;
  CopyExamples();
  WriteFile("NATURE.TWO", "earlier");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtTwoColumnOptions(tmux, dir.Path(), "nature"));
  ASSERT_TRUE(tmux.Step("a", "A. Print to                    Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(SignalProgram(SIGTERM));
  EXPECT_TRUE(EndedWith(128 + SIGTERM));
  EXPECT_EQ(ReadFile("NATURE.TWO"), "earlier");
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
}

// An option-screen item as shown: the label, then the value from visible
// position `at`.
std::string Item(const std::string& label, const std::string& value, int at) {
  std::string line = label;
  line.resize(static_cast<std::size_t>(at - 1), ' ');
  return line + value;
}

// The program has ended as it should: exit status 0, the terminal's modes
// and the screen found at start back, nothing of its own left behind.
void ExpectCleanEnd(const Tmux& tmux, const ScratchDir& dir) {
  EXPECT_TRUE(EndedWith(0));
  EXPECT_TRUE(tmux.WaitFor("LEFT-OVER")) << tmux.Screen();
  EXPECT_TRUE(NothingOfItsOwnLeft(dir));
}

// What the printer port received since the last call.
std::string Printed() {
  std::string bytes = ReadFile("lpt1.out");
  std::filesystem::remove("lpt1.out");
  return bytes;
}

TEST_P(InteractiveTerminal, EveryFunctionOfTheMainMenu) {
  ScratchDir dir;
  CopyExamples();
  WriteFile("TRAINING.TWO", Batch("--two-column TRAINING.ASC"));
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));

  // The prompter and the scene sort, each to a disk file, then to the screen.
  struct {
    std::string item, source, title;
    int valueAt; // where the option screen shows the values
    std::string diskPrompt, another, file, batch, leave;
  } outputs[] = {
      {"p", "nature", "Options: Folioframe Prompter Output", 43,
       "Prompter file to be created from NATURE.ASC:", "Do another prompter output from NATURE.ASC? (Y/N)?",
       "NATURE.PRM", "--prompter NATURE.ASC", "x"},
      {"s", "training", "Options: Folioframe Scene Sort Output", 42,
       "Sorted disk file to be created from TRAINING.ASC:",
       "Do another sorted scene output from TRAINING.ASC? (Y/N)?", "TRAINING.SRT",
       "--scene-sort TRAINING.ASC", "Escape"},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.batch);
    ASSERT_TRUE(ChooseSource(tmux, o.item, o.source, o.title));
    ASSERT_TRUE(tmux.Step("a a", Item("A. Print to", "Disk", o.valueAt)));
    ASSERT_TRUE(tmux.Step("F1", o.diskPrompt));
    ASSERT_TRUE(tmux.Step("Enter", o.another));
    EXPECT_EQ(ReadFile(o.file), Batch(o.batch));
    ASSERT_TRUE(tmux.Step("y", Item("A. Print to", "Disk", o.valueAt)));
    ASSERT_TRUE(tmux.Step("a a a", Item("A. Print to", "Screen", o.valueAt)));
    ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
    EXPECT_NE(tmux.Screen().find("│" + LineOf(ReadFile(o.file), 1)), std::string::npos) << tmux.Screen();
    ASSERT_TRUE(tmux.Step(o.leave, o.another));
    ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  }

  // Existing files to the printer port: the sub-box's items in turn.
  struct {
    std::string item, file, title, args;
  } prints[] = {
      {"f", "spot30", "Print existing ASCII file", "--print-file SPOT30.ASC"},
      {"t", "training", "Print existing 2-column file", "--print-file TRAINING.TWO --formatted"},
      {"p", "nature", "Print existing prompter file", "--print-file NATURE.PRM --formatted"},
      {"s", "training", "Print existing scene sort file", "--print-file TRAINING.SRT --formatted"},
  };
  for (const auto& p : prints) {
    ASSERT_TRUE(tmux.Step("e", "Full-width ASCII text file"));
    ASSERT_TRUE(ChooseSource(tmux, p.item, p.file, p.title));
    ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on? (Y/N)?"));
    ASSERT_TRUE(tmux.Step("y", kMainMenuTitle));
    EXPECT_EQ(Printed(), Batch(p.args)) << p.args;
  }

  // The manual: the notice, then the dialog on the program's own copy (in
  // the source tree, for a program in its build folder).
  const std::string manual = std::string(FOLIOFRAME_SOURCE_DIR) + "/docs/FOLIOFRM.DOC";
  ASSERT_TRUE(tmux.Step("f", "The manual to"));
  ASSERT_TRUE(tmux.Step("p", "To print the Folioframe mini-manual"));
  ASSERT_TRUE(tmux.Step("Space", "FOLIOFRM.DOC LOCATION"));
  const std::string shown = std::filesystem::canonical(manual).string(); // as it is on disk
  EXPECT_NE(tmux.Screen().find(shown), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Enter", "Print FFR mini-manual"));
  ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("y", kMainMenuTitle));
  EXPECT_EQ(Printed(), Batch("--print-file '" + manual + "' --formatted"));

  tmux.Keys("Escape");
  ExpectCleanEnd(tmux, dir);
}

TEST_P(InteractiveTerminal, EscAndXLeaveEveryScreen) {
  // The title screen ends the program with X and with Esc.
  for (const std::string key : {"x", "Escape"}) {
    ScratchDir dir;
    Tmux tmux(dir.Path());
    ASSERT_TRUE(tmux.Run(Session(dir.Path(), {}, "")));
    ASSERT_TRUE(tmux.WaitFor("If you can read both boxes, press any key to continue."));
    ASSERT_TRUE(tmux.Step("Enter", "To continue, press any key.  To eXit, press X."));
    tmux.Keys(key);
    ExpectCleanEnd(tmux, dir);
  }

  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Session(dir.Path())));
  const std::string& menu = kMainMenuTitle;
  ASSERT_TRUE(tmux.WaitFor(menu));
  // Esc closes the sub-box; X then leaves through the main box's eXit
  // item, but only at the end: here the sub-box goes.
  ASSERT_TRUE(tmux.Step("e", "Full-width ASCII text file"));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitGone("Full-width ASCII text file"));
  // The file dialog and its picker.
  ASSERT_TRUE(tmux.Step("t", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("Enter", "To highlight file, press first letter of name."));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitGone("To highlight file, press first letter of name."));
  ASSERT_TRUE(tmux.Step("Escape", menu));
  // Each option screen, by X and by Esc.
  struct {
    std::string item, title, leave;
  } screens[] = {
      {"t", "Options: Folioframe Two-Column Output", "x"},
      {"p", "Options: Folioframe Prompter Output", "Escape"},
      {"s", "Options: Folioframe Scene Sort Output", "x"},
      {"e f", "Print existing ASCII file", "Escape"},
  };
  for (const auto& screen : screens) {
    ASSERT_TRUE(ChooseSource(tmux, screen.item, "nature", screen.title)) << screen.title;
    ASSERT_TRUE(tmux.Step(screen.leave, menu)) << screen.title;
  }
  // The manual's notice, and its dialog.
  ASSERT_TRUE(tmux.Step("f", "The manual to"));
  ASSERT_TRUE(tmux.Step("p", "To print the Folioframe mini-manual"));
  ASSERT_TRUE(tmux.Step("Escape", menu));
  ASSERT_TRUE(tmux.Step("f", "The manual to"));
  ASSERT_TRUE(tmux.Step("p", "To print the Folioframe mini-manual"));
  ASSERT_TRUE(tmux.Step("Space", "FOLIOFRM.DOC LOCATION"));
  ASSERT_TRUE(tmux.Step("Escape", menu));
  // The viewer by X, then Esc at the question whether to do another.
  ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "Options: Folioframe Two-Column Output"));
  ASSERT_TRUE(tmux.Step("a", Item("A. Print to", "Screen", 32)));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(tmux.Step("x", "Do another two-column output from NATURE.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("Escape", menu));
  // Esc at the printer question goes back to the option screen; Esc there
  // to the menu; Esc in the menu ends the program.
  ASSERT_TRUE(ChooseSource(tmux, "p", "nature", "Options: Folioframe Prompter Output"));
  ASSERT_TRUE(tmux.Step("F1", "Is your printer loaded and turned on? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("Escape", "Options: Folioframe Prompter Output"));
  ASSERT_TRUE(tmux.WaitGone("Is your printer loaded and turned on?"));
  ASSERT_TRUE(tmux.Step("Escape", menu));
  tmux.Keys("x");
  ExpectCleanEnd(tmux, dir);
  EXPECT_FALSE(std::filesystem::exists("lpt1.out"));
}

} // namespace
