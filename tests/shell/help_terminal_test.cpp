// Help on every screen, in a real terminal (tmux) at 80 x 24 and 120 x 40, as
// a new user finds it: F1 and "?" on the main menu and in the file list, F1
// in the file box (where "?" is a wildcard), each opening the manual at the
// screen's own section and giving the screen back as it was; the manual read
// on the screen instead of the printer; F8 in the file box opening the script
// in the user's editor, with the terminal handed over.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ScratchDir;
using namespace tmux_testing;

namespace {

class Help : public SizedSession {};

INSTANTIATE_TEST_SUITE_P(Sizes, Help, kSessionSizes, SizeName);

constexpr const char* kShowing = "FOLIOFRM.DOC  page ";

TEST_P(Help, EveryScreenOpensTheManualAtItsSection) {
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  EXPECT_NE(tmux.Screen().find("Press F1 or ? to read the manual on this screen."), std::string::npos)
      << tmux.Screen();

  // The main menu, by either key; q gives the menu back.
  for (const char* key : {"F1", "?"}) {
    ASSERT_TRUE(tmux.Step(key, kShowing)) << key;
    EXPECT_NE(tmux.Screen().find("│The Main Menu and the Screen "), std::string::npos) << tmux.Screen();
    ASSERT_TRUE(tmux.Step("q", kMainMenuTitle)) << key;
  }

  // The file box: F1, with what was typed kept; "?" goes into the mask.
  ASSERT_TRUE(tmux.Step("t", "F1 help  Press <ENTER> to select, <ESC> to exit."));
  ASSERT_TRUE(tmux.Step("BSpace", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("-l ?", "*.AS?"));
  ASSERT_TRUE(tmux.Step("F1", kShowing));
  EXPECT_NE(tmux.Screen().find("│The File Dialog and the File Picker "), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("q", "Filename or Directory Mask"));
  EXPECT_NE(tmux.Screen().find("*.AS?"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find(kShowing), std::string::npos) << tmux.Screen();
  // Editing goes on where it was.
  ASSERT_TRUE(tmux.Step("BSpace", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("-l C", "*.ASC"));

  // The file list, by "?"; the list comes back with the name under its bar.
  ASSERT_TRUE(tmux.Step("Enter", "To highlight file, press first letter of name."));
  ASSERT_TRUE(tmux.Step("-l ?", kShowing));
  EXPECT_NE(tmux.Screen().find("│The File Dialog and the File Picker "), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("q", "To highlight file, press first letter of name."));
  ASSERT_TRUE(tmux.WaitFor(" NATURE.ASC\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Escape", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));

  // "print the FFR mini-manual" offers the screen: the manual from its
  // first page, then the menu again.
  ASSERT_TRUE(tmux.Step("f", "The manual to"));
  ASSERT_TRUE(tmux.Step("s", "FOLIOFRM.DOC LOCATION"));
  ASSERT_TRUE(tmux.Step("Enter", "FOLIOFRM.DOC  page 1 of 24, line 1 of"));
  ASSERT_TRUE(tmux.Step("q", kMainMenuTitle));
  EXPECT_FALSE(std::filesystem::exists("lpt1.out"));
  // Esc at the choice goes back to the menu.
  ASSERT_TRUE(tmux.Step("f", "The manual to"));
  ASSERT_TRUE(tmux.Step("Escape", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

// The fake editor appends a line to the script, and notes whether it found
// the terminal in cooked mode (as a shell leaves it).
TEST_P(Help, F8InTheFileBoxOpensTheScriptInTheEditor) {
  ScratchDir dir;
  CopyExamples();
  // Like many editors, it writes a new file in the old one's place.
  testing_support::WriteFile("editor.sh", "stty -a > editor.modes\n"
                                          "cp \"$1\" edited.tmp && cat next-line >> edited.tmp\n"
                                          "mv edited.tmp \"$1\"\n");
  testing_support::WriteFile("next-line", ".A An added line, typed in the editor.\n");
  testing_support::WriteFile("with-editor.sh", "unset VISUAL\nEDITOR=\"sh " + (dir.Path() / "editor.sh").string() +
                                                  "\" exec " + kProgram + " \"$@\"\n");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path(), {}, "C", "sh " + (dir.Path() / "with-editor.sh").string())));
  ASSERT_TRUE(tmux.Step("t", "F8 edit  F1 help  Press <ENTER> to select, <ESC> to exit."));
  // A mask names no file to open.
  tmux.Keys("F8");
  tmux.Keys("C-y");
  ASSERT_TRUE(tmux.Step("-l nature", "nature"));
  ASSERT_TRUE(tmux.Step("F8", "Filename or Directory Mask"));
  ASSERT_TRUE(testing_support::WaitForFile("editor.modes"));
  ASSERT_TRUE(tmux.WaitFor("nature")) << tmux.Screen(); // the box as it was
  EXPECT_NE(testing_support::ReadFile("editor.modes").find(" icanon"), std::string::npos);
  EXPECT_NE(testing_support::ReadFile("NATURE.ASC").find("An added line"), std::string::npos);
  // The output is made from the script as the editor left it.
  ASSERT_TRUE(tmux.Step("Enter", "Options: Folioframe Two-Column Output"));
  ASSERT_TRUE(tmux.Step("a", "Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(tmux.Step("End", "An added line, typed in the")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("x", "Do another two-column output from NATURE.ASC? (Y/N)?"));

  // After the output, E at the question: the next output, to the screen
  // again, is split anew from the changed script, not shown from the
  // screen file of the last.
  ASSERT_TRUE(tmux.WaitFor("Press <E> to edit NATURE.ASC.")) << tmux.Screen();
  testing_support::WriteFile("next-line", ".A A second line, from the question.\n");
  std::filesystem::remove("editor.modes");
  ASSERT_TRUE(tmux.Step("e", "Do another two-column output from NATURE.ASC? (Y/N)?"));
  ASSERT_TRUE(testing_support::WaitForFile("editor.modes"));
  ASSERT_TRUE(tmux.Step("y", "Options: Folioframe Two-Column Output"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(tmux.Step("End", "A second line, from the")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("An added line, typed in the"), std::string::npos) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("x", "Do another two-column output from NATURE.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

} // namespace
