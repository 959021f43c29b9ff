#include "screens/screen_file_viewer.h"

#include <filesystem>

#include "test_dir.h"
#include "toolkit/toolkit_fixture.h"

using platform::keys::down;
using platform::keys::enter;
using platform::keys::f1;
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
  // Must stay below scheme: members are initialised in the order they are declared, and ui is
  // built from scheme.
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
  // Whether a frame sent since the frames were cleared showed `text` on `row`.
  bool Said(int row, const std::string& text) {
    for (const auto& frame : term.Frames())
      if (frame.screen.Line(row).find(text) != std::string::npos) return true;
    return false;
  }
};

std::string Shows(int line) {
  std::string text = "line " + std::to_string(line);
  // Pads to the 12 columns the tests read. The text must not be longer than that, as the unsigned
  // subtraction would wrap; "line " leaves room for seven digits.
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
  // Cols gives one byte per column, so the index found, plus 1, is the screen column. The UTF-8
  // text of Line would not allow this.
  EXPECT_EQ(Attr(25, static_cast<int>(Cols(25, 1, 80).find("PgUp")) + 1), scheme.InfoTextColor);
  EXPECT_TRUE(output.screenFileReady);
  // An index counted from 0, while progressCount is a number of lines: 99 and 100 for the same
  // file.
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
  // The note is gone from the final screen, so the frames sent on the way are searched.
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
  // Marks the screen file as not ready, so TWO.VUE is counted and its lines are added to the
  // earlier ones: 30 + 40 = 70.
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
  // The window starts at column 2, so "bell" takes columns 2 to 5 and the BEL byte lands in column
  // 6.
  EXPECT_EQ(Shown().Char(2, 6), 7); // BEL shown as its glyph
  EXPECT_EQ(Shown().Char(2, 12), 8);
  EXPECT_EQ(Shown().Char(2, 79), 'w');  // the last column of the window
  EXPECT_EQ(Shown().Char(2, 80), 0xB3); // the frame is untouched
  // The control bytes must reach the terminal as glyphs only; sent as they are, they would ring
  // the bell or clear the screen.
  EXPECT_TRUE(term.Errors().empty());
  EXPECT_EQ(term.Bells(), 0);
}

TEST_F(Viewer, PagerKeysMoveAndLowerCaseQLeaves) {
  MakeFile("A.VUE", 100);
  struct {
    std::vector<std::string_view> keys;
    int top;
  } cases[] = {
      {{" "}, 22}, {{" ", "b"}, 0}, {{"j", "j"}, 2}, {{"j", "k"}, 0}, {{"k"}, 0},
      // The scan code of PgDn typed as an extended key is PgDn; that of F1
      // typed as ";" is nothing.
      {{";"}, 0},
  };
  for (const auto& c : cases) {
    for (auto key : c.keys)
      Later(key);
    Later("q"); // leaves: no Esc is needed, and none is left over
    screens::ShowScreenFile(ui, output, viewer, "A.VUE");
    EXPECT_EQ(Top(), Shows(c.top)) << testing::PrintToString(c.keys);
    EXPECT_TRUE(term.ScriptDone());
  }
}

TEST_F(Viewer, SearchesForwardAndBackIgnoringCaseAndMarksWhatItFound) {
  MakeFile("A.VUE", 100);
  // "line 5" first stands on line 5, then on 50 to 59.
  EXPECT_EQ(View("A.VUE", {"/", "L", "I", "N", "E", " ", "5", enter}), Shows(5));
  EXPECT_EQ(Attr(2, 2), scheme.ReverseColor) << "the text found";
  EXPECT_EQ(Attr(2, 8), 7) << "the rest of the line";
  EXPECT_EQ(View("A.VUE", {"n"}), Shows(5)) << "the text is kept from one call to the next";
  EXPECT_EQ(View("A.VUE", {"n", "n", "n"}), Shows(51));
  EXPECT_EQ(View("A.VUE", {"n", "n", "n", "N"}), Shows(50));
  // Not found: the view stays, and the row under the text says so.
  term.ClearFrames();
  EXPECT_EQ(View("A.VUE", {pgDn, "/", "z", "z", enter}), Shows(22));
  EXPECT_TRUE(Said(24, "Not found: zz"));
  // Esc closes the prompt without searching; Backspace takes back a letter.
  Later("/");
  Later("9");
  Later(esc);
  term.Pass(100); // a lone Esc, not the start of a key
  EXPECT_EQ(View("A.VUE", {"n"}), Shows(0)) << "zz is still the text";
  EXPECT_EQ(View("A.VUE", {"/", "7", "x", "\x7f", enter}), Shows(7));
}

TEST_F(Viewer, GoesToAPageAndTicksThePageStartsOnTheFrame) {
  testing_support::WriteFile("P.VUE", [] {
    std::string text; // ten pages of ten lines, and the empty line after the last page's end
    for (int i = 0; i < 100; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    return text + "\r";
  }());
  viewer.pageLength = 10;
  EXPECT_EQ(View("P.VUE", {"g", "3", enter}), Shows(20));
  EXPECT_NE(Line(1).find(" P.VUE  page 3 of 10, line 21 of 101 "), std::string::npos) << Line(1);
  EXPECT_EQ(Shown().Char(2, 1), 0xC3);  // page 3 starts on the top row
  EXPECT_EQ(Shown().Char(3, 1), 0xB3);
  EXPECT_EQ(Shown().Char(12, 1), 0xC3); // and page 4 ten rows lower
  term.ClearFrames();
  EXPECT_EQ(View("P.VUE", {"g", "1", "1", enter}), Shows(0));
  EXPECT_TRUE(Said(24, "No page 11: the file has 10 pages."));
  EXPECT_EQ(viewer.pageStarts.size(), 10u);
}

TEST(ViewerSearch, FindsTextAcrossTheReadBlocksBothWays) {
  testing_support::ScratchDir dir;
  // Lines of 100 bytes; the text found stands across the first megabyte's end.
  const std::size_t block = 1 << 20;
  std::string text;
  while (text.size() < 2 * block) text += std::string(98, '.') + "\r\n";
  text.replace(block - 3, 6, "NeeDLe");
  testing_support::WriteFile("B.VUE", text);
  screens::ScreenFileViewer viewer;
  viewer.boundPath = "B.VUE";
  for (std::uint64_t at = 0; at < text.size(); at += 100)
    viewer.lineStarts.push_back(at);
  viewer.lastLine = static_cast<std::int64_t>(viewer.lineStarts.size()) - 1;
  const auto line = static_cast<std::int64_t>((block - 3) / 100);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needle", 0, false), line);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needle", viewer.lastLine, true), line);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needle", line, true), line);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needle", line + 1, false), -1);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needle", line - 1, true), -1);
  EXPECT_EQ(screens::FindInScreenFile(viewer, "needles", 0, false), -1);
}

// The viewer on a terminal of 120 x 40: its frame and window fill it.
TEST(ViewerOnALargeTerminal, FillsTheTerminal) {
  testing_support::ScratchDir dir;
  platform::HeadlessTerminal term(platform::HeadlessTerminal::DefaultInfo(), {40, 120});
  platform::TextDevice device(term);
  device.SetTerminationHandler([](int signo) { throw toolkit_testing::Ended{signo}; });
  toolkit::ToolkitState tk(device);
  toolkit::InitToolkit(tk);
  screens::ColourScheme scheme;
  screens::ScreenContext ui{tk, scheme};
  formatter::OutputSettings output;
  screens::ScreenFileViewer viewer;
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "line " + std::to_string(i) + std::string(120, i % 10 == 0 ? 'w' : ' ') + "|\r\n";
  testing_support::WriteFile("W.VUE", text);
  bool helped = false;
  ui.help = [&](screens::HelpPlace place) { helped = place == screens::HelpPlace::viewer; };
  term.Pass(1);
  term.Type(pgDn);
  term.Pass(1);
  term.Type(std::string(f1));
  term.Pass(1);
  term.Type("q");
  term.ClearFrames();
  screens::ShowScreenFile(ui, output, viewer, "W.VUE");
  EXPECT_TRUE(helped);
  // The frame before the help: 37 lines a page from line 37 on, 118 columns wide.
  const platform::ScreenImage* page = nullptr;
  for (const auto& frame : term.Frames())
    if (frame.screen.rows == 40 && frame.screen.Line(2).rfind("\u2502line 37 ", 0) == 0) page = &frame.screen;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Char(1, 1), 0xDA);
  EXPECT_EQ(page->Char(1, 120), 0xBF);
  EXPECT_EQ(page->Char(40, 120), 0xD9);
  EXPECT_EQ(page->Char(38, 2), 'l'); // line 73 on the last row of text
  EXPECT_EQ(page->Char(39, 2), ' ');
  EXPECT_EQ(page->Char(5, 119), 'w'); // line 40, cut at the window's edge
  EXPECT_EQ(page->Char(5, 120), 0xB3);
  std::string bottom;
  for (int col = 1; col <= 120; ++col)
    bottom += page->Char(40, col) < 0x80 ? static_cast<char>(page->Char(40, col)) : '-';
  EXPECT_NE(bottom.find("/ search, n N next, g page.  F1 or ?: help."), std::string::npos) << bottom;
}

} // namespace
