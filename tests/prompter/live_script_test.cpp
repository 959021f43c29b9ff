// The live prompter's text: the prompter output re-wrapped, made lazily, with
// the model's times that keep a reader's place across widths.
#include "prompter/live_script.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "formatter/script_text.h"
#include "prompter/prompter_run.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// A word at the default 150 words a minute.
constexpr double kWordMs = 400;

std::string Script(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\r\n";
  return text;
}

// The spacing has to be in the source before Load is called. A failed load is recorded by the
// expectation but doesn't stop the test, so a source that isn't filled would still be returned to
// the caller.
prompter::LiveSource Load(const std::string& path, const std::string& spacing = "Single") {
  prompter::LiveSource source;
  source.lineSpacing = spacing;
  EXPECT_TRUE(source.Load(path, formatter::SilentEvents()));
  return source;
}

// The prompter output of `path` on disk (left column, so no margin), as
// (scene opened, text) pairs of its text lines.
std::vector<std::pair<int, std::string>> PaperLines(const std::string& path, int width,
                                                    const std::string& spacing) {
  formatter::ScriptSettings script;
  prompter::PrompterSettings settings;
  settings.columnWidth = width;
  settings.lineSpacing = spacing;
  prompter::PrompterHeader header;
  platform::TextWriter out;
  out.Create("PAPER.PRM");
  // Only text lines may follow the margin here: the printer output adds overprinted underlines and
  // form feeds, which the disk file doesn't have.
  settings.printTo = formatter::Destination::disk;
  prompter::PrompterContext context{script, settings, header, "PAPER.PRM", formatter::SilentEvents()};
  EXPECT_EQ(prompter::RunPrompterOutput(context, path, out), prompter::PrompterResult::done);
  out.Close();
  // Centred: the scene number stands in the margin of a scene's first line.
  const std::string bytes = ReadFile("PAPER.PRM");
  // Matches the column centring of the output: width 24 gives a margin of 28 and width 60 one of
  // 10.
  const int margin = (80 - width) / 2;
  std::vector<std::pair<int, std::string>> lines;
  std::size_t start = 0;
  // The search for the line end is part of the loop condition, so bytes after the last CR LF are
  // dropped. The step of 2 skips the CR LF itself.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bytes.substr(start, end - start);
    // Spacing lines, page filling and the empty line before a scene are no longer than the margin.
    // Skipping them leaves just the lines with text, which also keeps the substr at the margin
    // within the line.
    if (line.size() <= static_cast<std::size_t>(margin)) continue;
    // A blank margin becomes scene 0, the same mark the live side uses for a line that opens no
    // scene. Anything but a number in the margin would make stoi throw.
    const std::string number(formatter::TrimBlanks(line.substr(0, static_cast<std::size_t>(margin))));
    lines.emplace_back(number.empty() ? 0 : std::stoi(number), line.substr(static_cast<std::size_t>(margin)));
  }
  return lines;
}

TEST(LiveScript, SameLinesAndSceneNumbersAsThePrompterOutput) {
  ScratchDir dir;
  const std::string examples = FOLIOFRAME_SOURCE_DIR "/examples/";
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC"}) {
    for (int width : {24, 60}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
      // Without heading and titles, which the live text leaves out.
      std::string bytes = ReadFile(examples + name), kept;
      for (std::size_t start = 0, end; start < bytes.size(); start = end + 1) {
        // For a last line without a newline, find gives npos and min turns it into the size. The
        // next start is then past the end, and the loop stops.
        end = std::min(bytes.find('\n', start), bytes.size());
        // Three characters are enough to catch the numbered forms too, such as .HD4 and .TL1, and
        // upper-casing catches lower-case commands.
        const std::string line = formatter::UpperCase(bytes.substr(start, 3));
        if (line != ".HE" && line != ".HD" && line != ".TL") kept += bytes.substr(start, end + 1 - start);
      }
      WriteFile("EXAMPLE.ASC", kept);
      const prompter::LiveSource source = Load("EXAMPLE.ASC", "Double");
      prompter::LiveScript live(source, width);
      live.Finish();
      std::vector<std::pair<int, std::string>> lines;
      for (std::size_t i = 0; i < live.Known(); ++i) {
        const prompter::LiveLine& line = live.Line(i);
        // Empty lines are left out as in PaperLines, so the two lists compare text and scene
        // openings but not the spacing between lines.
        if (!line.text.empty()) lines.emplace_back(line.opensScene ? line.scene : 0, line.text);
      }
      EXPECT_EQ(lines, PaperLines("EXAMPLE.ASC", width, "Double"));
    }
  }
}

TEST(LiveScript, NumbersScenesFromDotSnAndCountsWordsAcrossBreaks) {
  ScratchDir dir;
  WriteFile("S.ASC", Script({".SN 7", ".V# Door", ".A# Supercalifragilisticexpialidocious well-known and/or",
                             "", ".V# Hall", ".A# Two words."}));
  const prompter::LiveSource source = Load("S.ASC");
  EXPECT_EQ(source.FirstScene(), 7);
  prompter::LiveScript live(source, 15);
  live.Finish();
  std::vector<std::string> texts;
  std::vector<int> scenes;
  for (std::size_t i = 0; i < live.Known(); ++i) {
    texts.push_back(live.Line(i).text);
    if (live.Line(i).opensScene) scenes.push_back(live.Line(i).scene);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"", "Supercalifragi-", "listicexpialid-", "ocious well-",
                                             "known and/or", "", "Two words."}));
  EXPECT_EQ(scenes, (std::vector<int>{7, 8}));
  // Supercalifragilisticexpialidocious, well-known, and/or, Two, words.
  EXPECT_EQ(live.TotalTime(), 5 * kWordMs);
  EXPECT_EQ(live.LineOfUnit(3), 6u);
  // The long word cut over three rows gives each row its share, by its
  // letters (14, 14 and 6 of 34); "known" goes on with a word begun above.
  const double starts[] = {0, kWordMs * 14 / 34, kWordMs * 28 / 34, kWordMs * 1.5};
  for (std::size_t row = 1; row <= 4; ++row) {
    EXPECT_TRUE(live.Line(row).timed) << row;
    EXPECT_NEAR(live.Line(row).start, starts[row - 1], 1e-6) << row;
  }
  EXPECT_EQ(*live.SceneStart(8), 6u);
  EXPECT_FALSE(live.SceneStart(9).has_value());
}

// A start or a step to the next or the previous scene by number goes to the
// scene there is: a number below the first (.SN) is the first scene.
TEST(LiveScript, ScenesFromAndBeforeANumber) {
  ScratchDir dir;
  WriteFile("G.ASC",
            Script({".SN 10", ".V# a", ".A# Ten.", "", ".V# b", ".A# Eleven.", "", ".V# c", ".A# Twelve."}));
  const prompter::LiveSource source = Load("G.ASC");
  prompter::LiveScript live(source, 20);
  const std::optional<std::size_t> ten = live.SceneStart(10), eleven = live.SceneStart(11);
  // Without this check two empty optionals would compare equal below, and the cases expecting a
  // scene could pass with no scene found.
  ASSERT_TRUE(ten && eleven);
  const struct {
    std::optional<std::size_t> got, want;
  } cases[] = {
      {live.SceneFrom(2), ten},    {live.SceneFrom(11), eleven},         {live.SceneFrom(13), std::nullopt},
      {live.SceneBefore(11), ten}, {live.SceneBefore(10), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(LiveScript, WordsKeepTheirPlaceAtAnotherWidth) {
  ScratchDir dir;
  // Numbered words, some with breaks inside them, in two scenes.
  std::string text = ".A# ";
  for (int i = 0; i < 300; ++i) {
    text += "w" + std::to_string(i) + (i % 17 == 0 ? "-long/er" : "") + (i % 10 == 9 ? "\r\n" : " ");
    if (i == 150) text += "\r\n\r\n.V# x\r\n.A# ";
  }
  WriteFile("W.ASC", text + "\r\n");
  const prompter::LiveSource source = Load("W.ASC", "Double");
  prompter::LiveScript narrow(source, 16);
  prompter::LiveScript wide(source, 76);
  EXPECT_EQ(narrow.TotalTime(), 300 * kWordMs);
  EXPECT_EQ(wide.TotalTime(), 300 * kWordMs);
  for (std::uint64_t word = 0; word < 300; ++word) {
    const std::string name = "w" + std::to_string(word);
    for (prompter::LiveScript* live : {&narrow, &wide}) {
      const std::string line = " " + live->Line(live->LineOfUnit(word)).text + " ";
      EXPECT_TRUE(line.find(" " + name + " ") != std::string::npos ||
                  line.find(" " + name + "-") != std::string::npos)
          << name << " at width " << live->Width() << ": " << line;
    }
  }
}

TEST(LiveScript, CuePositionsShareALinesTimeWithItsSpacing) {
  ScratchDir dir;
  WriteFile("S.ASC", Script({".A# one two three four", "five six seven eight"}));
  const prompter::LiveSource source = Load("S.ASC", "Triple");
  prompter::LiveScript live(source, 20);
  // Lines: the scene's empty line, "one two three four", two empties, the
  // next text line and its empties.
  ASSERT_TRUE(live.Has(4));
  EXPECT_EQ(live.Line(1).text, "one two three four");
  EXPECT_EQ(live.CueLineAt(0), 1u);
  EXPECT_NEAR(live.PositionOfLine(2), kWordMs * 4 / 3, 1e-9);
  EXPECT_NEAR(live.PositionOfLine(4), kWordMs * 4, 1e-9);
  for (std::size_t line = 1; line < 7; ++line)
    EXPECT_EQ(live.CueLineAt(live.PositionOfLine(line)), line) << line;
  EXPECT_EQ(live.CueLineAt(kWordMs * 1.3), 1u);
  EXPECT_EQ(live.CueLineAt(kWordMs * 1000), live.Known() - 1);
}

TEST(LiveScript, MakesOnlyTheLinesAskedFor) {
  ScratchDir dir;
  std::string text = ".A# ";
  // From number 100 on a sentence has at least 37 characters, more than the width of 36, so the
  // whole text needs more than 20000 lines.
  for (int i = 0; i < 20000; ++i)
    text += "A line of the long script number " + std::to_string(i) + ".\r\n";
  WriteFile("LONG.ASC", text);
  const prompter::LiveSource source = Load("LONG.ASC");
  prompter::LiveScript live(source, 36);
  ASSERT_TRUE(live.Has(50));
  EXPECT_FALSE(live.Complete());
  // The bound is loose on purpose of the check: some lines beyond the 51 asked for may be made,
  // but not the whole script.
  EXPECT_LT(live.Known(), 200u);
  live.Finish();
  EXPECT_GT(live.Known(), 20000u);
}

TEST(LiveScript, AChainThatCannotBeFollowedIsNotLoaded) {
  ScratchDir dir;
  WriteFile("S.ASC", Script({".A# text", ".CH MISSING.ASC"}));
  // The Load helper can't be used here, since it expects success. S.ASC itself can be read; the
  // missing file it chains to is enough to make the load fail.
  prompter::LiveSource source;
  EXPECT_FALSE(source.Load("S.ASC", formatter::SilentEvents()));
}

} // namespace

namespace {

// A script of the kinds of AUDIO text the reading rules tell apart: labels,
// sound cues, directions over lines, unspaced text, long words, .TM times.
std::string RandomScript(std::mt19937& random) {
  const char* pieces[] = {"NARRATOR:", "ANNCR (V.O.):", "MUSIC: up and under", "SFX: a door", "(beat)",
                          "(softly,", "then louder)", "the", "river", "runs", "well-known", "and/or",
                          "Supercalifragilisticexpialidocious", "_under_lined", "\u65e5\u672c\u306e\u671d",
                          "\u5e97\u9577\uff1a", "caf\u00e9", "...", "https://example.com/a/very/long/path/name"};
  std::string text;
  const int scenes = 1 + static_cast<int>(random() % 4);
  for (int scene = 0; scene < scenes; ++scene) {
    text += ".V# shot\r\n";
    const int paragraphs = 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < paragraphs; ++p) {
      if (random() % 4 == 0) text += ".TM " + std::string(random() % 2 ? "=" : "") + "0:0" + std::to_string(random() % 10) + "\r\n";
      text += ".A ";
      const int lines = 1 + static_cast<int>(random() % 4);
      for (int line = 0; line < lines; ++line) {
        const int words = static_cast<int>(random() % 9);
        for (int w = 0; w < words; ++w)
          text += std::string(w > 0 ? " " : "") + pieces[random() % std::size(pieces)];
        text += "\r\n";
      }
      text += "\r\n";
    }
  }
  return text;
}

} // namespace

// Every spoken unit of the model is found on a line, and the word at the
// cue at any unit's time is on the line that holds it, at every width: the
// live prompter reads the time the timing report gives, and no other.
TEST(LiveScript, LinesCarryTheModelsTime) {
  ScratchDir dir;
  std::vector<std::string> scripts;
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC", "CAFE.ASC"})
    scripts.push_back(ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name));
  std::mt19937 random(20240601);
  for (int i = 0; i < 60; ++i)
    scripts.push_back(RandomScript(random));
  for (std::size_t n = 0; n < scripts.size(); ++n) {
    WriteFile("R.ASC", scripts[n]);
    const prompter::LiveSource source = Load("R.ASC", "Double");
    platform::TextReader reader;
    ASSERT_TRUE(reader.Open("R.ASC"));
    formatter::ScriptTiming timing;
    ASSERT_EQ(formatter::TimeScript(reader, "R.ASC", {}, timing, formatter::SilentEvents()),
              formatter::TimingResult::completed);
    const std::uint64_t units = timing.count.words + timing.count.characters;
    for (int width : {9, 33, 76}) {
      prompter::LiveScript live(source, width);
      live.Finish();
      EXPECT_EQ(live.TotalTime(), static_cast<double>(timing.total)) << n;
      const prompter::LiveLine& last = live.Line(live.Known() - 1);
      EXPECT_EQ(last.firstUnit + last.units, units) << "script " << n << " width " << width;
      for (std::uint64_t u = 0; u < units; ++u) {
        const double at = static_cast<double>(*timing.UnitStart(u));
        const std::size_t line = live.LineOfUnit(u);
        EXPECT_LE(live.Line(line).start, at) << n << " unit " << u;
        // At the unit's time the cue is on its line or on the untimed lines
        // after it, never on a later word's line (unless an exact .TM of 0
        // gives the later words no time).
        const std::optional<formatter::Milliseconds> next = timing.UnitStart(u + 1);
        if (next && static_cast<double>(*next) <= at) continue;
        const std::size_t cue = live.CueLineAt(at);
        EXPECT_GE(cue, line) << n << " unit " << u << " width " << width;
        for (std::size_t i = line + 1; i <= cue; ++i)
          EXPECT_FALSE(live.Line(i).timed && live.Line(i).units > 0 && live.Line(i).firstUnit > u)
              << n << " unit " << u << " width " << width;
      }
    }
  }
}

// Only the lines about the last one asked for are kept; any other is made
// again from the nearest place before it, the same to the byte and to the
// millisecond, however the lines are visited.
TEST(LiveScript, LinesMadeAgainFromAPlaceAreTheLinesMadeFirst) {
  ScratchDir dir;
  std::string text;
  for (int p = 0; p < 3000; ++p) {
    if (p % 10 == 0) text += ".V# shot " + std::to_string(p) + "\r\n.A# ";
    if (p % 7 == 0) text += "NARRATOR: ";
    text += "Words of paragraph " + std::to_string(p) + " go _on and on_ (slowly) to the end";
    if (p % 13 == 0) text += "\r\n.TM 0:03";
    text += "\r\nand a second line of it.\r\n\r\n";
  }
  WriteFile("W.ASC", text);
  const prompter::LiveSource source = Load("W.ASC", "Double");
  prompter::LiveScript first(source, 30);
  std::vector<prompter::LiveLine> lines;
  for (std::size_t i = 0; first.Has(i); ++i)
    lines.push_back(first.Line(i));
  ASSERT_GT(lines.size(), 16384u); // twice the lines kept at most
  auto same = [](const prompter::LiveLine& a, const prompter::LiveLine& b) {
    return a.text == b.text && a.underlined == b.underlined && a.scene == b.scene &&
           a.opensScene == b.opensScene && a.timed == b.timed && a.units == b.units &&
           a.firstUnit == b.firstUnit && a.start == b.start;
  };
  prompter::LiveScript again(source, 30);
  std::mt19937 random(7);
  std::vector<std::size_t> visits = {lines.size() - 1, 0, lines.size() / 2, 1};
  for (int n = 0; n < 300; ++n)
    visits.push_back(std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(random));
  for (std::size_t i : visits) {
    ASSERT_TRUE(again.Has(i)) << i;
    EXPECT_TRUE(same(again.Line(i), lines[i])) << i << ": " << again.Line(i).text << " | " << lines[i].text;
  }
  EXPECT_FALSE(again.Has(lines.size()));
  // The cue and the places of lines and scenes, asked in any order.
  prompter::LiveScript ordered(source, 30);
  const double total = again.TotalTime();
  std::vector<double> times;
  for (int n = 0; n < 200; ++n)
    times.push_back(std::uniform_real_distribution<double>(0, total)(random));
  std::vector<std::size_t> cues;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  for (double t : sorted)
    cues.push_back(ordered.CueLineAt(t));
  for (double t : times) {
    const std::size_t at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
    EXPECT_EQ(again.CueLineAt(t), cues[at]) << t;
    EXPECT_EQ(again.PositionOfLine(cues[at]), ordered.PositionOfLine(cues[at])) << t;
  }
  for (int scene : {300, 1, 150, 299, 2}) {
    const std::optional<std::size_t> start = again.SceneStart(scene);
    ASSERT_TRUE(start) << scene;
    EXPECT_TRUE(lines[*start].opensScene && lines[*start].scene == scene) << scene;
    const std::optional<std::size_t> before = again.SceneBefore(scene);
    if (scene == 1)
      EXPECT_FALSE(before);
    else
      EXPECT_EQ(before, again.SceneStart(scene - 1)) << scene;
  }
  EXPECT_FALSE(again.SceneStart(301));
}
