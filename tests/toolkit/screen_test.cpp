/*
 * Checks the toolkit's drawing on two levels: byte buffers of character and attribute pairs,
 * indexed directly, and the headless terminal's screen, read back through the fixture after a
 * flush. Rows and columns count from 1, so the cell at (row, col) in a buffer w columns wide
 * starts at byte ((row - 1) * w + col - 1) * 2. Tests built on the fixture get a toolkit that is
 * already initialised. The exit hook test builds its own, because it has to hand an exit chain to
 * InitToolkit.
 */
#include "toolkit/screen.h"

#include "platform/system/exit_chain.h"
#include "toolkit/keyboard.h"
#include "toolkit_fixture.h"

using namespace toolkit;
using namespace std::string_literals;
using toolkit_testing::ToolkitTest;

namespace {

// A coloured string from (attribute, text) runs.
std::string Coloured(std::initializer_list<std::pair<int, std::string>> runs) {
  std::string s;
  for (const auto& [attr, text] : runs) {
    // An escape is a NUL and then the attribute byte, so the run {0x0E, "L"} becomes the three
    // bytes 00 0E 4C.
    s.push_back('\0');
    s.push_back(static_cast<char>(attr));
    s += text;
  }
  return s;
}

// A NUL is always taken together with the byte after it, even when that byte is another NUL.
// "\0\0\0\x07z" is therefore the pairs 00 00 and 00 07 and one visible character; the coloured
// "Letter" is 10 bytes long but 6 columns wide.
TEST(VisibleLength, EscapesTakeNoColumns) {
  struct {
    std::string s;
    int length;
  } cases[] = {
      {"abc", 3},          {"", 0}, {Coloured({{0x0E, "L"}, {0x02, "etter"}}), 6},
      {"\0\0x"s, 1},       // NUL with attribute 0: one escape only
      {"\0\0\0\x07z"s, 1}, // two escapes in a row, the first with attribute 0
      {"ab\0"s, 2},        // a NUL cut off at the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(VisibleLength(c.s), c.length) << c.s.size();
}

class ScreenTest : public ToolkitTest {};

TEST_F(ScreenTest, WriteColouredPadsAndSwitchesAttributes) {
  auto& display = device.Display();
  display.Set(5, 10, '?', 0x1F); // the first character takes the cell's attribute
  display.Set(5, 14, '#', 0x07);
  // padWidth counts columns, not bytes: the text is 6 bytes but 4 columns. An escape holds until
  // the next one, so 'd' is still in 0x4E.
  WriteColoured(tk, tk.ScreenTarget, 80, 5, 10, 4, "ab"s + Coloured({{0x4E, "c"}}) + "d");
  EXPECT_EQ(Cols(5, 10, 5), "abcd#"); // as long as padWidth: no blank added
  EXPECT_EQ(Attr(5, 10), 0x1F);
  EXPECT_EQ(Attr(5, 12), 0x4E);
  EXPECT_EQ(Attr(5, 13), 0x4E);

  display.Set(6, 7, 'g', 0x07);
  // Two columns of text leave four blanks to reach column 6; the 'g' in column 7 shows that the
  // padding stops there.
  WriteColoured(tk, tk.ScreenTarget, 80, 6, 1, 6, Coloured({{0x2F, "xy"}}));
  EXPECT_EQ(Cols(6, 1, 7), "xy    g");
  EXPECT_EQ(Attr(6, 6), 0x2F); // added blanks in the attribute at the end of the text

  display.Set(7, 1, 'z', 0x30);
  // Empty text has no escape to set a colour, so the attribute found in the first cell, 0x30, runs
  // through all 80 blanks.
  WriteColoured(tk, tk.ScreenTarget, 80, 7, 1, 80, "");
  EXPECT_EQ(Line(7), std::string(80, ' '));
  EXPECT_EQ(Attr(7, 80), 0x30);

  // NUL followed by 0 sets attribute 0 and is one escape.
  WriteColoured(tk, tk.ScreenTarget, 80, 8, 1, 0, "\0\0ab"s);
  EXPECT_EQ(device.Display().Attr(8, 1), 0x00);
  EXPECT_EQ(device.Display().Char(8, 2), 'b');
}

TEST_F(ScreenTest, WriteColouredStaysInsideTheBuffer) {
  // One row of 10 cells in 20 bytes. Column 8 starts at byte 14, which leaves room for three
  // characters at bytes 14, 16 and 18; row 2 would start at byte 20, just past the end.
  std::vector<std::uint8_t> small(2 * 10, 0);
  WriteColoured(tk, small, 10, 1, 8, 20, "abcdefghij"); // a run longer than what is left
  EXPECT_EQ(small[14], 'a');
  EXPECT_EQ(small[18], 'c');
  WriteColoured(tk, small, 10, 2, 1, 5, "x"); // beyond the end: nothing
  WriteColoured(tk, small, 10, 0, 1, 5, "x");
  // From column 70 to column 80 there are 11 cells, so 11 of the 30 characters are drawn.
  WriteColoured(tk, tk.ScreenTarget, 80, 25, 70, 30, std::string(30, 'q'));
  EXPECT_EQ(Cols(25, 70, 11), std::string(11, 'q'));
}

TEST_F(ScreenTest, FramesWithCornersSidesAndTitles) {
  std::vector<std::uint8_t> buf(2 * 10 * 5, 0);
  // Gives the character byte only; the attribute is the byte after it, hence the + 1 where colours
  // are checked below.
  auto ch = [&](int row, int col) { return buf[((row - 1) * 10 + col - 1) * 2]; };
  // The rectangle is given as first row, first column, last row, last column. At 2 by 2 it is all
  // corners, and the 0 at (1, 3) shows that nothing is drawn outside it.
  DrawFrame(tk, buf, 10, {1, 1, 2, 2}, {.style = frameSingle});
  EXPECT_EQ(ch(1, 1), 0xDA);
  EXPECT_EQ(ch(1, 2), 0xBF);
  EXPECT_EQ(ch(2, 1), 0xC0);
  EXPECT_EQ(ch(2, 2), 0xD9);
  EXPECT_EQ(ch(1, 3), 0);

  std::fill(buf.begin(), buf.end(), 0);
  DrawFrame(tk, buf, 10, {1, 1, 5, 2}, {.style = frameDouble}); // width 2: corners and the sides
  EXPECT_EQ(ch(3, 1), 0xBA);
  EXPECT_EQ(ch(3, 2), 0xBA);
  EXPECT_EQ(ch(1, 1), 0xC9);

  // A title of width - 4 columns fills the row between the corners and their neighbours.
  std::fill(buf.begin(), buf.end(), 0);
  DrawFrame(
      tk, buf, 10, {1, 1, 3, 10},
      {.topTitle = "Abcdef", .bottomTitle = "toolongtitle", .topTitleAttr = 0x1E, .bottomTitleAttr = 0x1E});
  std::string top;
  for (int c = 1; c <= 10; ++c)
    top.push_back(static_cast<char>(ch(1, c)));
  EXPECT_EQ(top, "\xDA Abcdef \xBF");
  // This is the attribute at row 3, column 3. The title needs 12 columns where 10 - 4 = 6 are
  // free, so the frame's own line and colour stay there.
  EXPECT_EQ(buf[(2 * 10 + 2) * 2 + 1], 0x07); // the bottom title does not fit: left out
  EXPECT_EQ(ch(3, 3), 0xC4);
  EXPECT_EQ(buf[(0 * 10 + 2) * 2 + 1], 0x1E);

  // A custom character stays in the frame table.
  DrawFrame(tk, buf, 10, {1, 1, 3, 3}, {.style = frameCustom, .customChar = '*'});
  EXPECT_EQ(ch(2, 3), '*');
  EXPECT_EQ(tk.Frames[frameCustom].topLeft, '*');
}

TEST_F(ScreenTest, BuildBoxComputesItsWidthFromLinesAndTitles) {
  std::vector<std::string> lines = {"ab", "c"};
  BoxSpec box;
  box.lines = lines;
  box.topTitle = "A long title";
  box.textAttr = 0x1F;
  int width = 0, bytes = 0;
  std::vector<std::uint8_t> image;
  BuildBox(tk, box, width, bytes, image);
  // The title decides the width: its 12 columns, a blank on either side of it, and 4 for the
  // corners and their neighbours. The height is 2 lines plus 2 frame rows, so the image takes 4 *
  // 18 * 2 = 144 bytes.
  EXPECT_EQ(width, 12 + 2 + 4);
  EXPECT_EQ(bytes, 4 * width * 2);
  EXPECT_EQ(image[(1 * width + 2) * 2], 'a'); // text from column 3 of the box
  EXPECT_EQ(image[(1 * width + 2) * 2 + 1], 0x1F);

  // Unframed: no margin, no leading blank.
  box.style = frameNone;
  box.topTitle = "";
  // A width of 0 asks BuildBox to compute one and store it here; any other value is taken as
  // fixed. Without this reset the 18 from the first box would be kept.
  width = 0;
  BuildBox(tk, box, width, bytes, image);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(bytes, 2 * 2 * 2);
  EXPECT_EQ(image[0], 'a');

  // A line longer than a fixed width is cut inside the frame.
  std::vector<std::string> longLine = {"abcdefghij"};
  box.lines = longLine;
  box.style = frameSingle;
  width = 8;
  BuildBox(tk, box, width, bytes, image);
  // Text starts in column 3, so "abcde" fills columns 3 to 7, up to the frame in column 8.
  EXPECT_EQ(image[(1 * 8 + 6) * 2], 'e');
  EXPECT_EQ(image[(1 * 8 + 7) * 2], 0xB3);
}

// Below the cursor is tried first, then above, then beside. A height of 3 from cursor row 21 takes
// rows 22 to 24; from row 22 it would end on row 25, the last of the area, so it goes above, on
// rows 19 to 21.
TEST(PlaceBox, BelowAboveBesideAndCentred) {
  struct {
    const char* name;
    bool centred;
    int height, width, areaRows, curRow, curCol, gap;
    int row, col;
  } cases[] = {
      {"message box under the cursor on row 21", false, 3, 20, 25, 21, 10, 1, 22, 10},
      {"message box above the cursor on row 22", false, 3, 20, 25, 22, 10, 1, 19, 10},
      {"moved left to end at column 80", false, 3, 20, 25, 5, 70, 1, 6, 61},
      {"beside the cursor when neither fits", false, 20, 10, 24, 10, 5, 1, 3, 6},
      {"beside, on the left when the right is full", false, 20, 10, 24, 10, 75, 1, 3, 65},
      {"centred", true, 8, 40, 24, 1, 1, 1, 9, 21},
      {"higher than the area: from row 1", true, 25, 80, 24, 1, 1, 1, 1, 1},
  };
  // Columns are pulled back to fit: 80 - 20 + 1 = 61 for the box at column 70. Beside the cursor
  // the box is centred vertically, (24 - 20) / 2 + 1 = 3, and starts at 5 + 1 = 6, or at 75 - 10 =
  // 65 when the right side is too narrow.
  for (const auto& c : cases) {
    int row = 0, col = 0;
    PlaceBox({.centred = c.centred,
              .height = c.height,
              .width = c.width,
              .area = {1, 1, c.areaRows, 80},
              .curRow = c.curRow,
              .curCol = c.curCol,
              .gap = c.gap},
             row, col);
    EXPECT_EQ(row, c.row) << c.name;
    EXPECT_EQ(col, c.col) << c.name;
  }
}

TEST_F(ScreenTest, ShowBoxAndMessageBoxPutBackWhatTheyCovered) {
  Pattern();
  std::string before = MemoryRow(11);
  std::vector<std::string> lines = {"Hello"};
  BoxSpec box;
  box.lines = lines;
  box.style = frameDouble;
  int row = 10, col = 30;
  ShowBox(tk, box, false, 0, row, col);
  EXPECT_EQ(Cols(10, 30, 9), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Cols(11, 30, 9), "\xBA Hello \xBA");

  const std::string rows[3] = {MemoryRow(22), MemoryRow(23), MemoryRow(24)};
  RowSave saved;
  int offset = 0;
  row = 0;
  // The message box is placed from the cursor, so the row and col passed in are overwritten with
  // 22 and 5.
  device.SetCursorPosition(21, 5);
  const std::string note = "Note";
  ShowMessageBox(tk, {.lines = {&note, 1}}, false, 0, row, col, saved, offset);
  EXPECT_EQ(row, 22);
  EXPECT_EQ(col, 5);
  // The offset is in bytes: 21 rows of 80 two-byte cells lie above row 22. RestoreRows needs it
  // along with the saved rows to know where they belong.
  EXPECT_EQ(offset, 21 * 160);
  EXPECT_EQ(Cols(23, 5, 8), "\xB3 Note \xB3");
  RestoreRows(tk, saved, offset);
  EXPECT_EQ(MemoryRow(22), rows[0]);
  EXPECT_EQ(MemoryRow(23), rows[1]);
  EXPECT_EQ(MemoryRow(24), rows[2]);
  EXPECT_NE(MemoryRow(11), before); // ShowBox saves nothing
}

TEST_F(ScreenTest, SaveScreenNeedsMoreThan4000FreeBytes) {
  Pattern();
  SavedScreen saved;
  tk.MaxAvail = 4001;
  SaveScreen(tk, saved, true);
  ASSERT_TRUE(saved);
  device.Display().Fill(' ', 0x07);
  // The last argument says whether to drop the copy after restoring. With false it is kept for
  // another restore, with true it is released.
  RestoreScreen(tk, saved, false);
  EXPECT_TRUE(saved);
  EXPECT_EQ(MemoryRow(1).substr(0, 3), "cde");
  RestoreScreen(tk, saved, true);
  EXPECT_FALSE(saved);
  RestoreScreen(tk, saved, true); // nothing saved: nothing happens

  tk.MaxAvail = 4000;
  // A screen is 80 * 25 * 2 = 4000 bytes, and exactly that much free is refused. With false the
  // failure is silent: no key is scripted here, so a message waiting for one would end the test.
  SaveScreen(tk, saved, false);
  EXPECT_FALSE(saved);
  // The key must arrive only once the message is waiting; typed ahead, it would keep the message's
  // screen from being sent and recorded.
  Later("\x1b");
  device.SetCursorPosition(5, 5);
  SaveScreen(tk, saved, true);
  EXPECT_FALSE(saved);
  ASSERT_FALSE(term.Frames().empty());
  std::string shown = term.Frames().back().screen.Line(7);
  EXPECT_NE(shown.find("Not enough memory to save current screen. Press ESC"), std::string::npos) << shown;
}

// 0xFF as the second argument asks for no particular mode. Starting mode 7 wins over the mode
// asked for, and a starting mode that cannot be kept falls back to 3.
TEST(ChooseTextMode, FromTheStartingMode) {
  EXPECT_EQ(ChooseTextMode(3, 0xFF), 3);
  EXPECT_EQ(ChooseTextMode(3, 2), 2);
  EXPECT_EQ(ChooseTextMode(2, 0xFF), 2);
  EXPECT_EQ(ChooseTextMode(0, 3), 3);
  EXPECT_EQ(ChooseTextMode(7, 3), 7);
  EXPECT_EQ(ChooseTextMode(0x103, 0xFF), 3); // 43 lines of colour: back to 25
  EXPECT_EQ(ChooseTextMode(0x13, 0xFF), 3);  // a graphics mode
}

TEST_F(ScreenTest, StartUpHidesTheCursorAndTakesTheWindowColours) {
  EXPECT_EQ(tk.CursorShape, 0x2000);
  EXPECT_EQ(tk.StartCursor, 0x0607);
  EXPECT_EQ(tk.TextModeUsed, 3);
  EXPECT_EQ(tk.window.WindowTextAttr, 0x0E);
  EXPECT_EQ(tk.window.WindowHiliteAttr, 0x0A);
  EXPECT_TRUE(tk.MousePresent);
  EXPECT_FALSE(Shown().cursorVisible);
  tk.InsertMode = true;
  // A cursor shape holds its first scan line in the high byte and its last in the low byte: 0x0607
  // is an underline for inserting, 0x0007 a full block for overwriting.
  SetEditCursor(tk);
  EXPECT_EQ(tk.CursorShape, 0x0607);
  tk.InsertMode = false;
  SetEditCursor(tk);
  EXPECT_EQ(tk.CursorShape, 0x0007);
}

class MonoScreenTest : public ToolkitTest {
protected:
  static platform::TerminalInfo Mono() {
    auto info = platform::HeadlessTerminal::DefaultInfo();
    info.monochrome = true;
    info.caps.tier = platform::ColourTier::mono;
    return info;
  }
  // The fixture's constructor already runs InitToolkit, so the terminal must be monochrome before
  // that; changing it in a test body would be too late.
  MonoScreenTest() : ToolkitTest(Mono()) {}
};

TEST_F(MonoScreenTest, AMonochromeTerminalIsTextMode7) {
  EXPECT_EQ(tk.StartMode, 7);
  EXPECT_EQ(tk.TextModeUsed, 7);
  EXPECT_EQ(tk.NormalCursor, 0x0C0D);
  EXPECT_EQ(tk.BlockCursor, 0x000D);
}

TEST(ExitHook, RunsFromTheChainAndPutsTheTerminalBack) {
  platform::HeadlessTerminal term;
  platform::TextDevice device(term);
  ToolkitState tk(device);
  platform::ExitChain chain;
  std::vector<std::string> order;
  chain.Install([&] { order.push_back("earlier"); });
  InitToolkit(tk, &chain);
  // Handlers run last installed first. This one comes after InitToolkit and so runs before the
  // toolkit's own, while "earlier" runs after it.
  chain.Install([&] {
    order.push_back("program");
    EXPECT_FALSE(term.Restored()); // the program's handler can still use the screen
  });
  tk.TextAttr = 0x1F;
  device.Display().Set(1, 1, 'x', 0x1F);
  chain.Run();
  // A second run must repeat nothing, which is why the order below has only two entries.
  chain.Run();
  EXPECT_EQ(order, (std::vector<std::string>{"program", "earlier"}));
  EXPECT_TRUE(term.Restored());
  EXPECT_EQ(tk.CursorShape, tk.StartCursor);
  EXPECT_EQ(tk.TextAttr, 0x07);
  EXPECT_EQ(device.Display().Char(1, 1), ' ');
  EXPECT_FALSE(tk.MouseShown);
}

TEST(UpperCaseString, OnlyLettersAToZ) {
  EXPECT_EQ(UpperCaseString("abc.Txt\x82z"), "ABC.TXT\x82Z");
}

} // namespace
