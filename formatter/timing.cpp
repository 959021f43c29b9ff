#include "formatter/timing.h"

#include <algorithm>
#include <array>
#include <utf8proc.h>

#include "formatter/dot_commands.h"
#include "formatter/script_text.h"
#include "formatter/source_chain.h"
#include "formatter/source_lines.h"
#include "platform/text/byte_scan.h"
#include "platform/text/cp437.h"
#include "platform/text/text_width.h"

namespace formatter {

enum class CharClass : std::uint8_t {
  blank,      // between words
  underscore, // an underline switch: nothing at all
  open,       // a direction begins
  close,      // a direction ends
  letter,     // a letter or digit of a spaced script
  hangul,     // a Hangul syllable
  unspaced,   // a letter or digit of a script without blanks between words
  mark,       // a combining mark: part of the character before it
  other,      // punctuation and symbols: part of a word, never a word alone
};

namespace {

constexpr Milliseconds kMinute = 60000;

// The labels after which nothing is read. A label is silent when its name
// begins with these words ("MUSIC UP:" is a sound cue too).
constexpr SilentLabel kSilentLabels[] = {
    {"MUSIC", LabelKind::soundCue},
    {"SFX", LabelKind::soundCue},
    {"SOUND", LabelKind::soundCue},
    {"NAT SOUND", LabelKind::soundCue},
    {"SUPER", LabelKind::onScreen},
};


// Scripts written without blanks between words: Han (with its radicals,
// iteration marks and the compatibility and supplementary ideographs), kana,
// and the scripts of South-East Asia. Only their letters and digits are
// read; their punctuation ("、", "。") is not.
bool IsUnspacedScript(char32_t c) {
  return (c >= 0x0E00 && c <= 0x0EFF)     // Thai, Lao
         || (c >= 0x1000 && c <= 0x109F)  // Myanmar
         || (c >= 0x1780 && c <= 0x17FF)  // Khmer
         || (c >= 0x2E80 && c <= 0x2FDF)  // CJK and Kangxi radicals
         || (c >= 0x3005 && c <= 0x3007)  // 々 〆 〇
         || (c >= 0x3021 && c <= 0x3029)  // Hangzhou numerals
         || (c >= 0x3031 && c <= 0x303C)  // kana repeat marks
         || (c >= 0x3040 && c <= 0x30FF)  // Hiragana, Katakana
         || (c >= 0x31F0 && c <= 0x31FF)  // Katakana extensions
         || (c >= 0x3400 && c <= 0x4DBF)  // CJK extension A
         || (c >= 0x4E00 && c <= 0x9FFF)  // CJK unified ideographs
         || (c >= 0xF900 && c <= 0xFAFF)  // CJK compatibility ideographs
         || (c >= 0xFF66 && c <= 0xFF9F)  // halfwidth Katakana
         || (c >= 0x20000 && c <= 0x3FFFF); // CJK extensions B and on
}

int Category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

bool IsLetterOrDigit(int category) {
  return (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) ||
         (category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO);
}

constexpr CharClass Classify(char32_t c) {
  if (c < 0x80) {
    if (c == ' ' || c == '\t' || c == 8 || c == 10 || c == 12 || c == 13) return CharClass::blank;
    if (c == '_') return CharClass::underscore;
    if (c == '(') return CharClass::open;
    if (c == ')') return CharClass::close;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return CharClass::letter;
    return CharClass::other;
  }
  if (c == 0xFF08) return CharClass::open;  // fullwidth parentheses
  if (c == 0xFF09) return CharClass::close;
  // Dashes set between words without blanks ("river—and") part them.
  if (c == 0x2013 || c == 0x2014 || c == 0x2015) return CharClass::blank;
  const int category = Category(c);
  if (category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
      category == UTF8PROC_CATEGORY_ZP)
    return CharClass::blank;
  if (category >= UTF8PROC_CATEGORY_MN && category <= UTF8PROC_CATEGORY_ME) return CharClass::mark;
  if (!IsLetterOrDigit(category)) return CharClass::other;
  if (c >= 0xAC00 && c <= 0xD7A3) return CharClass::hangul;
  if (IsUnspacedScript(c)) return CharClass::unspaced;
  return CharClass::letter;
}

// The classes of the ASCII characters, which most text is made of.
constexpr auto kAsciiClasses = [] {
  std::array<CharClass, 128> classes{};
  for (char32_t c = 0; c < 128; ++c) classes[c] = Classify(c);
  return classes;
}();

// The same as bits for the counting loop: a blank, a letter, or a byte it
// leaves to the character-by-character reading.
constexpr std::uint8_t kBlankBit = 1, kLetterBit = 2, kOtherBit = 4;
constexpr auto kAsciiBits = [] {
  std::array<std::uint8_t, 256> bits{};
  for (std::size_t c = 0; c < 256; ++c) {
    const CharClass kind = c < 128 ? kAsciiClasses[c] : CharClass::unspaced;
    bits[c] = kind == CharClass::blank    ? kBlankBit
              : kind == CharClass::letter ? kLetterBit
              : kind == CharClass::other  ? std::uint8_t{0}
                                          : kOtherBit;
  }
  return bits;
}();

// Sixteen bytes of plain ASCII: bit k of `blank` and `letter` tells what
// byte k is; a byte neither is part of a word but never a word alone.
// `plain` is false when one of them must be read by character.
struct SixteenBytes {
  bool plain = false;
  unsigned blank = 0;
  unsigned letter = 0;
};

SixteenBytes ClassifySixteen(const char* p) {
  namespace scan = platform::scan;
  SixteenBytes chunk;
  if ((scan::High(p) | scan::Equal(p, '(') | scan::Equal(p, ')') | scan::Equal(p, '_')) != 0) return chunk;
  chunk.plain = true;
  chunk.blank = scan::Equal(p, ' ');
  if (scan::AtMost(p, 0x1F) != 0)
    chunk.blank |= scan::Equal(p, '\t') | scan::Equal(p, 8) | scan::Equal(p, 10) | scan::Equal(p, 12) |
                   scan::Equal(p, 13);
  auto between = [p](char low, char high) {
    return scan::AtMost(p, static_cast<unsigned char>(high)) &
           ~scan::AtMost(p, static_cast<unsigned char>(low - 1));
  };
  chunk.letter = between('0', '9') | between('A', 'Z') | between('a', 'z');
  return chunk;
}

// The bits set in `x`, counted in the register: without a popcount
// instruction in the baseline the builtin is a call.
constexpr unsigned BitCount(unsigned x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// The words that end in the sixteen bytes: runs of bytes between blanks
// that hold a letter. `inWord` and `letters` carry the word going on from
// the bytes before and to those after. Bit 0 of the masks stands for that
// word, bits 1 to 16 for the bytes.
std::uint64_t CountSixteen(const SixteenBytes& chunk, unsigned& inWord, unsigned& letters) {
  constexpr unsigned kAll = 0x1FFFFu;
  const unsigned blank = (chunk.blank << 1) | (inWord ^ 1u);
  const unsigned word = ~blank & kAll;
  const unsigned letter = ((chunk.letter << 1) | (inWord & letters)) & word;
  const unsigned ends = blank & (word << 1); // a blank after a word
  const unsigned starts = word & ~(word << 1);
  // A word begun without a letter: adding its start carries through its
  // bytes without letters to the first byte after them. Where that is a
  // blank, the word had none.
  const unsigned other = word & ~letter;
  const unsigned reached = (other + (starts & other)) & ~other;
  const unsigned counted = ends & ~reached;
  inWord = (word >> 16) & 1u;
  const unsigned after = blank == 0 ? letter : letter >> (31 - static_cast<unsigned>(__builtin_clz(blank)));
  letters = after != 0 ? 1u : 0u;
  return BitCount(counted);
}

bool IsColon(char32_t c) {
  return c == ':' || c == 0xFF1A;
}

// Characters a label's name may hold besides capital and caseless letters
// and digits: "V.O.", "O'BRIEN", "MARY-ANN", "Q&A", "CAM #2".
bool IsNamePunctuation(char32_t c) {
  return c == '.' || c == '\'' || c == 0x2019 || c == '&' || c == '-' || c == '/' || c == '#';
}

} // namespace

const TimingRules& DefaultTimingRules() {
  static const TimingRules rules{.silentLabels = kSilentLabels};
  return rules;
}

// Rounding and the m:ss form.

std::int64_t RoundToSeconds(Milliseconds time) {
  if (time < 0) return -RoundToSeconds(-time);
  return (time + 500) / 1000;
}

namespace {

// h:mm:ss, or m:ss without the hours unless `alwaysHours`. Written digit
// by digit: the page margin of a long script formats two times a scene, and
// printf's parsing of its format would be most of the margin's cost.
std::string ClockText(Milliseconds time, bool alwaysHours) {
  const bool negative = time < 0;
  const std::int64_t seconds = RoundToSeconds(negative ? -time : time);
  const std::int64_t hours = seconds / 3600;
  const int minutes = static_cast<int>(seconds / 60 % 60);
  const int rest = static_cast<int>(seconds % 60);
  char text[32];
  char* end = text + sizeof text;
  char* at = end;
  auto two = [&at](int value) {
    *--at = static_cast<char>('0' + value % 10);
    *--at = static_cast<char>('0' + value / 10);
  };
  two(rest);
  *--at = ':';
  if (hours == 0 && !alwaysHours) {
    if (minutes >= 10) {
      two(minutes);
    } else {
      *--at = static_cast<char>('0' + minutes);
    }
  } else {
    two(minutes);
    *--at = ':';
    std::int64_t h = hours;
    do {
      *--at = static_cast<char>('0' + h % 10);
      h /= 10;
    } while (h > 0);
  }
  if (negative) *--at = '-';
  return std::string(at, end);
}

} // namespace

std::string FormatRunningTime(Milliseconds time) {
  return ClockText(time, false);
}

std::string FormatHoursMinutesSeconds(Milliseconds time) {
  return ClockText(time, true);
}

std::optional<Milliseconds> ParseRunningTime(std::string_view text) {
  // Up to three fields; the first any number of digits (at most 5), the
  // others two digits below 60.
  std::int64_t fields[3] = {0, 0, 0};
  std::size_t count = 0;
  std::size_t i = 0;
  bool leadingColon = !text.empty() && text[0] == ':';
  if (leadingColon) {
    fields[count++] = 0;
    ++i;
  }
  for (;;) {
    const std::size_t start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 6) value = value * 10 + (text[i++] - '0');
    const std::size_t digits = i - start;
    if (digits == 0 || count == 3) return std::nullopt;
    if (count > 0 && (digits != 2 || value > 59)) return std::nullopt;
    if (count == 0 && digits > 5) return std::nullopt;
    fields[count++] = value;
    if (i == text.size()) break;
    if (text[i] != ':') return std::nullopt;
    ++i;
  }
  if (leadingColon && count != 2) return std::nullopt;
  std::int64_t seconds = 0;
  for (std::size_t k = 0; k < count; ++k) seconds = seconds * 60 + fields[k];
  return seconds * 1000;
}

// The reading rules.

char32_t SpokenText::Decode(std::string_view text, std::size_t i, std::size_t& length) const {
  const auto byte = static_cast<unsigned char>(text[i]);
  length = 1;
  if (byte < 0x80) return byte;
  if (!utf8_) return platform::Cp437ToUnicode(byte);
  return platform::DecodeAt(text, i, length);
}

std::optional<SpokenText::Label> SpokenText::LabelAt(std::string_view text) const {
  std::size_t pos = 0;
  std::size_t words = 0;
  bool nameHasLetter = false;
  std::string name; // its words, one blank between them
  std::size_t length = 0;
  auto next = [&](std::size_t at) { return at < text.size() ? Decode(text, at, length) : U'\0'; };
  for (;;) {
    const std::size_t start = pos;
    std::size_t caseless = 0;
    while (pos < text.size()) {
      const char32_t c = next(pos);
      const int category = c < 0x80 ? -1 : Category(c);
      if ((c >= 'A' && c <= 'Z') || category == UTF8PROC_CATEGORY_LU) {
        nameHasLetter = true;
      } else if (category == UTF8PROC_CATEGORY_LO || category == UTF8PROC_CATEGORY_LM) {
        nameHasLetter = true;
        ++caseless;
      } else if (!((c >= '0' && c <= '9') || category == UTF8PROC_CATEGORY_ND || IsNamePunctuation(c) ||
                   category == UTF8PROC_CATEGORY_MN)) {
        break;
      }
      pos += length;
    }
    if (pos == start || caseless > rules_.longestCaselessLabelWord || ++words > rules_.longestLabel)
      return std::nullopt;
    if (!name.empty()) name += ' ';
    name.append(text.substr(start, pos - start));
    std::size_t after = pos;
    while (after < text.size() && text[after] == ' ') ++after;
    const char32_t c = next(after);
    if (IsColon(c) || c == '(' || c == 0xFF08) {
      pos = after;
      break;
    }
    if (after == pos) return std::nullopt; // a lower-case letter, or a sign, right after the name
    pos = after;
  }
  if (!nameHasLetter) return std::nullopt;
  char32_t c = next(pos);
  if (c == '(' || c == 0xFF08) {
    const char32_t closing = c == '(' ? U')' : U'\uFF09';
    for (pos += length; pos < text.size() && next(pos) != closing; pos += length) {
    }
    if (pos == text.size()) return std::nullopt;
    pos += length;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    c = next(pos);
  }
  if (!IsColon(c)) return std::nullopt;
  Label label{pos + length, LabelKind::speaker};
  for (const SilentLabel& silent : rules_.silentLabels) {
    if (name.starts_with(silent.words) && (name.size() == silent.words.size() || name[silent.words.size()] == ' ')) {
      label.kind = silent.kind;
      break;
    }
  }
  return label;
}

void SpokenText::EndWord(std::string_view text, Word& word, SpokenCount& count,
                         std::vector<SpokenUnit>* units) const {
  if (!word.open) return;
  word.open = false;
  if (word.hangul == 0 && !word.otherLetters) return; // punctuation alone
  if (word.hangul <= rules_.longestHangulWord) {
    ++count.words;
    if (units) units->push_back({word.start, word.end - word.start, SpokenKind::word});
    return;
  }
  // Unspaced Korean: each syllable is read as a character; the rest of the
  // word, if any, as one word.
  if (word.otherLetters) {
    ++count.words;
    if (units) units->push_back({word.start, word.end - word.start, SpokenKind::word});
  }
  std::size_t length = 0;
  for (std::size_t at = word.start; at < word.end; at += length) {
    const char32_t c = Decode(text, at, length);
    if (c >= 0xAC00 && c <= 0xD7A3) {
      ++count.characters;
      if (units) units->push_back({at, length, SpokenKind::character});
    }
  }
}

// Plain ASCII, counted only: the same rules as the reading a character at a
// time, without a branch a byte, from `i` up to a parenthesis or a
// character beyond ASCII. The loop's state is kept in locals (a reference
// would keep it in memory) and in bits, not branches.
inline std::size_t SpokenText::CountAscii(std::string_view text, std::size_t i, Word& word, SpokenCount& count) {
  const std::size_t entry = i;
  unsigned inWord = word.open ? 1u : 0u;
  unsigned letters = word.open && word.otherLetters ? 1u : 0u;
  std::uint64_t words = 0;
  word.hangul = 0;
  // Sixteen bytes at a time while none of them needs the reading by
  // character; the rest byte by byte.
  for (; text.size() - i >= platform::scan::kBytes; i += platform::scan::kBytes) {
    const char* p = text.data() + i;
    const SixteenBytes chunk = ClassifySixteen(p);
    if (!chunk.plain) break;
    words += CountSixteen(chunk, inWord, letters);
  }
  for (; i < text.size(); ++i) {
    const unsigned bits = kAsciiBits[static_cast<unsigned char>(text[i])];
    if ((bits & kOtherBit) != 0) break;
    const unsigned blank = bits & kBlankBit;
    words += blank & inWord & letters;
    letters = ((letters & (blank ^ 1u)) | (bits >> 1)) & 1u;
    inWord = blank ^ 1u;
  }
  count.words += words;
  // Where the word being read began, should it go on beyond ASCII.
  if (inWord != 0) {
    std::size_t start = i;
    while (start > entry && kAsciiClasses[static_cast<unsigned char>(text[start - 1])] != CharClass::blank)
      --start;
    if (start > entry || !word.open) word.start = start;
    word.end = i;
  }
  word.open = inWord != 0;
  word.otherLetters = letters != 0;
  return i;
}

// One character of the kind `kind` at `i` (`length` bytes) read by the
// rules: directions open and close, words grow and end, unspaced text is
// counted by characters.
inline void SpokenText::ReadCharacter(std::string_view text, std::size_t i, std::size_t length, CharClass kind,
                                      Word& word, SpokenCount& count, std::vector<SpokenUnit>* units) {
  switch (kind) {
  case CharClass::underscore:
    return;
  case CharClass::open:
    EndWord(text, word, count, units);
    ++directionDepth_;
    return;
  case CharClass::close:
    EndWord(text, word, count, units);
    if (directionDepth_ > 0) --directionDepth_;
    return;
  default:
    break;
  }
  if (directionDepth_ > 0 || silenced_) return;
  switch (kind) {
  case CharClass::blank:
    EndWord(text, word, count, units);
    break;
  case CharClass::unspaced:
    EndWord(text, word, count, units);
    ++count.characters;
    if (units) units->push_back({i, length, SpokenKind::character});
    break;
  case CharClass::mark:
    if (word.open) word.end = i + length;
    break;
  case CharClass::letter:
  case CharClass::hangul:
  case CharClass::other:
    if (!word.open) word = {true, i, i, 0, false};
    word.end = i + length;
    if (kind == CharClass::hangul) ++word.hangul;
    if (kind == CharClass::letter) word.otherLetters = true;
    break;
  default:
    break;
  }
}

void SpokenText::Read(std::string_view text, bool lineStart, SpokenCount& count, std::vector<SpokenUnit>* units) {
  std::size_t i = 0;
  if (lineStart && directionDepth_ == 0) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (auto label = LabelAt(text.substr(i))) {
      silenced_ = label->kind != LabelKind::speaker;
      i += label->end;
    }
  }
  Word word;
  std::size_t length = 0;
  for (; i < text.size(); i += length) {
    if (!units && directionDepth_ == 0 && !silenced_ && (!word.open || word.hangul == 0)) {
      i = CountAscii(text, i, word, count);
      if (i == text.size()) break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    CharClass kind;
    if (byte < 0x80) {
      length = 1;
      kind = kAsciiClasses[byte];
    } else {
      kind = Classify(Decode(text, i, length));
    }
    ReadCharacter(text, i, length, kind, word, count, units);
  }
  EndWord(text, word, count, units);
}

// Paragraph and script times.

namespace {

Milliseconds RunTime(const RateRun& run) {
  const auto rate = static_cast<std::int64_t>(run.rate);
  return (static_cast<std::int64_t>(run.count) * kMinute + rate / 2) / rate;
}

} // namespace

Milliseconds ParagraphTiming::UnitOffset(std::uint64_t n) const {
  Milliseconds offset = 0;
  for (const RateRun& run : runs) {
    if (n < run.count) {
      offset += static_cast<Milliseconds>(n) * kMinute / run.rate;
      break;
    }
    offset += RunTime(run);
    n -= run.count;
  }
  if (exact && fixed && spoken > *fixed) offset = offset * *fixed / spoken;
  return offset;
}

std::optional<Milliseconds> ScriptTiming::UnitStart(std::uint64_t index) const {
  auto units = [](const SpokenCount& c) { return c.words + c.characters; };
  auto scene = std::upper_bound(scenes.begin(), scenes.end(), index,
                                [](std::uint64_t i, const SceneTiming& s) { return i < s.firstUnit; });
  if (scene == scenes.begin()) return std::nullopt;
  --scene;
  if (index >= scene->firstUnit + units(scene->count)) return std::nullopt;
  auto paragraph = std::upper_bound(scene->paragraphs.begin(), scene->paragraphs.end(), index,
                                    [](std::uint64_t i, const ParagraphTiming& p) { return i < p.firstUnit; });
  while (paragraph != scene->paragraphs.begin()) {
    --paragraph;
    if (index < paragraph->firstUnit + units(paragraph->count))
      return paragraph->start + paragraph->UnitOffset(index - paragraph->firstUnit);
  }
  return std::nullopt;
}

// Reads a script as the column split does (the same reader, chains and
// dot commands, the same rule for where a scene opens) and times what its
// AUDIO column says; or, with no reader, times what the split tells it.
class ScriptTimer {
public:
  ScriptTimer(platform::TextReader* source, const std::string& sourceName, const TimingOptions& options,
              ScriptTiming& timing, RunEvents& events)
      : source_(source), options_(options), timing_(timing), events_(events),
        chain_(source != nullptr ? source->Path() : sourceName), fileName_(sourceName),
        spoken_(false, options.rules ? *options.rules : DefaultTimingRules()) {
    if (source_ != nullptr) chain_.FollowTo(options.chainFiles);
  }

  TimingResult Run();

  // Told by the split (TimingFeed).
  void Begin();
  void FedLine(std::uint64_t number, bool utf8) {
    lineNumber_ = number;
    fedUtf8_ = utf8;
    spoken_.SetUtf8(utf8);
  }
  void FedColumn(char letter) { column_ = letter; }
  void FedScene(int number) {
    sceneNumber_ = number - 1;
    OpenScene();
  }
  void FedText(std::string_view text);
  void FedSwitchText(std::string_view text) {
    if (text.empty())
      lineAudio_ = false;
    else
      FedText(text);
  }
  void FedMoreText(std::string_view piece) {
    if (lineAudio_) Audio(piece, false);
  }
  void FedParagraphEnd() {
    blockStart_ = true;
    CloseParagraph();
  }
  void FedCommand(const DotLine& dot) {
    std::string unused;
    RunCommand(dot, unused);
  }
  void FedChain(const std::string& name) { fileName_ = name; }
  void Finish();

private:
  using Next = LineNext;

  void ReadSourceLine(std::string& line);
  Next ProcessLine(std::string& raw);
  void Text(std::string_view text, bool switchLine);
  void ReadRestOfLine(bool audio);
  void Audio(std::string_view text, bool lineStart);
  void VideoText(std::string_view text);
  void CloseParagraph();
  void OpenScene();
  ParagraphTiming& Paragraph();
  Next RunCommand(const DotLine& dot, std::string& raw);
  Next FullWidthBlock(std::string& raw);
  Next CommentBlock(std::string& raw);
  void SetRate(const DotLine& dot, bool words);
  void Warn(const std::string& what) {
    timing_.warnings.push_back(fileName_ + " line " + std::to_string(lineNumber_) + ": " + what);
  }
  bool Utf8() const { return source_ != nullptr ? encoding_.Utf8() : fedUtf8_; }
  SceneTiming& Scene() { return timing_.scenes.back(); }
  void SceneDone() {
    if (options_.sceneTimed) options_.sceneTimed(Scene());
  }

  platform::TextReader* source_; // none when the split tells the lines
  const TimingOptions& options_;
  ScriptTiming& timing_;
  RunEvents& events_;
  SourceChain chain_;
  std::string fileName_;
  std::uint64_t lineNumber_ = 0;
  platform::RunEncoding encoding_;
  SpokenText spoken_;
  char column_ = ' ';
  bool blockStart_ = true;
  int sceneNumber_ = 0;
  bool videoSeen_ = false; // the current scene has its first VIDEO line
  std::optional<ParagraphTiming> paragraph_;
  bool paragraphHasText_ = false;
  int wordsPerMinute_ = kDefaultWordsPerMinute;
  int charactersPerMinute_ = kDefaultCharactersPerMinute;
  std::vector<SpokenUnit> units_;
  std::string piece_;
  Milliseconds running_ = 0; // the time of the paragraphs closed so far
  std::uint64_t unit_ = 0;   // and their spoken units
  bool inScene_ = false;     // a scene marker has opened a scene
  bool beforeCounts_ = false; // the text before the first scene has time or words
  bool paragraphClosed_ = false;
  std::vector<RateRun> spareRuns_;
  bool fedUtf8_ = false;
  bool lineAudio_ = false; // the text of the line being read is AUDIO text
};

void ScriptTimer::Begin() {
  wordsPerMinute_ = options_.wordsPerMinute.value_or(kDefaultWordsPerMinute);
  charactersPerMinute_ = options_.charactersPerMinute.value_or(kDefaultCharactersPerMinute);
  timing_ = ScriptTiming{};
  timing_.wordsPerMinute = wordsPerMinute_;
  timing_.charactersPerMinute = charactersPerMinute_;
  timing_.scenes.emplace_back(); // the text before the first scene
}

TimingResult ScriptTimer::Run() {
  Begin();
  platform::TextReader& source = *source_;
  source.DecodeInto(&encoding_);
  source.ExpandTabs(true);
  if (!ProcessSourceLines(
          source, [this](std::string& line) { ReadSourceLine(line); },
          [this](std::string& line) { return ProcessLine(line); })) {
    source.Close();
    source.DecodeInto(nullptr);
    return TimingResult::abandoned;
  }
  source.Close();
  source.DecodeInto(nullptr);
  Finish();
  return TimingResult::completed;
}

void ScriptTimer::ReadSourceLine(std::string& line) {
  source_->ReadPiece(line, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
  ++lineNumber_;
  events_.ShowProgress(lineNumber_);
}

ScriptTimer::Next ScriptTimer::ProcessLine(std::string& raw) {
  spoken_.SetUtf8(Utf8());
  const std::string_view trimmed = TrimBlanks(raw);
  // As the split reads it: the text of a column switch in a UTF-8 script
  // begins after the whole character that follows the letter.
  const DotLine dot = ReadDotLine(trimmed, Utf8());
  if (dot.command == DotCommand::none) {
    Text(trimmed, false);
    return Next::read;
  }
  if (dot.command == DotCommand::columnSwitch) {
    column_ = dot.letter;
    if (dot.SceneMarker() && blockStart_) OpenScene();
    Text(dot.SwitchText(), true);
    return Next::read;
  }
  return RunCommand(dot, raw);
}

// A scene opens where the column split opens one: at a scene marker while
// no text has come since the last paragraph break.
void ScriptTimer::OpenScene() {
  // A paragraph that has only its fixed time so far (a .TM above the scene
  // marker) is the new scene's first.
  if (paragraph_ && paragraphHasText_) CloseParagraph();
  if (inScene_) SceneDone();
  SceneTiming scene;
  scene.number = ++sceneNumber_;
  scene.start = running_;
  scene.firstUnit = unit_;
  if (options_.scenesOnly)
    timing_.scenes.back() = std::move(scene);
  else
    timing_.scenes.push_back(std::move(scene));
  if (options_.sink != nullptr) options_.sink->SceneOpened(sceneNumber_);
  inScene_ = true;
  videoSeen_ = false;
}

void ScriptTimer::Text(std::string_view input, bool switchLine) {
  const std::string_view text = switchLine ? input : TrimLeading(input);
  if (text.empty()) {
    if (switchLine) return;
    // An empty line: a paragraph break.
    FedParagraphEnd();
    return;
  }
  FedText(text);
  ReadRestOfLine(lineAudio_);
}

// `text` is not empty: the first piece of a line's text, the line's leading
// blanks gone unless it follows a column switch.
void ScriptTimer::FedText(std::string_view text) {
  blockStart_ = false;
  Paragraph();
  paragraphHasText_ = true;
  lineAudio_ = column_ == 'A';
  if (lineAudio_)
    Audio(text, true);
  else
    VideoText(text);
}

void ScriptTimer::ReadRestOfLine(bool audio) {
  while (source_->LineContinues()) {
    source_->ReadPiece(piece_, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
    if (audio) Audio(piece_, false);
  }
}

void ScriptTimer::Audio(std::string_view text, bool lineStart) {
  ParagraphTiming& paragraph = *paragraph_;
  auto addRun = [&paragraph](SpokenKind kind, int rate, std::uint64_t count) {
    if (paragraph.runs.empty() || paragraph.runs.back().kind != kind || paragraph.runs.back().rate != rate)
      paragraph.runs.push_back({kind, rate, 0});
    paragraph.runs.back().count += count;
  };
  SpokenCount count;
  if (options_.sink != nullptr) {
    // The sink hears every unit: the text is read with them at once.
    units_.clear();
    spoken_.Read(text, lineStart, count, &units_);
    options_.sink->Spoken(text, lineStart, Utf8(), units_);
    paragraph.count += count;
    for (const SpokenUnit& unit : units_)
      addRun(unit.kind, unit.kind == SpokenKind::word ? wordsPerMinute_ : charactersPerMinute_, 1);
    return;
  }
  // Most text is of one kind: counted, it makes one run. Text with words and
  // characters both is read again for their order.
  const SpokenText::Place before = spoken_.Where();
  spoken_.Read(text, lineStart, count);
  paragraph.count += count;
  if (count.characters == 0 || count.words == 0) {
    if (count.words > 0) addRun(SpokenKind::word, wordsPerMinute_, count.words);
    if (count.characters > 0) addRun(SpokenKind::character, charactersPerMinute_, count.characters);
    return;
  }
  spoken_.GoBack(before);
  units_.clear();
  count = {};
  spoken_.Read(text, lineStart, count, &units_);
  for (const SpokenUnit& unit : units_)
    addRun(unit.kind, unit.kind == SpokenKind::word ? wordsPerMinute_ : charactersPerMinute_, 1);
}

void ScriptTimer::VideoText(std::string_view text) {
  if (videoSeen_ || options_.scenesOnly) return;
  videoSeen_ = true;
  std::string line;
  for (char c : TrimBlanks(text))
    if (c != '_') line += c;
  Scene().firstVideoLine = Utf8() || platform::IsAscii(line) ? line : platform::Cp437ToUtf8(line);
}

ParagraphTiming& ScriptTimer::Paragraph() {
  if (!paragraph_) {
    paragraph_.emplace();
    paragraph_->runs = std::move(spareRuns_);
    paragraph_->runs.clear();
    paragraphHasText_ = false;
  }
  return *paragraph_;
}

// A paragraph's time is known when it closes: the scene and the running
// time take it at once, so that nothing but the scenes need be kept.
void ScriptTimer::CloseParagraph() {
  spoken_.EndParagraph();
  if (options_.sink != nullptr) options_.sink->ParagraphEnded();
  if (!paragraph_) return;
  ParagraphTiming& paragraph = *paragraph_;
  SceneTiming& scene = Scene();
  paragraph.start = running_;
  paragraph.firstUnit = unit_;
  paragraph.spoken = 0;
  for (const RateRun& run : paragraph.runs) paragraph.spoken += RunTime(run);
  paragraph.length = paragraph.spoken;
  if (paragraph.fixed) {
    paragraph.length = paragraph.exact ? *paragraph.fixed : std::max(paragraph.spoken, *paragraph.fixed);
    scene.fixed += *paragraph.fixed;
    scene.hasFixed = true;
  }
  const std::uint64_t units = paragraph.count.words + paragraph.count.characters;
  if (!inScene_ && (paragraph.fixed || units > 0)) beforeCounts_ = true;
  running_ += paragraph.length;
  unit_ += units;
  scene.length += paragraph.length;
  scene.count += paragraph.count;
  timing_.count += paragraph.count;
  paragraphClosed_ = true;
  if (!options_.scenesOnly)
    scene.paragraphs.push_back(std::move(paragraph));
  else
    spareRuns_ = std::move(paragraph.runs); // its storage serves the next paragraph
  paragraph_.reset();
}

ScriptTimer::Next ScriptTimer::RunCommand(const DotLine& dot, std::string& raw) {
  switch (dot.command) {
  case DotCommand::runningTime: {
    std::string_view text = TrimBlanks(dot.Argument(4));
    const bool exact = !text.empty() && text[0] == '=';
    if (exact) text = TrimBlanks(text.substr(1));
    const std::optional<Milliseconds> time = ParseRunningTime(text);
    if (!time) {
      Warn(".TM needs a time such as 0:05 or =0:05, not \"" + std::string(TrimBlanks(dot.Argument(4))) + "\"");
      break;
    }
    ParagraphTiming& paragraph = Paragraph();
    paragraph.fixed = *time;
    paragraph.exact = exact;
    break;
  }
  case DotCommand::targetTime:
    if (const std::optional<Milliseconds> time = ParseRunningTime(TrimBlanks(dot.Argument(4))))
      timing_.target = *time;
    else
      Warn(".TT needs a time such as 0:30 or 1:00:00, not \"" + std::string(TrimBlanks(dot.Argument(4))) + "\"");
    break;
  case DotCommand::wordRate:
    SetRate(dot, true);
    break;
  case DotCommand::characterRate:
    SetRate(dot, false);
    break;
  case DotCommand::sceneNumber:
    sceneNumber_ = SceneNumberBefore(dot);
    break;
  case DotCommand::chain: {
    if (source_ == nullptr) break; // the split follows it
    ChainStep step = chain_.Follow(dot.line, *source_);
    if (step.result != ChainResult::followed) {
      events_.Notice(step.result == ChainResult::refused ? NoticeKind::chainRefused : NoticeKind::chainMissing,
                     step.message);
      return Next::abandon;
    }
    events_.Chaining(step.name);
    fileName_ = step.name;
    lineNumber_ = 0;
    break;
  }
  case DotCommand::comment:
    if (source_ == nullptr) break;
    return CommentBlock(raw);
  case DotCommand::fullWidth:
    if (source_ == nullptr) break;
    return FullWidthBlock(raw);
  case DotCommand::newPage:
    blockStart_ = true;
    CloseParagraph();
    break;
  default:
    break; // page layout: no time
  }
  return Next::read;
}

void ScriptTimer::SetRate(const DotLine& dot, bool words) {
  const std::optional<int> rate = ParseValue(TrimBlanks(dot.Argument(4)));
  const int highest = words ? kHighestWordRate : kHighestCharacterRate;
  if (!rate || *rate < kLowestRate || *rate > highest) {
    Warn(std::string(words ? ".WM" : ".CM") + " needs a rate from " + std::to_string(kLowestRate) + " to " +
         std::to_string(highest) + (words ? " words" : " characters") + " a minute, not \"" +
         std::string(TrimBlanks(dot.Argument(4))) + "\"");
    return;
  }
  // A rate given on the command line stands for the whole script.
  if (words && !options_.wordsPerMinute && *rate != wordsPerMinute_) {
    wordsPerMinute_ = *rate;
    timing_.ratesChanged = true;
  }
  if (!words && !options_.charactersPerMinute && *rate != charactersPerMinute_) {
    charactersPerMinute_ = *rate;
    timing_.ratesChanged = true;
  }
  // Before any text, the rate is the script's own from the start.
  if (timing_.ratesChanged && !paragraph_ && !inScene_ && !paragraphClosed_) {
    timing_.wordsPerMinute = wordsPerMinute_;
    timing_.charactersPerMinute = charactersPerMinute_;
    timing_.ratesChanged = false;
  }
}

// A full-width line runs across both columns: it is not spoken, and it ends
// the paragraph. The line that ends the block stays in `raw`.
ScriptTimer::Next ScriptTimer::FullWidthBlock(std::string& raw) {
  CloseParagraph();
  Next next = Next::read;
  std::string line;
  while (next == Next::read)
    next = NextBlockLine(*source_, [this](std::string& read) { ReadSourceLine(read); }, line);
  blockStart_ = true;
  if (next == Next::again) raw = line;
  return next;
}

// As the column split reads a comment block.
ScriptTimer::Next ScriptTimer::CommentBlock(std::string& raw) {
  for (;;) {
    if (source_->AtEnd()) return Next::endOfSource;
    ReadSourceLine(raw);
    raw = std::string(TrimBlanks(raw));
    if (!raw.empty() && raw[0] != '.') continue;
    if (raw.empty() && blockStart_) continue;
    blockStart_ = true;
    return Next::again;
  }
}

void ScriptTimer::Finish() {
  CloseParagraph();
  if (inScene_) SceneDone();
  // The text before the first scene counts only when it has time or words.
  if (!beforeCounts_) {
    if (!options_.scenesOnly)
      timing_.scenes.erase(timing_.scenes.begin());
    else if (!inScene_)
      timing_.scenes.clear();
  }
  timing_.total = running_;
}


TimingResult TimeScript(platform::TextReader& source, const std::string& sourceName, const TimingOptions& options,
                        ScriptTiming& timing, RunEvents& events) {
  return ScriptTimer(&source, sourceName, options, timing, events).Run();
}

TimingFeed::TimingFeed(const std::string& sourceName, const TimingOptions& options, ScriptTiming& timing)
    : timer_(std::make_unique<ScriptTimer>(nullptr, sourceName, options, timing, SilentEvents())) {
  timer_->Begin();
}

TimingFeed::~TimingFeed() = default;

void TimingFeed::Line(std::uint64_t number, bool utf8) { timer_->FedLine(number, utf8); }
void TimingFeed::ColumnSwitched(const DotLine& dot) {
  timer_->FedColumn(dot.letter);
  timer_->FedSwitchText(dot.SwitchText());
}

void TimingFeed::SceneOpened(int number) { timer_->FedScene(number); }
void TimingFeed::Text(std::string_view text) { timer_->FedText(text); }
void TimingFeed::MoreText(std::string_view piece) { timer_->FedMoreText(piece); }
void TimingFeed::ParagraphEnded() { timer_->FedParagraphEnd(); }
void TimingFeed::Command(const DotLine& dot) { timer_->FedCommand(dot); }
void TimingFeed::Chained(const std::string& name) { timer_->FedChain(name); }
void TimingFeed::Finish() { timer_->Finish(); }

} // namespace formatter
