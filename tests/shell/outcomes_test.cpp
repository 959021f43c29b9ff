// What an output tells when it is complete, the options an output of each
// kind starts from, a disk file named "*.pdf", and the way on from a printer
// that leads nowhere, on the headless terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/poppler.h"
#include "shell/output_steps.h"
#include "shell/program_fixture.h"

using namespace program_testing;

namespace {

std::size_t CountOf(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

class OutcomesTest : public ProgramTest {
protected:
  // The row of the last frame that shows `text`, or 0.
  int RowOf(const std::string& text) const {
    const platform::ScreenImage* frame = FrameWith(text);
    if (frame == nullptr) return 0;
    for (int row = 1; row <= 25; ++row)
      if (frame->Line(row).find(text) != std::string::npos) return row;
    return 0;
  }
};

TEST_F(OutcomesTest, EveryDestinationTellsWhatItMadeUnderTheQuestion) {
  const std::string text = Batch("--two-column TRAINING.ASC");
  const std::string printed = Batch("--two-column TRAINING.ASC --printer --copies 2");
  WriteFile("batch.pdf", Batch("--two-column TRAINING.ASC --pdf"));
  const std::string pages = testing_support::PdfInfo("batch.pdf", "Pages");
  ASSERT_FALSE(pages.empty());
  struct {
    std::string keys;
    std::string told;
  } cases[] = {
      {"aa" + kF1 + "\r", "Wrote TRAINING.TWO: " + std::to_string(CountOf(text, '\n')) + " lines"},
      {"aaa" + kF1 + "\r", "Wrote TRAINING.PDF: " + pages + " pages"},
      {"d2\r" + kF1 + "y", "Printed " + std::to_string(CountOf(printed, '\f')) + " pages on LPT1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    term.ClearFrames();
    TwoColumnOf("training");
    Key(c.keys);
    Key("n");
    Key("\x1b");
    ASSERT_TRUE(Run());
    // The line under the question's box, while the question waits.
    const platform::ScreenImage* asked = FrameWith("Do another two-column output from TRAINING.ASC?");
    ASSERT_NE(asked, nullptr);
    EXPECT_NE(asked->Line(13).find(c.told), std::string::npos) << asked->Line(13);
  }
  EXPECT_EQ(ReadFile("lpt1.out"), printed);
  // An abandoned output tells nothing of what it made.
  term.ClearFrames();
  TwoColumnOf("training");
  Key(kF1 + "yq"); // a key while printing
  Key("y");        // abandons
  Key("n");
  Key("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Showed("Abandon printing?"));
  EXPECT_FALSE(Showed("Printed "));
}

TEST_F(OutcomesTest, ThePageBeingPrintedStandsUnderTheLinesBox) {
  const std::size_t pages = CountOf(Batch("--two-column TRAINING.ASC --printer"), '\f');
  ASSERT_GE(pages, 2u);
  TwoColumnOf("training");
  Key("e" + kF1 + "y"); // a pause between pages
  Key(std::string(pages - 1, ' '));
  Key("n");
  Key("\x1b");
  ASSERT_TRUE(Run());
  // The foot of the "Lines" box (row boxRow + 7), while the pause before
  // the second page waits.
  const platform::ScreenImage* paused = FrameWith("Print pause to change paper");
  ASSERT_NE(paused, nullptr);
  EXPECT_EQ(Part(*paused, 17, 2, 8), "Page " + std::to_string(pages) + std::string(3 - std::to_string(pages).size(), ' '));
  bool second = false;
  for (const auto& f : term.Frames())
    second = second || Part(f.screen, 17, 2, 8) == "Page 2  ";
  EXPECT_TRUE(second);
}

TEST_F(OutcomesTest, ADiskFileNamedPdfIsAPdfOfOneCopy) {
  struct {
    std::string item, mode;
  } kinds[] = {{"t", "--two-column"}, {"p", "--prompter"}, {"s", "--scene-sort"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.mode);
    std::filesystem::remove("out.pdf");
    Choose(k.item, "training");
    Key("aa" + kF1); // Disk
    Key("\x19out.pdf\r");
    Key("n");
    Key("\x1b");
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile("out.pdf"), Batch(k.mode + " TRAINING.ASC --pdf"));
  }
  // Copies chosen for the printer stay the printer's: a disk file has one.
  std::filesystem::remove("out.pdf");
  TwoColumnOf("training");
  Key("d3\r");
  Key("aa" + kF1);
  Key("\x19out.pdf\r");
  Key("n");
  Key("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(ReadFile("out.pdf"), Batch("--two-column TRAINING.ASC --pdf"));
  EXPECT_TRUE(Showed("Wrote out.pdf: "));
}

TEST_F(OutcomesTest, AnOutputStartsFromTheOptionsOfTheLastOfItsKind) {
  // Disk and a stop page for TRAINING.ASC.
  TwoColumnOf("training");
  Key("aac1\r" + kF1 + "\r");
  Key("n");
  // The same script again: F1 goes to the disk file at once, the range kept.
  TwoColumnOf("training");
  Key(kF1 + "\x19" "again.two\r");
  Key("n");
  // Another script keeps the destination, not the range.
  TwoColumnOf("nature");
  Key(kF1 + "\r");
  Key("n");
  // Another kind of output starts at the printer.
  Choose("p", "training");
  Key(kF1);
  Key("n");
  Key("\x1b");
  Key("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(ReadFile("TRAINING.TWO"), Batch("--two-column TRAINING.ASC --stop-page 1"));
  EXPECT_EQ(ReadFile("again.two"), ReadFile("TRAINING.TWO"));
  EXPECT_EQ(ReadFile("NATURE.TWO"), Batch("--two-column NATURE.ASC"));
  EXPECT_TRUE(Showed("Is your printer loaded and turned on?"));
  EXPECT_FALSE(std::filesystem::exists("TRAINING.PRM"));
}

TEST_F(OutcomesTest, ThePrinterNoticeOffersAPdfOrADiskFile) {
  ::setenv("FOLIOFRAME_LPT1", "no/dir/lpt1.out", 1);
  struct {
    std::string key;     // pressed at the notice
    std::string file;    // what it leads to
    std::string batch;   // the file's bytes
  } cases[] = {
      {"p", "TRAINING.PDF", "--two-column TRAINING.ASC --pdf"},
      {"d", "TRAINING.TWO", "--two-column TRAINING.ASC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    term.ClearFrames();
    TwoColumnOf("training");
    Key(kF1);
    Key(c.key);
    Key("\r"); // the name proposed
    Key("n");
    // The destination taken is the next output's.
    TwoColumnOf("training");
    Key("\x1b");
    Key("\x1b");
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(c.file), Batch(c.batch));
    const platform::ScreenImage* notice = FrameWith("Set FOLIOFRAME_LPT1 to a printer: none at no/dir/lpt1.out");
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->Text().find("Press <P> for a PDF, <D> for a disk file"), std::string::npos);
    std::filesystem::remove(c.file);
    // The printer was not asked for; the option screen shows where it went.
    EXPECT_FALSE(Showed("Is your printer loaded and turned on?"));
    const platform::ScreenImage* options = FrameWith("A. Print to");
    ASSERT_NE(options, nullptr);
    const std::string line = options->Line(RowOf("A. Print to"));
    EXPECT_NE(line.find(c.key == "p" ? "PDF" : "Disk"), std::string::npos) << line;
  }
  // Enter and Esc close the notice: back on the option screen, nothing made.
  for (const std::string close : {"\r", "\x1b"}) {
    term.ClearFrames();
    TwoColumnOf("training");
    Key(kF1);
    Key(close);
    Key("\x1b");
    Key("\x1b");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(Showed("Set FOLIOFRAME_LPT1 to a printer"));
    EXPECT_FALSE(Showed("Do another"));
  }
}

} // namespace

namespace {

TEST(OutcomeLines, TheRunningTimeJoinsWhatWasMadeWhereBothFit) {
  const std::string warnings = "2 warnings in NATURE.ASC: press <W> to read them.";
  const std::string longName = "Wrote " + std::string(60, 'n') + ".TWO: 66 lines";
  struct {
    std::string made, note, warnings;
    std::vector<std::string> lines;
  } cases[] = {
      {"Wrote NATURE.TWO: 66 lines", "", "", {"Wrote NATURE.TWO: 66 lines"}},
      {"Wrote NATURE.TWO: 66 lines", "Running time 0:34", warnings,
       {"Wrote NATURE.TWO: 66 lines.  Running time 0:34", warnings}},
      {longName, "Running time 0:34", "", {longName, "Running time 0:34"}},
      {"", "Running time 0:34", "", {"Running time 0:34"}},
      {"", "", warnings, {warnings}},
      {"", "", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::OutcomeLines(c.made, c.note, c.warnings), c.lines) << c.made;
}

} // namespace
