// The timing model: the reading rules, the running-time texts, the timings
// of the example scripts counted by hand, and the scenes numbered as the
// two-column script numbers them.
#include "formatter/timing.h"

#include <gtest/gtest.h>

#include "support/format_run.h"
#include "test_dir.h"

using namespace testing_support;
using formatter::Milliseconds;
using formatter::ScriptTiming;
using formatter::SpokenCount;
using formatter::SpokenText;

namespace {

TEST(RunningTime, ParsesTheFormsAScriptWritesAndRoundsHalfUp) {
  struct {
    const char* text;
    std::optional<Milliseconds> ms;
  } parses[] = {
      {"0:30", 30000}, {":30", 30000},    {"3", 3000},         {"90", 90000},      {"4:00", 240000},
      {"1:02:03", 3723000}, {"12:05", 725000},
      {"", std::nullopt}, {"0:3", std::nullopt}, {"0:60", std::nullopt}, {"1:60:00", std::nullopt},
      {"1:2:03", std::nullopt}, {"a", std::nullopt}, {"0:30 s", std::nullopt}, {"1:00:00:00", std::nullopt},
      {":", std::nullopt}, {"0:", std::nullopt}, {"-0:30", std::nullopt},
  };
  for (const auto& c : parses) EXPECT_EQ(formatter::ParseRunningTime(c.text), c.ms) << c.text;

  struct {
    Milliseconds ms;
    const char* text;
  } formats[] = {
      {0, "0:00"},         {499, "0:00"},        {500, "0:01"},     {29499, "0:29"},
      {29500, "0:30"},     {59500, "1:00"},      {754000, "12:34"}, {3599499, "59:59"},
      {3599500, "1:00:00"}, {36061000, "10:01:01"}, {-8000, "-0:08"}, {-500, "-0:01"},
      {-3723000, "-1:02:03"}, {360000000000, "100000:00:00"}, {600000, "10:00"},
  };
  for (const auto& c : formats) EXPECT_EQ(formatter::FormatRunningTime(c.ms), c.text) << c.ms;
  EXPECT_EQ(formatter::FormatHoursMinutesSeconds(38000), "0:00:38");
  EXPECT_EQ(formatter::FormatHoursMinutesSeconds(-36061000), "-10:01:01");
}

TEST(ReadingRules, LabelsCuesDirectionsAndUnspacedText) {
  struct {
    const char* label;
    std::vector<const char*> lines;
    std::uint64_t words;
    std::uint64_t characters;
  } cases[] = {
      {"plain words", {"Every great river begins here."}, 5, 0},
      {"a speaker label is not read", {"NARRATOR: Every great river"}, 3, 0},
      {"a label with a parenthesis", {"ANNCR (V.O.): At Fresh Bakery"}, 3, 0},
      {"a label of two words", {"FARMER JONES (SOT): We take"}, 2, 0},
      {"a label with an accented capital", {"ZOË (V.O.): Chaque matin"}, 2, 0},
      {"a label needs the colon", {"ANNCR says hello"}, 3, 0},
      {"lower-case words before a colon are read", {"Within a day's walk: company"}, 5, 0},
      {"a colon inside the line is no label", {"We found company: other springs"}, 5, 0},
      {"a time is no label", {"10:30 tonight"}, 2, 0},
      {"a sound cue silences the line", {"SFX: oven door creaks open."}, 0, 0},
      {"a cue with more words", {"MUSIC UP AND UNDER: strings"}, 0, 0},
      {"nat sound is a cue", {"NAT SOUND: birds"}, 0, 0},
      {"a caption is not read", {"SUPER: Every morning at six"}, 0, 0},
      {"a cue goes on to the next label", {"MUSIC: strings swell", "and fade away", "NARRATOR: Then silence."}, 2, 0},
      {"a word starting like a cue is a speaker", {"SOUNDMAN: Rolling"}, 1, 0},
      {"a direction in parentheses", {"We take (laughs) what we need"}, 5, 0},
      {"a direction over two lines", {"We take (he turns", "to the river) what we need"}, 5, 0},
      {"a label after an open direction is read as text", {"(pause", "NARRATOR: now) go"}, 1, 0},
      {"underscores are no part of a word", {"something _warm_ _ today"}, 3, 0},
      {"hyphens and apostrophes join", {"shoulder-width qu’est-ce don't"}, 3, 0},
      {"dashes part words", {"river—and sea – then"}, 4, 0},
      {"punctuation alone is no word", {"So - & ... yes"}, 2, 0},
      {"numbers are words", {"14 Mill Street, 1-2-3"}, 4, 0},
      {"Japanese by characters, punctuation not counted", {"毎朝六時、同じ質問をします。"}, 0, 12},
      {"a Japanese label", {"店長（V.O.）：毎朝六時"}, 0, 4},
      {"a fullwidth direction", {"毎朝（笑）六時"}, 0, 4},
      {"Latin words between Han characters", {"東京 Café Lumière 渋谷"}, 2, 4},
      {"Thai by characters, marks not counted", {"สวัสดี"}, 0, 4},
      {"spaced Korean by words", {"안녕하세요 여러분"}, 2, 0},
      {"unspaced Korean by characters", {"오늘아침여섯시에같은질문을"}, 0, 13},
      {"a lone Japanese sentence before a colon is read", {"今日は何を出そうかと思いますね：はい"}, 0, 17},
  };
  for (const auto& c : cases) {
    SpokenText reader(true);
    SpokenCount count;
    for (const char* line : c.lines) reader.Read(line, true, count);
    EXPECT_EQ(count, (SpokenCount{c.words, c.characters})) << c.label;
  }
}

TEST(ReadingRules, ParagraphEndsCuesAndDirectionsAndPiecesKeepTheLabelToTheLineStart) {
  SpokenText reader(true);
  SpokenCount count;
  reader.Read("SFX: rain (and", true, count);
  reader.EndParagraph();
  reader.Read("thunder now", true, count);
  EXPECT_EQ(count, (SpokenCount{2, 0}));
  // The second piece of a long line starts no label.
  count = {};
  reader.Read("We walk ", true, count);
  reader.Read("NARRATOR: on", false, count);
  EXPECT_EQ(count, (SpokenCount{4, 0}));
  // Code page 437: 0x8E is Ä, a capital.
  SpokenText cp437(false);
  count = {};
  cp437.Read("\x8E"
             "RZTIN: Guten Tag",
             true, count);
  EXPECT_EQ(count, (SpokenCount{2, 0}));
}

TEST(ReadingRules, UnitsGiveEachWordAndCharacterItsBytes) {
  SpokenText reader(true);
  SpokenCount count;
  std::vector<formatter::SpokenUnit> units;
  const std::string text = "NARRATOR: Go _now_ 東京";
  reader.Read(text, true, count, &units);
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(text.substr(units[0].offset, units[0].length), "Go");
  EXPECT_EQ(text.substr(units[1].offset, units[1].length), "now");
  EXPECT_EQ(text.substr(units[2].offset, units[2].length), "東");
  EXPECT_EQ(units[3].kind, formatter::SpokenKind::character);
}

// Plain ASCII is counted many bytes at a time when no unit is asked for; the
// reading unit by unit is the rule. Random text of the bytes that matter to
// the counting (blanks of every kind, letters, signs, control bytes, and now
// and then a byte that needs the reading by character), in pieces of a line
// so that words go on from one piece to the next.
TEST(ReadingRules, CountingWithoutUnitsAgreesWithTheUnits) {
  static constexpr char kBytes[] = "aZ9.,-'  \t\r\f\b\x01";
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 2000; ++round) {
    SpokenText counted(true);
    SpokenText listed(true);
    SpokenCount byCount;
    SpokenCount byUnits;
    std::vector<formatter::SpokenUnit> units;
    const std::uint32_t pieces = 1 + next(3);
    std::string all;
    for (std::uint32_t k = 0; k < pieces; ++k) {
      std::string piece;
      const std::uint32_t length = next(70);
      for (std::uint32_t n = 0; n < length; ++n) {
        const std::uint32_t pick = next(200);
        piece += pick == 0 ? "(" : pick == 1 ? ")" : pick == 2 ? "_" : pick == 3 ? "\xC3\xA9" : std::string(1, kBytes[next(sizeof kBytes - 1)]);
      }
      // Runs of letters, as in prose, besides the scattered bytes.
      if (next(2) == 0) piece.insert(next(static_cast<std::uint32_t>(piece.size()) + 1), "river light");
      counted.Read(piece, k == 0, byCount);
      listed.Read(piece, k == 0, byUnits, &units);
      all += piece + "|";
    }
    ASSERT_EQ(byCount, byUnits) << all;
  }
}

ScriptTiming Time(const std::string& script, formatter::TimingOptions options = {},
                  const std::string& name = "SCRIPT.ASC") {
  WriteFile(name, script);
  platform::TextReader source;
  EXPECT_TRUE(source.Open(name));
  ScriptTiming timing;
  EXPECT_EQ(formatter::TimeScript(source, name, options, timing, formatter::SilentEvents()),
            formatter::TimingResult::completed);
  return timing;
}

struct SceneFigures {
  int number;
  std::uint64_t words;
  std::uint64_t characters;
  Milliseconds length;
  bool operator==(const SceneFigures&) const = default;
};

std::vector<SceneFigures> Figures(const ScriptTiming& timing) {
  std::vector<SceneFigures> figures;
  for (const auto& scene : timing.scenes)
    figures.push_back({scene.number, scene.count.words, scene.count.characters, scene.length});
  return figures;
}

void PrintTo(const SceneFigures& f, std::ostream* os) {
  *os << "{" << f.number << ", " << f.words << " words, " << f.characters << " chars, " << f.length << " ms}";
}

// Counted by hand from examples/: labels, cues (MUSIC, SFX, SUPER), the
// full-width lines and the comments are not read; 150 words and 300
// characters a minute are 400 and 200 ms each.
TEST(ScriptTimingOfExamples, MatchesTheHandCount) {
  ScratchDir dir;
  struct {
    const char* name;
    std::vector<SceneFigures> scenes;
    Milliseconds total;
    const char* firstVideo;
  } cases[] = {
      // 1: MUSIC; "Every great river ... hand" 12.  2: 19 + FARMER 25 (the
      // LOWER THIRD is full-width).  3: 28, then MUSIC.
      {"NATURE.ASC", {{1, 12, 0, 4800}, {2, 44, 0, 17600}, {3, 28, 0, 11200}}, 33600, "EXT. MOUNTAIN SPRING - DAWN"},
      // 1: SFX; ANNCR 8.  2: ANNCR 7, ANNCR 12.
      {"SPOT30.ASC", {{1, 8, 0, 3200}, {2, 19, 0, 7600}}, 10800, "OPEN ON: a dark kitchen. A single oven light clicks on."},
      // 1: 13, SFX.  2: SAM 26, SAM 21.  3: 13, MUSIC.
      {"TRAINING.ASC", {{1, 13, 0, 5200}, {2, 47, 0, 18800}, {3, 13, 0, 5200}}, 29200, "INT. WAREHOUSE - DAY"},
      // 1: SFX; ZOË 12, SUPER.  2: 店長 21 characters, SUPER; ANNCR 11.
      {"CAFE.ASC", {{1, 12, 0, 4800}, {2, 11, 21, 4400 + 4200}}, 13400,
       "EXT. PLACE BELLECOUR – DAWN. Wide shot: the square still blue, one café terrace lit."},
  };
  for (const auto& c : cases) {
    const ScriptTiming timing =
        Time(ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + c.name), {}, c.name);
    EXPECT_EQ(Figures(timing), c.scenes) << c.name;
    EXPECT_EQ(timing.total, c.total) << c.name;
    ASSERT_FALSE(timing.scenes.empty());
    EXPECT_EQ(timing.scenes[0].firstVideoLine, c.firstVideo) << c.name;
    EXPECT_TRUE(timing.warnings.empty()) << c.name;
  }
}

// The scene numbers of the left work file: a 255 byte, then the number.
std::vector<int> SplitSceneNumbers(const std::string& left) {
  std::vector<int> numbers;
  for (std::size_t at = 0; (at = left.find('\xFF', at)) != std::string::npos; ++at)
    numbers.push_back(std::atoi(left.c_str() + at + 1));
  return numbers;
}

TEST(ScriptTiming, NumbersScenesAsTheTwoColumnScriptDoes) {
  ScratchDir dir;
  WriteFile("NEXT.ASC", ".V# chained\r\n.A words\r\n\r\n.SN 40\r\n.A# audio first\r\n");
  const char* scripts[] = {
      ".SN 7\r\n.V# a\r\n.A one\r\n\r\n.V# b\r\n.A two\r\n",
      ".V# a\r\n.A one\r\n.V# inside the paragraph\r\n.A two\r\n",
      ".V# a\r\n.CO\r\nnote\r\n.V# after a comment\r\n",
      ".V# a\r\n.A text\r\n.CO\r\nnote\r\n.V# after a comment in a paragraph\r\n",
      ".V# a\r\n.W full\r\nwidth\r\n.V# after full width\r\n.A x\r\n.NP\r\n.A# after a new page\r\n",
      ".V# a\r\n.TM 0:05\r\n.V# not after a timing line\r\n\r\n.TT 1:00\r\n.V# b\r\n",
      "\t.V# a tab is blanks\r\n.A x\r\n\r\n.SN 0\r\n.V# restarts\r\n.V#\r\n",
      ".V# a\r\n.CH NEXT.ASC\r\n",
  };
  for (const char* script : scripts) {
    const FormatRun run = Format(script);
    std::vector<int> timed;
    for (const auto& scene : Time(script).scenes)
      if (scene.number != 0) timed.push_back(scene.number);
    EXPECT_EQ(timed, SplitSceneNumbers(run.left)) << script;
  }
}

TEST(ScriptTiming, FixedTimesTargetsAndRates) {
  ScratchDir dir;
  // Scene 1: 5 words (2 s) against 0:05 takes 0:05; a .TM above scene 2's
  // marker is its first paragraph's. Scene 2: 10 words (4 s) fixed at
  // exactly 0:03; then a paragraph of music held 2.5 s.
  const ScriptTiming timing = Time(".TT 0:30\r\n"
                                   ".V# Logo\r\n.A NARRATOR: one two three four five\r\n.TM 0:05\r\n\r\n"
                                   ".TM =0:03\r\n.V# Wide\r\n.A a b c d e f g h i j\r\n\r\n"
                                   ".V Sting\r\n.A MUSIC: sting\r\n.TM 2\r\n.TM 0:02\r\n\r\n"
                                   ".TM nonsense\r\n");
  ASSERT_EQ(timing.scenes.size(), 2u);
  EXPECT_EQ(timing.scenes[0].length, 5000);
  EXPECT_EQ(timing.scenes[1].paragraphs[0].spoken, 4000);
  EXPECT_EQ(timing.scenes[1].paragraphs[0].length, 3000);
  EXPECT_EQ(timing.scenes[1].length, 5000);
  EXPECT_EQ(timing.scenes[1].fixed, 5000);
  EXPECT_EQ(timing.total, 10000);
  EXPECT_EQ(timing.target, 30000);
  ASSERT_EQ(timing.warnings.size(), 1u);
  EXPECT_EQ(timing.warnings[0], "SCRIPT.ASC line 15: .TM needs a time such as 0:05 or =0:05, not \"nonsense\"");

  // Word starts: at the rate, and squeezed into an exact time.
  EXPECT_EQ(timing.UnitStart(0), 0);
  EXPECT_EQ(timing.UnitStart(4), 1600);
  EXPECT_EQ(timing.UnitStart(5), 5000);       // scene 2 begins
  EXPECT_EQ(timing.UnitStart(10), 5000 + 1500); // word 6 of 10 in 3 s
  EXPECT_EQ(timing.UnitStart(15), std::nullopt);

  // .WM and .CM from where they stand; the command line wins over them.
  const std::string rates = ".WM 120\r\n.V# a\r\n.A one two\r\n\r\n.CM 600\r\n.WM 60\r\n.V# b\r\n.A one 東京\r\n";
  EXPECT_EQ(Figures(Time(rates)), (std::vector<SceneFigures>{{1, 2, 0, 1000}, {2, 1, 2, 1000 + 200}}));
  EXPECT_EQ(Figures(Time(rates, {.wordsPerMinute = 150, .charactersPerMinute = 300})),
            (std::vector<SceneFigures>{{1, 2, 0, 800}, {2, 1, 2, 400 + 400}}));
  const ScriptTiming bad = Time(".WM 5\r\n.CM x\r\n.WM the end\r\n.A one\r\n");
  EXPECT_EQ(bad.warnings.size(), 2u);
  EXPECT_EQ(bad.total, 400); // ".WM the end" is a full-width line, as ever
}

TEST(ScriptTiming, TimingLinesLeaveTheTwoColumnScriptAsWithoutThem) {
  ScratchDir dir;
  const std::string body = ".V# Logo\r\n.A NARRATOR: one two\r\nthree\r\n\r\n.V Wide\r\n.A MUSIC: up\r\n";
  struct {
    const char* label;
    std::string with;
    std::string without;
  } cases[] = {
      {"in a paragraph", ".V# Logo\r\n.A NARRATOR: one two\r\n.TM 0:05\r\n.WM 120\r\nthree\r\n\r\n.CM 250\r\n.TT 0:30\r\n",
       ".V# Logo\r\n.A NARRATOR: one two\r\nthree\r\n\r\n"},
      {"before the first scene", ".TT 1:00:00\r\n.TM =0:03\r\n" + body, body},
      {"in lower case", ".tm 0:05\r\n.tt 0:30\r\n.wm 150\r\n.cm 300\r\n" + body, body},
  };
  for (const auto& c : cases) {
    const FormatRun with = Format(c.with);
    const FormatRun without = Format(c.without);
    EXPECT_EQ(with.left, without.left) << c.label;
    EXPECT_EQ(with.right, without.right) << c.label;
    EXPECT_EQ(with.output, without.output) << c.label;
  }
  // Any other .W line is a full-width block, as it was.
  EXPECT_NE(Format(".WM the end\r\n").left.find("\xFD the end"), std::string::npos);
  EXPECT_NE(Format(".WMUSIC UP\r\n").left.find("\xFDUSIC UP"), std::string::npos);
}

} // namespace
