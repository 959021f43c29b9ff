// Timed subtitles of a script's spoken words: a scratch narration track for
// an editor's timeline, in SubRip (.srt) or WebVTT (.vtt).
//
// The words are those the timing model reads aloud (labels, directions and
// what follows a sound cue are left out), collected by SpokenWords while
// TimeScript reads the script, and each cue takes its times from the model:
// it starts where its first word starts and ends where its last word ends.
// A cue holds at most two lines of 42 cells; it ends at a sentence end where
// one is in reach, else at a clause end, else between words, and it lasts
// from 1 to 7 seconds. A paragraph's words make cues of their own: a .TM time
// longer than the words is a pause with no cue, and no cue holds words of
// two scenes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/timing.h"

namespace formatter {

enum class SubtitleFormat { srt, vtt };

struct SubtitleRules {
  std::size_t lineCells = 42; // the usual limit of broadcast subtitles
  Milliseconds shortest = 1000;
  Milliseconds longest = 7000;
};

// Where a cue or a line may end after a unit.
enum class SpokenBreak : std::uint8_t { word, clause, sentence };

// A spoken unit as a subtitle shows it: UTF-8, underscores left out, with
// the punctuation that clings to it ("。" after a character, "「" before one).
struct SpokenToken {
  std::size_t textOffset = 0; // in SpokenWords' text
  std::size_t textLength = 0;
  std::size_t cells = 0;
  bool blankBefore = false; // a blank between it and the unit before
  SpokenBreak after = SpokenBreak::word;
};

// Collects the spoken units of a script as TimeScript reads them; give it
// as TimingOptions::sink. The tokens are numbered as the model's units are.
class SpokenWords final : public SpokenSink {
public:
  void Spoken(std::string_view text, bool lineStart, bool utf8, std::span<const SpokenUnit> units) override;
  const std::vector<SpokenToken>& Tokens() const { return tokens_; }
  std::string_view TextOf(const SpokenToken& token) const {
    return std::string_view(text_).substr(token.textOffset, token.textLength);
  }

private:
  std::vector<SpokenToken> tokens_;
  std::string text_;
  std::string scratch_;
  bool haveLast_ = false;
  bool lastCharacter_ = false;
  bool blankSince_ = false; // a blank since the last unit
  bool gapSince_ = false;   // anything not shown since the last unit, blanks included
  bool lineSince_ = false;  // a new line since the last unit
};

struct SubtitleCue {
  int scene = 0;       // 0: the text before the first scene
  int numberInScene = 0; // from 1, over every scene of that number
  Milliseconds start = 0;
  Milliseconds end = 0;
  std::uint64_t firstUnit = 0; // the model's unit the cue begins with
  std::vector<std::string> lines; // UTF-8, as read (not escaped)
};

std::vector<SubtitleCue> MakeCues(const ScriptTiming& timing, const SpokenWords& words,
                                  const SubtitleRules& rules = {});

// "scene-3-1": the WebVTT cue identifier.
std::string CueIdentifier(const SubtitleCue& cue);
// "00:01:02,500" (SubRip) or "00:01:02.500" (WebVTT).
std::string SubtitleTime(Milliseconds time, SubtitleFormat format);
// The file: SubRip numbered cues with CR LF line ends, or WebVTT with its
// header and LF; UTF-8 without a byte-order mark. WebVTT text has "&", "<"
// and ">" as character references; SubRip has none, so a "<" before a letter
// or "/" and a "{" before "\" (which players take for tags) are followed by
// U+2060 WORD JOINER, which shows nothing.
std::string SubtitleFile(const std::vector<SubtitleCue>& cues, SubtitleFormat format);

} // namespace formatter
