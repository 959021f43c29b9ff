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

} // namespace
