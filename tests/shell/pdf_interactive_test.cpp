// PDF outputs of the interactive program on the headless terminal: "PDF" on
// the option screen, a printer port mapped to a ".pdf" file, and the print
// spooler where no port leads to a printer. With SOURCE_DATE_EPOCH set, each
// PDF must be the very bytes the batch mode writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pdf/poppler.h"
#include "shell/program_fixture.h"

using namespace program_testing;

namespace {

class PdfProgramTest : public ProgramTest {
protected:
  // A stand-in spooler on the PATH that records its arguments and input.
  void InstallSpooler() {
    std::filesystem::create_directory("bin");
    WriteFile("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            (dir.Path() / "lp.args").string() + "'\ncat > '" +
                            (dir.Path() / "lp.input").string() + "'\necho request id is x-1\n");
    ::chmod("bin/lp", 0755);
    oldPath_ = std::getenv("PATH");
    ::setenv("PATH", ((dir.Path() / "bin").string() + ":" + oldPath_).c_str(), 1);
    // No port is mapped, and the machine has no /dev/lp0.
    ::unsetenv("FOLIOFRAME_LPT1");
  }
  ~PdfProgramTest() override {
    if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("FOLIOFRAME_PRINTER");
  }
  std::string oldPath_;
};

TEST_F(PdfProgramTest, PdfOnTheOptionScreenWritesWhatTheBatchModeWrites) {
  TwoColumnOf("training");
  Key("aaa" + kF1); // PDF
  Key("\r");        // the name proposed
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("TRAINING.PDF"));
  EXPECT_FALSE(Showed("Is your printer loaded and turned on?"));
  EXPECT_EQ(ReadFile("TRAINING.PDF"), Batch("--two-column TRAINING.ASC --pdf"));
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(PdfProgramTest, CopiesAndStartPageApplyToAPdf) {
  TwoColumnOf("training");
  Key("aaa");
  Key("b2\r"); // start at page 2
  Key("d3\r"); // three copies
  Key(kF1);
  Key("\r");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("TRAINING.PDF"), Batch("--two-column TRAINING.ASC --pdf --start-page 2 --copies 3"));
}

TEST_F(PdfProgramTest, APortMappedToAPdfFileGetsThePages) {
  ::setenv("FOLIOFRAME_LPT1", (dir.Path() / "out.pdf").c_str(), 1);
  TwoColumnOf("training");
  Key(kF1);
  Key("y"); // the printer is ready
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("out.pdf"), Batch("--two-column TRAINING.ASC --pdf"));
}

TEST_F(PdfProgramTest, TheSpoolerGetsTheJobWhenItIsComplete) {
  InstallSpooler();
  ::setenv("FOLIOFRAME_PRINTER", "office", 1);
  TwoColumnOf("training");
  Key(kF1);
  Key("y");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  // The job's title is the PDF's: the script's heading.
  const std::string pdf = Batch("--two-column TRAINING.ASC --pdf");
  WriteFile("batch.pdf", pdf);
  const std::string title = testing_support::PdfInfo("batch.pdf", "Title");
  EXPECT_EQ(title.rfind("Safe Lifting - training film", 0), 0u) << title;
  EXPECT_EQ(ReadFile("lp.args"), "-d\noffice\n-t\n" + title + "\n");
  EXPECT_EQ(ReadFile("lp.input"), pdf);
  EXPECT_FALSE(Showed("Set FOLIOFRAME_LPT1 to a printer"));
  // What the spooler said of the job it took, under the question after it.
  EXPECT_TRUE(Showed("Sent to lp, request id x-1"));

  // The spooler's own destination without FOLIOFRAME_PRINTER; the manual
  // printed as it is.
  ::unsetenv("FOLIOFRAME_PRINTER");
  std::filesystem::remove("lp.args");
  term.ClearFrames();
  TwoColumnOf("nature");
  Key(kF1);
  Key("y");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  WriteFile("batch.pdf", Batch("--two-column NATURE.ASC --pdf"));
  EXPECT_EQ(ReadFile("lp.args"), "-t\n" + testing_support::PdfInfo("batch.pdf", "Title") + "\n");
  EXPECT_EQ(ReadFile("lp.input"), ReadFile("batch.pdf"));
}

TEST_F(PdfProgramTest, TheSpoolerMakesTheCopiesOfAJobOfOne) {
  InstallSpooler();
  TwoColumnOf("training");
  Key("d2\r"); // two copies
  Key(kF1);
  Key("y");
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  const std::string pdf = Batch("--two-column TRAINING.ASC --pdf");
  WriteFile("batch.pdf", pdf);
  EXPECT_EQ(ReadFile("lp.args"), "-n\n2\n-t\n" + testing_support::PdfInfo("batch.pdf", "Title") + "\n");
  EXPECT_EQ(ReadFile("lp.input"), pdf);
}

TEST_F(PdfProgramTest, AnAbandonedJobIsNeverHandedOver) {
  InstallSpooler();
  TwoColumnOf("training");
  Key(kF1);
  Key("yq"); // ready; then a key while printing
  Key("y");  // abandon
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("Abandon printing?"));
  EXPECT_FALSE(std::filesystem::exists("lp.args"));
  EXPECT_FALSE(std::filesystem::exists("lp.input"));
}

TEST_F(PdfProgramTest, ARefusedJobIsANoticeInTheSpoolersWords) {
  InstallSpooler();
  struct Refusal {
    const char* lp;
    const char* notice;
  };
  const Refusal refusals[] = {
      {"#!/bin/sh\ncat >/dev/null\nexit 1\n", "The print spooler did not take the job."},
      // The first line it writes on its error output, from a long one.
      {"#!/bin/sh\ncat >/dev/null\nprintf '\\nlp: Error - The printer or class does not exist.\\n' >&2\n"
       "seq 1 20000 >&2\nexit 1\n",
       "Not printed: lp: Error - The printer or class does not exist."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.notice);
    WriteFile("bin/lp", r.lp);
    term.ClearFrames();
    TwoColumnOf("training");
    Key(kF1);
    Key("y");
    Key("\x1b"); // the notice
    Key("n");
    Key("\x1b");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Showed(r.notice));
    // The job is over: its progress boxes are not left beside the notice.
    const platform::ScreenImage* shown = FrameWith(r.notice);
    ASSERT_NE(shown, nullptr);
    for (const char* box : {"To stop printing, press any key", "│ Printing │"})
      EXPECT_EQ(shown->Text().find(box), std::string::npos) << box;
  }
}

TEST_F(PdfProgramTest, ACharacterNoFontHasIsToldOnce) {
  // Two characters of the last private-use plane: no font has them.
  WriteFile("ODD.ASC", ".V Sign \xF4\x8F\xBF\xBD and \xF4\x8F\xBF\xBC here\r\n");
  TwoColumnOf("odd");
  Key("aaa" + kF1);
  Key("\r");
  Key("\x1b"); // the notice
  Key("n");
  Key("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("Characters that no installed font has show as boxes in the PDF."));
  EXPECT_EQ(ReadFile("ODD.PDF"), Batch("--two-column ODD.ASC --pdf"));
}

// F3's watermark and F4's older script, set on an option screen, followed
// into a disk file and a PDF of the same run.
class RevisedOutputTest : public PdfProgramTest {
protected:
  RevisedOutputTest() {
    WriteFile("OLD.ASC", kOlder);
    std::string newer = kOlder;
    newer.replace(newer.find("stones"), 6, "rocks");
    newer.replace(newer.find(".V Deer drink.\r\n.A A branch cracks.\r\n\r\n"), 37, "");
    WriteFile("NEW.ASC", newer);
  }

  // On the option screen: F3 DRAFT, F4 OLD.ASC, the destination `disk`
  // (keys stepping "A. Print to" there), F1 and the name proposed; then
  // another output, a PDF, and back to the menu.
  void MakeDiskAndPdf(const std::string& disk, const std::string& pdf) {
    Key(std::string(keys::f3) + "DRAFT\r" + std::string(keys::f4) + "OLD.ASC\r");
    Key(disk + kF1);
    Key("\r");
    Key("y");
    Key(pdf + kF1);
    Key("\r");
    Key("n");
    Key("\x1b");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(Showed("<F3> Watermark: DRAFT  <F4> Revised from: OLD.ASC"));
  }

  // The text of the lines that end in the mark in column 78.
  static std::vector<std::string> MarkedLines(const std::string& text) {
    std::vector<std::string> marked;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::string line = text.substr(from, nl - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() != 78 || line.back() != '*') continue;
      line.pop_back();
      line.erase(0, line.find_first_not_of(" 0123456789"));
      marked.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return marked;
  }

  // Pixels of the page as a render shows them: light grey (the watermark)
  // and red (the revision marks).
  struct Pixels {
    int grey = 0;
    int red = 0;
  };
  static Pixels Render(const std::string& pdf) {
    testing_support::CommandOutput("pdftoppm -r 60 -singlefile '" + pdf + "' page");
    const std::string image = ReadFile("page.ppm");
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++fields)
      at = image.find_first_of(" \n", image.find_first_not_of(" \n", at));
    Pixels pixels;
    for (std::size_t i = at + 1; i + 2 < image.size(); i += 3) {
      const int r = static_cast<unsigned char>(image[i]), g = static_cast<unsigned char>(image[i + 1]),
                b = static_cast<unsigned char>(image[i + 2]);
      pixels.grey += r == g && g == b && r > 170 && r < 240;
      pixels.red += r > g + 80 && r > b + 80;
    }
    return pixels;
  }

  // The PDF carries the watermark and red marks that the same pages
  // without F3 and F4 do not, and its text layer the marks of the disk file.
  void ExpectWatermarkAndRedMarks(const std::string& pdf, const std::string& plainArgs,
                                  const std::vector<std::string>& marked) {
    WriteFile("plain.pdf", Batch(plainArgs));
    const Pixels drawn = Render(pdf), plain = Render("plain.pdf");
    EXPECT_GT(drawn.grey, plain.grey + 5000);
    EXPECT_EQ(plain.red, 0);
    EXPECT_GE(drawn.red, 4 * static_cast<int>(marked.size()));
    const std::vector<std::string> pages = testing_support::PdfPages(pdf);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(MarkedLines(pages[0] + "\n"), marked) << pages[0];
  }

  static constexpr const char* kOlder = ".HE SPRING\r\n\r\n"
                                        ".V# EXT. MOUNTAIN SPRING - DAWN\r\n"
                                        ".A Water runs over the stones and the birds begin to sing.\r\n\r\n"
                                        ".V Deer drink.\r\n.A A branch cracks.\r\n\r\n"
                                        ".V# EXT. VALLEY - DAY\r\n.A The valley opens.\r\n";
  // SOURCE_DATE_EPOCH, as the fixture sets it, is the label's date.
  static constexpr const char* kLabel = "2023-11-14";
};

TEST_F(RevisedOutputTest, TheTwoColumnScreenMarksTheDiskFileAndThePdf) {
  TwoColumnOf("new");
  MakeDiskAndPdf("aa", "a");
  const std::string disk = ReadFile("NEW.TWO");
  EXPECT_EQ(disk, Batch("--two-column NEW.ASC --revised-from OLD.ASC"));
  // The changed line's row, and the row after the removed paragraph.
  const std::vector<std::string> marked = {"EXT. MOUNTAIN SPRING - DAWN        Water runs over the rocks and",
                                           "the birds begin to sing.",
                                           "EXT. VALLEY - DAY                  The valley opens."};
  EXPECT_EQ(MarkedLines(disk), marked) << disk;
  EXPECT_EQ(disk.substr(0, disk.find("\r\n")), std::string(61, ' ') + "SPRING " + kLabel);
  EXPECT_EQ(ReadFile("NEW.PDF"), Batch("--two-column NEW.ASC --pdf --watermark DRAFT --revised-from OLD.ASC"));
  ExpectWatermarkAndRedMarks("NEW.PDF", "--two-column NEW.ASC --pdf", marked);
}

TEST_F(RevisedOutputTest, ThePrompterScreenMarksTheDiskFileAndThePdf) {
  Choose("p", "new");
  MakeDiskAndPdf("aa", "a");
  const std::string disk = ReadFile("NEW.PRM");
  EXPECT_EQ(disk, Batch("--prompter NEW.ASC --revised-from OLD.ASC"));
  const std::vector<std::string> marked = {"Water runs over the", "rocks and the birds", "begin to sing.",
                                           "The valley opens."};
  EXPECT_EQ(MarkedLines(disk), marked) << disk;
  EXPECT_EQ(disk.substr(0, disk.find("\r\n")), std::string(61, ' ') + "SPRING " + kLabel);
  EXPECT_EQ(ReadFile("NEW.PDF"), Batch("--prompter NEW.ASC --pdf --watermark DRAFT --revised-from OLD.ASC"));
  ExpectWatermarkAndRedMarks("NEW.PDF", "--prompter NEW.ASC --pdf", marked);
}

// F4 set for the next output of the same script: its pages are marked
// (the two-column work files are split again for the marks), and taken
// away again, they are not.
TEST_F(RevisedOutputTest, MarksSetForAnotherOutputOfTheSameScript) {
  TwoColumnOf("new");
  Key("aa" + kF1); // a disk file, no marks
  Key("\r");
  Key("y");
  Key(std::string(keys::f4) + "OLD.ASC\r" + "a" + kF1); // a PDF with them
  Key("\r");
  Key("y");
  Key(std::string(keys::f4) + std::string(7, '\x7f') + "\r" + "aaa" + kF1); // a disk file again
  Key("\r");
  Key("y"); // overwrite
  Key("n");
  Key("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(ReadFile("NEW.PDF"), Batch("--two-column NEW.ASC --pdf --revised-from OLD.ASC"));
  EXPECT_EQ(ReadFile("NEW.TWO"), Batch("--two-column NEW.ASC"));
}

// An older script that cannot be read is told, and the option screen stays
// for another name.
TEST_F(RevisedOutputTest, AnOlderScriptThatCannotBeReadIsTold) {
  Choose("p", "new");
  Key(std::string(keys::f4) + "GONE.ASC\r");
  Key("aa" + kF1);
  Key("\x1b"); // the notice
  Key(std::string(keys::f4) + std::string(8, '\x7f') + "OLD.ASC\r" + kF1);
  Key("\r");
  Key("n");
  Key("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Showed("Cannot read GONE.ASC: No such file or directory"));
  EXPECT_EQ(ReadFile("NEW.PRM"), Batch("--prompter NEW.ASC --revised-from OLD.ASC"));
}

} // namespace
