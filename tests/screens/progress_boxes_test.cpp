// The boxes of a run and the run events that show them: texts, places and
// colours, the abandon question and the print pause.
#include "screens/progress_boxes.h"

#include "formatter/script_text.h"
#include "screens/run_screens.h"
#include "screens_fixture.h"

using namespace screens;
using screens_testing::ScreensTest;
namespace keys = platform::keys;

namespace {

class BoxesTest : public ScreensTest {
protected:
  BoxesTest() { ui.boxRow = 10; }
  formatter::OutputSettings output;
};

TEST_F(BoxesTest, PageLengthWarning) {
  ShowPageLengthWarning(ui, 58, 60);
  EXPECT_EQ(term.Bells(), 1);
  // A double frame at row 10, column 20; the text two columns in.
  EXPECT_EQ(Shown().Char(10, 20), 0xC9);
  EXPECT_NE(Line(10).find(" Warning "), std::string::npos);
  EXPECT_EQ(Cols(12, 22, 42), "You're currently set for 58 lines per page");
  EXPECT_EQ(Cols(13, 22, 30), "and a page length of 60 lines.");
  EXPECT_EQ(Cols(15, 22, 40), "The page must be at least 8 lines longer");
  EXPECT_EQ(Cols(16, 22, 34), "than the number of lines per page.");
  EXPECT_EQ(Cols(18, 22, 39), "You'll have to change either or both of");
  EXPECT_EQ(Cols(19, 22, 23), "your .NL and .PL lines.");
  EXPECT_NE(Line(21).find(" Press any key to exit to main menu. "), std::string::npos);
  EXPECT_EQ(Attr(12, 22), ui.scheme.AlertTextColor);
  EXPECT_EQ(Attr(10, 20), ui.scheme.AlertFrameColor);
}

TEST_F(BoxesTest, StartBoxWhileSkipping) {
  ShowStartBox(ui, ui.boxRow + 4, 37, "page", 3, 1);
  EXPECT_EQ(Shown().Char(14, 37), 0xDA);
  EXPECT_EQ(Cols(15, 39, 27), "Printing to start at page 3");
  EXPECT_EQ(Cols(16, 39, 21), "Now processing page 1");
  EXPECT_EQ(Attr(15, 39), ui.scheme.ProgressTextColor);
  EXPECT_EQ(Attr(14, 37), ui.scheme.ProgressTextColor);
}

TEST_F(BoxesTest, PrintingNoticeAndTheLinesBox) {
  ShowPrintingNotice(ui, false);
  EXPECT_EQ(Cols(20, 32, 31), "To stop printing, press any key");
  EXPECT_NE(Line(19).find(" Notice "), std::string::npos);
  EXPECT_EQ(Line(18).find("Printing"), std::string::npos); // nothing written yet
  ShowPrintingNotice(ui, true);
  EXPECT_EQ(Cols(18, 16, 8), "Printing");
  EXPECT_EQ(Attr(18, 16), ui.scheme.ProgressTextColor);

  output.progressCount = 12;
  ShowLinesBox(ui, output);
  EXPECT_EQ(output.progressCount, 0u);
  EXPECT_EQ(Cols(15, 1, 10), "\xDA Lines \xC4\xBF");
  EXPECT_EQ(Attr(15, 3), ui.scheme.HighlightColor);
  EXPECT_EQ(Attr(15, 1), ui.scheme.FrameColor);
  EXPECT_EQ(Attr(16, 3), 0); // the count's field, until the count is written
}

TEST_F(BoxesTest, ManualNotice) {
  Pattern();
  ShowManualNotice(ui);
  EXPECT_EQ(Cols(1, 1, 5), "     "); // the screen was cleared
  EXPECT_EQ(Shown().Char(3, 13), 0xC9);
  EXPECT_NE(Line(3).find(" To print the Folioframe mini-manual "), std::string::npos);
  EXPECT_EQ(Cols(5, 15, 49), "  1. Be sure your printer is set for the standard");
  EXPECT_EQ(Cols(12, 15, 49), "  3. The Folioframe mini-manual is 24 pages long.");
  EXPECT_NE(Line(14).find(" To continue, press any key.  To cancel, press <ESC> "), std::string::npos);
  EXPECT_EQ(Attr(5, 17), ui.scheme.InfoTextColor);
}

class RunEventsTest : public BoxesTest {
protected:
  RunEventsTest() : events(ui, output) {}
  ScreenRunEvents events;
};

TEST_F(RunEventsTest, CountsAndTheTitleAtColumnThree) {
  events.ShowProgress(1234);
  EXPECT_EQ(Cols(16, 3, 4), "1234");
  EXPECT_EQ(Attr(16, 3), 2);
  output.progressCount = 40;
  events.TitleStarted();
  EXPECT_EQ(Cols(16, 3, 5), "Title");
  events.TitleFinished();
  EXPECT_EQ(Cols(16, 3, 5), "     ");
  EXPECT_EQ(output.progressCount, 0u);
}

TEST_F(RunEventsTest, SkippingToTheStartPage) {
  output.startPage = 3;
  events.CopyStarted(false, "page", 3, 1);
  EXPECT_EQ(Cols(15, 39, 27), "Printing to start at page 3");
  EXPECT_NE(Line(15).find("Lines"), std::string::npos);
  EXPECT_EQ(Line(18).find("Printing"), std::string::npos);
  events.SkippingAt(2);
  EXPECT_EQ(Cols(16, 59, 1), "2");
  EXPECT_EQ(Attr(16, 59), 14);
  events.PrintingReached();
  EXPECT_EQ(Line(15).find("Printing to start"), std::string::npos); // cleared
  EXPECT_EQ(Cols(18, 16, 8), "Printing");                           // the disk output's box
  EXPECT_TRUE(events.PrintingOn());
}

TEST_F(RunEventsTest, AbandonPrintingAsksOnlyWhenAKeyWaits) {
  output.printTo = formatter::Destination::printer;
  events.CopyStarted(true, "page", 1, 1);
  const std::string row20 = MemoryRow(20);
  EXPECT_FALSE(events.CheckAbandon()); // no key
  term.Type("x");                      // no answer: the box waits for one
  Key("n");
  EXPECT_FALSE(events.CheckAbandon());
  const platform::ScreenImage* asked = FrameWith("Abandon printing?");
  ASSERT_NE(asked, nullptr);
  // The area right of the Lines box was cleared; the box sits below row 16.
  EXPECT_EQ(Part(*asked, 18, 28, 30), "│ Abandon printing? (Y/N)? │  ");
  EXPECT_EQ(Part(*asked, 20, 30, 10), "          ");
  EXPECT_EQ(MemoryRow(20), row20); // the screen is back
  term.Type("y");
  EXPECT_TRUE(events.CheckAbandon());
}

TEST_F(RunEventsTest, PrintPauseBetweenPages) {
  output.printTo = formatter::Destination::printer;
  events.CopyStarted(true, "page", 1, 1);
  Key(" ");
  events.PrintPause();
  EXPECT_EQ(term.Bells(), 1);
  const platform::ScreenImage* paused = FrameWith("Print pause to change paper.");
  ASSERT_NE(paused, nullptr);
  EXPECT_EQ(Part(*paused, 18, 15, 63), "Print pause to change paper.  To resume printing, press any key");
  EXPECT_NE(paused->Line(17).find(" Notice "), std::string::npos);
  // Afterwards the printing notice is back, and the pause box gone.
  EXPECT_EQ(Line(18).find("Print pause"), std::string::npos);
  EXPECT_EQ(Cols(20, 32, 31), "To stop printing, press any key");
  EXPECT_EQ(Cols(18, 16, 8), "Printing");
  // After the stop page only the notice comes back.
  events.PrintingStopped();
  Key(" ");
  events.PrintPause();
  EXPECT_EQ(Line(18).find("Printing"), std::string::npos);
}

TEST_F(RunEventsTest, NoticesOfTheRun) {
  // The chain box replaces the processing box.
  ShowProgressBox(ui, 10, 23, "Folioframe is now processing NATURE.ASC");
  events.Chaining("NEXT.ASC");
  EXPECT_EQ(Cols(11, 25, 35), "Folioframe is now chaining NEXT.ASC");

  Key(keys::esc);
  events.Notice(formatter::NoticeKind::chainMissing, "I can't find NEXT.ASC to chain.");
  EXPECT_EQ(term.Bells(), 1);
  EXPECT_TRUE(Showed("I can't find NEXT.ASC to chain. Press ESC"));

  Key(keys::esc);
  events.Notice(formatter::NoticeKind::stopBeforeFirstPage,
                "You're set to STOP printing before your first page number!");
  EXPECT_EQ(term.Bells(), 2);
  const platform::ScreenImage* shown = FrameWith("before your first page number!");
  ASSERT_NE(shown, nullptr);
  // Below row 9; the wide box is moved left to fit on the screen.
  EXPECT_EQ(shown->Char(10, 9), 0xC9);
}

TEST_F(RunEventsTest, TheReplacedCharactersNoticeShowsWhole) {
  // A count of any size a script can reach leaves the whole sentence in the box.
  for (std::uint64_t count : {1ULL, 3ULL, 4000000000ULL}) {
    Key(keys::esc);
    const std::string message = formatter::ReplacedCharactersNotice(count);
    events.Notice(formatter::NoticeKind::charactersReplaced, message);
    EXPECT_TRUE(Showed(message + " Press ESC")) << message;
  }
}

} // namespace
