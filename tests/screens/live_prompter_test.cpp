// The live prompter on the headless terminal, its clock scripted: the steps
// come when the pace says, and every key leaves the right word at the cue.
#include "screens/live_prompter.h"

#include <csignal>
#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"
#include "test_dir.h"

using namespace testing_support;
using platform::HeadlessTerminal;
namespace keys = platform::keys;

namespace {

// One paragraph a source line: "L<n> b c d e" (five words), scenes as asked.
std::string Lines(int count, int perScene = 0) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i == 1 || (perScene > 0 && (i - 1) % perScene == 0)) text += "\r\n.V# pic\r\n.A# ";
    text += "L" + std::to_string(i) + " b c d e\r\n\r\n";
  }
  return text;
}

struct Live {
  explicit Live(const std::string& script, platform::TerminalSize size = {25, 80},
                screens::LivePrompterOptions liveOptions = {}, std::string spacing = "Single")
      : term(HeadlessTerminal::DefaultInfo(), size), options(liveOptions) {
    WriteFile("LIVE.ASC", script);
    source.lineSpacing = std::move(spacing);
    EXPECT_TRUE(source.Load("LIVE.ASC", formatter::SilentEvents()));
  }
  void Run() {
    screens::RunLivePrompter(term, source, options, [](int signo) { throw signo; });
  }
  // The screen as it stood at `ms` on the scripted clock.
  const platform::ScreenImage& At(std::int64_t ms) const {
    const platform::ScreenImage* last = nullptr;
    for (const auto& frame : term.Frames())
      if (frame.atMs <= ms) last = &frame.screen;
    EXPECT_NE(last, nullptr);
    return *last;
  }
  // The text at the cue row: the first word after the arrow.
  static std::string Cue(const platform::ScreenImage& screen) {
    const int row = 1 + (screen.rows - 1) / 3;
    if (row > screen.rows) return "(too small)";
    const std::string line = screen.Line(row);
    if (line.substr(0, 3) != "\u25BA") return "(no arrow) " + line;
    const std::size_t start = line.find_first_not_of(' ', 3);
    if (start == std::string::npos) return "";
    return line.substr(start, line.find(' ', start) - start);
  }
  std::string CueAt(std::int64_t ms) const { return Cue(At(ms)); }
  // When the cue first showed `word`, or -1.
  std::int64_t FirstTime(const std::string& word) const {
    for (const auto& frame : term.Frames())
      if (Cue(frame.screen) == word) return frame.atMs;
    return -1;
  }

  HeadlessTerminal term;
  prompter::LiveSource source;
  screens::LivePrompterOptions options;
};

// The clock starts at 1000 ms. At 150 words a minute a five-word line takes
// two seconds.
TEST(LivePrompter, StepsComeAtThePaceSetByTheClock) {
  ScratchDir dir;
  Live live(Lines(40));
  live.term.Type(" ");
  live.term.Pass(60000);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(1000), "L1");
  for (int line = 2; line <= 30; ++line)
    EXPECT_EQ(live.FirstTime("L" + std::to_string(line)), 1000 + 2000 * (line - 1)) << line;
  // Each step moved the text with the terminal's scroll region.
  EXPECT_GE(live.term.Scrolls(), 29);
  EXPECT_TRUE(live.term.Errors().empty()) << live.term.Errors().front();
  const std::string status = live.At(61000).Line(25);
  EXPECT_NE(status.find("Scene 1"), std::string::npos) << status;
  EXPECT_NE(status.find("1:00 run"), std::string::npos) << status;
  EXPECT_NE(status.find("0:20 left"), std::string::npos) << status; // 10 lines of 2 s
}

TEST(LivePrompter, PauseAndSpeedChangesKeepThePlace) {
  ScratchDir dir;
  Live live(Lines(40));
  live.term.Type(" ");
  live.term.Pass(3000);       // 7.5 words: L2, half read
  live.term.Type("\x1b[15~"); // F5
  live.term.Pass(10000);
  live.term.Type("\r"); // resumes at 14000: L3 at 15000
  live.term.Pass(1500);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type(keys::up);
  live.term.Type(keys::right); // 170 words a minute, paused
  live.term.Pass(450);
  live.term.Type(" "); // at 16000, 11.25 words: 3.75 to L4 at 170
  live.term.Pass(3000);
  live.term.Type("+-");
  live.term.Type(keys::left);
  live.term.Type(keys::down); // 150
  live.term.Pass(100);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(13999), "L2");
  EXPECT_EQ(live.FirstTime("L3"), 15000);
  EXPECT_EQ(live.CueAt(15999), "L3");
  EXPECT_NE(live.At(15600).Line(25).find("170 wpm"), std::string::npos);
  // Esc counts once the 30 ms that tell it from a key's sequence are over:
  // paused at 15530, 11.325 words read, 3.675 to L4 at 170 a minute.
  EXPECT_EQ(live.FirstTime("L4"), 16000 + 1298);
  EXPECT_NE(live.At(19050).Line(25).find("150 wpm"), std::string::npos);
}

TEST(LivePrompter, ScenesByPageKeysNumberAndHome) {
  ScratchDir dir;
  Live live(".SN 4" + Lines(12, 3)); // scenes 4 to 7, three lines each
  live.term.Pass(10);
  for (std::string_view key :
       {keys::pgDn, keys::pgDn, keys::pgUp, std::string_view("7\r"), std::string_view("9\r"), keys::home}) {
    live.term.Type(key); // at 1010, 1020, ...
    live.term.Pass(10);
  }
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(1005), "L1");
  EXPECT_EQ(live.CueAt(1015), "L4");
  EXPECT_EQ(live.CueAt(1025), "L7");
  EXPECT_EQ(live.CueAt(1035), "L4");
  EXPECT_EQ(live.CueAt(1045), "L10");
  EXPECT_NE(live.At(1045).Line(25).find("Scene 7"), std::string::npos);
  EXPECT_EQ(live.CueAt(1055), "L10");
  EXPECT_NE(live.At(1055).Line(25).find("No scene 9"), std::string::npos);
  EXPECT_EQ(live.CueAt(1065), "L1");
  // The scene's number stands on the empty line above its first line.
  const platform::ScreenImage& screen = live.At(1045);
  EXPECT_EQ(screen.Line(8).substr(0, 4), "  7 ");
}

TEST(LivePrompter, BlankingReverseAndTheWheel) {
  ScratchDir dir;
  Live live(Lines(40));
  live.term.Type(" ");
  live.term.Pass(1000);
  live.term.Type("b");
  live.term.Pass(4000); // scrolling on, unseen
  live.term.Type(".");
  live.term.Pass(10);
  live.term.Type("R");
  live.term.Pass(10);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Click(5, 5, platform::MouseButton::wheelDown);
  live.term.Pass(10);
  live.term.Click(5, 5, platform::MouseButton::wheelUp);
  live.term.Click(5, 5, platform::MouseButton::wheelUp);
  live.term.Pass(10);
  live.term.Type("q");
  live.Run();
  const platform::ScreenImage& blank = live.At(4000);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(blank.Line(row), std::string(80, ' ')) << row;
  EXPECT_EQ(live.CueAt(6000), "L3"); // 5 s from the start: 12.5 words
  EXPECT_EQ(live.At(6015).Attr(9, 3), 0x70);
  EXPECT_EQ(live.At(6005).Attr(9, 3), 0x0F);
  // Esc pauses at 6050 (12.6 words: L3); the wheel at 6070 and 6080.
  EXPECT_EQ(live.CueAt(6075), "L4");
  EXPECT_EQ(live.CueAt(6085), "L2");
}

TEST(LivePrompter, ResizingRewrapsAndKeepsTheWordAtTheCue) {
  ScratchDir dir;
  // Long paragraphs, so the wrap differs with the width.
  std::string text = ".A# ";
  for (int i = 0; i < 400; ++i)
    text += "w" + std::to_string(i) + (i % 8 == 7 ? "\r\n" : " ");
  Live live(text, {25, 80}, {}, "Double");
  live.term.Type(" ");
  live.term.Pass(40000); // 100 words
  live.term.ResizeTo(12, 40);
  live.term.Pass(10);
  live.term.ResizeTo(6, 20);
  live.term.Pass(10);
  live.term.ResizeTo(5, 20); // too small: a request, no prompting
  live.term.Pass(10);
  live.term.ResizeTo(30, 100);
  live.term.Pass(10);
  live.term.Type("qq");
  live.Run();
  auto hasWord = [](const platform::ScreenImage& screen, int row, const std::string& word) {
    const std::string line = screen.Line(row) + " ";
    return line.find(" " + word + " ") != std::string::npos;
  };
  // 100 words read: the cue line, or the text line just above an empty
  // one, holds w100.
  for (std::int64_t at : {40999, 41005, 41015, 41035}) {
    const platform::ScreenImage& screen = live.At(at);
    const int cue = 1 + (screen.rows - 1) / 3;
    EXPECT_TRUE(hasWord(screen, cue, "w100") || hasWord(screen, cue - 1, "w100")) << at << "\n"
                                                                                  << screen.Text();
  }
  EXPECT_EQ(live.At(41025).Line(1).substr(0, 17), "Enlarge to 20 x 6");
  EXPECT_TRUE(live.term.Errors().empty()) << live.term.Errors().front();
}

TEST(LivePrompter, QLeavesAtOnceWhenPausedAndOnASecondQWhileScrolling) {
  ScratchDir dir;
  Live live(Lines(40));
  live.term.Type(" ");
  live.term.Pass(100);
  live.term.Type("q");
  live.term.Pass(2500); // too late for a second Q
  live.term.Type("q");
  live.term.Pass(100);
  live.term.Type(keys::esc); // pauses, never leaves
  live.term.Pass(100);
  live.term.Type(keys::esc);
  live.term.Pass(100);
  live.term.Type("Q");
  live.term.Pass(1000);
  live.term.Type("x"); // left before this
  live.Run();
  EXPECT_FALSE(live.term.ScriptDone());
  EXPECT_NE(live.At(1150).Line(25).find("Press Q or Ctrl-C again to leave"), std::string::npos);
  EXPECT_NE(live.At(3800).Line(25).find("PAUSED"), std::string::npos);
}

TEST(LivePrompter, ATerminationSignalEndsIt) {
  ScratchDir dir;
  Live live(Lines(5));
  live.term.Type(" ");
  live.term.Pass(100);
  live.term.Signal(SIGTERM);
  int signal = 0;
  try {
    live.Run();
  } catch (int signo) {
    signal = signo;
  }
  EXPECT_EQ(signal, SIGTERM);
}

TEST(LivePrompter, AScriptWithoutAudioTextAndATerminalTooSmallAtTheStart) {
  ScratchDir dir;
  {
    Live live(".V# only pictures\r\n");
    for (std::string_view key : {std::string_view(" "), keys::pgDn, keys::pgUp, std::string_view("3\r"),
                                 keys::home, std::string_view("+")}) {
      live.term.Type(key);
      live.term.Pass(10);
    }
    live.term.Click(5, 5, platform::MouseButton::wheelDown);
    live.term.Type("q");
    live.Run();
    EXPECT_NE(live.At(1100).Line(25).find("PAUSED"), std::string::npos); // the end is the start
  }
  // Started at 10 x 4: the pace and the place are taken once it is big enough.
  screens::LivePrompterOptions options;
  options.durationSeconds = 60;
  options.startScene = 2;
  Live live(Lines(20, 10), {4, 10}, options);
  live.term.Type(" "); // too small: only Q acts
  live.term.Pass(10);
  live.term.ResizeTo(25, 80);
  live.term.Pass(10);
  live.term.Type(" ");
  live.term.Pass(7000);
  live.term.Type("qq");
  live.Run();
  EXPECT_EQ(live.At(1005).Line(1), "Enlarge to");
  EXPECT_EQ(live.At(1005).Line(2), "20 x 6    ");
  EXPECT_EQ(live.CueAt(1015), "L11");
  EXPECT_EQ(live.FirstTime("L12"), 1020 + 6000);
}

TEST(LivePrompter, AUtf8ScriptShowsItsCharacters) {
  ScratchDir dir;
  // The wrap counts cells, not bytes: on 80 columns the French line takes
  // 70 cells, where its bytes would take 75, and the Japanese one stands
  // whole, not cut inside a character.
  const struct {
    int cols;
    const char* line;
  } cases[] = {
      {60, "ZO\u00cb (V.O.): Chaque matin, \u00e0 six heures, la m\u00eame"},
      {80, "la m\u00eame question: qu\u2019est-ce qu\u2019on"},
      {80,
       "\u5e97\u9577\uff08V.O.\uff09\uff1a\u6bce\u671d\u516d\u6642\u3001\u540c\u3058\u8cea\u554f\u3092\u3057"
       "\u307e\u3059\u3002\u4eca\u65e5\u306f\u4f55\u3092\u51fa\u305d\u3046\u304b\u3002"},
  };
  for (const auto& c : cases) {
    Live live(testing_support::ReadFile(FOLIOFRAME_SOURCE_DIR "/examples/CAFE.ASC"), {25, c.cols});
    live.term.Type("q");
    live.Run();
    // A line of the screen ends with the text.
    const platform::ScreenImage& screen = live.At(1000);
    bool found = false;
    for (int row = 1; row <= screen.rows; ++row) {
      std::string line = screen.Line(row);
      line.erase(line.find_last_not_of(' ') + 1);
      found = found || line.ends_with(c.line);
    }
    EXPECT_TRUE(found) << c.cols << " columns:\n" << screen.Text();
    EXPECT_TRUE(live.term.Errors().empty()) << live.term.Errors().front();
  }
}

TEST(LivePrompter, DurationSetsThePaceAndStartSceneThePlace) {
  ScratchDir dir;
  screens::LivePrompterOptions options;
  options.durationSeconds = 60; // the 50 words from scene 2 on in a minute
  options.startScene = 2;
  Live live(Lines(20, 10), {25, 80}, options);
  live.term.Type(" ");
  live.term.Pass(100000);
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(1000), "L11");
  EXPECT_EQ(live.FirstTime("L12"), 1000 + 6000); // five words at 50 a minute
  EXPECT_NE(live.At(1000).Line(25).find("1:00 left"), std::string::npos) << live.At(1000).Line(25);
  // The end: the text stands on the last line, paused.
  EXPECT_EQ(live.CueAt(100000), "L20");
  EXPECT_NE(live.At(100000).Line(25).find("PAUSED"), std::string::npos);
}

} // namespace

namespace {

TEST(LivePrompter, ADurationThePaceLimitsCannotKeepIsToldUntilAKey) {
  ScratchDir dir;
  screens::LivePrompterOptions options;
  options.durationSeconds = 1; // 100 words in a second
  Live live(Lines(20, 10), {25, 80}, options);
  live.term.Type("x");
  live.term.Pass(5000);
  live.term.Type("q");
  live.Run();
  ASSERT_GE(live.term.Frames().size(), 2u);
  const std::string start = live.term.Frames().front().screen.Line(25);
  EXPECT_NE(start.find("0:01 needs 6,000 words a minute: running at 990"), std::string::npos) << start;
  EXPECT_NE(start.find("PAUSED"), std::string::npos) << start;
  const std::string later = live.term.Frames().back().screen.Line(25);
  EXPECT_EQ(later.find("needs"), std::string::npos) << later;
  EXPECT_NE(later.find("0:06 left"), std::string::npos) << later; // 100 words at 990 a minute: 6.06 s
}

TEST(LivePrompter, DurationPaceLimits) {
  const struct {
    double words;
    int seconds;
    double pace;
    std::string told;
  } cases[] = {
      {100, 60, 100, ""},
      {70, 1, 990, "0:01 needs 4,200 words a minute: running at 990"},
      {1, 600, 10, "10:00 needs 0 words a minute: running at 10"},
      {5, 60, 10, "1:00 needs 5 words a minute: running at 10"},
      {16500, 1000, 990, ""},
      {1234567, 60, 990, "1:00 needs 1,234,567 words a minute: running at 990"},
  };
  for (const auto& c : cases) {
    const prompter::DurationPace pace = prompter::PaceForDuration(c.words, c.seconds);
    EXPECT_DOUBLE_EQ(pace.wordsPerMinute, c.pace) << c.words;
    EXPECT_EQ(prompter::PaceHeldNotice(c.seconds, pace), c.told) << c.words;
  }
}

} // namespace

namespace {

// The status line of the first frame.
std::string FirstStatus(const Live& live) {
  return live.term.Frames().front().screen.Line(live.term.Frames().front().screen.rows);
}

} // namespace

// At the start the time left is the timing report's running time of the
// script; the scene's time left stands beside it.
TEST(LivePrompter, TheTimeLeftIsTheTimingModels) {
  ScratchDir dir;
  const struct {
    const char* name;
    const char* left;    // the report's total (see the timing tests)
    const char* inScene; // the first scene's length
  } cases[] = {{"NATURE.ASC", "0:34 left", "0:05 in scene"},
               {"SPOT30.ASC", "0:11 left", "0:03 in scene"},
               {"TRAINING.ASC", "0:29 left", "0:05 in scene"},
               {"CAFE.ASC", "0:13 left", "0:05 in scene"}};
  for (const auto& c : cases) {
    Live live(ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + c.name));
    live.term.Type("q");
    live.Run();
    const std::string status = FirstStatus(live);
    EXPECT_NE(status.find(c.left), std::string::npos) << c.name << ": " << status;
    EXPECT_NE(status.find(c.inScene), std::string::npos) << c.name << ": " << status;
    EXPECT_NE(status.find("150 wpm"), std::string::npos) << c.name << ": " << status;
  }
}

// Unspaced text takes its characters' time (300 a minute), a label none,
// and the speed is a pace factor on it: at 300 words a minute the same
// text takes half.
TEST(LivePrompter, UnspacedTextAndLabelsTakeTheModelsTime) {
  ScratchDir dir;
  std::string japanese;
  for (int i = 0; i < 70; ++i)
    japanese += "\u65e5";
  const std::string script = ".A# NARRATOR: " + japanese + "\r\n\r\nnext words\r\n";
  for (int speed : {150, 300}) {
    screens::LivePrompterOptions options;
    options.wordsPerMinute = speed;
    Live live(script, {25, 80}, options);
    live.term.Type(" ");
    live.term.Pass(30000);
    live.term.Type(keys::esc);
    live.term.Pass(50);
    live.term.Type("q");
    live.Run();
    // 70 characters at 300 a minute are 14 s.
    EXPECT_EQ(live.FirstTime("next"), 1000 + 14000 * 150 / speed) << speed;
  }
}

TEST(LivePrompter, TheSceneTimeLeftCountsDown) {
  ScratchDir dir;
  Live live(Lines(4, 2)); // two scenes of two lines, 4 s each
  live.term.Type(" ");
  live.term.Pass(5000);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("q");
  live.Run();
  const std::string start = live.At(1000).Line(25);
  EXPECT_NE(start.find("0:08 left  0:04 in scene"), std::string::npos) << start;
  const std::string later = live.At(6000).Line(25);
  EXPECT_NE(later.find("Scene 2"), std::string::npos) << later;
  EXPECT_NE(later.find("0:03 left  0:03 in scene"), std::string::npos) << later;
}

// A countdown in big digits before each start from paused; the text moves
// when it ends.
TEST(LivePrompter, ACountdownBeforeEachStart) {
  ScratchDir dir;
  screens::LivePrompterOptions options;
  options.countdownSeconds = 3;
  Live live(Lines(20), {25, 80}, options);
  live.term.Type(" ");
  live.term.Pass(6000); // L2 at 1000 + 3000 + 2000
  live.term.Type(" ");  // paused at 7000, a second into L2
  live.term.Pass(1000);
  live.term.Type(" "); // counts down again: L3 at 8000 + 3000 + 1000
  live.term.Pass(5000);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("q");
  live.Run();
  auto bigDigitRows = [&](std::int64_t ms) {
    int rows = 0;
    for (int row = 1; row < 25; ++row)
      if (live.At(ms).Line(row).find("\u2588") != std::string::npos) ++rows;
    return rows;
  };
  EXPECT_EQ(bigDigitRows(1500), 5);
  // A 3: a full top row, then the right column, a middle bar.
  const std::size_t left = live.At(1500).Line(10).find("\u2588\u2588\u2588");
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(live.At(1500).Line(11).substr(left, 5), "  \u2588");
  EXPECT_EQ(live.At(1500).Line(12).substr(left, 7), " \u2588\u2588");
  EXPECT_EQ(live.At(2500).Line(11).substr(left, 5), "  \u2588"); // a 2
  EXPECT_EQ(live.At(2500).Line(13).substr(left, 5), "\u2588  ");
  EXPECT_EQ(bigDigitRows(3500), 5);
  EXPECT_EQ(bigDigitRows(4000), 0);
  EXPECT_EQ(live.CueAt(4000), "L1");
  EXPECT_EQ(live.FirstTime("L2"), 6000);
  EXPECT_EQ(bigDigitRows(9000), 5);
  EXPECT_EQ(live.FirstTime("L3"), 12000);
}

// Backspace goes back to the start of the scene at the cue, for a retake;
// PgUp still goes to the scene before.
TEST(LivePrompter, BackspaceRestartsTheScene) {
  ScratchDir dir;
  Live live(Lines(9, 3)); // scenes of three lines, 6 s each
  live.term.Type(" ");
  live.term.Pass(9000); // L5, half read
  live.term.Type(keys::backspace);
  live.term.Pass(1000);
  live.term.Type(keys::pgUp);
  live.term.Pass(10);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(9999), "L5");
  const std::string restarted = live.At(10000).Line(25);
  EXPECT_NE(restarted.find("Scene 2"), std::string::npos) << restarted;
  EXPECT_NE(restarted.find("0:06 in scene"), std::string::npos) << restarted;
  EXPECT_NE(live.At(11005).Line(25).find("Scene 1"), std::string::npos) << live.At(11005).Line(25);
}

// Nobody can read a terminal too small, nor one of a stopped program: the
// text holds, and goes on from the same word.
TEST(LivePrompter, TheTextHoldsWhileNobodyCanSeeIt) {
  ScratchDir dir;
  {
    Live live(Lines(20));
    live.term.Type(" ");
    live.term.Pass(1000); // half of L1
    live.term.ResizeTo(5, 20);
    live.term.Pass(10000);
    live.term.ResizeTo(25, 80);
    live.term.Pass(3000);
    live.term.Type(keys::esc);
    live.term.Pass(50);
    live.term.Type("q");
    live.Run();
    EXPECT_EQ(live.FirstTime("L2"), 12000 + 1000);
  }
  {
    Live live(Lines(20));
    live.term.Type(" ");
    live.term.Pass(500);
    live.term.Continue(60000); // stopped with half a second of L1 read
    live.term.Pass(3000);
    live.term.Type(keys::esc);
    live.term.Pass(50);
    live.term.Type("q");
    live.Run();
    // L1 still at the cue, no time run: it goes on from the word last shown
    // (at most a line's time from where the stop came), never 60 s ahead.
    EXPECT_EQ(live.CueAt(61500), "L1");
    EXPECT_NE(live.At(61500).Line(25).find("0:00 run"), std::string::npos) << live.At(61500).Line(25);
    EXPECT_GE(live.FirstTime("L2"), 61500 + 1500);
    EXPECT_LE(live.FirstTime("L2"), 61500 + 2000);
  }
}

// --duration over --start-scene and --stop-scene: the pace reads the range
// in the time, and the text stops at its end.
TEST(LivePrompter, ADurationOverARangeOfScenes) {
  ScratchDir dir;
  screens::LivePrompterOptions options;
  options.durationSeconds = 8; // scene 2's 4 s at half the pace
  options.startScene = 2;
  options.stopScene = 2;
  Live live(Lines(6, 2), {25, 80}, options);
  live.term.Type(" ");
  live.term.Pass(20000);
  live.term.Type("q");
  live.Run();
  const std::string start = live.At(1000).Line(25);
  EXPECT_NE(start.find("0:08 left"), std::string::npos) << start;
  EXPECT_NE(start.find("75 wpm"), std::string::npos) << start;
  EXPECT_EQ(live.FirstTime("L4"), 1000 + 4000);
  const std::string end = live.At(20000).Line(25);
  EXPECT_NE(end.find("0:00 left"), std::string::npos) << end;
  EXPECT_NE(end.find("PAUSED"), std::string::npos) << end;
  EXPECT_EQ(live.FirstTime("L5"), -1);
}

// The take reads what the script held when it began: deleting the script
// and editing a file it chains to during the take changes nothing, at any
// width it is wrapped to afterwards.
TEST(LivePrompter, AResizeRewrapsTheTextReadAtTheStartWhateverBecomesOfItsFiles) {
  ScratchDir dir;
  std::string part2;
  for (int i = 7; i <= 12; ++i)
    part2 += (i == 7 ? ".V# pic\r\n.A# L" : "L") + std::to_string(i) + " b c d e\r\n\r\n";
  WriteFile("PART2.ASC", part2);
  Live live(Lines(6) + ".CH PART2.ASC\r\n");
  ASSERT_EQ(std::remove("LIVE.ASC"), 0);
  WriteFile("PART2.ASC", ".A# EDITED\r\n");
  live.term.Pass(10);
  live.term.ResizeTo(25, 60);
  live.term.Pass(10);
  live.term.Type("2\r");
  live.term.Pass(10);
  live.term.ResizeTo(30, 70);
  live.term.Pass(10);
  live.term.Type("q");
  live.Run();
  EXPECT_EQ(live.CueAt(1015), "L1");
  EXPECT_EQ(live.CueAt(1025), "L7");
  const platform::ScreenImage& last = live.At(1035);
  EXPECT_EQ(last.cols, 70);
  EXPECT_EQ(Live::Cue(last), "L7");
  EXPECT_EQ(last.Line(1 + 29 / 3 + 1).substr(0, 14), "  L8 b c d e  ");
  for (int row = 1; row <= last.rows; ++row)
    EXPECT_EQ(last.Line(row).find("EDITED"), std::string::npos) << row;
  EXPECT_TRUE(live.term.Errors().empty());
}

// Paused, the row above the status line tells the keys, as much of them as
// the width holds; running, it is text again.
TEST(LivePrompter, AHelpLineWhilePausedFitsTheWidth) {
  const struct {
    int cols;
    std::string help;
  } cases[] = {
      {80, "Space start  Up/Down speed  PgUp/PgDn scene  Q leave  ? keys"},
      {56, "Space start  Up/Down speed  PgUp/PgDn scene  Q leave"},
      {45, "Space start  Up/Dn speed  Q leave  ? keys"},
      {22, "Space start  Q leave"},
      {20, "Spc go  Q quit"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    Live live(Lines(40), {12, c.cols});
    live.term.Pass(10);
    live.term.Type(" ");
    live.term.Pass(5000);
    live.term.Type("q");
    live.term.Type("q");
    live.Run();
    const std::string paused = live.At(1005).Line(11);
    EXPECT_EQ(paused.substr(0, c.help.size() + 1), " " + c.help) << c.cols;
    EXPECT_LE(c.help.size() + 2, static_cast<std::size_t>(c.cols));
    EXPECT_EQ(live.At(5000).Line(11).find("Space"), std::string::npos) << c.cols;
  }
}

// "?" pauses and lists every key; the key that closes the list does nothing
// else, so a Q there does not leave.
TEST(LivePrompter, QuestionMarkListsTheKeysUntilAnyKey) {
  ScratchDir dir;
  Live live(Lines(40));
  live.term.Type(" ");
  live.term.Pass(3000);
  live.term.Type("?");
  live.term.Pass(5000);
  live.term.Type("q"); // closes the list
  live.term.Pass(100);
  live.term.Type("q"); // paused: leaves
  live.term.Pass(100);
  live.term.Type("x");
  live.Run();
  EXPECT_FALSE(live.term.ScriptDone());
  const platform::ScreenImage& keys = live.At(7000);
  std::string all;
  for (int row = 1; row <= keys.rows; ++row)
    all += keys.Line(row) + "\n";
  for (const char* expected : {"Keys of the live prompter", "Ctrl-C", "Backspace", "reverse the colours",
                               "Any key closes this"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  EXPECT_EQ(live.CueAt(7000), live.CueAt(4000)); // held while listed
  EXPECT_EQ(live.At(8050).Line(8).find("Keys of"), std::string::npos);
  EXPECT_NE(live.At(8050).Line(25).find("PAUSED"), std::string::npos);
}

// Ctrl-C is Q: at once when paused; while running, a second within two
// seconds, either key.
TEST(LivePrompter, CtrlCLeavesAsQDoes) {
  {
    ScratchDir dir;
    Live live(Lines(40));
    live.term.Pass(10);
    live.term.Type("\x03");
    live.term.Type("x");
    live.Run();
    EXPECT_FALSE(live.term.ScriptDone());
  }
  {
    ScratchDir dir;
    Live live(Lines(40));
    live.term.Type(" ");
    live.term.Pass(1000);
    live.term.Type("\x03");
    live.term.Pass(1500);
    live.term.Type("q"); // within two seconds: leaves
    live.term.Type("x");
    live.Run();
    EXPECT_FALSE(live.term.ScriptDone());
    EXPECT_NE(live.At(2500).Line(25).find("Press Q or Ctrl-C again to leave"), std::string::npos)
        << live.At(2500).Line(25);
    EXPECT_EQ(live.At(2500).Line(25).find("PAUSED"), std::string::npos); // still running
  }
}

// The "_" markers underline their words on the screen as on paper, the
// blank between two underlined words too.
TEST(LivePrompter, UnderlinedTextIsShownUnderlined) {
  ScratchDir dir;
  Live live("\r\n.A# one _two three_ four\r\n");
  live.term.Pass(10);
  live.term.Type("q");
  live.Run();
  const platform::ScreenImage& screen = live.At(1005);
  const int row = 1 + 24 / 3;
  ASSERT_EQ(screen.Line(row).substr(0, 22), "\u25BA one two three four");
  std::string marks;
  for (int col = 3; col <= 22; ++col)
    marks += screen.At(row, col).pen.underline ? '_' : ' ';
  EXPECT_EQ(marks, "    _________       ");
}

// With double spacing the arrow points at text at every moment: the text
// moves on by a line and its spacing at once.
TEST(LivePrompter, WithDoubleSpacingTheArrowStandsOnText) {
  ScratchDir dir;
  std::string script = "\r\n.A# ";
  for (int i = 1; i <= 30; ++i)
    script += "w" + std::to_string(i) + " x x x x x x x x x x x x x x x x x\r\n";
  Live live(script, {25, 40}, {}, "Double");
  live.term.Type(" ");
  live.term.Pass(60000);
  live.term.Type(keys::esc);
  live.term.Pass(50);
  live.term.Type("qq");
  live.Run();
  int frames = 0;
  for (const auto& frame : live.term.Frames()) {
    ++frames;
    EXPECT_NE(Live::Cue(frame.screen), "") << frame.atMs;
  }
  EXPECT_GT(frames, 40);
  EXPECT_TRUE(live.term.Errors().empty());
}
