// The whole-terminal grid: its bytes, shown on the headless terminal's
// emulator, give the frame asked for; a scroll costs one line, not a repaint.
#include "platform/terminal/grid_screen.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"

namespace {

using platform::GridFrame;
using platform::ShownGrid;

platform::TerminalCaps Caps() {
  return {};
}

// The frame's rows as the emulator shows them after `bytes`.
std::string Emulated(platform::HeadlessTerminal& term, const std::string& bytes) {
  term.Write(bytes);
  std::string text;
  for (int row = 1; row <= term.Screen().rows; ++row)
    text += term.Screen().Line(row) + "\n";
  return text;
}

GridFrame Lines(int rows, int cols, int first) {
  GridFrame frame(rows, cols, 0x0F);
  for (int row = 1; row <= rows; ++row)
    frame.Write(row, 3, "line " + std::to_string(first + row), 0x0F);
  return frame;
}

TEST(GridScreen, AScrollStepSendsTheNewLineAndLittleElse) {
  platform::HeadlessTerminal term({}, {10, 30});
  ShownGrid shown;
  const std::string full = RenderGrid(shown, Lines(10, 30, 0), Caps());
  EXPECT_EQ(Emulated(term, full).substr(0, 31), "  line 1                      \n");
  // The text band (rows 1 to 9) up one line; row 10 stays.
  GridFrame next = Lines(10, 30, 1);
  next.ClearRow(10, 0x0F);
  next.Write(10, 3, "line 10", 0x0F);
  std::string step = ScrollUpBytes(shown, 1, 9, 0x0F, Caps());
  step += RenderGrid(shown, next, Caps());
  EXPECT_LT(step.size(), 40u) << step;
  EXPECT_EQ(shown.frame, next);
  const std::string scrolled = Emulated(term, step);
  EXPECT_EQ(term.Scrolls(), 1);
  ShownGrid fresh;
  EXPECT_EQ(scrolled, Emulated(term, RenderGrid(fresh, next, Caps())));
  // And back down.
  std::string back = ScrollDownBytes(shown, 1, 9, 0x0F, Caps());
  back += RenderGrid(shown, Lines(10, 30, 0), Caps());
  EXPECT_EQ(Emulated(term, back).substr(0, 31), "  line 1                      \n");
  EXPECT_TRUE(term.Errors().empty()) << term.Errors().front();
}

TEST(GridScreen, CharactersOfEitherEncodingNeverControls) {
  GridFrame frame(1, 12);
  frame.Write(1, 1, "\x01\x1b\x82", 0x07);                     // code page 437: glyphs
  frame.Write(1, 4, "e\xcc\x81\xe6\x9d\xb1\x1b!", 0x07, true); // UTF-8: a cluster, a wide one, a control
  EXPECT_EQ(frame.At(1, 1).glyph, "\u263A");
  EXPECT_EQ(frame.At(1, 2).glyph, "\u2190");
  EXPECT_EQ(frame.At(1, 3).glyph, "\u00E9");
  EXPECT_EQ(frame.At(1, 4).glyph, "e\u0301");
  EXPECT_EQ(frame.At(1, 5).glyph, "\u6771");
  EXPECT_EQ(frame.At(1, 5).width, 2);
  EXPECT_EQ(frame.At(1, 6).width, 0);
  EXPECT_EQ(frame.At(1, 7).glyph, "?");
  EXPECT_EQ(frame.At(1, 8).glyph, "!");
  platform::HeadlessTerminal term({}, {1, 12});
  ShownGrid shown;
  term.Write(RenderGrid(shown, frame, Caps()));
  EXPECT_TRUE(term.Errors().empty()) << term.Errors().front();
  // A wide character at the right edge does not fit; writing over half of
  // one clears the other half.
  frame.Write(1, 12, "\xe6\x9d\xb1", 0x07, true);
  EXPECT_EQ(frame.At(1, 12).glyph, " ");
  frame.Write(1, 6, "x", 0x07);
  EXPECT_EQ(frame.At(1, 5).glyph, " ");
  EXPECT_EQ(frame.At(1, 6).glyph, "x");
}

} // namespace
