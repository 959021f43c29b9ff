// The built program in tmux on the terminals people open: 80 x 24, smaller
// ones, the mouse's clicks and wheel there, and a crash signal; and what a
// user meets there first: number boxes and start pages beyond the end.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using namespace tmux_testing;

namespace {

class TerminalSize : public ::testing::Test {
protected:
  TerminalSize() { SessionRows() = 24; }
  ~TerminalSize() override { SessionRows() = 25; }

  // The program's end: its status, the terminal's modes as found, no work
  // file left.
  void ExpectEnd(int status) {
    EXPECT_TRUE(EndedWith(status));
    EXPECT_TRUE(NothingOfItsOwnLeft(dir));
  }

  ScratchDir dir;
};

// A mouse report as the terminal sends it (SGR): `code` 0 a left press, 64
// and 65 the wheel up and down; row and column counted from 1.
std::string Mouse(int code, int row, int col) {
  return "-l \"$(printf '\\033[<" + std::to_string(code) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + "M')\"";
}

TEST_F(TerminalSize, ASmallTerminalAsksToBeEnlargedAndNoKeyActsMeanwhile) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  tmux.Run("resize-window -x 40 -y 12");
  ASSERT_TRUE(tmux.WaitFor("Please enlarge the terminal")) << tmux.Screen();
  const std::string request = tmux.Screen();
  std::string words;
  for (std::size_t at = 0, end; at < request.size(); at = end + 1) {
    end = request.find('\n', at);
    if (end == std::string::npos) end = request.size();
    const std::string line = request.substr(at, end - at);
    EXPECT_LE(line.size(), 40u) << line;
    if (!line.empty()) words += line + " ";
  }
  EXPECT_NE(words.find("at least 80 x 24"), std::string::npos) << words;
  EXPECT_NE(words.find("it is 40 x 12. To leave Folioframe, press Esc or X."), std::string::npos) << words;
  // Keys that would open the file box at the hidden menu do nothing.
  tmux.Keys("t Enter");
  tmux.Run("resize-window -x 80 -y 24");
  ASSERT_TRUE(tmux.WaitFor(kMainMenuTitle));
  EXPECT_EQ(tmux.Screen().find("Filename or Directory Mask"), std::string::npos);
  ASSERT_TRUE(tmux.Step("p", "Filename or Directory Mask"));
  // Esc at the request leaves the program as a normal end.
  tmux.Run("resize-window -x 60 -y 20");
  ASSERT_TRUE(tmux.WaitFor("Please enlarge the terminal"));
  tmux.Keys("Escape");
  ExpectEnd(0);
}

TEST_F(TerminalSize, ClicksAndTheWheelOnTwentyFourRows) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  // The wheel moves the menu's bar: two steps down, one up, then Enter.
  tmux.Keys(Mouse(65, 10, 30));
  tmux.Keys(Mouse(65, 10, 30));
  tmux.Keys(Mouse(64, 10, 30));
  ASSERT_TRUE(tmux.Step("Enter", "Select full-width ASCII source file for prompter output:"));
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  // A click on the scene sort's line chooses it.
  ASSERT_TRUE(tmux.Step(Mouse(0, 6, 30), "Select full-width ASCII source file for scene sort output:"));
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));

  // The viewer shows all of its 23 lines and its key help; the wheel scrolls it.
  ASSERT_TRUE(ChooseSource(tmux, "t", "training", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("a", "Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  const std::string page = tmux.Screen();
  // Drawn to the terminal's 24 rows: the top line of its frame names the
  // script and where the view stands, the first text line under it.
  const std::string top = page.substr(0, page.find('\n'));
  EXPECT_NE(top.find("TRAINING.ASC  page 1 of 2, line 1 of 75"), std::string::npos) << page;
  const std::size_t second = page.find('\n') + 1;
  EXPECT_NE(page.substr(second, page.find('\n', second) - second).find("Safe Lifting - training film"),
            std::string::npos)
      << page;
  tmux.Keys(Mouse(65, 12, 40));
  ASSERT_TRUE(tmux.WaitGone("Safe Lifting - training film")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step(Mouse(64, 12, 40), "Safe Lifting - training film")) << tmux.Screen();

  // A crash signal here removes the screen file and restores the terminal.
  bool screenFile = false;
  for (const std::string& name : dir.Files())
    screenFile = screenFile || name[0] == '!';
  EXPECT_TRUE(screenFile) << "the viewer's file is there";
  ASSERT_TRUE(SignalProgram(SIGABRT));
  ExpectEnd(128 + SIGABRT);
}

// The words of the batch mode's message for `args`, without the program's name.
std::string BatchMessage(const std::string& args) {
  const std::string command = kProgram + " " + args + " -o batch.out 2>batch.err";
  EXPECT_NE(std::system(command.c_str()), 0) << args;
  std::string message = ReadFile("batch.err");
  std::filesystem::remove("batch.err");
  std::filesystem::remove("batch.out");
  message = message.substr(message.find(": ") + 2);
  return message.substr(0, message.find('\n'));
}

TEST_F(TerminalSize, AStartBeyondTheEndIsToldInTheBatchModesWords) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  struct {
    std::string item, options, startKey, batch;
  } cases[] = {
      {"t", "Options: Folioframe Two-Column Output", "b", "--two-column NATURE.ASC --start-page 99"},
      {"p", "Options: Folioframe Prompter Output", "b", "--prompter NATURE.ASC --start-scene 99"},
      {"s", "Options: Folioframe Scene Sort Output", "d", "--scene-sort NATURE.ASC --start-page 99"},
  };
  for (const auto& c : cases) {
    const std::string words = BatchMessage(c.batch);
    ASSERT_NE(words.find("nothing was printed."), std::string::npos) << words;
    ASSERT_TRUE(ChooseSource(tmux, c.item, "nature", c.options));
    ASSERT_TRUE(tmux.Step("a", "Screen")) << c.batch;
    ASSERT_TRUE(tmux.Step(c.startKey, "Start at ")) << c.batch;
    tmux.Keys("-l 99");
    ASSERT_TRUE(tmux.Step("Enter", "99")) << c.batch;
    ASSERT_TRUE(tmux.Step("F1", words)) << c.batch << "\n" << tmux.Screen();
    ASSERT_TRUE(tmux.Step("Escape", "Do another")) << c.batch;
    EXPECT_EQ(tmux.Screen().find("To eXit press X or <ESC>."), std::string::npos) << "no empty viewer";
    ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  }
  tmux.Keys("Escape");
  ExpectEnd(0);
}

TEST_F(TerminalSize, ANumberBoxTakesNoMoreDigitsThanItsWidth) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "Options: Folioframe Two-Column Output"));
  ASSERT_TRUE(tmux.Step("c", "Stop after page"));
  tmux.Keys("-l 12345");
  ASSERT_TRUE(tmux.Step("Enter", "C. Stop printing after page    123 ")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("d", "Number of copies"));
  tmux.Keys("-l 1000");
  ASSERT_TRUE(tmux.Step("Enter", "D. Number of copies            100 ")) << tmux.Screen();
  // Out of range, the note comes and the box stays.
  ASSERT_TRUE(tmux.Step("d", "Number of copies"));
  tmux.Keys("-l 0");
  ASSERT_TRUE(tmux.Step("Enter", "Too Small -->")) << tmux.Screen();
  // Keys typed at the note are dropped: the number is typed once it is gone.
  ASSERT_TRUE(tmux.WaitGone("Too Small -->"));
  tmux.Keys("-l 2");
  ASSERT_TRUE(tmux.Step("Enter", "D. Number of copies            2 ")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  tmux.Keys("Escape");
  ExpectEnd(0);
}

} // namespace

namespace {

// A new user's way through the viewer on a large terminal: the output fills
// it, a search finds its text, F1 opens the manual at the viewer's section,
// and q leaves.
TEST_F(TerminalSize, TheViewerFillsALargeTerminalSearchesAndOpensTheManual) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  tmux.Run("resize-window -x 120 -y 40");
  ASSERT_TRUE(ChooseSource(tmux, "t", "training", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("a", "Screen"));
  ASSERT_TRUE(tmux.Step("F1", "F1 or ?: help.")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("TRAINING.ASC  page 1 of 2, line 1 of 75"), std::string::npos) << screen;
  tmux.Keys("-l /forklift");
  ASSERT_TRUE(tmux.Step("Enter", "line 13 of 75")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("F1", "The viewer and the mouse")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("FOLIOFRM.DOC  page "), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("q", "line 13 of 75")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("q", "Do another")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  ExpectEnd(0);
}

} // namespace
