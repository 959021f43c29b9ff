/*
 * Drives a TextDevice over a HeadlessTerminal, which plays back a script of typed bytes, pauses,
 * clicks, resizes and signals and records the output as frames. A test draws into
 * device.Display(), queues its input and then calls ReadKey, Sleep or KeyWaiting, which send the
 * screen and work through the script. Time is the terminal's own clock, so waits can be compared
 * to the millisecond. The later tests use terminals of other sizes, where one of the 25 rows is
 * left out or a request to enlarge takes the place of the screen.
 */
#include "platform/terminal/text_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "platform/terminal/headless_terminal.h"

using namespace platform;

namespace {

// Thrown by the handlers to get out of ReadKey and back to the test, with the signal's number; the
// leave handler uses 0.
struct Ended {
  int signo;
};

class DeviceTest : public ::testing::Test {
protected:
  // The device is built from the terminal, so term has to be declared before it: members are
  // constructed in the order of their declaration.
  DeviceTest() : device(term) {
    device.SetTerminationHandler([](int signo) { throw Ended{signo}; });
    device.SetCursorShape(TextDevice::kHiddenCursor);
  }
  // Rows and columns count from 1. The cast keeps bytes from 0x80 up from turning negative where
  // char is signed.
  void Write(int row, int col, std::string_view text, std::uint8_t attr = 0x07) {
    for (char c : text)
      device.Display().Set(row, col++, static_cast<std::uint8_t>(c), attr);
  }
  HeadlessTerminal term;
  TextDevice device;
};

TEST_F(DeviceTest, TheScreenIsSentBeforeEveryWaitInOneWrite) {
  Write(1, 1, "Hello");
  term.Type("x");
  EXPECT_EQ(device.ReadKey(), (BiosKey{'x', 0}));
  ASSERT_EQ(term.Frames().size(), 1u);
  EXPECT_EQ(term.Screen().Line(1).substr(0, 5), "Hello");
  // Nothing changed: the next wait sends nothing.
  term.Type("y");
  device.ReadKey();
  EXPECT_EQ(term.Frames().size(), 1u);
  // A change goes out as a short update, not a repaint.
  Write(1, 1, "J");
  term.Type("z");
  device.ReadKey();
  ASSERT_EQ(term.Frames().size(), 2u);
  // Home and one letter are enough: the attribute is the same as before, so no colour sequence is
  // sent.
  EXPECT_EQ(term.Frames()[1].bytes, "\x1b[HJ");
  EXPECT_EQ(term.Screen().Line(1).substr(0, 5), "Jello");
  EXPECT_TRUE(term.Errors().empty());
}

TEST_F(DeviceTest, TimedWaitSendsTheScreenAndKeepsTypedKeys) {
  Write(2, 1, "note");
  term.Type("k");
  std::int64_t start = term.Time().NowMs();
  // The key is there from the start, yet the sleep runs its full length and leaves the key for
  // ReadKey. The frame carries the starting time, so it went out before the waiting.
  device.Sleep(2001);
  EXPECT_EQ(term.Time().NowMs() - start, 2001);
  ASSERT_EQ(term.Frames().size(), 1u);
  EXPECT_EQ(term.Frames()[0].atMs, start);
  EXPECT_TRUE(device.KeyWaiting());
  EXPECT_EQ(device.ReadKey().ch, 'k');
}

TEST_F(DeviceTest, EscIsDeliveredOnceTheDelayHasPassed) {
  term.Type("\x1b");
  // A lone ESC may be the start of a sequence, so it is held for 30 ms; the rest of the 100 ms is
  // not waited for.
  term.Pass(100);
  std::int64_t start = term.Time().NowMs();
  EXPECT_EQ(device.ReadKey(), (BiosKey{27, 1}));
  EXPECT_EQ(term.Time().NowMs() - start, 30);

  term.Type("\x1b");
  // 10 ms is within the delay, so the three bytes are joined into one key, the down arrow.
  term.Pass(10);
  term.Type("[B");
  EXPECT_EQ(device.ReadKey(), (BiosKey{0, 0x50}));
}

TEST_F(DeviceTest, KeyWaitingNeverBlocks) {
  // The pause is still in the script when KeyWaiting is called, and the clock must not move
  // through it.
  term.Pass(5000);
  std::int64_t start = term.Time().NowMs();
  EXPECT_FALSE(device.KeyWaiting());
  EXPECT_EQ(term.Time().NowMs(), start);
  term.ClearFrames();
}

TEST_F(DeviceTest, KeyWaitingBringsTheScreenUpToDateNowAndThen) {
  Write(1, 1, "1");
  EXPECT_FALSE(device.KeyWaiting()); // first call: sent
  Write(1, 1, "2");
  EXPECT_FALSE(device.KeyWaiting()); // no time has passed: not yet
  EXPECT_EQ(term.Frames().size(), 1u);
  // Exactly the interval, so reaching the limit is enough for the next update.
  term.Time().Advance(TextDevice::kPollFlushMs);
  EXPECT_FALSE(device.KeyWaiting());
  EXPECT_EQ(term.Frames().size(), 2u);
  EXPECT_EQ(term.Screen().Line(1)[0], '2');
}

TEST_F(DeviceTest, MousePressesGoToTheHandlerWithinTheScreen) {
  std::vector<std::tuple<int, int, int>> presses;
  device.SetMouseHandler([&](int mask, int row, int col) { presses.emplace_back(mask, row, col); });
  term.Click(3, 7);
  term.Click(25, 80, MouseButton::right);
  // These reports give the column before the row: column 81 of row 3, then column 3 of row 26.
  // Click takes the row first.
  term.Type("\x1b[<0;81;3M\x1b[<0;3;26M"); // beyond the 80 x 25 screen of a larger terminal
  term.Type("q");
  // The presses are handled on the way to the key and do not make ReadKey return.
  EXPECT_EQ(device.ReadKey().ch, 'q');
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0], std::make_tuple(4, 3, 7));
  EXPECT_EQ(presses[1], std::make_tuple(16, 25, 80));
}

TEST_F(DeviceTest, ResizeAndContinueRepaintEverything) {
  Write(1, 1, "A");
  term.Type("1");
  device.ReadKey();
  term.ResizeTo(30, 100);
  term.Type("2");
  device.ReadKey();
  ASSERT_EQ(term.Frames().size(), 2u);
  // Reset, home and clear are 4 + 3 + 4 = 11 bytes, the start of a full repaint.
  EXPECT_EQ(term.Frames()[1].bytes.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
  EXPECT_EQ(term.Screen().Line(1)[0], 'A');
  // The cells are unchanged, so without a forced repaint no third frame would be sent.
  term.Continue();
  term.Type("3");
  device.ReadKey();
  ASSERT_EQ(term.Frames().size(), 3u);
  EXPECT_EQ(term.Frames()[2].bytes.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
}

// A frame whose rows all show something, save those listed.
Frame FrameWithBlankRows(std::initializer_list<int> blank) {
  Frame f;
  for (int row = 1; row <= kScreenRows; ++row)
    if (std::find(blank.begin(), blank.end(), row) == blank.end()) f.cells.Set(row, 1, 'a', 0x07);
  return f;
}

TEST(TextDevice, TwentyFourRowsLeaveOutTheLowestEmptyRow) {
  Frame colouredBand = FrameWithBlankRows({10, 20});
  // Row 20 now counts as showing something, which leaves row 10 as the lowest empty one.
  colouredBand.cells.Set(20, 40, ' ', 0x17); // blanks on two backgrounds show something
  Frame cursorOn25 = FrameWithBlankRows({12, 25});
  cursorOn25.cursor = CursorStyle::underline;
  // The cursor's row has to stay visible even when it is empty, so row 12 goes instead of 25.
  cursorOn25.cursorRow = 25;
  Frame cursorOn1 = FrameWithBlankRows({});
  cursorOn1.cursor = CursorStyle::block;
  cursorOn1.cursorRow = 1;
  // Of several empty rows the lowest goes: 3, 24 and 25 give 25. With none empty, row 1 goes,
  // unless the cursor stands there, and then row 25.
  struct {
    Frame frame;
    int leftOut;
  } cases[] = {
      {FrameWithBlankRows({3, 24, 25}), 25},
      {FrameWithBlankRows({3, 24}), 24},
      {colouredBand, 10},
      {cursorOn25, 12},
      {FrameWithBlankRows({}), 1}, // the viewer's frame: its top line goes
      {cursorOn1, 25},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RowToLeaveOut(c.frame), c.leftOut);

  Frame f = FrameWithBlankRows({});
  f.cells.Set(7, 2, 'x', 0x07);
  f.cells.SetText(7, 4, "\xC3\xA9", 1, 0x07);     // é
  f.cells.SetText(7, 6, "\xE6\x9D\xB1", 2, 0x07); // a wide character
  f.cursorRow = 8;
  // The rows below 5 move up by one: row 7 becomes 6, the cursor goes from 8 to 7, and row 25 is
  // left blank.
  Frame without = FrameWithoutRow(f, 5);
  EXPECT_EQ(without.cells.Char(6, 2), 'x');
  // Text cells move up with their characters, and leave none behind.
  bool tail = false;
  EXPECT_EQ(without.cells.TextAt(6, 4, tail), "\xC3\xA9");
  EXPECT_EQ(without.cells.TextAt(6, 6, tail), "\xE6\x9D\xB1");
  // Column 7 is the second half of the wide character: it gives the same text, with tail set.
  EXPECT_EQ(without.cells.TextAt(6, 7, tail), "\xE6\x9D\xB1");
  EXPECT_TRUE(tail);
  EXPECT_EQ(without.cells.TextAt(7, 4, tail), "");
  EXPECT_EQ(without.cursorRow, 7);
  EXPECT_EQ(without.cells.Char(25, 1), ' ');
}

TEST(TextDevice, TwentyFourRowsShowAllButOneRowAndTakeClicksWhereTheyPoint) {
  HeadlessTerminal term(HeadlessTerminal::DefaultInfo(), {24, 80});
  TextDevice device(term);
  // A visible cursor on row 1 would make row 25 the one to leave out.
  device.SetCursorShape(TextDevice::kHiddenCursor);
  auto line = [&](int row, std::string_view text) {
    int col = 1;
    for (char c : text)
      device.Display().Set(row, col++, static_cast<std::uint8_t>(c), 0x07);
  };
  for (int row = 1; row <= kScreenRows; ++row)
    line(row, "row " + std::to_string(row));
  std::vector<std::pair<int, int>> presses;
  device.SetMouseHandler([&](int, int row, int col) { presses.emplace_back(row, col); });
  term.Click(1, 3);
  term.Click(24, 5);
  term.Type("\x1b[<0;5;25M"); // below the terminal's last row: nothing there
  term.Type("k");
  EXPECT_EQ(device.ReadKey().ch, 'k');
  // With all 25 rows in use, row 1 goes and terminal row n shows row n + 1. A click on (1, 3)
  // therefore reports (2, 3), and one on (24, 5) reports (25, 5).
  EXPECT_EQ(device.RowLeftOut(), 1);
  EXPECT_EQ(term.Screen().Line(1).substr(0, 6), "row 2 ");
  EXPECT_EQ(term.Screen().Line(24).substr(0, 6), "row 25");
  EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{2, 3}, {25, 5}}));
  EXPECT_TRUE(term.Errors().empty());

  // A row that empties moves the rest back into place, with a short update.
  line(25, "      ");
  term.Type("m");
  device.ReadKey();
  EXPECT_EQ(device.RowLeftOut(), 25);
  EXPECT_EQ(term.Screen().Line(1).substr(0, 6), "row 1 ");
  EXPECT_EQ(term.Screen().Line(24).substr(0, 6), "row 24");
  // No clearing of the screen, although each row has moved.
  EXPECT_EQ(term.Frames().back().bytes.find("\x1b[2J"), std::string::npos);
}

TEST(TextDevice, ASmallTerminalShowsARequestAndNoKeyActsUntilItIsEnlarged) {
  HeadlessTerminal term(HeadlessTerminal::DefaultInfo(), {23, 80});
  TextDevice device(term);
  device.Display().Set(1, 1, 'Z', 0x07);
  term.Type("k\r\x1b[B"); // typed while the screen is too small: ignored
  term.ResizeTo(20, 30);
  term.Click(2, 2);
  term.ResizeTo(24, 80);
  term.Type("n");
  EXPECT_EQ(device.ReadKey().ch, 'n');
  // The request at 80 columns, the same wrapped to 30, and at last the real screen.
  ASSERT_GE(term.Frames().size(), 3u);
  EXPECT_NE(term.Frames()[0].screen.Line(1).find("Please enlarge the terminal to at least 80 x 24"),
            std::string::npos);
  // Wrapped to 30 columns, with the size it has and the way out.
  std::string narrow;
  for (int row = 1; row <= 20; ++row) {
    // Trailing blanks are cut and the rows joined by spaces, so a sentence wrapped over several
    // rows can be found as one. On a blank row find_last_not_of gives npos, and npos + 1 is 0, so
    // nothing is taken from it.
    const std::string text = term.Frames()[1].screen.Line(row);
    EXPECT_LE(text.find_last_not_of(' ') + 1, 30u) << text;
    narrow += text.substr(0, text.find_last_not_of(' ') + 1) + " ";
  }
  EXPECT_NE(narrow.find("it is 30 x 20. To leave Folioframe, press Esc or X."), std::string::npos) << narrow;
  EXPECT_EQ(term.Screen().Line(1)[0], 'Z');
  // The keys typed during the request were dropped, not kept for later.
  EXPECT_FALSE(device.KeyWaiting());
  EXPECT_TRUE(term.Errors().empty());
}

TEST(TextDevice, EscOrXLeaveFromTheRequestToEnlarge) {
  for (std::string_view key : {"\x1b", "x", "X"}) {
    HeadlessTerminal term(HeadlessTerminal::DefaultInfo(), {10, 40});
    TextDevice device(term);
    bool left = false;
    device.SetLeaveHandler([&] {
      // The flag shows that the exception came from this handler. "a" is typed first and must not
      // leave; the pause after the key lets a lone ESC be recognised.
      left = true;
      throw Ended{0};
    });
    term.Type("a");
    term.Type(key);
    term.Pass(100);
    EXPECT_THROW(device.ReadKey(), Ended);
    EXPECT_TRUE(left) << key;
  }
}

TEST_F(DeviceTest, TerminationAndHangupCallTheHandler) {
  term.Signal(SIGTERM);
  // ReadKey has no key to return here, so coming back without the exception is a failure. The
  // device can be used again after the throw, as the second call shows.
  try {
    device.ReadKey();
    FAIL() << "returned";
  } catch (const Ended& e) {
    EXPECT_EQ(e.signo, SIGTERM);
  }
  try {
    device.ReadKey(); // the script is exhausted: the terminal is gone
    FAIL() << "returned";
  } catch (const Ended& e) {
    EXPECT_EQ(e.signo, SIGHUP);
  }
}

TEST_F(DeviceTest, BellGoesOutWithTheScreen) {
  Write(1, 1, "B");
  // Bell sends the pending screen itself, without a wait for input. The bell is the last byte, so
  // the screen is drawn before it sounds.
  device.Bell();
  ASSERT_EQ(term.Frames().size(), 1u);
  EXPECT_EQ(term.Bells(), 1);
  EXPECT_EQ(term.Screen().Line(1)[0], 'B');
  EXPECT_EQ(term.Frames()[0].bytes.back(), '\a');
}

TEST_F(DeviceTest, NothingIsDrawnAfterClose) {
  device.Close();
  EXPECT_TRUE(term.Restored());
  Write(1, 1, "late");
  // Even an explicit flush must write nothing now, as the bytes would land on the screen the
  // terminal was given back with.
  device.Flush();
  EXPECT_TRUE(term.Frames().empty());
  EXPECT_TRUE(term.Errors().empty());
}

} // namespace
