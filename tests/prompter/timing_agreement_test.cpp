// Every output that shows time takes it from one timing model, so that on
// any script the report, the two-column pages' margin (--timing), the
// subtitles and the live prompter agree to the second. Random scripts with
// every kind of AUDIO text and every timing command; the seed is fixed.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "formatter/scene_clock.h"
#include "formatter/subtitles.h"
#include "formatter/timing.h"
#include "formatter/two_column_job.h"
#include "prompter/live_script.h"
#include "test_dir.h"

using namespace testing_support;
using formatter::FormatRunningTime;
using formatter::Milliseconds;

namespace {

std::string RandomScript(std::mt19937& random) {
  static const char* const pieces[] = {
      "river",  "the",      "water,",   "walks.",     "Fresh",        "_four_", "NARRATOR:", "MUSIC: up and under",
      "(beat)", "(softly",  "still)",   "Why?",       "a-b",          "東京",   "毎朝六時、", "します。",
      "12",     "café",     "said:",    "SFX: bang",  "ANNCR (V.O.):", "...",   "light",     "morning"};
  std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string script;
  if (percent(random) < 30) script += ".TT " + std::to_string(percent(random) % 3) + ":" +
                                      std::to_string(10 + percent(random) % 50) + "\r\n";
  if (percent(random) < 20) script += ".CM " + std::to_string(100 + percent(random) * 5) + "\r\n";
  // Text before the first scene, now and then.
  if (percent(random) < 20) script += ".A Before the titles, words.\r\n\r\n";
  const int paragraphs = 1 + percent(random) % 16;
  for (int p = 0; p < paragraphs; ++p) {
    const int kind = percent(random);
    if (kind < 5) {
      script += ".W A full-width line across both columns\r\n\r\n";
      continue;
    }
    if (kind < 8) {
      script += ".CO a comment\r\nread by nobody\r\n\r\n";
      continue;
    }
    if (kind < 10) script += ".SN " + std::to_string(1 + percent(random) % 30) + "\r\n";
    script += percent(random) < 50 ? ".V# shot\r\n" : ".V shot\r\n";
    const int lines = percent(random) % 4;
    for (int l = 0; l < lines; ++l) {
      script += l == 0 ? ".A " : "";
      const int words = percent(random) % 50;
      for (int w = 0; w < words; ++w) {
        script += pieces[piece(random)];
        script += percent(random) < 85 ? " " : "";
      }
      script += "\r\n";
    }
    if (percent(random) < 25) script += percent(random) < 50 ? ".TM 0:06\r\n" : ".TM =0:02\r\n";
    if (percent(random) < 8) script += ".WM " + std::to_string(10 + percent(random) * 9) + "\r\n";
    script += "\r\n";
  }
  return script;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What the margin of composed pages shows: for each scene number its start
// and length, in the order of the pages; and the running-time sentence.
struct Margin {
  struct Scene {
    std::string number;
    std::string start;
    std::string length;
  };
  std::vector<Scene> scenes;
  std::string sentence;
};

Margin ReadMargin(const std::string& pages) {
  Margin margin;
  std::istringstream in(pages);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const auto at = line.find("Running time"); at != std::string::npos) {
      margin.sentence = Trimmed(line.substr(at));
      continue;
    }
    // A page that goes on with a scene repeats its number: "2    CONTINUED:".
    if (line.size() > 10 && line.compare(10, 10, "CONTINUED:") == 0) continue;
    const std::string left = Trimmed(line.substr(0, 10));
    if (left.empty() || left.find_first_not_of("+0123456789:") != std::string::npos) continue;
    if (left.find(':') == std::string::npos)
      margin.scenes.push_back({left, "", ""});
    else if (!margin.scenes.empty())
      (left[0] == '+' ? margin.scenes.back().length : margin.scenes.back().start) = left;
  }
  return margin;
}

std::string ComposedPages(const std::string& path) {
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  split.sourcePath = path;
  split.sourceName = path;
  split.blockStart = true;
  output.titleDoubleSpacing = true;
  output.timingMargin = true;
  formatter::TwoColumnJob job(settings, split, output, scenes, formatter::SilentEvents());
  job.KeepTime({});
  platform::TextReader source;
  EXPECT_TRUE(source.Open(path));
  EXPECT_EQ(job.Split(source), formatter::SplitResult::completed);
  platform::TextWriter out;
  out.Create("PAGES.TWO");
  EXPECT_EQ(job.Compose(out), formatter::ComposeResult::done);
  out.Close();
  job.RemoveWorkFiles();
  return ReadFile("PAGES.TWO");
}

std::uint64_t Units(const formatter::SpokenCount& count) {
  return count.words + count.characters;
}

// One script through the four: `what` names it in a failure.
void ExpectAgreement(const std::string& path, const std::string& what) {
  // The report's numbers.
  formatter::ScriptTiming timing;
  formatter::SpokenWords words;
  {
    platform::TextReader source;
    ASSERT_TRUE(source.Open(path));
    formatter::TimingOptions options;
    options.sink = &words;
    ASSERT_EQ(formatter::TimeScript(source, path, options, timing, formatter::SilentEvents()),
              formatter::TimingResult::completed);
  }
  std::vector<const formatter::SceneTiming*> marked; // the scenes a marker opens
  for (const formatter::SceneTiming& scene : timing.scenes)
    if (scene.number != 0) marked.push_back(&scene);

  // The margin of the pages.
  const Margin margin = ReadMargin(ComposedPages(path));
  ASSERT_EQ(margin.scenes.size(), marked.size()) << what;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    EXPECT_EQ(margin.scenes[i].number, std::to_string(marked[i]->number)) << what;
    EXPECT_EQ(margin.scenes[i].start, FormatRunningTime(marked[i]->start)) << what << "scene " << i;
    EXPECT_EQ(margin.scenes[i].length, "+" + FormatRunningTime(marked[i]->length)) << what << "scene " << i;
  }
  EXPECT_EQ(margin.sentence, formatter::RunningTimeSentence(timing.total, timing.target)) << what;

  // The subtitles: each scene's cues within it, the first where its first
  // word is spoken. A cue shorter than the shortest is held on or begun
  // earlier by less than the shortest, and so may be the cue after it.
  const formatter::SubtitleRules rules;
  const std::vector<formatter::SubtitleCue> cues = formatter::MakeCues(timing, words, rules);
  std::size_t c = 0;
  for (const formatter::SceneTiming& scene : timing.scenes) {
    const std::uint64_t end = scene.firstUnit + Units(scene.count);
    bool first = true;
    for (; c < cues.size() && cues[c].firstUnit < end; ++c, first = false) {
      const formatter::SubtitleCue& cue = cues[c];
      ASSERT_GE(cue.firstUnit, scene.firstUnit) << what;
      EXPECT_EQ(cue.scene, scene.number) << what;
      EXPECT_GE(cue.start, scene.start - rules.shortest) << what << "cue " << c;
      EXPECT_LE(cue.end, scene.start + scene.length + rules.shortest) << what << "cue " << c;
      const Milliseconds spoken = *timing.UnitStart(cue.firstUnit);
      const bool shifted = cue.end - cue.start == rules.shortest ||
                           (c > 0 && cues[c - 1].end - cues[c - 1].start == rules.shortest);
      if (first && !shifted) {
        EXPECT_EQ(FormatRunningTime(cue.start), FormatRunningTime(spoken)) << what << "cue " << c;
      }
    }
  }
  EXPECT_EQ(c, cues.size()) << what;

  // The live prompter: its total, and each scene's first word at the cue
  // when the model speaks it.
  prompter::LiveSource live;
  ASSERT_TRUE(live.Load(path, formatter::SilentEvents()));
  prompter::LiveScript text(live, 40);
  EXPECT_EQ(FormatRunningTime(static_cast<Milliseconds>(text.TotalTime())), FormatRunningTime(timing.total))
      << what;
  for (const formatter::SceneTiming* scene : marked) {
    const auto span = live.SceneSpan(scene->number);
    ASSERT_TRUE(span) << what;
    if (Units(scene->count) == 0) continue;
    const std::size_t line = text.LineOfUnit(scene->firstUnit);
    EXPECT_EQ(FormatRunningTime(static_cast<Milliseconds>(text.PositionOfLine(line))),
              FormatRunningTime(*timing.UnitStart(scene->firstUnit)))
        << what << "scene " << scene->number;
  }
}

TEST(TimingAgreement, ReportPagesSubtitlesAndLivePrompterAgreeToTheSecondOnRandomScripts) {
  ScratchDir dir;
  std::mt19937 random(1987);
  for (int n = 0; n < 500; ++n) {
    const std::string script = RandomScript(random);
    WriteFile("RANDOM.ASC", script);
    ExpectAgreement("RANDOM.ASC", "random script " + std::to_string(n) + ":\n" + script + "\n");
    if (HasFailure()) break;
  }
}

} // namespace
