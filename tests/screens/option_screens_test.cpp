// The option screens: values as shown, the cycles, the number boxes and their
// corrections, disabled items, and how a screen is left.
#include "screens/option_screens.h"

#include "screens_fixture.h"

using namespace screens;
using namespace toolkit;
using screens_testing::ScreensTest;
namespace keys = platform::keys;

namespace {

class OptionsTest : public ScreensTest {
protected:
  // The refresh pass, then the user's pass with `keys`.
  void TwoColumn(std::string_view keys, int firstPage = 1) {
    chosen =
        RunTwoColumnOptions(ui, state, output, firstPage, {.row = 3, .col = 21, .pass = OptionPass::refresh});
    Key(keys);
    chosen =
        RunTwoColumnOptions(ui, state, output, firstPage, {.row = 3, .col = 21, .pass = OptionPass::user});
  }
  std::string Row(int row, int col = 21, int n = 43) { return Part(Shown(), row, col, n); }
  static std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
  }

  OptionScreenState state;
  formatter::OutputSettings output = [] {
    formatter::OutputSettings start;
    start.printTo = formatter::Destination::printer; // as the drivers start
    return start;
  }();
  bool chosen = false;
};

TEST_F(OptionsTest, TwoColumnScreenAsFirstShown) {
  TwoColumn(keys::f1);
  EXPECT_EQ(tk.Command, cmdHelp);
  EXPECT_FALSE(chosen);
  EXPECT_FALSE(state.leaveToMenu);
  EXPECT_EQ(Row(3), "┌───── To begin printing, press <F1> ─────┐");
  EXPECT_EQ(Row(4), "│ A. Print to                    Printer  │");
  EXPECT_EQ(Row(5), "│ B. Start printing at page      First    │");
  EXPECT_EQ(Row(6), "│ C. Stop printing after page    Last     │");
  EXPECT_EQ(Row(7), "│ D. Number of copies            1        │");
  EXPECT_EQ(Row(8), "│ E. Print pause between pages   No       │");
  EXPECT_EQ(Row(9), "│ F. Printer port                LPT1     │");
  EXPECT_EQ(Row(10), "│    eXit to main menu - or press <ESC>   │");
  EXPECT_EQ(Row(11), "└─ Options: Folioframe Two-Column Output ─┘");
  EXPECT_EQ(Attr(4, 23), ui.scheme.ReverseColor); // the bar on the first item
  EXPECT_EQ(Attr(5, 23), ui.scheme.HighlightColor);
  EXPECT_EQ(Attr(3, 30), ui.scheme.HighlightColor);
  EXPECT_EQ(Attr(3, 21), ui.scheme.FrameColor);
}

// F2 turns the timing margin on and off; the help line tells it while it is
// on, and the screen is otherwise the same.
TEST_F(OptionsTest, F2TogglesTheTimingMargin) {
  ui.boxRow = 10;
  const std::string before = Row(13, 1, 80);
  TwoColumn(std::string(keys::f2) + std::string(keys::f1));
  EXPECT_TRUE(output.timingMargin);
  EXPECT_EQ(tk.Command, cmdHelp);
  EXPECT_EQ(Trimmed(Row(13, 1, 80)), "Times in the margin: on. <F2> turns them off.");
  EXPECT_EQ(Row(4), "│ A. Print to                    Printer  │");
  TwoColumn(std::string(keys::f2) + std::string(keys::f1));
  EXPECT_FALSE(output.timingMargin);
  EXPECT_EQ(Trimmed(Row(13, 1, 80)),
            "To toggle among options, <SPACE> bar to item, then press <ENTER>.");
}

// F3 and F4 open a text box for the watermark and the older script; the
// help line tells them while set, Esc in the box keeps the value, and an
// emptied box takes it away. The menu itself stays as it was.
TEST_F(OptionsTest, F3AndF4EditTheWatermarkAndTheRevisedFromFile) {
  ui.boxRow = 10;
  const std::string f1(keys::f1), f3(keys::f3), f4(keys::f4), esc(keys::esc);
  TwoColumn(f3 + "DRAFT\r" + f4 + "OLD.ASC\r" + f1);
  EXPECT_EQ(tk.Command, cmdHelp);
  // Marks change the pages: a screen file made without them is not shown again.
  EXPECT_TRUE(chosen);
  EXPECT_EQ(output.watermark, "DRAFT");
  EXPECT_EQ(output.revisedFrom, "OLD.ASC");
  EXPECT_EQ(Trimmed(Row(13, 1, 80)), "<F3> Watermark: DRAFT  <F4> Revised from: OLD.ASC");
  EXPECT_EQ(Row(4), "│ A. Print to                    Printer  │");
  EXPECT_EQ(Row(11), "└─ Options: Folioframe Two-Column Output ─┘");
  TwoColumn(f3 + "X" + esc + f4 + "X" + esc + f1);
  EXPECT_FALSE(chosen);
  TwoColumn(std::string(keys::f2) + f1);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(output.watermark, "DRAFT");
  EXPECT_EQ(Trimmed(Row(13, 1, 80)), "<F2> Times: on  <F3> Watermark: DRAFT  <F4> Revised from: OLD.ASC");
  // Emptied: none. The screen's own help line comes back with the last.
  TwoColumn(std::string(keys::f2) + f3 + std::string(5, '\x7f') + "\r" + f4 + std::string(7, '\x7f') + "\r" + f1);
  EXPECT_EQ(output.watermark, "");
  EXPECT_EQ(output.revisedFrom, "");
  EXPECT_EQ(Trimmed(Row(13, 1, 80)), "To toggle among options, <SPACE> bar to item, then press <ENTER>.");

  // The prompter's screen has both, the same way.
  prompter::PrompterSettings p;
  ui.boxRow = 16; // under the prompter's taller box
  const auto prompterScreen = [&](const std::string& keys) {
    RunPrompterOptions(ui, state, p, 0, {.row = 3, .col = 15, .pass = OptionPass::refresh});
    Key(keys);
    RunPrompterOptions(ui, state, p, 0, {.row = 3, .col = 15, .pass = OptionPass::user});
  };
  prompterScreen(f4 + "OLD.ASC\r" + f3 + "CONFIDENTIAL\r" + f1);
  EXPECT_EQ(p.watermark, "CONFIDENTIAL");
  EXPECT_EQ(p.revisedFrom, "OLD.ASC");
  EXPECT_EQ(Trimmed(Row(19, 1, 80)), "<F3> Watermark: CONFIDENTIAL  <F4> Revised from: OLD.ASC");
  EXPECT_EQ(Trimmed(Row(15, 1, 80)), "└─────── Options: Folioframe Prompter Output ────────┘");
  prompterScreen(f4 + "X" + esc + f1);
  EXPECT_EQ(p.revisedFrom, "OLD.ASC");
  prompterScreen(f3 + std::string(12, '\x7f') + "\r" + f4 + std::string(7, '\x7f') + "\r" + f1);
  EXPECT_EQ(p.revisedFrom, "");
  EXPECT_EQ(Trimmed(Row(19, 1, 80)), "To toggle among options, <SPACE> bar to item, then press <ENTER>.");
}

TEST_F(OptionsTest, CyclesAndDisabledItems) {
  // Printer, Screen, Disk, PDF and round again.
  TwoColumn("aaa" + std::string(keys::f1));
  EXPECT_EQ(output.printTo, formatter::Destination::pdf);
  EXPECT_EQ(Row(4), "│ A. Print to                    PDF      │");
  EXPECT_TRUE(chosen);
  // PDF: copies apply, the pause and the port do not.
  TwoColumn("fe" + std::string(keys::f1));
  EXPECT_NE(Attr(7, 23), 0);
  EXPECT_EQ(Attr(8, 23), 0);
  EXPECT_EQ(Attr(9, 23), 0);
  EXPECT_FALSE(output.pauseBetweenPages);
  TwoColumn("a" + std::string(keys::f1));
  EXPECT_EQ(output.printTo, formatter::Destination::printer);
  TwoColumn("fe" + std::string(keys::f1));
  EXPECT_EQ(output.printerPort, "LPT2");
  EXPECT_TRUE(output.pauseBetweenPages);
  EXPECT_EQ(Row(8), "│ E. Print pause between pages   Yes      │");
  // Screen: D, E and F are out of reach of the letters and the bar.
  TwoColumn("adef" + std::string(keys::down) + std::string(keys::down) + std::string(keys::down) + "\r");
  EXPECT_EQ(output.printTo, formatter::Destination::screen);
  EXPECT_EQ(output.printerPort, "LPT2");
  EXPECT_TRUE(state.leaveToMenu); // the bar went from C to eXit
  EXPECT_EQ(Attr(7, 23), 0);
  EXPECT_EQ(Attr(9, 40), 0);
}

TEST_F(OptionsTest, NumberItemsAndTheirCorrections) {
  output.stopPage = 5;
  // Emptying the stop page gives the last page; zero copies are refused and
  // an empty field gives one copy.
  TwoColumn("c\x19\rd0\r\x19\r" + std::string(keys::f1));
  EXPECT_EQ(output.stopPage, 999);
  EXPECT_EQ(output.copies, 1);
  EXPECT_EQ(Row(6), "│ C. Stop printing after page    Last     │");
  EXPECT_TRUE(Showed("Too Small -->   Lower Bound:               1"));
  Key("b"); // the box waits for the number
  TwoColumn("7\r" + std::string(keys::f1));
  EXPECT_EQ(output.startPage, 7);
  EXPECT_EQ(Row(5), "│ B. Start printing at page      7        │");
  // The number box opens below the bar.
  const platform::ScreenImage* box = FrameWith("Start at page");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Part(*box, 6, 22, 17), "┌ Start at page ┐");
  // A start below the script's first page number becomes that number.
  output.startPage = 1;
  TwoColumn(keys::f1, 3);
  EXPECT_EQ(output.startPage, 3);
  EXPECT_EQ(Row(5), "│ B. Start printing at page      3        │");
}

TEST_F(OptionsTest, LeavingWithEscOrX) {
  TwoColumn("a\x1b");
  EXPECT_TRUE(state.leaveToMenu);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(tk.Command, cmdExit);
  TwoColumn(keys::f1);
  EXPECT_FALSE(state.leaveToMenu); // the refresh pass sets it back
  TwoColumn("x");
  EXPECT_TRUE(state.leaveToMenu);
}

TEST_F(OptionsTest, PrompterScreen) {
  prompter::PrompterSettings p;
  chosen = RunPrompterOptions(ui, state, p, 0, {.row = 3, .col = 15, .pass = OptionPass::refresh});
  Key("i" + std::string(keys::f1)); // pause is out of reach across perfs
  chosen = RunPrompterOptions(ui, state, p, 0, {.row = 3, .col = 15, .pass = OptionPass::user});
  EXPECT_FALSE(p.pauseBetweenPages);
  EXPECT_EQ(Row(4, 15, 54), "│ A. Print to                               Printer  │");
  EXPECT_EQ(Row(10, 15, 54), "│ G. Print across perfs (skip page breaks)  Yes      │");
  EXPECT_EQ(Attr(12, 17), 0);
  Key("gi" + std::string(keys::f1)); // across perfs off: pause can be had
  chosen = RunPrompterOptions(ui, state, p, 0, {.row = 3, .col = 15, .pass = OptionPass::user});
  EXPECT_FALSE(p.acrossPerfs);
  EXPECT_TRUE(p.pauseBetweenPages);
  // A script whose scenes start at 5: the start scene follows.
  chosen = RunPrompterOptions(ui, state, p, 4, {.row = 3, .col = 15, .pass = OptionPass::refresh});
  EXPECT_EQ(p.startScene, 5);
  Key("dde8\r20\r" + std::string(keys::f1));
  chosen = RunPrompterOptions(ui, state, p, 4, {.row = 3, .col = 15, .pass = OptionPass::user});
  EXPECT_EQ(p.columnPosition, "Right");
  EXPECT_EQ(p.columnWidth, 20);
  EXPECT_TRUE(Showed("Too Small -->   Lower Bound:              15"));
  EXPECT_EQ(Row(5, 15, 54), "│ B. Start printing at scene                5        │");
}

TEST_F(OptionsTest, SceneSortAndPrintExistingScreens) {
  output.linesPerScene = 9999;
  output.pauseBetweenPages = true;
  chosen = RunSceneSortOptions(ui, state, output, {.row = 3, .col = 17, .pass = OptionPass::refresh});
  Key("a" + std::string(keys::f1));
  chosen = RunSceneSortOptions(ui, state, output, {.row = 3, .col = 17, .pass = OptionPass::user});
  EXPECT_EQ(output.printTo, formatter::Destination::screen);
  EXPECT_EQ(Row(5, 17, 52), "│ B. Print n lines of each scene: n =      All     │");
  EXPECT_EQ(Row(13, 17, 52), "└───── Options: Folioframe Scene Sort Output ──────┘");
  EXPECT_EQ(Attr(9, 19), 0); // copies, pause and port: printer only

  chosen = RunPrintExistingOptions(ui, state, "Print existing ASCII file", output,
                                   {.row = 3, .col = 22, .pass = OptionPass::refresh});
  Key(keys::f1);
  chosen = RunPrintExistingOptions(ui, state, "Print existing ASCII file", output,
                                   {.row = 3, .col = 22, .pass = OptionPass::user});
  EXPECT_EQ(Row(5, 22, 41), "│ Print pause between pages    No       │"); // always No at first
  EXPECT_NE(Line(8).find(" Print existing ASCII file "), std::string::npos);
}

} // namespace
