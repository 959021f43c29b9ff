#include "toolkit/menu.h"

#include "toolkit/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit_fixture.h"
#include "tools/demo_menu.h"

using namespace toolkit;
using platform::MouseButton;
namespace keys = platform::keys;
using toolkit_testing::ToolkitTest;

namespace {

class MenuTest : public ToolkitTest {
protected:
  // A single-column list at (5, 10), framed, with these items.
  PickListSpec List(const std::vector<std::string>& items) {
    items_ = items;
    PickListSpec s;
    s.items = items_;
    s.count = static_cast<int>(items_.size());
    s.curRow = 4; // the box goes on the line below: row 5
    s.curCol = 10;
    s.textAttr = 0x07;
    s.barAttr = 0x70;
    s.hotAttr = 0x0E;
    s.disabledAttr = 0x00;
    return s;
  }
  // Runs the list from `sel`; returns the selection.
  int Pick(const PickListSpec& spec, int sel) {
    boxRow = 0;
    boxCol = 0;
    pageTop = 0;
    PickList(tk, spec, boxRow, boxCol, pageTop, sel);
    return sel;
  }
  std::vector<std::string> items_;
  int boxRow = 0, boxCol = 0, pageTop = 0;
};

const std::vector<std::string> kSix = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

TEST_F(MenuTest, ASingleColumnListWrapsUpAndDown) {
  auto spec = List(kSix);
  term.Type(std::string(keys::down) + std::string(keys::up) + std::string(keys::up) +
            std::string(keys::left) + std::string(keys::right) + "\r");
  EXPECT_EQ(Pick(spec, 6), 5); // 6 -> 1 -> 6 -> 5, Left and Right do nothing
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_EQ(boxRow, 5);
  EXPECT_EQ(boxCol, 10);

  term.Type("  \r"); // Space moves like Down
  EXPECT_EQ(Pick(spec, 1), 3);
}

TEST_F(MenuTest, TheBoxAndTheBarAsShown) {
  auto spec = List(kSix);
  spec.topTitle = "Menu";
  term.Type(keys::down);
  term.Type(keys::esc);
  EXPECT_EQ(Pick(spec, 1), 2);
  EXPECT_EQ(tk.Command, cmdExit);
  // Cells of width 7 + 2 and a frame: 11 columns from column 10.
  const auto& shown = Shown(); // the box stays as last drawn
  EXPECT_EQ(shown.Line(5).substr(9), "┌─ Menu ──┐" + std::string(60, ' '));
  EXPECT_EQ(shown.Line(6).substr(9, 15), "│ Alpha   │");
  for (int col = 11; col <= 19; ++col) {
    EXPECT_EQ(shown.Attr(7, col), 0x70) << col;                    // the bar over the whole cell
    EXPECT_EQ(shown.Attr(6, col), col == 12 ? 0x0E : 0x07) << col; // the hot letter A
  }
}

TEST_F(MenuTest, HotLettersChooseAtOnceTheFirstOnThePage) {
  auto spec = List({"Apple", "bAnana", "Cherry", "Avocado", "xyz"});
  term.Type("a");
  EXPECT_EQ(Pick(spec, 3), 1);
  EXPECT_EQ(tk.Command, cmdEnter);
  term.Type("C");
  EXPECT_EQ(Pick(spec, 1), 3);
  term.Type("x"); // no capital letter: the first character
  EXPECT_EQ(Pick(spec, 1), 5);
  term.Type("q\x1b");
  EXPECT_EQ(Pick(spec, 2), 2);
  EXPECT_EQ(tk.Command, cmdExit);
}

TEST_F(MenuTest, DisabledItemsAreInvisibleAndCannotBeChosen) {
  auto spec = List(kSix);
  spec.disabled[2] = true;
  spec.disabled[3] = true;
  term.Type(keys::down);
  term.Type("bc");       // their hot letters do nothing
  term.Click(7, 12);     // a click on Bravo is ignored
  term.Type(keys::up);   // from Delta over the disabled items to Alpha
  term.Type(keys::down); // and back
  term.Type("\r");
  EXPECT_EQ(Pick(spec, 1), 4);
  const auto& shown = Shown();
  for (int col = 12; col <= 16; ++col)
    EXPECT_EQ(shown.Attr(7, col), 0x00) << col;
  EXPECT_EQ(shown.Attr(6, 12), 0x0E);

  // A selection on a disabled item starts on the next enabled one.
  term.Type("\r");
  EXPECT_EQ(Pick(spec, 2), 4);
}

TEST_F(MenuTest, MouseClicksChooseOrLeave) {
  auto spec = List(kSix);
  term.Click(8, 15); // Charlie
  EXPECT_EQ(Pick(spec, 1), 3);
  EXPECT_EQ(tk.Command, cmdEnter);
  term.Click(20, 70); // outside every item: the highlighted one
  EXPECT_EQ(Pick(spec, 5), 5);
  EXPECT_EQ(tk.Command, cmdEnter);
  term.Click(8, 15, MouseButton::right);
  EXPECT_EQ(Pick(spec, 4), 4);
  EXPECT_EQ(tk.Command, cmdExit);
}

TEST_F(MenuTest, AnExitCommandReturnsAtOnce) {
  auto spec = List(kSix);
  spec.exitCommands[cmdHelp] = true;
  term.Type(std::string(keys::down) + std::string(keys::f1));
  EXPECT_EQ(Pick(spec, 2), 3);
  EXPECT_EQ(tk.Command, cmdHelp);
}

TEST_F(MenuTest, DrawOnlyReadsNothingAndTheWindowRecordIsKept) {
  auto spec = List(kSix);
  spec.drawOnly = true;
  term.Type("x");
  tk.window.Top = 3;
  tk.ArrowMode = 2;
  EXPECT_EQ(Pick(spec, 2), 2);
  EXPECT_FALSE(term.ScriptDone());
  EXPECT_EQ(tk.window.Top, 3);
  EXPECT_EQ(tk.ArrowMode, 2);
  EXPECT_EQ(Attr(7, 11), 0x70);
  EXPECT_EQ(device.CursorRow(), 7); // the text cursor on the bar's first cell
  EXPECT_EQ(device.CursorCol(), 11);
}

// The file picker's layout: names in 4 columns of 9 rows, paged.
class PickerTest : public MenuTest {
protected:
  PickListSpec Files(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
      names.push_back(std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10) + ".ASC");
    auto spec = List(names);
    spec.rows = 9;
    spec.cols = 4;
    spec.minCellWidth = 13;
    spec.hotMode = hotJump;
    spec.centred = true;
    spec.topTitle = "C:\\SCRIPTS\\*.ASC";
    spec.bottomTitle = kPageIndicator;
    return spec;
  }
  std::string Bottom() { return Shown().Line(boxRow + 10); }
};

TEST_F(PickerTest, FortyNamesArePagedWithTheRightIndicator) {
  auto spec = Files(40);
  term.Type(keys::esc);
  Pick(spec, 1);
  EXPECT_NE(Bottom().find(" PgDn "), std::string::npos) << Bottom();
  EXPECT_EQ(boxRow, (24 - 11) / 2 + 1);
  EXPECT_EQ(boxCol, (80 - 62) / 2 + 1); // 4 cells of 15 and the frame

  // Down on the last row scrolls one row: the bar stays on the last row.
  std::string downs;
  for (int i = 0; i < 9; ++i)
    downs += keys::down;
  term.Type(downs + "\r");
  EXPECT_EQ(Pick(spec, 1), 37);
  EXPECT_EQ(pageTop, 5);
  EXPECT_NE(Bottom().find(" PgUp "), std::string::npos);

  term.Type(std::string(keys::pgDn) + "\r");
  EXPECT_EQ(Pick(spec, 1), 37);
  EXPECT_EQ(pageTop, 37);
  EXPECT_NE(Bottom().find(" PgUp "), std::string::npos);

  auto more = Files(80);
  term.Type(std::string(keys::pgDn) + "\x1b");
  Pick(more, 1);
  EXPECT_NE(Bottom().find(" PgUp/PgDn "), std::string::npos) << Bottom();
}

TEST_F(PickerTest, LettersJumpToTheNextNameStartingWithThem) {
  auto spec = Files(40);
  term.Type("b\r"); // to B0
  EXPECT_EQ(Pick(spec, 1), 11);
  term.Type("bb\r"); // B1, B2
  EXPECT_EQ(Pick(spec, 11), 13);
  term.Type("a\r"); // B3 does not start with A: the first A
  EXPECT_EQ(Pick(spec, 13), 1);
  term.Type("d\r"); // D0 is item 31, on the first page
  EXPECT_EQ(Pick(spec, 1), 31);
  EXPECT_EQ(pageTop, 1);
  term.Type("z\r"); // no name with Z: the bar stays
  EXPECT_EQ(Pick(spec, 7), 7);
  EXPECT_EQ(tk.Command, cmdEnter);
  auto lots = Files(60);
  term.Type("f\r"); // F0, item 51, is beyond the first page: it becomes the page's first
  EXPECT_EQ(Pick(lots, 1), 51);
  EXPECT_EQ(pageTop, 51);
}

// UTF-8 names in the picker: the title (the directory) and the names show
// their characters, and a box or message shown over them and closed again
// gives back exactly what was shown, even where it showed other characters.
TEST_F(PickerTest, Utf8NamesAndTitleSurviveABoxOverThem) {
  auto spec = List({"\xE6\x9D\xB1\xE4\xBA\xAC.ASC", "B.ASC"}); // 東京.ASC
  spec.utf8Items = true;
  spec.topTitle = "/home/\xE5\x86\x99\xE7\x9C\x9F/*.ASC"; // 写真, 2 wide characters
  term.Type(keys::esc);
  Pick(spec, 2);
  EXPECT_NE(Line(boxRow).find(" /home/\xE5\x86\x99\xE7\x9C\x9F/*.ASC "), std::string::npos) << Line(boxRow);
  // The box is wide enough for the title's cells and its frame closes on the
  // right: 16 cells of title, 2 blanks and 2 corners.
  EXPECT_EQ(Shown().Char(boxRow, boxCol + 19), 0xBF);
  const int nameRow = boxRow + 1, nameCol = boxCol + 2;
  EXPECT_NE(Line(nameRow).find("\xE6\x9D\xB1\xE4\xBA\xAC.ASC"), std::string::npos) << Line(nameRow);
  const std::string before = Shown().Text();

  const std::string other = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本, over the cells of 東京
  // A saved screen, a box with other characters over the name and the title.
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  ASSERT_TRUE(saved);
  const std::vector<std::string> lines = {other, other};
  BoxSpec box;
  box.lines = lines;
  box.utf8 = true;
  int row = boxRow, col = nameCol - 2;
  ShowBox(tk, box, false, 0, row, col);
  ASSERT_NE(Line(nameRow).find(other), std::string::npos) << Line(nameRow);
  RestoreScreen(tk, saved, true);
  EXPECT_EQ(Shown().Text(), before);

  // A message box saves and puts back the rows it covers.
  tk.MessageText = other;
  device.SetCursorPosition(nameRow - 2, nameCol - 2);
  ShowMessage(tk, msgTimedNote);
  EXPECT_EQ(Shown().Text(), before);
}

// The main menu: ten items, the fourth opening a sub-box of four.
class MainMenuTest : public ToolkitTest {
protected:
  MainMenuTest() {
    const auto item = demo::MenuItem;
    items_ = {
        item(0, "Two-column output to printer, screen, or disk"),
        item(0, " Prompter output to printer, screen, or disk"),
        item(0, "  Sort scenes according to first video line"),
        item(0, "   print Existing files with no formatting"),
        item(1, "Full-width ASCII text file"),
        item(1, " existing Two-column file"),
        item(1, "  existing Prompter file"),
        item(1, " existing Scene sort file"),
        item(0, "          print the FFR mini-manual"),
        item(0, "      eXit from program - or press <ESC>"),
    };
    background_.fill(0);
    for (std::size_t i = 0; i < background_.size(); i += 2) {
      background_[i] = '.';
      background_[i + 1] = 0x07;
    }
  }
  MenuTreeSpec Spec() { return demo::MenuSpec(items_, 3, 17, "Folioframe 4.1 Main Menu", background_); }
  int Run(int sel) {
    MenuTree(tk, Spec(), sel);
    return sel;
  }
  const platform::ScreenImage& Last() { return Shown(); }
  std::vector<std::string> items_;
  std::array<std::uint8_t, 4000> background_;
};

TEST_F(MainMenuTest, TheMainBoxAsShown) {
  term.Type(keys::esc);
  EXPECT_EQ(Run(1), 1);
  EXPECT_EQ(tk.Command, cmdExit);
  const auto& s = Last();
  EXPECT_EQ(s.Line(3).substr(16), "┌────────── Folioframe 4.1 Main Menu ───────────┐" + std::string(15, '.'));
  EXPECT_EQ(s.Line(4).substr(16), "│ Two-column output to printer, screen, or disk │" + std::string(15, '.'));
  EXPECT_EQ(s.Line(10).substr(16),
            "└───────────────────────────────────────────────┘" + std::string(15, '.'));
  EXPECT_EQ(s.Line(2), std::string(80, '.'));
  EXPECT_EQ(s.Attr(4, 18), 112); // the bar covers the hot letter too
  EXPECT_EQ(s.Attr(4, 19), 112);
  EXPECT_EQ(s.Attr(4, 64), 112); // the bar: 47 columns
  EXPECT_EQ(s.Attr(4, 65), 5);
  EXPECT_EQ(s.Attr(5, 19), 7);
  EXPECT_EQ(s.Attr(5, 20), 14); // P
  EXPECT_EQ(s.Attr(9, 25), 7);
  EXPECT_EQ(s.Attr(9, 26), 14); // X of eXit
  EXPECT_EQ(s.Attr(3, 17), 5);
}

TEST_F(MainMenuTest, HotLettersOfTheMainBoxAndTheSubBox) {
  term.Type("et");
  EXPECT_EQ(Run(1), 6);
  EXPECT_EQ(tk.Command, cmdEnter);
  term.Type("t");
  EXPECT_EQ(Run(1), 1);
  term.Type("f");
  EXPECT_EQ(Run(1), 9);
  term.Type("ef");
  EXPECT_EQ(Run(1), 5);
  term.Type("X");
  EXPECT_EQ(Run(1), 10);
}

TEST_F(MainMenuTest, TheSubBoxOpensBelowTheBarAndEscClosesIt) {
  term.Type(std::string(keys::down) + std::string(keys::down) + std::string(keys::down) + "\r");
  term.Type(keys::esc);
  term.Pass(100);
  term.Type(keys::esc);
  EXPECT_EQ(Run(1), 4);
  EXPECT_EQ(tk.Command, cmdExit);
  // The frame shown while the sub-box was open: below the bar row (7), 5 to the right.
  const auto& frames = term.Frames();
  bool sawSubBox = false;
  for (const auto& f : frames) {
    if (f.screen.Char(8, 23) == 0xDA) {
      sawSubBox = true;
      EXPECT_EQ(f.screen.Char(9, 23), 0xB3);
      EXPECT_NE(f.screen.Line(9).find("│ Full-width ASCII text file │"), std::string::npos);
      EXPECT_EQ(f.screen.Attr(12, 24), 112); // its bar starts on its last item
    }
  }
  EXPECT_TRUE(sawSubBox);
  // After Esc the sub-box is gone, and the bar is on its parent.
  const auto& s = Last();
  EXPECT_EQ(s.Char(12, 30), '.');
  EXPECT_EQ(s.Char(8, 23), ' ');
  EXPECT_EQ(s.Attr(7, 20), 112);
}

TEST_F(MainMenuTest, ASelectionInTheSubBoxReopensItsPathInOneFrame) {
  term.Type("\r");
  EXPECT_EQ(Run(7), 7);
  EXPECT_EQ(tk.Command, cmdEnter);
  ASSERT_EQ(term.Frames().size(), 1u); // both boxes appear together
  const auto& s = term.Frames().front().screen;
  EXPECT_EQ(s.Attr(7, 20), 112);  // the parent's bar
  EXPECT_EQ(s.Char(8, 23), 0xDA); // the sub-box
  EXPECT_EQ(s.Attr(11, 24), 112); // its bar on item 7
}

TEST_F(MainMenuTest, DisabledItemsAndExitCommands) {
  auto spec = Spec();
  spec.disabled[2] = true;
  spec.exitCommands[cmdHelp] = true;
  int sel = 2;
  term.Type(std::string(keys::f1));
  MenuTree(tk, spec, sel);
  EXPECT_EQ(sel, 3); // a disabled selection moves on to the next item
  EXPECT_EQ(tk.Command, cmdHelp);
  EXPECT_EQ(Last().Attr(5, 20), 0x00);
}

} // namespace
