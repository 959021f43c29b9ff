// Subtitles of the spoken words: where cues and lines break, the times the
// cues take from the timing model, the shortest and longest cues, both file
// formats, and the words of the cues read back against the words spoken.
#include "formatter/subtitles.h"

#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>

#include "platform/text/text_width.h"
#include "support/format_run.h"
#include "test_dir.h"

using namespace testing_support;
using formatter::Milliseconds;
using formatter::ScriptTiming;
using formatter::SubtitleCue;
using formatter::SubtitleFormat;

namespace {

// Keeps the timing and the words beside the cues made from them, so that a test can look up a
// cue's first unit in the timing again.
struct Made {
  ScriptTiming timing;
  formatter::SpokenWords words;
  std::vector<SubtitleCue> cues;
};

// The options come by value, so the sink set below goes into a copy and the caller's options keep
// no pointer to this result.
std::unique_ptr<Made> Make(const std::string& script, formatter::TimingOptions options = {}) {
  WriteFile("SCRIPT.ASC", script);
  auto made = std::make_unique<Made>();
  platform::TextReader source;
  EXPECT_TRUE(source.Open("SCRIPT.ASC"));
  // The sink points into the new object. That object is on the heap, so its address stays the same
  // when the pointer is handed to the caller.
  options.sink = &made->words;
  // One run fills both the timing and, through the sink, the words. MakeCues needs the two to
  // agree, as cues refer to spoken units by number.
  EXPECT_EQ(formatter::TimeScript(source, "SCRIPT.ASC", options, made->timing, formatter::SilentEvents()),
            formatter::TimingResult::completed);
  made->cues = formatter::MakeCues(made->timing, made->words);
  return made;
}

std::vector<std::vector<std::string>> Lines(const std::vector<SubtitleCue>& cues) {
  std::vector<std::vector<std::string>> lines;
  for (const SubtitleCue& cue : cues) lines.push_back(cue.lines);
  return lines;
}

// What must hold of every cue list: times in order and never over each
// other, 1 to 7 seconds each, at most two lines of 42 cells. A cue of a fast
// read may be shorter when its scene's time has no more room: then it fills
// all the time between the cues around it.
void ExpectWellFormed(const std::vector<SubtitleCue>& cues, const std::string& what) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const SubtitleCue& cue = cues[i];
    // A cue under a second must touch its neighbours on both sides: it ends where the next one
    // starts, and it starts where the one before ended, or at 0 if it is the first. The last cue
    // has no next one, so it may not be short.
    if (cue.end - cue.start < 1000) {
      EXPECT_TRUE(i + 1 < cues.size() && cue.end == cues[i + 1].start) << what << " short cue " << i;
      EXPECT_EQ(cue.start, i == 0 ? 0 : cues[i - 1].end) << what << " short cue " << i;
    }
    EXPECT_LE(cue.end - cue.start, 7000) << what << " cue " << i;
    if (i + 1 < cues.size()) {
      EXPECT_LE(cue.end, cues[i + 1].start) << what << " cue " << i;
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with its next case.
    ASSERT_GE(cue.lines.size(), 1u) << what;
    EXPECT_LE(cue.lines.size(), 2u) << what;
    for (const std::string& line : cue.lines) {
      // The limit is in cells on the screen, not in bytes, so an accented letter is not charged
      // for its UTF-8 length.
      EXPECT_LE(platform::Utf8Cells(line), 42u) << what << ": " << line;
      EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << what << ": '" << line << "'";
    }
  }
}

TEST(Subtitles, CuesAndLinesBreakAtSentencesThenClausesThenWords) {
  ScratchDir dir;
  // In the first case "you" would still fit the upper line at 41 cells, yet it moves down, which
  // gives lines of 37 and 28 cells instead of 41 and 24. In the number words the first line stops
  // at 39 cells, as " nine" would make it 44. The word that is too long starts a line of its own,
  // is cut after 42 cells and goes on in the next cue.
  struct {
    const char* label;
    std::string audio; // the text after ".A# "
    std::vector<std::vector<std::string>> cues;
  } cases[] = {
      {"a sentence end ends the cue where the next sentence would not fit",
       "Every great river begins as something you could hold in your hand. Within a day's walk the water has "
       "found company.",
       {{"Every great river begins as something", "you could hold in your hand."},
        {"Within a day's walk the", "water has found company."}}},
      {"else a clause end",
       "Within a day's walk the water has found company, other springs and melting snow and the rain of a "
       "hundred hillsides",
       {{"Within a day's walk the", "water has found company,"},
        {"other springs and melting snow and", "the rain of a hundred hillsides"}}},
      {"else the words that fit",
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen",
       {{"one two three four five six seven eight", "nine ten eleven twelve thirteen fourteen"},
        {"fifteen sixteen"}}},
      {"lines part at a clause end rather than evenly",
       "It has turned mills, watered orchards and carried timber.",
       {{"It has turned mills,", "watered orchards and carried timber."}}},
      {"labels, directions, cues and underscores are not shown",
       "NARRATOR: Go _now_ (beat) quickly.\r\nSFX: a door slams\r\n.A ANNCR (V.O.): Fresh (softly\r\nstill) bread.",
       {{"Go now quickly. Fresh bread."}}},
      {"Japanese by characters, its punctuation kept, no blank where the source has none",
       "店長（V.O.）：毎朝六時、同じ質問を\r\nします。「今日は何を出そうか。」",
       {{"毎朝六時、同じ質問をします。", "「今日は何を出そうか。」"}}},
      {"dashes and punctuation standing alone are shown",
       "Deux villes – one morning, a river\u2014and -- the sea .",
       {{"Deux villes – one morning,", "a river—and -- the sea ."}}},
      {"a word longer than a line is cut",
       "See https://example.org/a-very-long-address/that-goes-on-and-on today",
       {{"See", "https://example.org/a-very-long-address/th"}, {"at-goes-on-and-on today"}}},
      {"code page 437 becomes UTF-8, control bytes ?", "Caf\x82 au lait\x01 ", {{"Café au lait?"}}},
  };
  for (const auto& c : cases) {
    // The text goes in as it stands, so a case can hold line ends and further dot commands, as the
    // one with labels does.
    const auto made = Make(".V# shot\r\n.A# " + c.audio + "\r\n");
    EXPECT_EQ(Lines(made->cues), c.cues) << c.label;
    ExpectWellFormed(made->cues, c.label);
  }
}

TEST(Subtitles, CuesTakeTheirTimesFromTheModel) {
  ScratchDir dir;
  // Scene 1: 3 words (1.2 s) held 5 s. Scene 2: 20 words (8 s) in two cues,
  // then 5 words squeezed into exactly 1 s. Scene 3 at 300 words a minute.
  const auto made = Make(".V# logo\r\n.A Hello there, friend.\r\n.TM 0:05\r\n\r\n"
                         ".V# kitchen\r\n.A one two three four five six seven eight nine ten. ten more words "
                         "are here for the second cue now.\r\n\r\n"
                         ".A a b c d e\r\n.TM =0:01\r\n\r\n"
                         ".WM 300\r\n.V# end\r\n.A Baked before you wake, every day.\r\n");
  // The loop indexes the table of five by cue number, and later lines use cues 1 and 3, so another
  // count must end the test here.
  ASSERT_EQ(made->cues.size(), 5u) << ::testing::PrintToString(Lines(made->cues));
  // A word takes 400 ms at first. Scene 1 speaks until 1200 but is held until 5000; the two cues
  // of ten words take 4000 ms each and end at 9000 and 13000; the squeezed paragraph ends at
  // 14000. At 300 words a minute a word takes 200 ms, so six words end at 15200.
  struct Expected {
    int scene;
    Milliseconds start, end;
  } expected[] = {{1, 0, 1200}, {2, 5000, 9000}, {2, 9000, 13000}, {2, 13000, 14000}, {3, 14000, 15200}};
  for (std::size_t i = 0; i < made->cues.size(); ++i) {
    const SubtitleCue& cue = made->cues[i];
    EXPECT_EQ(cue.scene, expected[i].scene) << i;
    EXPECT_EQ(cue.start, expected[i].start) << i;
    EXPECT_EQ(cue.end, expected[i].end) << i;
    // The last number counts the cues within their scene. Cues 1 to 3 belong to scene 2, where
    // index and number happen to agree; the first and the last cue are each number 1 of their
    // scene.
    EXPECT_EQ(formatter::CueIdentifier(cue), "scene-" + std::to_string(cue.scene) + "-" +
                                                 std::to_string(i == 0 ? 1 : i == 4 ? 1 : i))
        << i;
    // This holds because no cue here had to be moved to reach a second. Where one is, as in the
    // next test, its start differs from that of its first unit.
    EXPECT_EQ(made->timing.UnitStart(cue.firstUnit), cue.start) << i;
  }
  EXPECT_EQ(made->cues[1].lines, (std::vector<std::string>{"one two three four five", "six seven eight nine ten."}));
  EXPECT_EQ(made->cues[3].lines, std::vector<std::string>{"a b c d e"});
  // The last paragraph has no pause after it, so the last cue ends with the script.
  EXPECT_EQ(made->cues.back().end, made->timing.total);
}

TEST(Subtitles, ShortCuesLastASecondAndNeverOverlap) {
  ScratchDir dir;
  // With 400 ms a word, "Yes." alone lasts 400 and is held to 1000. "Stop." is spoken from 3200 to
  // 3600, so it starts at 2600 and the cue before it ends there. In the fourth case a joined cue
  // would last 7200 ms, more than the 7 seconds allowed, so the second cue starts at 1000 instead
  // of 400. In the last case the speech ends at 1200, but the last cue has nothing after it and
  // stays until 1800.
  struct {
    const char* label;
    std::string script;
    std::vector<std::vector<std::string>> lines;
    std::vector<std::pair<Milliseconds, Milliseconds>> times;
  } cases[] = {
      {"held on into the pause after it", ".V# a\r\n.A Yes.\r\n.TM 0:03\r\n\r\n.V# b\r\n.A No.\r\n",
       {{"Yes."}, {"No."}}, {{0, 1000}, {3000, 4000}}},
      {"joined to the next paragraph of its scene",
       ".V# a\r\n.A Yes.\r\n\r\n.A Of course, at once.\r\n\r\n.V# b\r\n.A Then we go on with the story of the river.\r\n",
       {{"Yes. Of course, at once."}, {"Then we go on with the story of the river."}}, {{0, 2000}, {2000, 6000}}},
      {"a scene of one word takes time from the cue before",
       ".V# a\r\n.A We walk along the river for an hour.\r\n\r\n.V# b\r\n.A Stop.\r\n\r\n"
       ".V# c\r\n.A And then we walk on again.\r\n",
       {{"We walk along the river for an hour."}, {"Stop."}, {"And then we walk on again."}},
       {{0, 2600}, {2600, 3600}, {3600, 6000}}},
      {"a run of one-word scenes pushes on into the cues after it within its scene",
       ".V# a\r\n.A Yes.\r\n\r\n.A We walk along the river for an hour and then we walk on again to the mill.\r\n",
       {{"Yes."}, {"We walk along the river for an hour", "and then we walk on again to the mill."}},
       {{0, 1000}, {1000, 7200}}},
      // Pushed on, the cues would fall behind the speech a little more at
      // every scene, and scene c would start 0:02 instead of 0:01.
      {"but not past the end of its scene",
       ".V# a\r\n.A One.\r\n\r\n.V# b\r\n.A Two.\r\n\r\n.V# c\r\n.A Three.\r\n",
       {{"One."}, {"Two."}, {"Three."}}, {{0, 400}, {400, 800}, {800, 1800}}},
  };
  for (const auto& c : cases) {
    const auto made = Make(c.script);
    EXPECT_EQ(Lines(made->cues), c.lines) << c.label;
    std::vector<std::pair<Milliseconds, Milliseconds>> times;
    for (const SubtitleCue& cue : made->cues) times.emplace_back(cue.start, cue.end);
    EXPECT_EQ(times, c.times) << c.label;
    ExpectWellFormed(made->cues, c.label);
  }
  // At 10 words a minute a word takes 6 s: a cue each.
  formatter::TimingOptions slow;
  // Two words would need 12 s, past the 7 seconds a cue may last, so no two can share one.
  slow.wordsPerMinute = 10;
  const auto made = Make(".V# a\r\n.A one two three\r\n", slow);
  EXPECT_EQ(Lines(made->cues), (std::vector<std::vector<std::string>>{{"one"}, {"two"}, {"three"}}));
  ExpectWellFormed(made->cues, "10 words a minute");
}

TEST(Subtitles, FilesInBothFormats) {
  ScratchDir dir;
  // The tag and the braces are there to be shown as text, not obeyed as markup. "{\an8}" counts as
  // a word: the second scene has 15 words, which is 6 s from 4 to 10.
  const auto made = Make(".V# a\r\n.A Salt & pepper <i>now</i>.\r\n.TM 0:04\r\n\r\n"
                         ".V# b\r\n.A A {\\an8} more cities than we could ever count, and the sea, and the sky.\r\n");
  // In SRT a word joiner, U+2060, follows each "<" and "{", so that a player does not take what
  // follows for a tag; the "&" stays as it is.
  EXPECT_EQ(formatter::SubtitleFile(made->cues, SubtitleFormat::srt),
            "1\r\n00:00:00,000 --> 00:00:01,200\r\nSalt & pepper <\u2060i>now<\u2060/i>.\r\n\r\n"
            "2\r\n00:00:04,000 --> 00:00:10,000\r\nA {\u2060\\an8} more cities than we could\r\n"
            "ever count, and the sea, and the sky.\r\n\r\n");
  // WebVTT has its own escapes for "&", "<" and ">", so no word joiner is needed and the braces
  // stay plain. Its lines end in LF alone, and a scene identifier stands where SRT has a running
  // number.
  EXPECT_EQ(formatter::SubtitleFile(made->cues, SubtitleFormat::vtt),
            "WEBVTT\n\nscene-1-1\n00:00:00.000 --> 00:00:01.200\nSalt &amp; pepper &lt;i&gt;now&lt;/i&gt;.\n\n"
            "scene-2-1\n00:00:04.000 --> 00:00:10.000\nA {\\an8} more cities than we could\n"
            "ever count, and the sea, and the sky.\n\n");
  // 3723004 ms is 1 hour, 2 minutes, 3 seconds and 4 ms.
  EXPECT_EQ(formatter::SubtitleTime(3723004, SubtitleFormat::srt), "01:02:03,004");
  // The hours grow past two digits rather than wrap: 360000000 ms is 100 hours.
  EXPECT_EQ(formatter::SubtitleTime(360000000, SubtitleFormat::vtt), "100:00:00.000");
}

// Whether `text` is shaped as `pattern`, where a 0 stands for any digit.
bool Shaped(const std::string& text, const std::string& pattern) {
  // With equal lengths one index serves both strings below. It also means that a time of 100 hours
  // or more does not match a pattern with two hour digits.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (pattern[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i]) return false;
  return true;
}

bool IsSceneIdentifier(const std::string& text) {
  const std::size_t dash = text.rfind('-');
  // The prefix takes places 0 to 5, so the last dash must come after place 6 to leave a scene
  // number before it, and something must follow it. "scene-2-1" has that dash at 7; in "scene-1"
  // it is at 5 and the text is refused.
  if (text.rfind("scene-", 0) != 0 || dash <= 6 || dash + 1 == text.size()) return false;
  const std::string digits = text.substr(6, dash - 6) + text.substr(dash + 1);
  // The cast matters because isdigit is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Cue texts read back from a file: blocks parted by empty lines, each a
// number or identifier, the times, the text lines.
std::vector<std::string> ReadBack(const std::string& file, SubtitleFormat format) {
  const bool srt = format == SubtitleFormat::srt;
  const std::string newline = srt ? "\r\n" : "\n";
  std::string body = file;
  if (!srt) {
    EXPECT_EQ(body.substr(0, 8), "WEBVTT\n\n");
    // With the header gone, both formats are a plain run of blocks and share the loop below.
    body.erase(0, 8);
  }
  const std::string times = srt ? "00:00:00,000 --> 00:00:00,000" : "00:00:00.000 --> 00:00:00.000";
  std::vector<std::string> texts;
  std::size_t number = 0;
  for (std::size_t at = 0; at < body.size();) {
    // An empty line shows as two line ends in a row. The last block has one too, so after it the
    // position lands on the end of the body and the loop stops.
    const std::size_t end = body.find(newline + newline, at);
    EXPECT_NE(end, std::string::npos);
    // EXPECT_NE does not stop the function. Without this break, npos plus the line ends would wrap
    // to a small position and the loop would read the file again from there.
    if (end == std::string::npos) break;
    std::vector<std::string> lines;
    for (std::size_t p = at; p < end;) {
      // The last line of a block ends at `end`, where the double line end begins; the next
      // position is then past it and the inner loop stops.
      const std::size_t e = std::min(body.find(newline, p), end);
      lines.push_back(body.substr(p, e - p));
      p = e + newline.size();
    }
    at = end + 2 * newline.size();
    EXPECT_GE(lines.size(), 3u);
    // The position has already moved to the next block, so skipping a block that is too short
    // cannot stall the loop, and lines[1] is not read where it does not exist.
    if (lines.size() < 3) continue;
    ++number;
    if (srt) {
      // SRT numbers run from 1 through the whole file without a gap and do not start again at a
      // scene.
      EXPECT_EQ(lines[0], std::to_string(number));
    } else {
      EXPECT_TRUE(IsSceneIdentifier(lines[0])) << lines[0];
    }
    EXPECT_TRUE(Shaped(lines[1], times)) << lines[1];
    for (std::size_t i = 2; i < lines.size(); ++i) {
      std::string text = lines[i];
      EXPECT_EQ(text.find('\r'), std::string::npos);
      if (!srt) {
        // This has to come before the escapes are undone, as that step puts real "<" characters
        // back into the text.
        EXPECT_EQ(text.find('<'), std::string::npos) << text;
      }
      // "&amp;" is undone last. Done first, "&amp;lt;" would become "&lt;" and then "<", although
      // the text shown was "&lt;".
      for (auto [from, to] : srt ? std::vector<std::pair<std::string, std::string>>{{"\u2060", ""}}
                                 : std::vector<std::pair<std::string, std::string>>{
                                       {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
      texts.push_back(text);
    }
  }
  return texts;
}

// The spoken units of texts, as the reading rules find them: each its
// bytes, underscores left out, in UTF-8.
struct UnitCollector final : formatter::SpokenSink {
  std::vector<std::string> units;
  // A unit is only an offset and a length into this text, so its bytes are copied out here, during
  // the call.
  void Spoken(std::string_view text, bool, bool utf8, std::span<const formatter::SpokenUnit> found) override {
    for (const auto& unit : found) {
      std::string bytes;
      for (char c : text.substr(unit.offset, unit.length))
        if (c != '_') bytes += c;
      // Cue files are in UTF-8. Units from a code page 437 script are converted, so that both
      // sides can be compared byte by byte.
      units.push_back(utf8 ? bytes : platform::Cp437ToUtf8(bytes));
    }
  }
};

std::vector<std::string> UnitsOfLines(const std::vector<std::string>& lines) {
  UnitCollector collector;
  formatter::SpokenText reader(true);
  for (const std::string& line : lines) {
    // The count and the units are new for each line, because a unit's offset is counted from the
    // start of its own line.
    formatter::SpokenCount count;
    std::vector<formatter::SpokenUnit> units;
    reader.Read(line, false, count, &units);
    collector.Spoken(line, false, true, units);
  }
  return collector.units;
}

// The words of the cues, in order, are the words spoken: read back from
// both files and counted again by the reading rules.
void ExpectSpokenWordsInOrder(const std::string& script, const std::string& what) {
  WriteFile("SCRIPT.ASC", script);
  // Two sinks hear the same run: this one keeps the units to compare with at the end, the other
  // keeps the words that MakeCues turns into cues.
  UnitCollector spoken;
  formatter::SpokenWords words;
  // The options hold one sink, so this one passes each call on to both, with the same arguments.
  struct Both final : formatter::SpokenSink {
    formatter::SpokenSink* a;
    formatter::SpokenSink* b;
    void Spoken(std::string_view t, bool l, bool u, std::span<const formatter::SpokenUnit> s) override {
      a->Spoken(t, l, u, s);
      b->Spoken(t, l, u, s);
    }
  } both;
  both.a = &spoken;
  both.b = &words;
  formatter::TimingOptions options;
  options.sink = &both;
  ScriptTiming timing;
  platform::TextReader source;
  ASSERT_TRUE(source.Open("SCRIPT.ASC"));
  ASSERT_EQ(formatter::TimeScript(source, "SCRIPT.ASC", options, timing, formatter::SilentEvents()),
            formatter::TimingResult::completed);
  // Each unit counts either as a word or as a single character, so the two counts together must
  // equal the units collected.
  EXPECT_EQ(spoken.units.size(), timing.count.words + timing.count.characters) << what;
  const std::vector<SubtitleCue> cues = formatter::MakeCues(timing, words);
  ExpectWellFormed(cues, what);
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(timing.UnitStart(cues[i].firstUnit).has_value(), true) << what;
    if (i > 0) {
      // Strictly greater, as two cues beginning at the same unit would show its words twice.
      EXPECT_GT(cues[i].firstUnit, cues[i - 1].firstUnit) << what;
    }
  }
  for (SubtitleFormat format : {SubtitleFormat::srt, SubtitleFormat::vtt}) {
    // The cues go the whole way: written as a file, read back as lines, and split into units
    // again. Comparing units rather than lines leaves the places of the cue and line breaks out of
    // it.
    const std::vector<std::string> lines = ReadBack(formatter::SubtitleFile(cues, format), format);
    EXPECT_EQ(UnitsOfLines(lines), spoken.units) << what << (format == SubtitleFormat::srt ? " srt" : " vtt");
  }
}

TEST(Subtitles, TheWordsInOrderAreTheSpokenWordsOfTheExamples) {
  ScratchDir dir;
  // The examples come from the source tree, and the helper writes each as SCRIPT.ASC in the
  // scratch directory, so the originals are not touched.
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC", "CAFE.ASC"})
    ExpectSpokenWordsInOrder(ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name), name);
}

// Scripts of every kind of AUDIO text the reading rules know, in random
// paragraphs and scenes; the seed is fixed, so every run has the same ones.
std::string RandomScript(std::mt19937& random) {
  static const char* const pieces[] = {
      "river",  "the",     "water,", "walks.",  "Fresh",     "_four_", "NARRATOR:", "MUSIC: up and under",
      "(beat)", "(softly", "still)", "Why?",    "a-b",       "東京",   "毎朝六時、", "します。",
      "「はい」", "–",      "—",      "&",       "<b>",       "x<y",    "don't",      "ZOË (V.O.):",
      "12",     "café",    "said:",  "\"Yes\"", "SFX: bang", "...",    "Lumière;",   "aujourd’hui?"};
  std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string script;
  // 1 to 12 paragraphs, with 1 to 4 lines in each.
  const int paragraphs = 1 + percent(random) % 12;
  for (int p = 0; p < paragraphs; ++p) {
    script += percent(random) < 50 ? ".V# shot\r\n" : ".V shot\r\n";
    const int lines = 1 + percent(random) % 4;
    for (int l = 0; l < lines; ++l) {
      // Only the first line carries the .A; those after it continue its text, so labels and
      // brackets can run over a line end.
      script += l == 0 ? ".A " : "";
      // 0 to 39 pieces, so a line, or a whole paragraph, can come out with no words in it.
      const int words = percent(random) % 40;
      for (int w = 0; w < words; ++w) {
        script += pieces[piece(random)];
        // About one piece in seven is joined to the next without a blank, which makes words and
        // punctuation that the list itself does not hold.
        script += percent(random) < 85 ? " " : "";
      }
      script += "\r\n";
    }
    // Half of these times carry the "=", which sets the length exactly and can squeeze many words
    // into 2 seconds; that is where cues shorter than a second come from.
    if (percent(random) < 25) script += percent(random) < 50 ? ".TM 0:06\r\n" : ".TM =0:02\r\n";
    // The reading speed runs from 10 to 901 words a minute, that is from 6 s a word down to about
    // 67 ms.
    if (percent(random) < 10) script += ".WM " + std::to_string(10 + percent(random) * 9) + "\r\n";
    script += "\r\n";
  }
  return script;
}

TEST(Subtitles, TheWordsInOrderAreTheSpokenWordsOfRandomScripts) {
  ScratchDir dir;
  // One generator runs through all the scripts, so a script depends on the draws before it; to get
  // number 200 again, the loop must run from the start.
  std::mt19937 random(20240601);
  for (int n = 0; n < 300; ++n) {
    const std::string script = RandomScript(random);
    // The whole script goes into the message, so a failure can be repeated from the output alone.
    ExpectSpokenWordsInOrder(script, "random script " + std::to_string(n) + ":\n" + script);
    // Stops at the first script that fails, since each failed check prints its script in full.
    if (HasFailure()) break;
  }
}

} // namespace
