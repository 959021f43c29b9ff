// The interactive program in a real terminal (tmux) at 80 x 24, as most
// terminals start, and at 120 x 40, as a new user types at it: the file
// list tells the whole name under the bar, jumps by any first character and
// to its ends, and marks its frame where more names follow; a number box
// leaves on Esc after its note and does not repeat the note for keys typed
// at it; the Overwrite question opens under the name box, not across it.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tmux_testing;

namespace {

class NoTraps : public SizedSession {};

INSTANTIATE_TEST_SUITE_P(Sizes, NoTraps, kSessionSizes, SizeName);

// The row of `screen` that holds `text`, from 0; -1 when none does.
int RowOf(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return -1;
  int row = 0;
  for (std::size_t i = 0; i < at; ++i)
    row += screen[i] == '\n';
  return row;
}

TEST_P(NoTraps, TheFileListTellsWholeNamesAndShowsWhereMoreFollow) {
  ScratchDir dir;
  CopyExamples();
  // More names than a page holds (36), two that look alike cut short, and
  // one that starts beyond ASCII.
  for (int i = 1; i <= 40; ++i)
    WriteFile("F" + std::to_string(i) + ".ASC", ".V x\n");
  WriteFile("zz-a-very-long-name-one.ASC", ".V x\n");
  WriteFile("zz-a-very-long-name-two.ASC", ".V x\n");
  WriteFile("東京.ASC", ".V 東京\n");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  ASSERT_TRUE(tmux.Step("t", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("Enter", "To highlight file, press first letter of name."));
  std::string screen = tmux.Screen();
  // The first page: more follow, none before.
  EXPECT_NE(screen.find("name. ────▼─┘"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("▲"), std::string::npos) << screen;
  ASSERT_TRUE(tmux.WaitFor(" F1.ASC\n")) << tmux.Screen(); // the name under the bar
  // End: the last name, on the last page, which has nothing after it.
  ASSERT_TRUE(tmux.Step("End", " 東京.ASC\n")) << tmux.Screen();
  screen = tmux.Screen();
  EXPECT_NE(screen.find("──▲─┐"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("▼"), std::string::npos) << screen;
  // The two long names look alike in the list, not on the status line.
  const std::size_t first = screen.find("zz-a-very-lo~ ");
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find("zz-a-very-lo~ ", first + 1), std::string::npos) << screen;
  ASSERT_TRUE(tmux.Step("z", " zz-a-very-long-name-one.ASC\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("z", " zz-a-very-long-name-two.ASC\n")) << tmux.Screen();
  // Home, then a first character beyond ASCII.
  ASSERT_TRUE(tmux.Step("Home", " F1.ASC\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("-l 東", " 東京.ASC\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Enter", "To begin printing, press <F1>"));
  EXPECT_NE(tmux.Screen().find("東京.ASC"), std::string::npos);
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

TEST_P(NoTraps, ANumberBoxLeavesOnEscAfterItsNote) {
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtTwoColumnOptions(tmux, dir.Path(), "nature"));
  ASSERT_TRUE(tmux.Step("d", "Number of copies"));
  tmux.Keys("-l 0");
  ASSERT_TRUE(tmux.Step("Enter", "Too Small -->"));
  tmux.Keys("Enter Enter Enter"); // impatient, at the note
  ASSERT_TRUE(tmux.WaitGone("Too Small -->"));
  // The note does not come back for the keys typed at it; Esc then closes
  // the box and keeps the number of copies.
  ASSERT_TRUE(tmux.Step("Escape", "D. Number of copies            1 ")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Too Small -->"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("┌ Number of copies"), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

TEST_P(NoTraps, TheOverwriteQuestionOpensUnderTheNameBox) {
  ScratchDir dir;
  CopyExamples();
  WriteFile("NATURE.TWO", "earlier");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtTwoColumnOptions(tmux, dir.Path(), "nature"));
  ASSERT_TRUE(tmux.Step("a a", "A. Print to                    Disk"));
  ASSERT_TRUE(tmux.Step("F1", "Two-column file to be created from NATURE.ASC:"));
  ASSERT_TRUE(tmux.Step("Enter", "NATURE.TWO? (Y/N)?"));
  std::string screen = tmux.Screen();
  // The name box's bottom frame is whole, the question's box below it.
  const std::size_t frame = screen.find("\n  └");
  ASSERT_NE(frame, std::string::npos) << screen;
  const std::string bottom = screen.substr(frame + 1, screen.find('\n', frame + 1) - frame - 1);
  EXPECT_EQ(bottom.find("┌"), std::string::npos) << screen;
  EXPECT_NE(bottom.find("─┘"), std::string::npos) << screen;
  EXPECT_GT(RowOf(screen, "Verify"), RowOf(screen, bottom)) << screen;
  // N gives the name box back as it was.
  ASSERT_TRUE(tmux.Step("n", "Press <ENTER> to select, <ESC> to exit."));
  screen = tmux.Screen();
  EXPECT_EQ(screen.find("Verify"), std::string::npos) << screen;
  ASSERT_TRUE(tmux.Step("Escape", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
  EXPECT_EQ(testing_support::ReadFile("NATURE.TWO"), "earlier");
}

} // namespace
