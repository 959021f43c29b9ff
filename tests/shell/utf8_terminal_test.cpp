// A UTF-8 script's screen output in a real terminal emulator (tmux): the
// viewer shows it as UTF-8, wide characters in two cells, and the AUDIO
// column starts in the same terminal column on every line, on 25 rows and
// on 24 (where the rows below the one left out move up with their text).
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "platform/text/text_width.h"
#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using namespace tmux_testing;

namespace {

class Utf8Terminal : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override { SessionRows() = GetParam(); }
  void TearDown() override { SessionRows() = 25; }
};

INSTANTIATE_TEST_SUITE_P(Rows, Utf8Terminal, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& rows) {
                           return std::to_string(rows.param);
                         });

TEST_P(Utf8Terminal, TheViewerShowsAUtf8ScreenFileInCells) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  std::filesystem::copy_file(std::string(FOLIOFRAME_TESTDATA_DIR) + "/utf8/CAFE.ASC", "CAFE.ASC");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  ASSERT_TRUE(tmux.Step("t", "Filename or Directory Mask"));
  ASSERT_TRUE(tmux.Step("Enter", "To highlight file, press first letter of name."));
  ASSERT_TRUE(tmux.Step("Enter", "To begin printing, press <F1>"));
  for (int i = 0; i < 4 && tmux.Screen().find("A. Print to                    Screen") == std::string::npos;
       ++i)
    ASSERT_TRUE(tmux.Step("a", "A. Print to                    Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(tmux.WaitFor("ネオン"));
  const std::string screen = tmux.Screen();
  EXPECT_EQ(platform::ClassifyText(screen), platform::TextEncoding::utf8);
  // The window's lines as the terminal shows them: the frame, then the
  // file's columns one cell to the right.
  int audioLines = 0;
  for (const char* audio :
       {"“Welcome,”", "naïve about", "東京は眠らない", "と、ネオン", "ۀ Arabic", "A decomposed"}) {
    const std::size_t at = screen.find(audio);
    ASSERT_NE(at, std::string::npos) << audio << "\n" << screen;
    const std::size_t lineStart = screen.rfind('\n', at) + 1;
    EXPECT_EQ(platform::Utf8Cells(std::string_view(screen).substr(lineStart, at - lineStart)), 46u)
        << audio << "\n"
        << screen;
    ++audioLines;
  }
  EXPECT_EQ(audioLines, 6);
  // Paging down and back draws only what changed, and the terminal shows the
  // same window again: every cell where the program believes it is.
  tmux.Keys("PgDn");
  ASSERT_TRUE(tmux.WaitGone("\u201cNotes\u201d"));
  tmux.Keys("Home");
  ASSERT_TRUE(tmux.WaitFor("\u201cNotes\u201d"));
  std::string again;
  for (int i = 0; i < 200 && (again = tmux.Screen()) != screen; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(again, screen);
  // The screen file is the disk output's bytes.
  ASSERT_TRUE(tmux.Step("Escape", "Do another two-column output"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

// A script with a UTF-8 name: typed into the name box, it is found in its
// other case and its extension added, and runs to the viewer.
TEST(Utf8Names, AUtf8NamedScriptIsChosenByTypingItsName) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string name = "\xE6\x9D\xB1\xE4\xBA\xAC"; // two wide characters
  std::filesystem::copy_file(std::string(FOLIOFRAME_TESTDATA_DIR) + "/utf8/CAFE.ASC", name + ".asc");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path())));
  ASSERT_TRUE(tmux.Step("t", "Filename or Directory Mask"));
  tmux.Keys("C-y"); // the box empties
  ASSERT_TRUE(tmux.Step(name, "\xE2\x94\x82 " + name + " ")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Enter", "To begin printing, press <F1>"));
  for (int i = 0; i < 4 && tmux.Screen().find("A. Print to                    Screen") == std::string::npos;
       ++i)
    ASSERT_TRUE(tmux.Step("a", "A. Print to                    Screen"));
  ASSERT_TRUE(tmux.Step("F1", "To eXit press X or <ESC>."));
  ASSERT_TRUE(tmux.WaitFor("\xE3\x83\x8D\xE3\x82\xAA\xE3\x83\xB3")); // the script's text
  ASSERT_TRUE(tmux.Step("Escape", "Do another two-column output"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
}

} // namespace
