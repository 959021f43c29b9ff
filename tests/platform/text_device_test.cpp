#include "platform/text_device.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/headless_terminal.h"

using namespace platform;

namespace {

struct Ended {
  int signo;
};

class DeviceTest : public ::testing::Test {
protected:
  DeviceTest() : device(term) {
    device.SetTerminationHandler([](int signo) { throw Ended{signo}; });
    device.SetCursorShape(TextDevice::kHiddenCursor);
  }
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
  EXPECT_EQ(term.Frames()[1].bytes, "\x1b[HJ");
  EXPECT_EQ(term.Screen().Line(1).substr(0, 5), "Jello");
  EXPECT_TRUE(term.Errors().empty());
}

TEST_F(DeviceTest, TimedWaitSendsTheScreenAndKeepsTypedKeys) {
  Write(2, 1, "note");
  term.Type("k");
  std::int64_t start = term.Time().NowMs();
  device.Sleep(2001);
  EXPECT_EQ(term.Time().NowMs() - start, 2001);
  ASSERT_EQ(term.Frames().size(), 1u);
  EXPECT_EQ(term.Frames()[0].atMs, start);
  EXPECT_TRUE(device.KeyWaiting());
  EXPECT_EQ(device.ReadKey().ch, 'k');
}

TEST_F(DeviceTest, EscIsDeliveredOnceTheDelayHasPassed) {
  term.Type("\x1b");
  term.Pass(100);
  std::int64_t start = term.Time().NowMs();
  EXPECT_EQ(device.ReadKey(), (BiosKey{27, 1}));
  EXPECT_EQ(term.Time().NowMs() - start, 30);

  term.Type("\x1b");
  term.Pass(10);
  term.Type("[B");
  EXPECT_EQ(device.ReadKey(), (BiosKey{0, 0x50}));
}

TEST_F(DeviceTest, KeyWaitingNeverBlocks) {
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
  term.Type("\x1b[<0;81;3M\x1b[<0;3;26M"); // beyond the 80 x 25 screen of a larger terminal
  term.Type("q");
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
  EXPECT_EQ(term.Frames()[1].bytes.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
  EXPECT_EQ(term.Screen().Line(1)[0], 'A');
  term.Continue();
  term.Type("3");
  device.ReadKey();
  ASSERT_EQ(term.Frames().size(), 3u);
  EXPECT_EQ(term.Frames()[2].bytes.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
}

TEST(TextDevice, ASmallTerminalShowsARequestUntilItIsEnlarged) {
  HeadlessTerminal term(HeadlessTerminal::DefaultInfo(), {24, 80});
  TextDevice device(term);
  device.Display().Set(1, 1, 'Z', 0x07);
  term.Type("k"); // typed while the screen is too small: kept
  term.ResizeTo(25, 79);
  term.ResizeTo(25, 80);
  device.Flush();
  ASSERT_EQ(term.Frames().size(), 3u);
  EXPECT_NE(term.Frames()[0].screen.Line(1).find("enlarge the terminal to 80 x 25 (it is 80 x 24)"),
            std::string::npos);
  EXPECT_NE(term.Frames()[1].screen.Line(1).find("(it is 79 x 25)"), std::string::npos);
  EXPECT_EQ(term.Screen().Line(1)[0], 'Z');
  EXPECT_TRUE(device.KeyWaiting());
  EXPECT_EQ(device.ReadKey().ch, 'k');
}

TEST_F(DeviceTest, TerminationAndHangupCallTheHandler) {
  term.Signal(SIGTERM);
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
  device.Flush();
  EXPECT_TRUE(term.Frames().empty());
  EXPECT_TRUE(term.Errors().empty());
}

} // namespace
