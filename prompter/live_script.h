// The live prompter's text: the prompter output of a script re-wrapped to the
// width of a terminal, made as it is needed.
//
// The lines come from the prompter's own output pass and column layout
// (across perfs, no page headers, no heading or title block), so the wrap and
// the scene numbers are exactly those of the prompter output on paper. Only
// the lines asked for are made: the source is read a line at a time, so the
// first screen of a long script shows at once; the rest follows on demand or
// in idle time (Advance).
//
// Each line carries the spoken units (the timing model's words and
// characters) that begin on it and the model's time at which it reaches the
// cue, so that a reading position measured in the model's time stays on the
// same word when the text is wrapped again at another width, and the live
// prompter, the timing report and every other output agree to the second.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "formatter/timing.h"
#include "platform/text/text_file.h"
#include "prompter/prompter_run.h"
#include "prompter/prompter_settings.h"

namespace prompter {

// The live prompter's pace, in words a minute: the speed a reader starts at
// (unless the script's own rate says otherwise), the step of a key and the
// limits. The speed is a pace factor on the timing model: at the script's
// words rate the text runs exactly as the timing report says.
inline constexpr int kLiveDefaultSpeed = formatter::kDefaultWordsPerMinute;
inline constexpr int kLiveSpeedStep = 10;
inline constexpr int kLiveMinSpeed = formatter::kLowestRate;
inline constexpr int kLiveMaxSpeed = formatter::kHighestWordRate;

// The pace that reads `words` in `seconds`, held to the limits; `needed`
// is the pace the time would take, rounded.
struct DurationPace {
  double wordsPerMinute = kLiveDefaultSpeed;
  long needed = 0;
  bool held = false; // the limits changed it
};
DurationPace PaceForDuration(double words, int seconds);
// What a held pace is told as: "0:01 needs 4,200 words a minute: running at
// 990"; empty when the pace was not held.
std::string PaceHeldNotice(int seconds, const DurationPace& pace);

// A position of the reader, in milliseconds of the timing model (the time
// the script takes at its own rates, .TM times included).
using ModelTime = double;

struct LiveLine {
  std::string text;            // the characters of the line, without margin
  // Empty, or a byte for each byte of text: 1 where it is underlined ("_"
  // markers in the script).
  std::string underlined;
  int scene = 0;               // the scene the line belongs to; 0 before the first
  bool opensScene = false;     // the first line of a newly opened scene
  bool timed = false;          // something spoken stands on it: it has a time of its own
  std::uint32_t units = 0;     // spoken units (words, characters) that begin on this line
  std::uint64_t firstUnit = 0; // spoken units of the script before this line
  // When the line reaches the cue (timed lines); the last timed line's time
  // for the others.
  ModelTime start = 0;
};

struct PrivateCopies;

// What the header pass and the timing found in a source, read once and
// shared by every wrap of it.
struct LiveSource {
  std::string name; // the script as the user named it
  // What the take reads: private copies of the script and every file its
  // chains lead to, in order, made when it was loaded, so that a script
  // edited or deleted during the take changes nothing of it (the script's
  // own files when no copy could be made).
  std::vector<std::string> files;
  std::string path; // files[0]
  formatter::ScriptSettings script;
  PrompterHeader header;
  std::string lineSpacing = "Double"; // "Single", "Double" or "Triple"
  formatter::TimingOptions rates;     // --wpm and --cpm
  formatter::ScriptTiming timing;

  // Makes the header pass, copies the script's files and times the copies.
  // False when a chain cannot be followed; the notice went to `events`. A
  // source that cannot be read is a fatal error.
  bool Load(const std::string& sourcePath, formatter::RunEvents& events);
  int FirstScene() const { return header.firstSceneOffset + 1; }
  // The text is UTF-8 (otherwise code page 437).
  bool Utf8() const { return header.encoding.Utf8(); }
  // The words rate the script is read at, from its start.
  int WordsPerMinute() const { return timing.wordsPerMinute; }
  // The span of the model's scene `scene`: from its start to the start of
  // the next; none for a scene the script does not have.
  std::optional<std::pair<ModelTime, ModelTime>> SceneSpan(int scene) const;

private:
  std::shared_ptr<const PrivateCopies> copies_; // holds the copies open
};

// Where a range that ends with scene `stopScene` stops: the start of the
// first scene after it; the end of the script for 0 or the last scene.
ModelTime RangeEnd(const LiveSource& source, int stopScene);

class LiveScript : private AudioWatcher {
public:
  // The text of `source` wrapped to `width` visible characters (at least 1).
  LiveScript(const LiveSource& source, int width);
  ~LiveScript();
  LiveScript(const LiveScript&) = delete;
  LiveScript& operator=(const LiveScript&) = delete;

  int Width() const { return width_; }
  // Makes lines until line `index` exists or the script has ended (making
  // it again from the nearest place before it when it was let go); true when
  // it exists. Only the lines about the last asked for are kept: a line
  // is good until the next call of anything but Line.
  bool Has(std::size_t index);
  const LiveLine& Line(std::size_t index) const { return lines_[index - base_]; }
  // Lines made so far, counted from the first; all of them once Complete().
  std::size_t Known() const { return furthest_; }
  bool Complete() const { return complete_; }
  // More lines are worth making ahead of line `index` (for idle time).
  bool WantsMoreAfter(std::size_t index) const;
  // Handles up to `sourceLines` more lines of the source (for idle time).
  void Advance(int sourceLines);
  // Makes every line.
  void Finish();

  // The model's running time of the whole script.
  ModelTime TotalTime() const { return static_cast<ModelTime>(timing_.total); }
  // The first line of scene `scene` (the line that shows its number), made as
  // far as needed; nothing when the script has no such scene.
  std::optional<std::size_t> SceneStart(int scene);
  // The first line of the first scene numbered `scene` or higher (.SN may
  // leave numbers out); nothing when the script ends before one.
  std::optional<std::size_t> SceneFrom(int scene);
  // The first line of the last scene numbered below `scene`; nothing when
  // there is none.
  std::optional<std::size_t> SceneBefore(int scene);
  // The text line on which spoken unit `unit` (counted from 0) begins; the
  // last line with units for one past the end.
  std::size_t LineOfUnit(std::uint64_t unit);
  // The line at the cue at model time `time`. A timed line's time runs from
  // its start to the next timed line's and is shared out evenly between it
  // and the untimed lines that follow it (spacing, labels, directions, the
  // rest of a cut word), so the text moves up one line at a time; the first
  // timed line is at the cue from 0, the last line of the script at the end.
  std::size_t CueLineAt(ModelTime time);
  // The time at which line `index` reaches the cue.
  ModelTime PositionOfLine(std::size_t index);

  // The text line at or before `index` (the line a reader on a spacing line
  // is reading), or `index` itself when none precedes it.
  std::size_t TextLineAtOrBefore(std::size_t index);

private:
  // The untimed lines after line `index`, up to the next timed line.
  std::size_t UntimedLinesAfter(std::size_t index);
  // The start of the next timed line after `index`, or the end of the script.
  ModelTime NextStart(std::size_t index);
  // The timed line at or before `index`; none before the first.
  std::optional<std::size_t> TimedAtOrBefore(std::size_t index);
  ModelTime UnitTime(std::uint64_t unit) const;
  void TakeOutput();
  void AddLine(std::string_view raw);
  void ReadSceneMargin(std::string_view raw, LiveLine& line);
  static void UnderlineBetween(LiveLine& line, std::string underlined);
  void KeepLine(LiveLine line);
  void AudioText(std::string_view text, bool lineStart) override;
  void ParagraphEnd() override { spoken_.EndParagraph(); }

  // A place to wrap again from: the pass's and this text's own state there.
  struct Place {
    std::size_t line = 0; // the line made next from there
    PassPlace pass;
    formatter::SpokenText::Place spoken;
    bool underlining = false;
    std::uint64_t unitsTaken = 0;
    int scene = 0;
    bool anyTimed = false;
    ModelTime lastStart = 0;
    // The start of the first timed line from there on (found as it is made).
    ModelTime firstStart = -1;
  };
  // Wraps again from `place`: the lines from place.line on are made afresh.
  void ResumeAt(const Place& place);
  // The last place at or before line `index`.
  const Place& PlaceBefore(std::size_t index) const;
  // Makes lines up to the furthest made so far, from the last place.
  void ReachFurthest();
  void NotePlace();

  const int width_;
  const formatter::ScriptTiming& timing_;
  formatter::ScriptSettings script_;
  PrompterSettings options_;
  PrompterHeader header_;
  // The output as the pass writes it, not yet cut into lines.
  struct Collected final : platform::ByteSink {
    std::string bytes;
    void Take(std::string_view more) override { bytes += more; }
    void TakeCodes(std::string_view) override {}
  };

  // The visible bytes of the AUDIO text the pass has taken and not yet
  // written, each marked: 1 begins a spoken unit, 2 goes on with one, 0 is
  // not read. The lines written are matched against them, so each line
  // knows the units that stand on it.
  struct Mark {
    char byte;
    std::uint8_t kind;
    bool underlined;
  };
  bool underlining_ = false; // between a "_" and the next
  formatter::SpokenText spoken_;
  std::vector<formatter::SpokenUnit> units_;
  std::deque<Mark> marks_;
  std::uint64_t unitsTaken_ = 0;  // units matched into lines so far
  std::uint64_t unitBytes_ = 0;   // bytes of the last unit begun, matched so far
  std::uint64_t unitLength_ = 0;  // all its bytes

  std::unique_ptr<PrompterContext> context_;
  Collected collected_;
  platform::TextWriter out_;
  std::unique_ptr<PrompterPass> pass_;
  // The lines kept: from line base_ to made_ (not included).
  std::deque<LiveLine> lines_;
  std::size_t base_ = 0;
  std::size_t made_ = 0;
  std::size_t furthest_ = 0; // the lines made at all
  // The places to wrap again from, in order, the start first; and the
  // first line of each scene (number, line), both as far as furthest_.
  std::vector<Place> places_;
  std::vector<LiveLine> head_; // the lines made before the first place
  std::vector<std::pair<int, std::size_t>> sceneLines_;
  int scene_ = 0;
  bool anyTimed_ = false;
  ModelTime lastStart_ = 0;
  bool ended_ = false;
  bool complete_ = false; // every line has been made once
  std::optional<std::size_t> firstTimedLine_;
};

} // namespace prompter
