#include "formatter/subtitles.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utf8proc.h>

#include "platform/text/cp437.h"
#include "platform/text/text_width.h"

namespace formatter {

namespace {

char32_t DecodeAt(std::string_view text, std::size_t i, bool utf8, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[i]);
  length = 1;
  if (byte < 0x80) return byte;
  if (!utf8) return platform::Cp437ToUnicode(byte);
  return platform::DecodeAt(text, i, length);
}

// The start of the character that ends just before `i`.
std::size_t PreviousStart(std::string_view text, std::size_t i, bool utf8) {
  if (i == 0) return 0;
  --i;
  if (utf8)
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

int Category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

// Blanks as the reading rules have them: they part words.
bool IsBlank(char32_t c) {
  if (c == ' ' || c == '\t' || c == 8 || c == 10 || c == 12 || c == 13) return true;
  if (c < 0x80) return false;
  if (c == 0x2013 || c == 0x2014 || c == 0x2015) return true;
  const int category = Category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

bool IsDash(char32_t c) {
  return c == 0x2013 || c == 0x2014 || c == 0x2015;
}

bool IsDirectionMark(char32_t c) {
  return c == '(' || c == ')' || c == 0xFF08 || c == 0xFF09;
}

bool IsOpening(char32_t c) {
  if (IsDirectionMark(c)) return false;
  const int category = Category(c);
  return category == UTF8PROC_CATEGORY_PS || category == UTF8PROC_CATEGORY_PI;
}

// Punctuation that clings to the unit before it: "。", "、", "」", "!".
bool ClingsAfter(char32_t c) {
  if (c == '_' || IsBlank(c) || IsDirectionMark(c) || IsOpening(c) || c < 0x20 || c == 0x7F) return false;
  const int category = Category(c);
  return !(category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) &&
         !(category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO);
}

// Whether a cue may end after `text` at a sentence or a clause end: its last
// character, closing quotes and brackets passed over.
SpokenBreak BreakAfter(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = PreviousStart(text, end, true);
    std::size_t length = 0;
    const char32_t c = platform::DecodeAt(text, start, length);
    const int category = Category(c);
    if (c == '"' || c == '\'' || category == UTF8PROC_CATEGORY_PE || category == UTF8PROC_CATEGORY_PF) {
      end = start;
      continue;
    }
    switch (c) {
    case '.': case '!': case '?': case 0x3002: case 0xFF01: case 0xFF1F: case 0x2026: case 0xFF0E:
      return SpokenBreak::sentence;
    case ',': case ';': case ':': case 0x3001: case 0xFF0C: case 0xFF1B: case 0xFF1A:
      return SpokenBreak::clause;
    default:
      return SpokenBreak::word;
    }
  }
  return SpokenBreak::word;
}

} // namespace

void SpokenWords::Spoken(std::string_view text, bool lineStart, bool utf8, std::span<const SpokenUnit> units) {
  if (lineStart) lineSince_ = true;
  std::size_t pos = 0; // what the units so far have taken of `text`
  std::size_t length = 0;
  // What lies between two units: a blank, or anything not shown (a
  // direction, a silenced cue; underscores are nothing).
  auto noteGap = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; at += length) {
      const char32_t c = DecodeAt(text, at, utf8, length);
      if (c == '_') continue;
      gapSince_ = true;
      if (IsBlank(c)) blankSince_ = true;
    }
  };
  for (std::size_t k = 0; k < units.size(); ++k) {
    const SpokenUnit& unit = units[k];
    const bool character = unit.kind == SpokenKind::character;
    std::size_t begin = unit.offset;
    if (character) {
      while (begin > pos) {
        const std::size_t before = PreviousStart(text, begin, utf8);
        if (!IsOpening(DecodeAt(text, before, utf8, length))) break;
        begin = before;
      }
    }
    noteGap(pos, begin);
    const std::size_t limit = k + 1 < units.size() ? units[k + 1].offset : text.size();
    std::size_t end = unit.offset + unit.length;
    while (end < limit) {
      const char32_t c = DecodeAt(text, end, utf8, length);
      if (c != '_' && !ClingsAfter(c)) break;
      end += length;
    }
    // Punctuation standing alone after it, a dash above all ("matin – one",
    // "river—and"), is shown with it: the reading rules pass it over.
    std::size_t tail = end;
    bool blankBeforeTail = false;
    for (char32_t c; tail < limit && IsBlank(c = DecodeAt(text, tail, utf8, length)) && !IsDash(c); tail += length)
      blankBeforeTail = true;
    std::size_t tailEnd = tail;
    bool tailShown = false;
    for (char32_t c; tailEnd < limit; tailEnd += length) {
      c = DecodeAt(text, tailEnd, utf8, length);
      if (c == '_') continue;
      if (!IsDash(c) && !ClingsAfter(c)) break;
      tailShown = true;
    }
    pos = tailShown ? tailEnd : end;

    scratch_.clear();
    auto take = [&](std::string_view part) {
      for (char c : part)
        if (c != '_') scratch_ += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    };
    take(text.substr(begin, end - begin));
    if (tailShown) {
      if (blankBeforeTail) scratch_ += ' ';
      take(text.substr(tail, tailEnd - tail));
    }
    SpokenToken token;
    token.textOffset = text_.size();
    text_ += utf8 || platform::IsAscii(scratch_) ? scratch_ : platform::Cp437ToUtf8(scratch_);
    token.textLength = text_.size() - token.textOffset;
    const std::string_view shown = TextOf(token);
    token.cells = platform::Utf8Cells(shown);
    token.after = BreakAfter(shown);
    // Unspaced text goes on over its line ends and directions; next to a
    // word, only units that stand together in the source are shown together
    // (else they would read as one word).
    if (haveLast_)
      token.blankBefore = character && lastCharacter_ ? blankSince_ : gapSince_ || lineSince_;
    tokens_.push_back(token);
    haveLast_ = true;
    lastCharacter_ = character;
    blankSince_ = false;
    gapSince_ = false;
    lineSince_ = false;
  }
  noteGap(pos, text.size());
}

namespace {

// A unit, or a part of a unit too long for a line, as a cue lays it out.
struct Piece {
  std::string_view text;
  std::size_t cells = 0;
  bool blankBefore = false;
  SpokenBreak after = SpokenBreak::word;
  Milliseconds start = 0;
  Milliseconds end = 0;
  std::uint64_t unit = 0;
};

// A cue while it is made: its pieces and times.
struct Span {
  std::size_t first = 0; // pieces [first, last)
  std::size_t last = 0;
  int scene = 0;
  Milliseconds start = 0;
  Milliseconds end = 0;
  Milliseconds sceneEnd = 0; // where the time of its scene ends
};

class CueMaker {
public:
  CueMaker(const ScriptTiming& timing, const SpokenWords& words, const SubtitleRules& rules)
      : timing_(timing), words_(words), rules_(rules) {}

  std::vector<SubtitleCue> Make();

private:
  void AddPieces(const ParagraphTiming& paragraph);
  void AddUnit(const SpokenToken& token, std::uint64_t unit, Milliseconds start, Milliseconds end);
  void CutParagraph(std::size_t first, std::size_t last, const SceneTiming& scene);
  std::size_t Width(std::size_t first, std::size_t last) const;
  // The line break of pieces [first, last): where the second line begins,
  // or `last` when they make one line; 0 when they take more than two.
  std::size_t LineBreak(std::size_t first, std::size_t last) const;
  bool Fits(std::size_t first, std::size_t last) const {
    return LineBreak(first, last) != 0;
  }
  std::string Line(std::size_t first, std::size_t last) const;
  void KeepDurations();
  bool Mergeable(const Span& a, const Span& b) const {
    return a.scene == b.scene && a.end == b.start && b.end - a.start <= rules_.longest && Fits(a.first, b.last);
  }

  const ScriptTiming& timing_;
  const SpokenWords& words_;
  const SubtitleRules& rules_;
  std::vector<Piece> pieces_;
  std::vector<Span> spans_;
};

void CueMaker::AddUnit(const SpokenToken& token, std::uint64_t unit, Milliseconds start, Milliseconds end) {
  const std::string_view text = words_.TextOf(token);
  if (token.cells <= rules_.lineCells) {
    pieces_.push_back({text, token.cells, token.blankBefore, token.after, start, end, unit});
    return;
  }
  // A word longer than a line (a web address) is cut between characters;
  // each part takes its share of the word's time.
  std::size_t at = 0;
  std::size_t cellsBefore = 0;
  while (at < text.size()) {
    const std::size_t from = at;
    std::size_t cells = 0;
    while (at < text.size()) {
      std::size_t width = 0;
      const std::size_t next = platform::NextCharacter(text, at, width);
      if (cells + width > rules_.lineCells && cells > 0) break;
      cells += width;
      at = next;
    }
    const auto share = [&](std::size_t c) {
      return start + (end - start) * static_cast<Milliseconds>(c) / static_cast<Milliseconds>(token.cells);
    };
    pieces_.push_back({text.substr(from, at - from), cells, from == 0 && token.blankBefore,
                       at == text.size() ? token.after : SpokenBreak::word, share(cellsBefore),
                       share(cellsBefore + cells), unit});
    cellsBefore += cells;
  }
}

void CueMaker::AddPieces(const ParagraphTiming& paragraph) {
  const std::uint64_t units = paragraph.count.words + paragraph.count.characters;
  const std::vector<SpokenToken>& tokens = words_.Tokens();
  Milliseconds start = paragraph.start + paragraph.UnitOffset(0);
  for (std::uint64_t n = 0; n < units && paragraph.firstUnit + n < tokens.size(); ++n) {
    const Milliseconds end = paragraph.start + paragraph.UnitOffset(n + 1);
    AddUnit(tokens[paragraph.firstUnit + n], paragraph.firstUnit + n, start, end);
    start = end;
  }
}

std::size_t CueMaker::Width(std::size_t first, std::size_t last) const {
  std::size_t width = 0;
  for (std::size_t i = first; i < last; ++i)
    width += pieces_[i].cells + (i > first && pieces_[i].blankBefore ? 1 : 0);
  return width;
}

std::size_t CueMaker::LineBreak(std::size_t first, std::size_t last) const {
  const std::size_t limit = rules_.lineCells;
  if (Width(first, last) <= limit) return last;
  // The second line begins at one of the pieces; the lines as even as they
  // can be, a break at a sentence end worth 24 cells of evenness and at a
  // clause end 18.
  std::size_t best = 0;
  std::size_t bestScore = 0;
  std::size_t firstWidth = 0;
  for (std::size_t m = first + 1; m < last; ++m) {
    firstWidth += pieces_[m - 1].cells + (m - 1 > first && pieces_[m - 1].blankBefore ? 1 : 0);
    if (firstWidth > limit) break;
    const std::size_t secondWidth = Width(m, last);
    if (secondWidth > limit) continue;
    const std::size_t uneven = firstWidth > secondWidth ? firstWidth - secondWidth : secondWidth - firstWidth;
    const SpokenBreak kind = pieces_[m - 1].after;
    const std::size_t score = uneven + (kind == SpokenBreak::sentence ? 0 : kind == SpokenBreak::clause ? 6 : 24);
    if (best == 0 || score < bestScore) {
      best = m;
      bestScore = score;
    }
  }
  return best;
}

std::string CueMaker::Line(std::size_t first, std::size_t last) const {
  std::string line;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first && pieces_[i].blankBefore) line += ' ';
    line += pieces_[i].text;
  }
  return line;
}

// The cues of one paragraph's pieces: each as long as its lines and the
// longest time allow, then back to the last sentence end in it, or else the
// last clause end, that leaves it at least the shortest time.
void CueMaker::CutParagraph(std::size_t first, std::size_t last, const SceneTiming& scene) {
  std::size_t i = first;
  while (i < last) {
    std::size_t j = i + 1;
    while (j < last && pieces_[j].end - pieces_[i].start <= rules_.longest && Fits(i, j + 1)) ++j;
    std::size_t cut = j;
    auto lastBreak = [&](SpokenBreak kind) -> std::size_t {
      for (std::size_t k = j; k > i; --k)
        if (pieces_[k - 1].after == kind && pieces_[k - 1].end - pieces_[i].start >= rules_.shortest) return k;
      return 0;
    };
    if (j < last) {
      if (const std::size_t k = lastBreak(SpokenBreak::sentence); k != 0)
        cut = k;
      else if (const std::size_t clause = lastBreak(SpokenBreak::clause); clause != 0)
        cut = clause;
    }
    spans_.push_back({i, cut, scene.number, pieces_[i].start, pieces_[cut - 1].end, scene.start + scene.length});
    i = cut;
  }
}

// Every cue at least the shortest time, none over another: a short one is
// held on into the pause after it, else joined to the cue of its scene that
// follows on (or goes before) without a pause, else it begins earlier in the
// pause before it, takes time from the cue before, and last of all from the
// cues after it, as long as that keeps it in the time of its scene: cues
// pushed on past it would fall behind the speech, more at every cue of a
// fast read, and the next scene's would start after the scene does. Such a
// cue stays shorter.
void CueMaker::KeepDurations() {
  for (std::size_t c = 0; c < spans_.size();) {
    Span& span = spans_[c];
    Milliseconds need = rules_.shortest - (span.end - span.start);
    if (need <= 0) {
      ++c;
      continue;
    }
    const bool hasNext = c + 1 < spans_.size();
    const Milliseconds after = hasNext ? spans_[c + 1].start - span.end : need;
    if (after >= need) {
      span.end += need;
      ++c;
      continue;
    }
    if (hasNext && Mergeable(span, spans_[c + 1])) {
      span.last = spans_[c + 1].last;
      span.end = spans_[c + 1].end;
      spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(c) + 1);
      continue;
    }
    if (c > 0 && Mergeable(spans_[c - 1], span)) {
      spans_[c - 1].last = span.last;
      spans_[c - 1].end = span.end;
      spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(c));
      --c;
      continue;
    }
    span.end += after;
    need -= after;
    const Milliseconds before = c > 0 ? span.start - spans_[c - 1].end : span.start;
    const Milliseconds earlier = std::min(before, need);
    span.start -= earlier;
    need -= earlier;
    if (need > 0 && c > 0) {
      Span& previous = spans_[c - 1];
      const Milliseconds spare = std::max<Milliseconds>(0, previous.end - previous.start - rules_.shortest);
      const Milliseconds taken = std::min(spare, need);
      previous.end -= taken;
      span.start -= taken;
      need -= taken;
    }
    if (need > 0 && span.end + need <= span.sceneEnd) {
      span.end += need;
      Milliseconds end = span.end;
      for (std::size_t d = c + 1; d < spans_.size() && spans_[d].start < end; ++d) {
        spans_[d].start = end;
        spans_[d].end = std::max(spans_[d].end, end);
        end = spans_[d].end;
      }
    }
    ++c;
  }
}

std::vector<SubtitleCue> CueMaker::Make() {
  for (const SceneTiming& scene : timing_.scenes) {
    for (const ParagraphTiming& paragraph : scene.paragraphs) {
      const std::size_t first = pieces_.size();
      AddPieces(paragraph);
      CutParagraph(first, pieces_.size(), scene);
    }
  }
  KeepDurations();
  std::vector<SubtitleCue> cues;
  cues.reserve(spans_.size());
  std::map<int, int> numbers;
  for (const Span& span : spans_) {
    SubtitleCue cue;
    cue.scene = span.scene;
    cue.numberInScene = ++numbers[span.scene];
    cue.start = span.start;
    cue.end = span.end;
    cue.firstUnit = pieces_[span.first].unit;
    const std::size_t second = LineBreak(span.first, span.last);
    cue.lines.push_back(Line(span.first, second));
    if (second < span.last) cue.lines.push_back(Line(second, span.last));
    cues.push_back(std::move(cue));
  }
  return cues;
}

void AppendEscaped(std::string& out, std::string_view line, SubtitleFormat format) {
  static constexpr std::string_view kWordJoiner = "\u2060";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (format == SubtitleFormat::vtt) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
      continue;
    }
    out += c;
    const bool letter = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
    if ((c == '<' && (letter || next == '/')) || (c == '{' && next == '\\')) out += kWordJoiner;
  }
}

} // namespace

std::vector<SubtitleCue> MakeCues(const ScriptTiming& timing, const SpokenWords& words, const SubtitleRules& rules) {
  return CueMaker(timing, words, rules).Make();
}

std::string CueIdentifier(const SubtitleCue& cue) {
  return "scene-" + std::to_string(cue.scene) + "-" + std::to_string(cue.numberInScene);
}

std::string SubtitleTime(Milliseconds time, SubtitleFormat format) {
  if (time < 0) time = 0;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02d:%02d%c%03d", static_cast<long long>(time / 3600000),
                static_cast<int>(time / 60000 % 60), static_cast<int>(time / 1000 % 60),
                format == SubtitleFormat::srt ? ',' : '.', static_cast<int>(time % 1000));
  return text;
}

std::string SubtitleFile(const std::vector<SubtitleCue>& cues, SubtitleFormat format) {
  const bool srt = format == SubtitleFormat::srt;
  const char* const newline = srt ? "\r\n" : "\n";
  std::string out = srt ? "" : std::string("WEBVTT") + newline + newline;
  std::size_t number = 0;
  for (const SubtitleCue& cue : cues) {
    out += srt ? std::to_string(++number) : CueIdentifier(cue);
    out += newline;
    out += SubtitleTime(cue.start, format) + " --> " + SubtitleTime(cue.end, format) + newline;
    for (const std::string& line : cue.lines) {
      AppendEscaped(out, line, format);
      out += newline;
    }
    out += newline;
  }
  return out;
}

} // namespace formatter
