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
// Each line carries the number of the words that begin on it, counted across
// the whole script, so that a reading position measured in words stays on
// the same word when the text is wrapped again at another width.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"
#include "prompter/prompter_run.h"
#include "prompter/prompter_settings.h"

namespace prompter {

// The live prompter's pace, in words a minute: the speed a reader starts at,
// the step of a key and the limits.
inline constexpr int kLiveDefaultSpeed = 150;
inline constexpr int kLiveSpeedStep = 10;
inline constexpr int kLiveMinSpeed = 10;
inline constexpr int kLiveMaxSpeed = 990;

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

struct LiveLine {
  std::string text;            // the characters of the line, without margin
  int scene = 0;               // the scene the line belongs to; 0 before the first
  bool opensScene = false;     // the first line of a newly opened scene
  std::uint32_t words = 0;     // words that begin on this line
  std::uint64_t firstWord = 0; // words of the script before this line
};

// What the header pass found in a source, read once and shared by every
// wrap of it.
struct LiveSource {
  std::string path;
  formatter::ScriptSettings script;
  PrompterHeader header;
  std::string lineSpacing = "Double"; // "Single", "Double" or "Triple"

  // Makes the header pass. False when a chain cannot be followed; the notice
  // went to `events`. A source that cannot be read is a fatal error.
  bool Load(const std::string& sourcePath, formatter::RunEvents& events);
  int FirstScene() const { return header.firstSceneOffset + 1; }
  // The text is UTF-8 (otherwise code page 437).
  bool Utf8() const { return header.encoding.Utf8(); }
};

class LiveScript {
public:
  // The text of `source` wrapped to `width` visible characters (at least 1).
  LiveScript(const LiveSource& source, int width);
  ~LiveScript();
  LiveScript(const LiveScript&) = delete;
  LiveScript& operator=(const LiveScript&) = delete;

  int Width() const { return width_; }
  // Makes lines until line `index` exists or the script has ended; true when
  // it exists.
  bool Has(std::size_t index);
  const LiveLine& Line(std::size_t index) const { return lines_[index]; }
  // Lines made so far; all of them once Complete().
  std::size_t Known() const { return lines_.size(); }
  bool Complete() const { return ended_; }
  // Handles up to `sourceLines` more lines of the source (for idle time).
  void Advance(int sourceLines);
  // Makes every line.
  void Finish();

  // The words of the whole script (makes every line).
  std::uint64_t TotalWords();
  // The first line of scene `scene` (the line that shows its number), made as
  // far as needed; nothing when the script has no such scene.
  std::optional<std::size_t> SceneStart(int scene);
  // The first line of the first scene numbered `scene` or higher (.SN may
  // leave numbers out); nothing when the script ends before one.
  std::optional<std::size_t> SceneFrom(int scene);
  // The first line of the last scene numbered below `scene`; nothing when
  // there is none.
  std::optional<std::size_t> SceneBefore(int scene);
  // The text line on which word `word` (counted from 0) stands; the last text
  // line for a word past the end.
  std::size_t LineOfWord(std::uint64_t word);
  // The line at the cue when the reader stands at `words` words into the
  // script. A text line's time is shared out evenly between it and the
  // empty lines that follow it, so the text moves up one line at a time at
  // an even pace within each line's words; the first text line is at the cue
  // at 0, the last line of the script at the end.
  std::size_t CueLineAt(double words);
  // The reading position (in words) at which line `index` reaches the cue.
  double PositionOfLine(std::size_t index);

  // The text line at or before `index` (the line a reader on a spacing line
  // is reading), or `index` itself when none precedes it.
  std::size_t TextLineAtOrBefore(std::size_t index) const;

private:
  // The empty lines after text line `index`, up to the next text line.
  std::size_t EmptyLinesAfter(std::size_t index);
  void TakeOutput();
  void AddLine(std::string_view raw);

  const int width_;
  formatter::ScriptSettings script_;
  PrompterSettings options_;
  PrompterHeader header_;
  // The output as the pass writes it, not yet cut into lines.
  struct Collected final : platform::ByteSink {
    std::string bytes;
    void Take(std::string_view more) override { bytes += more; }
    void TakeCodes(std::string_view) override {}
  };

  std::unique_ptr<PrompterContext> context_;
  Collected collected_;
  platform::TextWriter out_;
  std::unique_ptr<PrompterPass> pass_;
  std::vector<LiveLine> lines_;
  int scene_ = 0;
  std::uint64_t words_ = 0;
  bool continuesWord_ = false; // the last text line ended inside a word
  bool ended_ = false;
};

} // namespace prompter
