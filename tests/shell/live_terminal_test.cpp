// The live prompter of the built program in tmux, at 80 x 24 and at the
// 40 x 12 of a large-type studio terminal: start, scroll, jump, leave, with
// the terminal as it was found, also after a termination signal.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "shell/tmux_session.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tmux_testing;

namespace {

struct Size {
  int cols, rows;
};

class LiveTerminal : public ::testing::TestWithParam<Size> {};

// The suffix makes test names such as 80x24; the "x" is there because googletest accepts only
// letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Sizes, LiveTerminal, ::testing::Values(Size{80, 24}, Size{40, 12}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.cols) + "x" + std::to_string(size.param.rows);
                         });

// Three scenes of ten lines "L<n> b c d e".
void WriteScript() {
  std::string text;
  for (int i = 1; i <= 30; ++i) {
    // True for 1, 11 and 21, so the scenes open with L1, L11 and L21, the words the jump test
    // waits for.
    if ((i - 1) % 10 == 0) text += "\r\n.V# pic\r\n.A# ";
    text += "L" + std::to_string(i) + " b c d e\r\n\r\n";
  }
  WriteFile("LIVE.ASC", text);
}

// Writes the script the session runs and returns the tmux command that starts it. The inner shell
// stores its own process id and then becomes the program through exec, so prog.pid names the
// program itself. The exit status goes to rc.tmp and is renamed last, so rc never appears half
// written or before modes.after. The final sleep keeps the session open for reading the restored
// screen. args lands inside single quotes and must contain none.
std::string Start(const std::filesystem::path& dir, Size size, const std::string& args) {
  WriteFile("session.sh", "cd '" + dir.string() +
                              "'\n"
                              "echo LEFT-OVER\n"
                              "stty -g > modes.before\n"
                              "sh -c 'echo $$ > prog.pid; exec " +
                              kProgram + " --prompt LIVE.ASC " + args +
                              "'\n"
                              "echo $? > rc.tmp\n"
                              "stty -g > modes.after\n"
                              "mv rc.tmp rc\n"
                              "sleep 60\n");
  return "new-session -d -x " + std::to_string(size.cols) + " -y " + std::to_string(size.rows) + " 'sh " +
         (dir / "session.sh").string() + "'";
}

// The word at the cue arrow, a third of the way down.
std::string Cue(const Tmux& tmux, Size size) {
  const std::string screen = tmux.Screen();
  // Counted from 1 with integer division: row 8 of 24, row 4 of 12.
  const int row = 1 + (size.rows - 1) / 3;
  std::size_t at = 0;
  for (int i = 1; i < row && at != std::string::npos; ++i)
    at = screen.find('\n', at) + 1;
  const std::string line = screen.substr(at, screen.find('\n', at) - at);
  // A line without the arrow comes back whole in the message, which equals no awaited word but
  // shows up in a failed comparison.
  if (line.rfind("\u25BA", 0) != 0) return "(no arrow: " + line + ")";
  // The arrow takes three bytes in UTF-8, so the search for the word starts at byte 3.
  const std::size_t start = line.find_first_not_of(' ', 3);
  return start == std::string::npos ? "" : line.substr(start, line.find(' ', start) - start);
}

bool WaitForCue(const Tmux& tmux, Size size, const std::string& word) {
  // A thousand looks 10 ms apart: at least ten seconds before giving up.
  for (int i = 0; i < 1000; ++i) {
    if (Cue(tmux, size) == word) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_P(LiveTerminal, StartScrollJumpLeave) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  const Size size = GetParam();
  ScratchDir dir;
  WriteScript();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Start(dir.Path(), size, "--spacing single --speed 600")));
  ASSERT_TRUE(tmux.WaitFor("PAUSED")) << tmux.Screen();
  EXPECT_EQ(Cue(tmux, size), "L1") << tmux.Screen();
  tmux.Keys("Space"); // five words at 600 a minute: a line each half second
  EXPECT_TRUE(WaitForCue(tmux, size, "L3")) << tmux.Screen();
  // Pausing first keeps the cue from moving on by itself before the jump.
  ASSERT_TRUE(tmux.Step("Escape", "PAUSED"));
  tmux.Keys("3 Enter");
  EXPECT_TRUE(WaitForCue(tmux, size, "L21")) << tmux.Screen();
  tmux.Keys("PgUp");
  EXPECT_TRUE(WaitForCue(tmux, size, "L11")) << tmux.Screen();
  tmux.Keys("q");
  EXPECT_TRUE(EndedWith(0));
  // This was echoed before the program started, so seeing it means the earlier screen is back.
  EXPECT_TRUE(tmux.WaitFor("LEFT-OVER")) << tmux.Screen();
}

TEST_P(LiveTerminal, ASignalWhileScrollingRestoresTheTerminal) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  const Size size = GetParam();
  ScratchDir dir;
  WriteScript();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Start(dir.Path(), size, "--duration 0:30")));
  ASSERT_TRUE(tmux.WaitFor("PAUSED"));
  tmux.Keys("Space");
  // Once the pause mark is gone the signal arrives during scrolling, not at the initial stop.
  ASSERT_TRUE(tmux.WaitGone("PAUSED"));
  ASSERT_TRUE(SignalProgram(SIGTERM));
  // 143, as a shell reports a process ended by SIGTERM, which is 15.
  EXPECT_TRUE(EndedWith(128 + SIGTERM));
  EXPECT_TRUE(tmux.WaitFor("LEFT-OVER")) << tmux.Screen();
}

} // namespace
