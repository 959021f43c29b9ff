// A newcomer without a printer in tmux, at 80 x 24 and 120 x 40: the
// printer's notice leads on to a disk file, the output says what it made,
// the next output starts where this one went, and a disk file named "*.pdf"
// is a PDF.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using namespace tmux_testing;

namespace {

struct Size {
  int cols, rows;
};

// Every line of `screen` fits in `cols` columns (its characters, the frames'
// included, take one cell each).
bool Fits(const std::string& screen, int cols) {
  int cells = 0;
  for (const char c : screen) {
    if (c == '\n') {
      cells = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++cells > cols) {
      return false;
    }
  }
  return true;
}

TEST(OutcomesTerminal, WithoutAPrinterTheNoticeLeadsOnAndTheOutputSaysWhatItMade) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const Size size : {Size{80, 24}, Size{120, 40}}) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    ScratchDir dir;
    CopyExamples();
    Tmux tmux(dir.Path());
    std::string session = Session(dir.Path(), "no/dir/lpt1.out");
    session.replace(session.find("-x 80 -y 25"), 11,
                    "-x " + std::to_string(size.cols) + " -y " + std::to_string(size.rows));
    ASSERT_TRUE(StartAtMainMenu(tmux, session));

    // F1 with the printer the option screen starts at: the notice offers the
    // way on, and D takes it to the disk file.
    ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "To begin printing, press <F1>"));
    ASSERT_TRUE(tmux.Step("F1", "Set FOLIOFRAME_LPT1 to a printer: none at no/dir/lpt1.out"));
    ASSERT_TRUE(tmux.WaitFor("Press <P> for a PDF, <D> for a disk file")) << tmux.Screen();
    ASSERT_TRUE(tmux.Step("d", "Two-column file to be created from NATURE.ASC:")) << tmux.Screen();
    ASSERT_TRUE(tmux.Step("Enter", "Do another two-column output from NATURE.ASC?")) << tmux.Screen();
    const std::size_t lines = [] {
      const std::string text = ReadFile("NATURE.TWO");
      return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }();
    ASSERT_GT(lines, 0u);
    ASSERT_TRUE(tmux.WaitFor("Wrote NATURE.TWO: " + std::to_string(lines) + " lines")) << tmux.Screen();
    EXPECT_TRUE(Fits(tmux.Screen(), size.cols)) << tmux.Screen();
    ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));

    // The next two-column output starts at Disk: F1 opens the output dialog,
    // and a name ending in ".pdf" makes a PDF.
    ASSERT_TRUE(ChooseSource(tmux, "t", "nature", "To begin printing, press <F1>"));
    ASSERT_TRUE(tmux.Step("F1", "Two-column file to be created from NATURE.ASC:")) << tmux.Screen();
    tmux.Keys("C-y");
    tmux.Keys("-l nature.pdf");
    ASSERT_TRUE(tmux.Step("Enter", "Wrote nature.pdf: ")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find(" pages"), std::string::npos) << tmux.Screen();
    EXPECT_EQ(ReadFile("nature.pdf").rfind("%PDF-", 0), 0u);
    ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
    tmux.Keys("Escape");
    EXPECT_TRUE(EndedWith(0));
    EXPECT_TRUE(NothingOfItsOwnLeft(dir));
    tmux.Run("kill-server");
  }
}

} // namespace
