// The timing model: how long a script reads, scene by scene and paragraph by
// paragraph, against its target.
//
// A paragraph takes the time its spoken AUDIO words take at the reading rate,
// or the time a .TM line fixes for it: the longer of the two, or with
// ".TM =m:ss" exactly the fixed time. What is spoken follows one table of
// reading rules (TimingRules): a label at the start of a line ("NARRATOR:",
// "ANNCR (V.O.):") is not read but the words after it are; after a sound cue
// ("MUSIC:", "SFX:") or an on-screen caption ("SUPER:") nothing is read up to
// the next label or the end of the paragraph; text in parentheses is a
// direction. Scripts that put no blanks between words (Han, kana, Thai and
// their neighbours) are counted by characters at a rate of their own.
//
// Time is kept in milliseconds; every output shows it through
// FormatRunningTime, which rounds half up to the second, so that all of them
// agree to the second. The formatter's other outputs (page margins,
// subtitles, the live prompter) read the same ScriptTiming: per scene, per
// paragraph (in the order the paragraphs stand in the source) and per spoken
// unit (UnitStart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/run_events.h"
#include "platform/text/text_file.h"

namespace formatter {

using Milliseconds = std::int64_t;

// Broadcast narration is read at about 150 words a minute; Japanese
// broadcast announcers are trained to about 300 characters a minute.
inline constexpr int kDefaultWordsPerMinute = 150;
inline constexpr int kDefaultCharactersPerMinute = 300;
inline constexpr int kLowestRate = 10;
inline constexpr int kHighestWordRate = 990; // as the live prompter's speed
inline constexpr int kHighestCharacterRate = 3000;

// Milliseconds rounded to whole seconds, half up (0.5 s is 1 s); a negative
// time rounds as its size does. The one rounding of the timing model.
std::int64_t RoundToSeconds(Milliseconds time);
// "m:ss", or "h:mm:ss" from an hour on, of the rounded time; a negative time
// gets a "-" in front.
std::string FormatRunningTime(Milliseconds time);
// "h:mm:ss" always (spreadsheets read it as a duration).
std::string FormatHoursMinutesSeconds(Milliseconds time);
// A running time as a script writes it: "h:mm:ss", "m:ss", ":ss" or plain
// seconds; the fields after a colon are two digits below 60. None for any
// other text.
std::optional<Milliseconds> ParseRunningTime(std::string_view text);

// The reading rules.

enum class LabelKind {
  speaker,   // "NARRATOR:": the words after it are read
  soundCue,  // "MUSIC:": nothing is read up to the next label
  onScreen,  // "SUPER:": shown, not read; as a sound cue
};

// A label word (or words) that silences what follows it. A label is silent
// when its name begins with one of these words.
struct SilentLabel {
  std::string_view words;
  LabelKind kind;
};

struct TimingRules {
  std::span<const SilentLabel> silentLabels;
  // A label is at most this many capital words, then an optional
  // parenthesis, then a colon.
  std::size_t longestLabel = 4;
  // A label word of caseless letters (Han, kana) is at most this long, so
  // that a sentence before a colon is not taken for a name.
  std::size_t longestCaselessLabelWord = 8;
  // Korean puts blanks between words: a run of Hangul syllables is a word,
  // unless it is longer than this, when it is unspaced text read by
  // characters.
  std::size_t longestHangulWord = 8;
};

const TimingRules& DefaultTimingRules();

enum class SpokenKind : std::uint8_t { word, character };

// A word or character read aloud: its bytes in the text given to Read.
struct SpokenUnit {
  std::size_t offset = 0;
  std::size_t length = 0;
  SpokenKind kind = SpokenKind::word;
};

struct SpokenCount {
  std::uint64_t words = 0;
  std::uint64_t characters = 0;
  SpokenCount& operator+=(const SpokenCount& other) {
    words += other.words;
    characters += other.characters;
    return *this;
  }
  bool operator==(const SpokenCount&) const = default;
};

// What a character is to the reading rules.
enum class CharClass : std::uint8_t;

// The reading rules applied to AUDIO text as it comes, line by line: a
// parenthesis or a sound cue may go on over several lines, up to the end of
// the paragraph. Text is UTF-8, or code page 437 unless `utf8`; underscores
// are underline switches and are not read.
class SpokenText {
public:
  explicit SpokenText(bool utf8, const TimingRules& rules = DefaultTimingRules())
      : utf8_(utf8), rules_(rules) {}

  void SetUtf8(bool utf8) { utf8_ = utf8; }
  // Counts what `text` gives to read; with `units`, appends each unit.
  // `lineStart` when the text begins a source line (a label stands only
  // there); a long line may come in pieces that end before a blank.
  void Read(std::string_view text, bool lineStart, SpokenCount& count,
            std::vector<SpokenUnit>* units = nullptr);
  // Parentheses and cues end with the paragraph.
  void EndParagraph() {
    directionDepth_ = 0;
    silenced_ = false;
  }
  bool Silenced() const { return silenced_; }
  // Where the reading stands (in a parenthesis, after a cue), to read the
  // same text again from there.
  struct Place {
    int directionDepth = 0;
    bool silenced = false;
  };
  Place Where() const { return {directionDepth_, silenced_}; }
  void GoBack(Place place) {
    directionDepth_ = place.directionDepth;
    silenced_ = place.silenced;
  }

private:
  // The label at the start of `text`: its end, and its kind; none when the
  // line starts with no label.
  struct Label {
    std::size_t end;
    LabelKind kind;
  };
  std::optional<Label> LabelAt(std::string_view text) const;
  char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) const;
  // The word being read: where it starts and ends, whether it has a letter
  // or digit, and how many Hangul syllables and other letters it holds.
  struct Word {
    bool open = false;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t hangul = 0;
    bool otherLetters = false;
  };
  // Counts the word that ends here, if one is open, and closes it.
  void EndWord(std::string_view text, Word& word, SpokenCount& count, std::vector<SpokenUnit>* units) const;
  std::size_t CountAscii(std::string_view text, std::size_t i, Word& word, SpokenCount& count);
  void ReadCharacter(std::string_view text, std::size_t i, std::size_t length, CharClass kind, Word& word,
                     SpokenCount& count, std::vector<SpokenUnit>* units);

  bool utf8_;
  const TimingRules& rules_;
  int directionDepth_ = 0;
  bool silenced_ = false;
};

// The timing of a script.

// The words or characters of one kind read at one rate, in a row.
struct RateRun {
  SpokenKind kind = SpokenKind::word;
  int rate = kDefaultWordsPerMinute; // a minute
  std::uint64_t count = 0;
};

struct ParagraphTiming {
  Milliseconds start = 0;  // the running time where it begins
  Milliseconds spoken = 0; // its words and characters at their rates
  std::optional<Milliseconds> fixed; // .TM
  bool exact = false;                // .TM =m:ss
  Milliseconds length = 0;
  SpokenCount count;
  std::uint64_t firstUnit = 0; // its first spoken unit, counted over the script
  std::vector<RateRun> runs;
  // Where unit `n` of the paragraph (from 0) begins, from its start: at the
  // rate, or squeezed into an exact time shorter than the reading.
  Milliseconds UnitOffset(std::uint64_t n) const;
};

struct SceneTiming {
  int number = 0; // 0: the text before the first scene
  Milliseconds start = 0;
  Milliseconds length = 0;
  Milliseconds fixed = 0; // the .TM times of its paragraphs
  bool hasFixed = false;
  SpokenCount count;
  std::string firstVideoLine; // underscores removed, UTF-8
  std::uint64_t firstUnit = 0;
  std::vector<ParagraphTiming> paragraphs;
};

struct ScriptTiming {
  std::vector<SceneTiming> scenes; // in the order of the source
  Milliseconds total = 0;
  std::optional<Milliseconds> target; // .TT
  SpokenCount count;
  int wordsPerMinute = kDefaultWordsPerMinute; // the rates the script starts with
  int charactersPerMinute = kDefaultCharactersPerMinute;
  bool ratesChanged = false; // a .WM or .CM changed them on the way
  // Lines of the script the timing could not read (a .TM without a time),
  // one sentence each, naming the file and the line.
  std::vector<std::string> warnings;

  // Where spoken unit `index` (from 0, over the whole script) begins; none
  // past the last.
  std::optional<Milliseconds> UnitStart(std::uint64_t index) const;
};

// What the timing reads aloud, as it reads it: each piece of AUDIO text with
// the units found in it (offsets into that piece), in the order of the
// script, so that the n-th unit told is spoken unit n; and where scenes open
// and paragraphs end. The subtitles take their words from it, the prompter
// pages their text.
class SpokenSink {
public:
  virtual ~SpokenSink() = default;
  // `text` is in the run's encoding: UTF-8 when `utf8`, else code page 437.
  // `lineStart` as SpokenText::Read has it.
  virtual void Spoken(std::string_view text, bool lineStart, bool utf8, std::span<const SpokenUnit> units) = 0;
  virtual void SceneOpened(int /*number*/) {}
  virtual void ParagraphEnded() {}
};

struct TimingOptions {
  // Rates given on the command line; they win over .WM and .CM.
  std::optional<int> wordsPerMinute;
  std::optional<int> charactersPerMinute;
  const TimingRules* rules = nullptr; // the default rules when none
  SpokenSink* sink = nullptr;         // told each piece of AUDIO text read
  // Only what the scene totals need is kept: no paragraphs, no first VIDEO
  // lines, and of the scenes only the last (`sceneTimed` hears of each), so
  // that timing a long script for its pages takes no memory to speak of.
  bool scenesOnly = false;
  // Told of each scene a scene marker opens, in order, as soon as its start
  // and length are known (its paragraphs only when not `scenesOnly`).
  std::function<void(const SceneTiming&)> sceneTimed = {};
  // The files of the chain, read before (SourceChain::FollowTo): none, the
  // chains are looked up by name.
  const std::vector<std::string>* chainFiles = nullptr;
};

enum class TimingResult { completed, abandoned };

// Times the script open in `source` (named `sourceName` in warnings),
// following its chains and numbering its scenes as the column split does.
// A chain that cannot be followed is told through `events` and abandons the
// timing. The source is closed on return.
TimingResult TimeScript(platform::TextReader& source, const std::string& sourceName,
                        const TimingOptions& options, ScriptTiming& timing, RunEvents& events);

class ScriptTimer;
struct DotLine;

// The timing of a script that another reads: the column split, which reads
// every line anyway, tells it what it finds, so that the script is read
// once. Told the lines as the split reads them, it gives the times
// TimeScript gives (a chain is the split's to follow; the timing hears only
// of the file it is in).
class TimingFeed {
public:
  TimingFeed(const std::string& sourceName, const TimingOptions& options, ScriptTiming& timing);
  ~TimingFeed();
  TimingFeed(const TimingFeed&) = delete;
  TimingFeed& operator=(const TimingFeed&) = delete;

  // A line of the file (number from 1) is processed, not one inside a block
  // of comment or full-width lines.
  void Line(std::uint64_t number, bool utf8);
  // A scene marker opens a scene (told before its line's column switch).
  void SceneOpened(int number);
  void ColumnSwitched(const DotLine& dot);
  // The text of a line that is no column switch (not empty, its leading
  // blanks gone), and the later pieces of a long line as they are read.
  void Text(std::string_view text);
  void MoreText(std::string_view piece);
  // An empty line, a new page, a block of full-width lines.
  void ParagraphEnded();
  // .TM, .TT, .WM and .CM.
  void Command(const DotLine& dot);
  void Chained(const std::string& name);
  // At the end of the source: the last scene is timed, the total known.
  void Finish();

private:
  std::unique_ptr<ScriptTimer> timer_;
};

} // namespace formatter
