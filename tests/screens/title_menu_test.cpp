// The title screen and the main menu: their texts and colours, and the item
// numbers the hot letters, the sub-box and Esc give.
#include "screens/title_menu.h"

#include "screens_fixture.h"

using namespace screens;
using namespace toolkit;
using screens_testing::ScreensTest;
namespace keys = platform::keys;

namespace {

// Runs the main menu with the keys queued beforehand, with the corner of its box at row 3, column
// 17.
class MainMenuTest : public ScreensTest {
protected:
  // Queues the keys first, because RunMainMenu takes them while it runs and hands the item back
  // through its last argument. The choice starts at 1 on each call, so an earlier result cannot
  // move the bar.
  int Choose(std::string_view keys) {
    Key(keys);
    int choice = 1;
    RunMainMenu(ui, 3, 17, choice);
    return choice;
  }
};

TEST_F(MainMenuTest, TitleScreenAndItsStatusLine) {
  ShowTitleScreen(ui);
  EXPECT_EQ(Line(25),
            std::string(17, ' ') + "To continue, press any key.  To eXit, press X." + std::string(17, ' '));
  EXPECT_EQ(Attr(25, 18), 7);
  // The text is 46 columns wide with 17 spaces on each side. The X is its 34th character, so it
  // stands in column 17 + 34 = 51.
  EXPECT_EQ(Attr(25, 51), 14); // the X of eXit
  EXPECT_EQ(Attr(25, 52), 7);
  EXPECT_NE(Line(2).find(" Folioframe 4.1 "), std::string::npos);
  EXPECT_EQ(Attr(2, 34), ui.scheme.ReverseColor);
  EXPECT_EQ(Attr(4, 30), ui.scheme.InfoTextColor);
}

TEST_F(MainMenuTest, TheMainBoxAndTheSubBox) {
  ShowStatusLine(tk, 16, MainMenuHelpLine1(ui));
  ShowStatusLine(tk, 18, MainMenuHelpLine2(ui));
  Key(keys::esc);
  int choice = 1;
  RunMainMenu(ui, 3, 17, choice);
  EXPECT_EQ(tk.Command, cmdExit);
  // A copy, since the second run of the menu below draws on the same screen.
  const platform::ScreenImage main = Shown();
  // substr counts bytes: 16 spaces and the three UTF-8 bytes of the corner make 19, which puts the
  // corner in column 17. Part counts code points instead.
  EXPECT_EQ(main.Line(3).substr(0, 19), std::string(16, ' ') + "\u250C");
  EXPECT_NE(main.Line(3).find(" Folioframe 4.1 Main Menu "), std::string::npos);
  EXPECT_EQ(Part(main, 4, 17, 53), "│ Two-column output to printer, screen, disk or PDF │");
  EXPECT_EQ(Part(main, 7, 19, 49), "     print Existing files with no formatting     ");
  EXPECT_EQ(Part(main, 8, 19, 49), "            print the FFR mini-manual            ");
  EXPECT_EQ(Part(main, 9, 19, 42), "        eXit from program - or press <ESC>");
  EXPECT_EQ(Part(main, 10, 17, 1), "└");
  EXPECT_EQ(main.Attr(4, 19), ui.scheme.ReverseColor);   // the bar on item 1
  EXPECT_EQ(main.Attr(5, 20), ui.scheme.HighlightColor); // P
  EXPECT_EQ(main.Attr(5, 21), ui.scheme.NormalTextColor);
  EXPECT_EQ(main.Attr(3, 17), ui.scheme.FrameColor);
  EXPECT_EQ(main.Line(16), std::string(11, ' ') +
                               "Use <SPACE> bar or arrow keys to highlight desired function." +
                               std::string(9, ' '));
  EXPECT_EQ(main.Line(18).substr(0, 11), "    Press L");
  EXPECT_EQ(main.Attr(16, 12), 2);
  EXPECT_EQ(main.Attr(18, 11), 14);
  EXPECT_EQ(main.Attr(18, 12), 2);

  // The e opens the sub-box, the first Esc closes it and the second leaves the menu. The sub-box
  // is therefore looked up among the frames sent.
  Key("e");
  Key(keys::esc);
  Key(keys::esc);
  RunMainMenu(ui, 3, 17, choice);
  const platform::ScreenImage* sub = FrameWith("Full-width ASCII text file");
  ASSERT_NE(sub, nullptr);
  // The sub-box opens below the bar, five columns to its right.
  EXPECT_EQ(Part(*sub, 8, 23, 1), "┌");
  EXPECT_EQ(Part(*sub, 9, 23, 30), "│ Full-width ASCII text file │");
  EXPECT_EQ(Part(*sub, 10, 25, 25), " existing Two-column file");
  EXPECT_EQ(sub->Attr(7, 20), ui.scheme.ReverseColor); // the bar stays on item 4
}

TEST_F(MainMenuTest, HotLettersChooseAtOnce) {
  // The numbers do not follow the rows: the sub-box behind e takes 5 to 8, so f on the fifth row
  // gives 9. A space moves the bar down one item, so space and Enter give 2.
  struct {
    std::string keys;
    int choice;
  } cases[] = {{"t", 1},
               {"P", 2},
               {"s", 3},
               {"f", 9},
               {"x", 10},
               {"et", 6},
               {"ef", 5},
               {"ep", 7},
               {"es", 8},
               {" \r", 2},
               {std::string(keys::down) + keys::down.data() + "\r", 3},
               {"e\x1b", 0}};
  for (const auto& c : cases) {
    // Zero is no item; it marks the case of Esc in the sub-box. There t would give 6, so a result
    // of 1 shows that Esc had closed it.
    if (c.choice == 0) {
      Key("e");
      Key(keys::esc);
      Key("t"); // back in the main box, t is item 1 again
      EXPECT_EQ(Choose(""), 1) << "Esc in the sub-box";
      continue;
    }
    EXPECT_EQ(Choose(c.keys), c.choice) << c.keys;
    EXPECT_EQ(tk.Command, cmdEnter) << c.keys;
  }
}

TEST_F(MainMenuTest, MonoHelpLines) {
  ui.scheme = ColourScheme::MonoValues();
  // The help lines carry colours inline as a zero byte and an attribute, here 7 for text and 14
  // for the L. The explicit lengths keep the string from ending at the first zero.
  EXPECT_EQ(MainMenuHelpLine1(ui).substr(0, 2), std::string("\0\x07", 2));
  const std::string line2 = MainMenuHelpLine2(ui);
  EXPECT_NE(line2.find(std::string("\0\x0EL\0\x07", 5)), std::string::npos);
}

} // namespace
