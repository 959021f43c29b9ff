#include "screens/screen_file_viewer.h"

#include <filesystem>

#include "test_dir.h"
#include "toolkit/toolkit_fixture.h"

using platform::keys::down;
using platform::keys::end;
using platform::keys::esc;
using platform::keys::home;
using platform::keys::pgDn;
using platform::keys::pgUp;
using platform::keys::up;

namespace {

class Viewer : public toolkit_testing::ToolkitTest {
protected:
  testing_support::ScratchDir dir;
  screens::ColourScheme scheme;
  screens::ScreenContext ui{tk, scheme};
  formatter::OutputSettings output;
  screens::ScreenFileViewer viewer;

  void MakeFile(const std::string& name, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    testing_support::WriteFile(name, text);
  }
  // Runs the viewer on the keys, then Esc, and returns the first line shown.
  std::string View(const std::string& name, std::initializer_list<std::string_view> keys) {
    for (auto key : keys)
      Later(key);
    Later(esc);
    screens::ShowScreenFile(ui, output, viewer, name);
    return Cols(2, 2, 12);
  }
  std::string Top() { return Cols(2, 2, 12); }
};

std::string Shows(int line) {
  std::string text = "line " + std::to_string(line);
  return text + std::string(12 - text.size(), ' ');
}

TEST_F(Viewer, FrameAndFirstPage) {
  MakeFile("A.VUE", 100);
  Later(esc);
  screens::ShowScreenFile(ui, output, viewer, "A.VUE");
  EXPECT_EQ(Cols(2, 2, 12), Shows(0));
  EXPECT_EQ(Cols(23, 2, 12), Shows(21));
  EXPECT_EQ(Cols(24, 2, 12), std::string(12, ' '));
  EXPECT_EQ(Shown().Char(1, 1), 0xDA); // the single frame
  const std::string bottom = Line(25);
  const std::size_t help = bottom.find("PgUp, PgDn, Home, End.  To eXit press X or <ESC>.");
  ASSERT_NE(help, std::string::npos);
  EXPECT_EQ(Attr(1, 1), scheme.FrameColor);
  EXPECT_EQ(Attr(25, static_cast<int>(Cols(25, 1, 80).find("PgUp")) + 1), scheme.InfoTextColor);
  EXPECT_TRUE(output.screenFileReady);
  EXPECT_EQ(viewer.lastLine, 99);
  EXPECT_EQ(output.progressCount, 100u);
}

TEST_F(Viewer, KeysMoveThroughTheFile) {
  MakeFile("A.VUE", 100); // lines 0-99; the last page starts at 99 - 22
  struct {
    std::vector<std::string_view> keys;
    int top;
  } cases[] = {
      {{pgDn}, 22},
      {{"Q"}, 22},
      {{pgDn, pgDn, pgDn, pgDn}, 77},
      {{pgDn, pgDn, pgDn, pgDn, pgDn}, 77},
      {{down, down, down}, 3},
      {{"P"}, 1},
      {{up}, 0},
      {{down, up}, 0},
      {{end}, 77},
      {{"O"}, 77},
      {{end, down}, 77},
      {{end, up}, 76},
      {{end, home}, 0},
      {{end, "G"}, 0},
      {{pgDn, pgDn, pgUp}, 22},
      {{down, down, down, down, down, down, down, down, down, down, pgUp}, 0},
      {{end, pgUp, pgUp}, 33},
      {{"I"}, 0},
      {{"x", pgDn}, 0},
  };
  for (const auto& c : cases) {
    for (auto key : c.keys)
      Later(key);
    Later(esc);
    screens::ShowScreenFile(ui, output, viewer, "A.VUE");
    EXPECT_EQ(Top(), Shows(c.top)) << testing::PrintToString(c.keys);
    for (int row = 2; row <= 23; ++row)
      ASSERT_EQ(Cols(row, 2, 12), Shows(c.top + row - 2));
  }
}

TEST_F(Viewer, ShortFilesLeaveTheRestEmpty) {
  MakeFile("S.VUE", 5);
  EXPECT_EQ(View("S.VUE", {pgDn, down, end}), Shows(0));
  EXPECT_EQ(Cols(6, 2, 12), Shows(4));
  EXPECT_EQ(Cols(7, 2, 12), std::string(12, ' '));
}

TEST_F(Viewer, LongJumpsSayRepositioning) {
  MakeFile("L.VUE", 200);
  term.ClearFrames();
  View("L.VUE", {end});
  bool said = false;
  for (const auto& frame : term.Frames())
    if (frame.screen.Line(23).find(" REPOSITIONING ") != std::string::npos) said = true;
  EXPECT_TRUE(said);
  EXPECT_EQ(Top(), Shows(177));
  // From the last page, End does nothing.
  term.ClearFrames();
  View("L.VUE", {end, end});
  int notes = 0;
  for (const auto& frame : term.Frames())
    if (frame.screen.Line(23).find(" REPOSITIONING ") != std::string::npos) ++notes;
  EXPECT_EQ(notes, 1);
}

TEST_F(Viewer, AReadyFileIsShownAgainWithoutCountingAndAnEarlierOneIsDeleted) {
  MakeFile("ONE.VUE", 30);
  View("ONE.VUE", {});
  EXPECT_EQ(output.progressCount, 30u);
  View("ONE.VUE", {});
  EXPECT_EQ(output.progressCount, 30u); // not counted again
  MakeFile("TWO.VUE", 40);
  output.screenFileReady = false;
  View("TWO.VUE", {});
  EXPECT_EQ(output.progressCount, 70u);
  EXPECT_EQ(viewer.lastLine, 39);
  EXPECT_FALSE(std::filesystem::exists("ONE.VUE"));
  EXPECT_TRUE(std::filesystem::exists("TWO.VUE"));
}

TEST_F(Viewer, LinesAreShownAsCharactersCutAtTheWindow) {
  testing_support::WriteFile("C.VUE",
                             std::string("bell\a back\b esc\x1b[2J") + std::string(100, 'w') + "\r\n");
  View("C.VUE", {});
  EXPECT_EQ(Shown().Char(2, 6), 7); // BEL shown as its glyph
  EXPECT_EQ(Shown().Char(2, 12), 8);
  EXPECT_EQ(Shown().Char(2, 79), 'w');  // the last column of the window
  EXPECT_EQ(Shown().Char(2, 80), 0xB3); // the frame is untouched
  EXPECT_TRUE(term.Errors().empty());
  EXPECT_EQ(term.Bells(), 0);
}

} // namespace
