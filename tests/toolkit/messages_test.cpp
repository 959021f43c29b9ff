#include "toolkit/messages.h"

#include "toolkit/keyboard.h"
#include "toolkit_fixture.h"

using namespace toolkit;
using namespace std::string_literals;
using platform::MouseButton;
using toolkit_testing::ToolkitTest;

namespace {

class MessagesTest : public ToolkitTest {
protected:
  // Shows a message with the cursor at (row, col); returns the answer.
  int Ask(MessageKind kind, const std::string& text, int row = 10, int col = 5) {
    tk.MessageText = text;
    device.SetCursorPosition(row, col);
    ShowMessage(tk, kind);
    return tk.MessageAnswer;
  }
  // The text row of the box shown last, as the terminal showed it.
  std::string BoxLine(int row) { return term.Frames().back().screen.Line(row); }
};

TEST_F(MessagesTest, VerifyAcceptsOnlyYAndN) {
  struct {
    std::string keys;
    int answer;
  } cases[] = {{"y", 'Y'},
               {"Y", 'Y'},
               {"n", 'N'},
               {"N", 'N'},
               {"\rq\x1b"
                "1n",
                'N'}};
  for (const auto& c : cases) {
    term.Type(c.keys);
    EXPECT_EQ(Ask(msgVerify, "Abandon printing?"), c.answer) << c.keys;
    EXPECT_TRUE(term.ScriptDone()) << c.keys;
  }
}

TEST_F(MessagesTest, VerifyBoxLooksAndRestores) {
  Pattern();
  const std::string rows[3] = {MemoryRow(11), MemoryRow(12), MemoryRow(13)};
  tk.Command = cmdPgDn;
  tk.CursorShape = 0x0607;
  device.SetCursorShape(0x0607);
  Later("y");
  Ask(msgVerify, "Is your printer loaded and turned on?", 10, 5);
  const auto& shown = term.Frames().back().screen;
  // Below the cursor line, from its column: the frame on row 11, the text on 12.
  EXPECT_EQ(shown.Char(11, 5), 0xDA);
  EXPECT_EQ(shown.Char(12, 5), 0xB3);
  EXPECT_EQ(shown.Char(12, 7), 'I');
  EXPECT_NE(shown.Line(12).find("Is your printer loaded and turned on? (Y/N)? │"), std::string::npos);
  EXPECT_NE(shown.Line(11).find(" Verify "), std::string::npos);
  int y = 5 + 2 + static_cast<int>(std::string("Is your printer loaded and turned on? (").size());
  EXPECT_EQ(shown.Attr(12, y), tk.Palette[13]);     // Y highlighted
  EXPECT_EQ(shown.Attr(12, y + 1), tk.Palette[11]); // "/" in the text colour
  EXPECT_EQ(shown.Attr(11, 5), tk.Palette[10]);     // the frame
  EXPECT_FALSE(shown.cursorVisible);
  // Afterwards: the rows, the cursor shape and Command as before.
  EXPECT_EQ(MemoryRow(11), rows[0]);
  EXPECT_EQ(MemoryRow(12), rows[1]);
  EXPECT_EQ(MemoryRow(13), rows[2]);
  EXPECT_EQ(tk.CursorShape, 0x0607);
  EXPECT_EQ(tk.Command, cmdPgDn);
  EXPECT_EQ(tk.MessageText.substr(0, 2), "\0\x5F"s); // left in its prepared form
}

TEST_F(MessagesTest, VerifyWithEscAnswersNothing) {
  term.Type("x\x1b");
  EXPECT_EQ(Ask(msgVerifyEsc, "Overwrite A.TWO?"), 0);
  term.Click(3, 3, MouseButton::right); // the right button is Esc
  EXPECT_EQ(Ask(msgVerifyEsc, "Overwrite A.TWO?"), 0);
  term.Click(3, 3, MouseButton::right); // ignored by a plain Verify
  term.Type("n");
  EXPECT_EQ(Ask(msgVerify, "Overwrite A.TWO?"), 'N');
}

TEST_F(MessagesTest, ClickingTheHighlightedAnswers) {
  const std::string text = "Abandon printing?";
  // The box starts in column 5; its text in column 7, the prompt after the text.
  const int yCol = 7 + static_cast<int>(text.size()) + 2, nCol = yCol + 2;
  term.Click(12, yCol);
  EXPECT_EQ(Ask(msgVerify, text), 'Y');
  term.Click(12, nCol);
  EXPECT_EQ(Ask(msgVerify, text), 'N');
  term.Click(12, yCol + 1); // the "/" between them
  term.Click(11, yCol);     // the frame row
  term.Type("y");
  EXPECT_EQ(Ask(msgVerify, text), 'Y');
}

TEST_F(MessagesTest, NoticeClosesWithEscTheRightButtonOrAClickOnEsc) {
  Later("abc\r\x1b");
  Ask(msgNotice, "File not found.");
  EXPECT_TRUE(term.ScriptDone());
  EXPECT_NE(BoxLine(12).find("║ File not found. Press ESC ║"), std::string::npos) << BoxLine(12);
  EXPECT_NE(BoxLine(11).find("═ Notice ═"), std::string::npos) << BoxLine(11);
  EXPECT_EQ(term.Frames().back().screen.Char(11, 5), 0xC9);

  term.Click(3, 3, MouseButton::right);
  Ask(msgNotice, "File not found.");
  EXPECT_TRUE(term.ScriptDone());

  const int escCol = 7 + static_cast<int>(std::string("File not found. Press ").size());
  term.Click(12, escCol - 1); // "Press" is not highlighted
  term.Click(12, escCol + 2);
  Ask(msgNotice, "File not found.");
  EXPECT_TRUE(term.ScriptDone());
}

TEST_F(MessagesTest, BoxesGoBelowOrAboveTheCursorLine) {
  Later("y");
  Ask(msgVerify, "Sure?", 21, 5);
  EXPECT_EQ(term.Frames().back().screen.Char(22, 5), 0xDA); // rows 22 to 24
  EXPECT_EQ(term.Frames().back().screen.Char(24, 5), 0xC0);
  Later("y");
  Ask(msgVerify, "Sure?", 23, 5);
  EXPECT_EQ(term.Frames().back().screen.Char(20, 5), 0xDA); // rows 20 to 22
  EXPECT_EQ(term.Frames().back().screen.Char(22, 5), 0xC0);
}

TEST_F(MessagesTest, ATimedNoteStaysForItsExactTime) {
  const std::string text(38, 'x'); // 40 bytes once prepared
  device.SetCursorPosition(5, 1);
  term.Type("k"); // typed meanwhile: kept for later
  const std::int64_t start = term.Time().NowMs();
  Ask(msgTimedNote, text, 5, 1);
  ASSERT_EQ(term.Frames().size(), 1u);
  EXPECT_EQ(term.Frames()[0].atMs, start);
  EXPECT_NE(term.Frames()[0].screen.Line(7).find(text), std::string::npos);
  EXPECT_EQ(term.Bells(), 1);
  EXPECT_EQ(term.Time().NowMs() - start, 2001);
  EXPECT_EQ(Line(7), std::string(80, ' ')); // gone afterwards
  EXPECT_TRUE(KeyAvailable(tk));
}

TEST_F(MessagesTest, StatusLineFillsTheRowInTheAttributeAtItsEnd) {
  tk.StatusRow = 16;
  Ask(msgStatusLine, "Use \0\0<SPACE>\0\0 bar"s + "\0\x02"s + "!");
  EXPECT_EQ(Line(16).substr(0, 17), "Use <SPACE> bar! ");
  EXPECT_EQ(Attr(16, 1), tk.Palette[77]);
  EXPECT_EQ(Attr(16, 5), tk.Palette[78]);
  EXPECT_EQ(Attr(16, 12), tk.Palette[77]);
  EXPECT_EQ(Attr(16, 17), 0x02);
  EXPECT_EQ(Attr(16, 80), 0x02);
  EXPECT_TRUE(term.Frames().size() == 1u);

  tk.StatusLineOn = false;
  Ask(msgStatusLine, "hidden");
  EXPECT_EQ(Line(16).substr(0, 4), "Use ");
}

TEST_F(MessagesTest, CentredStatusUsesTheWindowColours) {
  tk.window.WindowTextAttr = 0x07;
  tk.window.WindowHiliteAttr = 0x0F;
  tk.MessageText = "centre";
  ShowCentredStatus(tk);
  EXPECT_EQ(Line(25).substr(37, 6), "centre");
  EXPECT_EQ(Attr(25, 38), 0x07);
  EXPECT_EQ(tk.Palette[77], 0x0E);
  EXPECT_EQ(tk.Palette[78], 0x0A);

  tk.MessageText = std::string(80, 'w');
  ShowCentredStatus(tk);
  EXPECT_EQ(Line(25), std::string(80, 'w'));
}

TEST(PrepareMessageText, MarkersBecomeEscapesAndRegions) {
  std::string text = "ab\0\0Y\0\0/\0\0NO\0\0"s;
  MessageRegion regions[5];
  int n = PrepareMessageText(text, 0x5F, 0xDE, regions);
  EXPECT_EQ(text, "\0\x5F"
                  "ab\0\xDEY\0\x5F/\0\xDENO\0\x5F"s);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(regions[0].start, 3);
  EXPECT_EQ(regions[0].end, 3);
  EXPECT_EQ(regions[1].start, 5);
  EXPECT_EQ(regions[1].end, 6);

  // Colour 0 for the text: the markers use 0x07 and 0x0F instead.
  std::string zero = "\0\0a\0\0"s;
  PrepareMessageText(zero, 0, 0, nullptr);
  EXPECT_EQ(zero, "\0\0\0\x0F"
                  "a\0\x07"s);
}

} // namespace

namespace {

// A message naming a file shows a UTF-8 name in its characters (a wide one in
// two cells, the box as wide as the text shows) and any other name in the
// code-page-437 characters of its bytes; so does the status line.
TEST_F(MessagesTest, NamesShowAsText) {
  struct Case {
    std::string name, shown;
    int cells;
  };
  const Case cases[] = {{"caf\xC3\xA9.asc", "caf\xC3\xA9.asc", 8},
                        {"\xE6\x97\xA5\xE6\x9C\xAC.asc", "\xE6\x97\xA5\xE6\x9C\xAC.asc", 8},
                        {"old\x82.asc", "old\xC3\xA9.asc", 8}};
  for (const Case& c : cases) {
    Ask(msgTimedNote, "Now chaining " + c.name, 10, 5);
    std::string line = BoxLine(12);
    EXPECT_NE(line.find("\xE2\x94\x82 Now chaining " + c.shown + " \xE2\x94\x82"), std::string::npos) << line;
    // The right frame closes the box just after the text's cells.
    EXPECT_EQ(term.Frames().back().screen.Char(12, 5 + 2 + 13 + c.cells + 1), 0xB3) << c.name;

    tk.MessageText = "Reading " + c.name;
    ShowMessage(tk, msgStatusLine);
    EXPECT_EQ(Line(25).substr(0, 8 + c.shown.size()), "Reading " + c.shown) << c.name;
  }
}

} // namespace
