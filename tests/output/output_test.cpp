// The output room: the default names, how each ending leaves a file, the
// printer's routes and the screen file's life.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/output.h"
#include "test_dir.h"

namespace {

using output::Destination;
using output::Ending;
using output::Kind;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(OutputNames, EachKindHasItsDefaultNameInTheSourcesCase) {
  struct Case {
    const char* source;
    Kind kind;
    bool pdf;
    const char* name;
  } cases[] = {
      {"NATURE.ASC", Kind::twoColumn, false, "NATURE.TWO"},
      {"nature.asc", Kind::prompter, false, "nature.prm"},
      {"dir/Spot", Kind::sceneSort, false, "Spot.SRT"}, // in the current folder
      {"nature.asc", Kind::sceneSort, true, "nature.pdf"},
      {"NATURE.ASC", Kind::printFile, false, ""},
      {"NATURE.ASC", Kind::printFile, true, "NATURE.PDF"},
      {"NATURE.ASC", Kind::times, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output::DefaultOutputName(c.source, c.kind, c.pdf), c.name) << c.source;
}

class OutputTest : public ::testing::Test {
protected:
  ScratchDir dir;
};

// Only a made output takes the place of the earlier file; every other
// ending leaves it as it was, and nothing written aside stays behind.
TEST_F(OutputTest, OnlyAMadeFileReplacesTheEarlierOne) {
  for (const bool interactive : {false, true}) {
    for (const Ending ending : {Ending::made, Ending::abandoned, Ending::nothingToPrint, Ending::failed}) {
      WriteFile("KEEP.TWO", "before");
      output::Output out;
      output::Request request;
      request.path = "KEEP.TWO";
      request.interactive = interactive;
      ASSERT_TRUE(out.Open(request));
      out.Writer().Write("after");
      EXPECT_TRUE(out.End(ending).notice.empty());
      EXPECT_EQ(ReadFile("KEEP.TWO"), ending == Ending::made ? "after" : "before")
          << interactive << static_cast<int>(ending);
      EXPECT_EQ(dir.Files(), std::vector<std::string>{"KEEP.TWO"});
    }
  }
}

TEST_F(OutputTest, ABatchFileThatCannotBeOpenedSaysWhy) {
  struct Case {
    const char* path;
    int error;
  } cases[] = {{"/dev/folioframe-no-such-device", ENODEV}, {"no-such-folder/OUT.TWO", ENOENT}};
  for (const Case& c : cases) {
    output::Output out;
    output::Request request;
    request.path = c.path;
    EXPECT_FALSE(out.Open(request)) << c.path;
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.OpenError(), c.error) << c.path;
  }
}

class PrinterTest : public OutputTest {
protected:
  void MapPort(const std::string& path) { ::setenv("FOLIOFRAME_LPT1", path.c_str(), 1); }
  ~PrinterTest() override { ::unsetenv("FOLIOFRAME_LPT1"); }
};

TEST_F(PrinterTest, ThePortsFileDecidesTheRoute) {
  struct Case {
    const char* path;
    output::PrinterRoute route;
    bool reachable;
  } cases[] = {
      {"lpt1.out", output::PrinterRoute::port, true},
      {"LPT1.Pdf", output::PrinterRoute::pdfFile, true},
      {"no-such-folder/lpt1.out", output::PrinterRoute::port, false},
  };
  for (const Case& c : cases) {
    MapPort(c.path);
    const output::PrinterCheck check = output::CheckPrinter("LPT1");
    EXPECT_EQ(check.route, c.route) << c.path;
    EXPECT_EQ(check.DrawsPdf(), c.route != output::PrinterRoute::port) << c.path;
    EXPECT_EQ(check.Reachable(), c.reachable) << c.path;
  }
  EXPECT_EQ(output::UnreachablePrinterNotice(output::CheckPrinter("LPT1")),
            "Set FOLIOFRAME_LPT1 to a printer: none at no-such-folder/lpt1.out");
}

// What went to a printer stays sent, however the job ends; jobs queue up in
// a port's file.
TEST_F(PrinterTest, APrintersBytesStaySentWhenTheJobIsAbandoned) {
  MapPort("lpt1.out");
  output::Output out;
  output::Request request;
  request.destination = Destination::printer;
  request.printer = output::CheckPrinter("LPT1");
  for (const Ending ending : {Ending::abandoned, Ending::made}) {
    ASSERT_TRUE(out.Open(request));
    out.Writer().Write("page\f");
    out.End(ending);
  }
  EXPECT_EQ(ReadFile("lpt1.out"), "page\fpage\f");
}

// A printer job that becomes a PDF and is cancelled when the program ends
// on an error leaves no file, and its port takes nothing more (the end
// codes of a printer would otherwise go to a PDF that is gone).
TEST_F(PrinterTest, ACancelledPdfJobClosesItsPort) {
  std::string why;
  if (!output::PdfAvailable(why)) GTEST_SKIP() << why;
  MapPort("lpt1.pdf");
  output::Output out;
  output::Request request;
  request.destination = Destination::printer;
  request.printer = output::CheckPrinter("LPT1");
  ASSERT_TRUE(out.Open(request));
  out.Writer().Write("page");
  out.CancelPrinterPdf();
  EXPECT_FALSE(out.Printer().IsOpen());
  out.Drop();
  EXPECT_TRUE(dir.Files().empty());
}

// The screen file outlives its output, and a dropped output, for the
// viewer; only discarding it removes it.
TEST_F(OutputTest, TheScreenFileStaysUntilItIsDiscarded) {
  output::Output out;
  output::Request request;
  request.destination = Destination::screenFile;
  ASSERT_TRUE(out.Open(request));
  const std::string path = out.ScreenFilePath();
  out.Writer().Write("screen");
  out.End(Ending::made);
  out.Drop();
  EXPECT_EQ(ReadFile(path), "screen");
  out.DiscardScreenFile();
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace

TEST(SpoolerRequestId, IsTheWordAfterRequestIdIs) {
  struct {
    const char* said;
    const char* id;
  } cases[] = {
      {"request id is office-12 (1 file(s))\n", "office-12"},
      {"request id is x-1\n", "x-1"},
      {"lp: warning\nrequest id is Laser_2-7 (1 file(s))\n", "Laser_2-7"},
      {"", ""},
      {"printed\n", ""},
      {"request id is \n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(output::SpoolerRequestId(c.said), c.id) << c.said;
}
