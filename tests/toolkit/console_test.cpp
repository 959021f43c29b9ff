#include "toolkit/console.h"

#include "toolkit_fixture.h"

using namespace toolkit;
using toolkit_testing::ToolkitTest;

namespace {

class ConsoleTest : public ToolkitTest {};

TEST_F(ConsoleTest, TheViewerWindowWritesLinesAndScrollsInside) {
  Pattern();
  const std::string outside = MemoryRow(1);
  Window(tk, 2, 2, 79, 24);
  tk.TextAttr = 0x1F;
  ClrScr(tk);
  EXPECT_EQ(WhereX(tk), 1);
  EXPECT_EQ(WhereY(tk), 1);
  for (int i = 1; i <= 25; ++i)
    WriteLn(tk, "line " + std::to_string(i));
  // 25 lines in a window of 23 rows: the first three scrolled away, the
  // cursor on the empty last row.
  EXPECT_EQ(Cols(2, 1, 10), "dline 4   ");
  EXPECT_EQ(Cols(23, 2, 8), "line 25 ");
  EXPECT_EQ(Cols(24, 2, 78), std::string(78, ' '));
  EXPECT_EQ(Attr(24, 2), 0x1F);
  EXPECT_EQ(MemoryRow(1), outside);
  EXPECT_EQ(device.Display().Char(24, 80), 'a'); // the column right of the window is untouched
  EXPECT_EQ(WhereY(tk), 23);
  EXPECT_EQ(WhereX(tk), 1);
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAndClearsToTheEndOfTheLine) {
  Window(tk, 11, 5, 20, 8);
  ClrScr(tk);
  Write(tk, "0123456789AB");
  EXPECT_EQ(Cols(5, 11, 10), "0123456789");
  EXPECT_EQ(Cols(6, 11, 3), "AB ");
  EXPECT_EQ(WhereX(tk), 3);
  GotoXY(tk, 4, 1);
  ClrEol(tk);
  EXPECT_EQ(Cols(5, 11, 10), "012       ");
  GotoXY(tk, 11, 1); // outside the window: ignored
  EXPECT_EQ(WhereX(tk), 4);
  Write(tk, "x\b\by\r");
  EXPECT_EQ(Cols(5, 11, 5), "01yx ");
  EXPECT_EQ(WhereX(tk), 1);
  Window(tk, 1, 1, 81, 25); // not a window: ignored
  EXPECT_EQ(tk.WindMaxX, 20);
}

} // namespace
