/*
 * Checks how the prompter turns time into a reading position and keeps that position through
 * commands and changes of the text. Positions count spoken units from 0, and a fraction is the way
 * through the current unit. The state tests use evenly timed texts, so that expected positions can
 * be worked out by hand, and pass the time in as an argument instead of waiting. Apply takes a
 * state and returns the next one, and PositionAt reads a state against the text's clock. The later
 * tests load small scripts from a scratch directory and carry a position from one text to another.
 */
#include "prompter/prompter_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_dir.h"

namespace {

using prompter::Command;
using prompter::CommandKind;
using prompter::PrompterState;
using prompter::PromptText;

// A text of `scenes` scenes of `words` units each, 400 ms a unit (150 wpm).
PromptText Evenly(int scenes, int words) {
  // Start time and first unit run on from scene to scene. Evenly(2, 10) gives scenes at 0 and 4000
  // ms with first units 0 and 10, and a total of 8000 ms.
  PromptText text;
  formatter::Milliseconds at = 0;
  std::uint64_t unit = 0;
  for (int s = 1; s <= scenes; ++s) {
    formatter::SceneTiming scene;
    scene.number = s;
    scene.start = at;
    scene.firstUnit = unit;
    formatter::ParagraphTiming paragraph;
    paragraph.start = at;
    paragraph.firstUnit = unit;
    paragraph.count.words = static_cast<std::uint64_t>(words);
    // The rate of the run and the length below must agree: 60000 ms / 150 words = 400 ms a word.
    paragraph.runs.push_back({formatter::SpokenKind::word, 150, paragraph.count.words});
    paragraph.length = 400 * words;
    scene.paragraphs.push_back(paragraph);
    scene.count = paragraph.count;
    scene.length = paragraph.length;
    text.timing.scenes.push_back(scene);
    at += paragraph.length;
    unit += paragraph.count.words;
  }
  text.timing.total = at;
  // Comes last, because the clock that the tests read is made from the timings filled in above.
  prompter::CompletePromptText(text);
  return text;
}

TEST(UnitClock, TimesAndPositionsAreInverseAndHeldAtTheEnds) {
  const PromptText text = Evenly(2, 10);
  const prompter::UnitClock& clock = text.clock;
  EXPECT_EQ(clock.Units(), 20u);
  // Each pair is checked in both directions. Unit 2.5 is two whole units and half of the third: 2
  // * 400 + 200 = 1000 ms.
  struct Case {
    double unit;
    double time;
  } cases[] = {{0, 0}, {1, 400}, {2.5, 1000}, {19.75, 7900}, {20, 8000}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(clock.TimeOf(c.unit), c.time) << c.unit;
    EXPECT_DOUBLE_EQ(clock.UnitAt(c.time), c.unit) << c.time;
  }
  // Out of range values are held at the ends: 0 below, and 20 units or 8000 ms above.
  EXPECT_DOUBLE_EQ(clock.UnitAt(-50), 0);
  EXPECT_DOUBLE_EQ(clock.UnitAt(1e9), 20);
  EXPECT_DOUBLE_EQ(clock.TimeOf(1e9), 8000);
}

TEST(PrompterState, ThePositionComesFromTheClockAtThePaceFactor) {
  const PromptText text = Evenly(3, 100);
  PrompterState state;
  state.playing = true;
  state.wordsPerMinute = 300; // twice the script's rate
  // The reader stands at unit 10 at the time anchorMs, and moves from startMs on. Here the two are
  // equal, so there is no countdown.
  state.unit = 10;
  state.anchorMs = state.startMs = 5000;
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 5000), 10);
  // 1000 ms at 300 / 150 = 2 times the speed cover 2000 ms of the text, which is 5 units of 400
  // ms: 10 + 5 = 15.
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 6000), 15); // 2000 ms of the model in 1000
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 4000), 10);
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 10'000'000), 300); // held at the end
  state.playing = false;
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 6000), 10);
  // Asking many times between two changes gives the same as asking once.
  state.playing = true;
  // Sending play to a state that already plays must neither restart it nor let it drift. At 9000
  // ms both stand at unit 30, after 4000 ms at double speed; the tolerance leaves room for
  // rounding over the many steps.
  PrompterState stepped = state;
  for (std::int64_t t = 5000; t <= 9000; t += 7)
    stepped = Apply(stepped, {CommandKind::play}, text, t);
  EXPECT_NEAR(PositionAt(stepped, text.clock, 9000), PositionAt(state, text.clock, 9000), 1e-9);
}

TEST(PrompterState, CommandsMoveTheReader) {
  const PromptText text = Evenly(4, 10); // scenes at 0, 10, 20, 30
  // Unit 15 lies in the middle of scene 2, which tells the scene commands apart: restart goes to
  // 10, previous to 0 and next to 20. A jump drops the fraction and is held at the end, unit 40; a
  // rate is held between 10 and 990.
  PrompterState at15;
  at15.unit = 15;
  struct Case {
    Command command;
    double unit;
    bool playing;
    int rate;
  } cases[] = {
      {{CommandKind::nextScene}, 20, false, 150},   {{CommandKind::previousScene}, 0, false, 150},
      {{CommandKind::restartScene}, 10, false, 150}, {{CommandKind::start}, 0, false, 150},
      {{CommandKind::scene, 4}, 30, false, 150},     {{CommandKind::jump, 7.9}, 7, false, 150},
      {{CommandKind::jump, 1e9}, 40, false, 150},    {{CommandKind::faster}, 15, false, 160},
      {{CommandKind::slower}, 15, false, 140},       {{CommandKind::rate, 5000}, 15, false, 990},
      {{CommandKind::rate, 1}, 15, false, 10},       {{CommandKind::toggle}, 15, true, 150},
      {{CommandKind::play}, 15, true, 150},
  };
  for (const Case& c : cases) {
    const PrompterState next = Apply(at15, c.command, text, 0);
    EXPECT_DOUBLE_EQ(next.unit, c.unit) << static_cast<int>(c.command.kind);
    EXPECT_EQ(next.playing, c.playing) << static_cast<int>(c.command.kind);
    EXPECT_EQ(next.wordsPerMinute, c.rate) << static_cast<int>(c.command.kind);
    // Each command that is carried out raises the version by one, even if it leaves the unit where
    // it was.
    EXPECT_EQ(next.version, at15.version + 1);
  }
  // A scene that does not exist leaves a notice and the old version, so the refused command does
  // not count as a change.
  std::string notice;
  const PrompterState same = Apply(at15, {CommandKind::scene, 12}, text, 0, &notice);
  EXPECT_EQ(notice, "No scene 12");
  EXPECT_EQ(same.version, at15.version);
  // Played from the end, it starts again.
  PrompterState end;
  end.unit = 40;
  EXPECT_DOUBLE_EQ(Apply(end, {CommandKind::play}, text, 0).unit, 0);
}

TEST(PrompterState, ACountdownHoldsTheWordUntilItEndsAndAPauseStopsIt) {
  const PromptText text = Evenly(1, 100);
  PrompterState state;
  state.unit = 5;
  // Three seconds from 1000 ms put the start at 4000 ms. The state counts as playing at once, but
  // the position stays at 5 until then; 400 ms later it is 6.
  state = Apply(state, {CommandKind::countdown, 3}, text, 1000);
  EXPECT_TRUE(state.playing);
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 3999), 5);
  EXPECT_DOUBLE_EQ(PositionAt(state, text.clock, 4400), 6);
  // A change of speed during the countdown keeps it.
  state = Apply(state, {CommandKind::faster}, text, 2000);
  EXPECT_EQ(state.startMs, 4000);
  // Paused at 2500 ms, before the start at 4000, so the reader never leaves unit 5 however late
  // the position is asked for.
  const PrompterState paused = Apply(state, {CommandKind::pause}, text, 2500);
  EXPECT_DOUBLE_EQ(PositionAt(paused, text.clock, 9000), 5);
  EXPECT_EQ(RunAt(paused, 9000), 0);
}

// Binary mode writes the bytes as they are given. The stream is a temporary, so the file is closed
// before the path is returned and can be loaded at once.
std::string Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(PromptText, TheWordsCarryTheTimingsUnitsAndTheirEmphasis) {
  const testing_support::ScratchDir dir;
  const std::string path = Write(dir.Path() / "S.ASC",
                                 ".V# Dawn.\n.A NARRATOR: The _harbour_ wakes.\nSFX: gulls.\n\n"
                                 ".V# Night.\n.A \xe6\x9d\xb1\xe4\xba\xac (quietly) ends.\n");
  PromptText text;
  std::string error;
  ASSERT_TRUE(prompter::LoadPromptText(path, {}, text, error)) << error;
  ASSERT_EQ(text.paragraphs.size(), 2u);
  EXPECT_EQ(text.Units(), text.timing.count.words + text.timing.count.characters);
  // Speaker names, the SFX line and words in parentheses are shown but not timed, which unit -1
  // marks. Each Chinese character is a unit of its own, and glue marks the second as joined to the
  // first. Units run on across paragraphs, 0 to 2 and then 3 to 5.
  struct Expected {
    const char* text;
    std::int64_t unit;
    bool emphasis;
    bool glue;
  };
  const Expected first[] = {{"NARRATOR:", -1, false, false}, {"The", 0, false, false},   {"harbour", 1, true, false},
                            {"wakes.", 2, false, false},      {"SFX:", -1, false, false}, {"gulls.", -1, false, false}};
  const Expected second[] = {{"\xe6\x9d\xb1", 3, false, false}, {"\xe4\xba\xac", 4, false, true},
                             {"(quietly)", -1, false, false},   {"ends.", 5, false, false}};
  auto check = [](const prompter::PromptParagraph& paragraph, std::span<const Expected> expected) {
    // ASSERT leaves only this lambda, before a differing size could index past the end; the other
    // paragraph is still checked.
    ASSERT_EQ(paragraph.words.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(paragraph.words[i].text, expected[i].text);
      EXPECT_EQ(paragraph.words[i].unit, expected[i].unit) << expected[i].text;
      EXPECT_EQ(paragraph.words[i].emphasis, expected[i].emphasis) << expected[i].text;
      EXPECT_EQ(paragraph.words[i].glue, expected[i].glue) << expected[i].text;
    }
  };
  check(text.paragraphs[0], first);
  check(text.paragraphs[1], second);
  EXPECT_TRUE(text.paragraphs[0].opensScene);
  EXPECT_EQ(text.paragraphs[1].scene, 2);
  EXPECT_FALSE(prompter::LoadPromptText((dir.Path() / "NONE.ASC").string(), {}, text, error));
  EXPECT_NE(error.find("NONE.ASC"), std::string::npos);
}

PromptText Load(const testing_support::ScratchDir& dir, const std::string& name, const std::string& script) {
  PromptText text;
  std::string error;
  // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure the
  // text is still returned as it stands.
  EXPECT_TRUE(prompter::LoadPromptText(Write(dir.Path() / name, script), {}, text, error)) << error;
  return text;
}

TEST(PromptText, ANewVersionKeepsTheReaderOnTheSameWord) {
  const testing_support::ScratchDir dir;
  const PromptText before = Load(dir, "A.ASC", ".A one two three.\n\n.A four five six.\n\n.A seven eight.\n");
  // A paragraph written in above; the one of "seven" changed.
  const PromptText after =
      Load(dir, "B.ASC", ".A new words here.\n\n.A one two three.\n\n.A four five six.\n\n.A seven nine.\n");
  // The new paragraph adds three units in front, so 4.5 becomes 7.5 and 1 becomes 4. The word
  // "eight" was unit 7; its paragraph changed, so the reader goes to "four", now unit 6.
  EXPECT_DOUBLE_EQ(prompter::MapPosition(before, after, 4.5), 7.5);     // "five", halfway on
  EXPECT_DOUBLE_EQ(prompter::MapPosition(before, after, 1), 4);         // "two"
  // "eight" stood in a changed paragraph: the nearest unchanged one, at its start.
  EXPECT_DOUBLE_EQ(prompter::MapPosition(before, after, 7), 6);
  // The hub moves the reader with the text.
  prompter::PrompterHub hub(std::make_shared<PromptText>(before), 150);
  // Unit 4 is "five", which is unit 7 in the new text. One replacement brings the text version to
  // 1.
  hub.Do({CommandKind::jump, 4});
  hub.ReplaceText(std::make_shared<PromptText>(after));
  EXPECT_DOUBLE_EQ(hub.State().unit, 7);
  EXPECT_EQ(hub.State().textVersion, 1u);
}

} // namespace
