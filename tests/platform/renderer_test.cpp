/*
 * Checks that RenderFrame turns a frame into terminal bytes that are both right and few. Some
 * tests compare the bytes with an exact string; others play them into HeadlessTerminal and let
 * ExpectShows compare its screen with the frame cell by cell. A null first argument asks for a
 * full drawing, otherwise the difference from the given ShownFrame is sent, and the last argument
 * receives the new state. Where one ShownFrame serves as both, each call builds on the one before,
 * so the order of calls matters.
 */
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/terminal/headless_terminal.h"

using namespace platform;

namespace {

// Feeds rendered bytes through the emulated terminal and checks it shows `f`.
void ExpectShows(HeadlessTerminal& term, const Frame& f, const TerminalCaps& caps, const std::string& where) {
  // A failed ASSERT here returns only from this helper; the calling test goes on.
  const ScreenImage& s = term.Screen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      std::uint8_t ch = f.cells.Char(row, col), attr = f.cells.Attr(row, col);
      // The condition is the whole of "hides text or is 0": in both cases the terminal is expected
      // to show a blank.
      std::uint8_t shownCh = AttrHidesText(attr, caps) || ch == 0 ? ' ' : ch;
      ASSERT_EQ(s.Char(row, col), shownCh) << where << " at " << row << "," << col;
      // A monochrome screen cannot give the colours back, so there only the characters are
      // compared.
      if (caps.tier != ColourTier::mono) {
        std::uint8_t want = caps.tier == ColourTier::colour8 ? attr : attr;
        ASSERT_EQ(s.Attr(row, col), want) << where << " at " << row << "," << col;
      }
    }
  }
  // The message is built only on failure, so front() is not called on an empty list.
  ASSERT_TRUE(term.Errors().empty()) << where << ": " << term.Errors().front();
}

// Lays the 256 byte values out 80 to a row: 0 lands at row 1, column 1, and 255 at row 4, column
// 16.
Frame AllCharacters() {
  Frame f;
  for (int i = 0; i < 256; ++i)
    f.cells.Set(1 + i / 80, 1 + i % 80, static_cast<std::uint8_t>(i), 0x1F);
  return f;
}

TEST(Renderer, EveryCharacterIsValidUtf8WithoutControlBytes) {
  TerminalCaps caps;
  ShownFrame shown;
  std::string bytes = RenderFrame(nullptr, AllCharacters(), caps, shown);
  // Outside the renderer's own sequences there is no byte below 32 and no DEL.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
      // Steps over the parameter and intermediate bytes (0x20 to 0x3F) to the byte that ends the
      // sequence; i is set to it, and the loop's own increment moves past.
      std::size_t j = i + 2;
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
             static_cast<unsigned char>(bytes[j]) <= 0x3F)
        ++j;
      ASSERT_LT(j, bytes.size());
      i = j;
      continue;
    }
    EXPECT_TRUE((c >= 0x20 && c != 0x7F) || c == '\r' || c == '\n') << "byte " << int(c) << " at " << i;
  }
  HeadlessTerminal term;
  term.Interpret(bytes);
  ExpectShows(term, AllCharacters(), caps, "all characters");
}

TEST(Renderer, UnchangedFrameSendsNothing) {
  TerminalCaps caps;
  ShownFrame shown;
  Frame f = AllCharacters();
  RenderFrame(nullptr, f, caps, shown);
  // A separate copy takes the new state, so the one compared against stays as the first call left
  // it.
  ShownFrame again = shown;
  EXPECT_EQ(RenderFrame(&shown, f, caps, again), "");
}

TEST(Renderer, OneCellChangeIsAShortSequence) {
  TerminalCaps caps;
  ShownFrame shown;
  Frame f;
  RenderFrame(nullptr, f, caps, shown);
  f.cells.Set(12, 40, 'X', 0x07);
  std::string bytes = RenderFrame(&shown, f, caps, shown);
  EXPECT_EQ(bytes, "\x1b[12;40HX"); // same colours: a move and the character
  // Writing X left the cursor at column 41, so no move is needed. Of 0x1E, the low half E gives
  // bright yellow, 93, and the high half 1 gives blue, 44.
  f.cells.Set(12, 41, 'Y', 0x1E);
  bytes = RenderFrame(&shown, f, caps, shown);
  EXPECT_EQ(bytes, "\x1b[93;44mY"); // the cursor is already there
}

TEST(Renderer, ShortGapsAreRewrittenLongOnesSkipped) {
  TerminalCaps caps;
  ShownFrame shown;
  Frame f;
  RenderFrame(nullptr, f, caps, shown);
  f.cells.Set(3, 1, 'a', 0x07);
  f.cells.Set(3, 3, 'b', 0x07); // one unchanged blank between: cheaper to resend
  f.cells.Set(3, 20, 'c', 0x07);
  // After "b" the cursor is at column 4, and 4 + 16 = 20 is where "c" goes.
  EXPECT_EQ(RenderFrame(&shown, f, caps, shown), "\x1b[3Ha b\x1b[16Cc");
}

struct AttrCase {
  const char* name;
  ColourTier tier;
  bool bright;
  std::uint8_t attr;
  Pen pen;
};

TEST(Renderer, AttributesMapOntoEachTier) {
  auto pen = [](int fg, int bg, bool bold = false, bool blink = false, bool ul = false, bool rev = false) {
    Pen p;
    p.known = true;
    p.fg = static_cast<std::uint8_t>(fg);
    p.bg = static_cast<std::uint8_t>(bg);
    p.bold = bold;
    p.blink = blink;
    p.underline = ul;
    p.reverse = rev;
    return p;
  };
  // The blink bit is the top bit of the attribute. 0xDE splits into D and E: D is that bit plus
  // colour 5, giving background 45 with blink, or 105 when blinkAsBright is set. Codes 39 and 49
  // are the terminal's default colours, expected on monochrome.
  const AttrCase cases[] = {
      {"PC blue is ANSI blue (4)", ColourTier::colour16, false, 0x01, pen(34, 40)},
      {"PC red is ANSI red (1)", ColourTier::colour16, false, 0x04, pen(31, 40)},
      {"intense as 90-97", ColourTier::colour16, false, 0x1E, pen(93, 44)},
      {"blink bit as SGR 5", ColourTier::colour16, false, 0xDE, pen(93, 45, false, true)},
      {"blink bit as bright background", ColourTier::colour16, true, 0xDE, pen(93, 105)},
      {"8 colours: intense as bold", ColourTier::colour8, false, 0x2F, pen(37, 42, true)},
      {"mono: reverse", ColourTier::mono, false, 0x70, pen(39, 49, false, false, false, true)},
      {"mono: underline", ColourTier::mono, false, 0x01, pen(39, 49, false, false, true)},
      {"mono: bold blink", ColourTier::mono, false, 0x8E, pen(39, 49, true, true)},
  };
  for (const auto& c : cases) {
    TerminalCaps caps;
    caps.tier = c.tier;
    caps.blinkAsBright = c.bright;
    EXPECT_EQ(PenForAttr(c.attr, caps), c.pen) << c.name;
  }
  TerminalCaps mono;
  mono.tier = ColourTier::mono;
  EXPECT_TRUE(AttrHidesText(0x00, mono));
  EXPECT_FALSE(AttrHidesText(0x70, mono));
  // With colours the character is still sent: black on black makes it invisible without replacing
  // it by a blank.
  EXPECT_FALSE(AttrHidesText(0x00, TerminalCaps{}));
}

TEST(Renderer, CursorVisibilityShapeAndPosition) {
  TerminalCaps caps;
  ShownFrame shown;
  Frame f;
  std::string full = RenderFrame(nullptr, f, caps, shown);
  EXPECT_NE(full.find("\x1b[?25l"), std::string::npos);
  f.cursor = CursorStyle::underline;
  f.cursorRow = 5;
  f.cursorCol = 10;
  // The position and shape are sent before the cursor is made visible.
  EXPECT_EQ(RenderFrame(&shown, f, caps, shown), "\x1b[5;10H\x1b[5 q\x1b[?25h");
  f.cursorCol = 11;
  EXPECT_EQ(RenderFrame(&shown, f, caps, shown), "\x1b[C");
  f.cursor = CursorStyle::block;
  EXPECT_EQ(RenderFrame(&shown, f, caps, shown), "\x1b[1 q");
  f.cursor = CursorStyle::hidden;
  EXPECT_EQ(RenderFrame(&shown, f, caps, shown), "\x1b[?25l");
  caps.family = TerminalFamily::linuxConsole;
  ShownFrame console;
  RenderFrame(nullptr, Frame{}, caps, console);
  f.cursor = CursorStyle::block;
  // Row 5 and column 11 are kept from the steps above, but are sent in full because this state has
  // not seen them.
  EXPECT_EQ(RenderFrame(&console, f, caps, console), "\x1b[5;11H\x1b[?6c\x1b[?25h");

  // The codes the terminal's description gives; a terminal without them
  // only shows and hides its cursor.
  caps = TerminalCaps{};
  // These strings are no real codes, so finding them in the output shows that it was taken from
  // the capabilities.
  caps.shapes = {.bar = "<bar>", .block = "<block>", .reset = ""};
  ShownFrame own;
  f.cursor = CursorStyle::underline;
  EXPECT_NE(RenderFrame(nullptr, f, caps, own).find("<bar>"), std::string::npos);
  f.cursor = CursorStyle::block;
  EXPECT_EQ(RenderFrame(&own, f, caps, own), "<block>");
  caps.shapes = {.bar = "", .block = "", .reset = ""};
  ShownFrame plain;
  RenderFrame(nullptr, Frame{}, caps, plain);
  EXPECT_EQ(RenderFrame(&plain, f, caps, plain), "\x1b[5;11H\x1b[?25h");
  f.cursor = CursorStyle::underline;
  EXPECT_EQ(RenderFrame(&plain, f, caps, plain), "");
}

TEST(Renderer, RandomFrameSequencesAlwaysShowTheLatestFrame) {
  for (ColourTier tier : {ColourTier::colour16, ColourTier::colour8, ColourTier::mono}) {
    TerminalCaps caps;
    caps.tier = tier;
    HeadlessTerminal term;
    // The fixed seed gives each colour tier the same run of frames on every execution.
    std::mt19937 rng(1234);
    Frame f;
    ShownFrame shown;
    term.Interpret(RenderFrame(nullptr, f, caps, shown));
    for (int step = 0; step < 300; ++step) {
      int changes = static_cast<int>(rng() % 60);
      for (int k = 0; k < changes; ++k) {
        int row = 1 + static_cast<int>(rng() % 25), col = 1 + static_cast<int>(rng() % 80);
        int run = 1 + static_cast<int>(rng() % 8);
        // About three times in four the usual 0x07, so that runs of equal colour occur beside
        // random ones.
        std::uint8_t attr = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0x07);
        for (int r = 0; r < run && col + r <= 80; ++r)
          f.cells.Set(row, col + r, static_cast<std::uint8_t>(rng()), attr);
      }
      f.cursorRow = 1 + static_cast<int>(rng() % 25);
      f.cursorCol = 1 + static_cast<int>(rng() % 80);
      f.cursor = static_cast<CursorStyle>(rng() % 3);
      term.Interpret(RenderFrame(&shown, f, caps, shown));
      ExpectShows(term, f, caps, "step " + std::to_string(step));
      // A hidden cursor may be left anywhere, so its position is checked only while it shows.
      if (f.cursor != CursorStyle::hidden) {
        ASSERT_EQ(term.Screen().cursorRow, f.cursorRow);
        ASSERT_EQ(term.Screen().cursorCol, f.cursorCol);
      }
      ASSERT_EQ(term.Screen().cursorVisible, f.cursor != CursorStyle::hidden);
    }
  }
}

} // namespace

namespace {

// Cells that hold other characters than code page 437: a wide one over two
// cells, a cluster with a combining mark, and characters that must not reach
// the terminal, which become "?".
TEST(Renderer, CellsHoldAnyPrintableCharacter) {
  TerminalCaps caps;
  Frame f;
  f.cells.SetText(1, 1, "\xE6\x9D\xB1", 2, 0x07); // a wide character
  f.cells.Set(1, 3, 'x', 0x07);
  f.cells.SetText(1, 4, "e\xCC\x81", 1, 0x07);     // e and a combining accent
  f.cells.SetText(1, 5, "\xE2\x80\xAE", 1, 0x07);  // RIGHT-TO-LEFT OVERRIDE
  f.cells.SetText(1, 6, "\xC2\x9B", 1, 0x07);      // a C1 control
  f.cells.SetText(1, 80, "\xE6\x9D\xB1", 2, 0x07); // no room for both halves
  ShownFrame shown;
  const std::string bytes = RenderFrame(nullptr, f, caps, shown);
  EXPECT_NE(bytes.find("\xE6\x9D\xB1x"
                       "e\xCC\x81??"),
            std::string::npos);
  EXPECT_EQ(bytes.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(bytes.find("\xC2\x9B"), std::string::npos);
  // The first and last occurrence are the same, so the wide character at column 80 was not drawn.
  EXPECT_EQ(bytes.rfind("\xE6\x9D\xB1"), bytes.find("\xE6\x9D\xB1"));
  // Writing the left half by its byte hides the character, and its right
  // half shows a blank; the next frame redraws both.
  Frame g = f;
  g.cells.Set(1, 1, 'a', 0x07);
  bool tail = false;
  EXPECT_TRUE(g.cells.TextAt(1, 2, tail).empty());
  // Kept apart from shown, which must go on describing f for the comparison with h below.
  ShownFrame again;
  const std::string update = RenderFrame(&shown, g, caps, again);
  EXPECT_NE(update.find("a"), std::string::npos);
  EXPECT_EQ(update.find("\xE6\x9D\xB1"), std::string::npos);
  // A cell changed from one character to another with the same byte is drawn.
  Frame h = f;
  h.cells.SetText(1, 4, "\xC3\xA9", 1, 0x07);
  ShownFrame third;
  EXPECT_NE(RenderFrame(&shown, h, caps, third).find("\xC3\xA9"), std::string::npos);
}

} // namespace
