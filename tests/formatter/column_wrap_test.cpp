#include "formatter/column_wrap.h"

#include <gtest/gtest.h>
#include <random>
#include <tuple>

#include "formatter/script_text.h"
#include "platform/text/line_rules.h"
#include "platform/text/text_width.h"

using namespace formatter;

namespace {

struct WrapCase {
  std::string text;
  std::size_t width;
  std::vector<std::string> pieces;
  std::string rest;
};

TEST(ColumnWrap, BreaksByTheWrapRule) {
  const WrapCase cases[] = {
      // Back to the blank after "fox": the 24th character is followed by a letter.
      {"The quick brown fox jumps over the lazy dog",
       24,
       {"The quick brown fox "},
       "jumps over the lazy dog"},
      // No break character: cut after width - 1 with a "-".
      {"Supercalifragilisticexpialidocious is long",
       15,
       {"Supercalifragi-", "listicexpialid-"},
       "ocious is long"},
      // A "/" or "-" at the width, or a blank after it, keeps the break there.
      {"well-known and/or self-evident truths here",
       15,
       {"well-known and/", "or self-evident"},
       "truths here"},
      // The last position of the text is a break of its own.
      {"abcde", 5, {"abcde"}, ""},
      // Underscores take no room.
      {"a_b_c d", 3, {"a_b_c"}, "d"},
      {"_abc_ de", 3, {"_ab-", "c_ "}, "de"},
      // Fewer visible characters than the width: nothing to cut.
      {"__ab__", 3, {}, "__ab__"},
      // Blanks after a cut do not start the next line.
      {"abc   def", 3, {"abc", "def"}, ""},
      {"abc   de", 3, {"abc"}, "de"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    std::string rest = WrapText(c.text, {.width = c.width}, [&](std::string_view p) { pieces.emplace_back(p); });
    EXPECT_EQ(pieces, c.pieces) << c.text << " / " << c.width;
    EXPECT_EQ(rest, c.rest) << c.text << " / " << c.width;
  }
}

// Whether the line rules allow a break between the characters text[a] and
// text[b] (each [begin, end)): the first code point of the one after, the
// last of the one before.
bool ReferenceRulesAllow(std::string_view text, std::size_t aBegin, std::size_t aEnd, std::size_t bBegin) {
  std::size_t length = 0;
  if (platform::LineRuleOf(platform::DecodeAt(text, bBegin, length)) == platform::LineRule::noLineStart)
    return false;
  char32_t last = 0;
  for (std::size_t k = aBegin; k < aEnd; k += length)
    last = platform::DecodeAt(text, k, length);
  return platform::LineRuleOf(last) != platform::LineRule::noLineEnd;
}

// The wrap rule in cells, told character by character: the characters that
// fit are listed, then the break is searched back from the last of them,
// first keeping the line rules, then without them.
std::string ReferenceWrapCells(std::string_view text, std::size_t width, std::vector<std::string>& out,
                               bool more) {
  struct Stop {
    std::size_t begin, end;
    bool wide;
  };
  auto breaksAfter = [](char c) { return IsBlank(c) || c == '-' || c == '/'; };
  while (width > 0 && !text.empty()) {
    std::vector<Stop> stops;
    std::size_t cells = 0, i = 0;
    bool full = false;
    while (i < text.size()) {
      if (text[i] == '_') {
        ++i;
        continue;
      }
      std::size_t w = 0;
      const std::size_t end = NextCharacter(text, i, true, w);
      if (cells + w > width) {
        full = true;
        break;
      }
      cells += w;
      stops.push_back({i, end, w == 2});
      i = end;
      if (cells == width) {
        full = true;
        break;
      }
    }
    if (!full || stops.empty()) break;
    if (out.size() > 1000) throw std::runtime_error("reference: no end");
    const std::size_t fit = stops.back().end;
    const bool atEnd = fit == text.size();
    if (atEnd && more) break;
    std::size_t next = fit;
    while (next < text.size() && text[next] == '_')
      ++next;
    if (next == text.size() && more) break;
    std::size_t nextCells = 0;
    if (next < text.size()) NextCharacter(text, next, true, nextCells);
    const char last = text[fit - 1];
    const bool wideAtWidth = stops.back().wide && nextCells == 2;
    std::size_t cut = 0;
    if (last == '-' || last == '/' || atEnd || IsBlank(text[fit]) ||
        (wideAtWidth && ReferenceRulesAllow(text, stops.back().begin, fit, next))) {
      cut = fit;
      out.emplace_back(text.substr(0, cut));
    } else {
      auto searchBack = [&](bool rules) {
        std::size_t j = stops.size();
        while (j > 0 && !(breaksAfter(text[stops[j - 1].end - 1]) ||
                          (j < stops.size() && stops[j - 1].wide && stops[j].wide &&
                           (!rules || ReferenceRulesAllow(text, stops[j - 1].begin, stops[j - 1].end,
                                                          stops[j].begin)))))
          --j;
        return j;
      };
      std::size_t j = searchBack(true);
      if (j == 0 && wideAtWidth) j = stops.size();
      if (j == 0) j = searchBack(false);
      if (j > 0) {
        cut = stops[j - 1].end;
        out.emplace_back(text.substr(0, cut));
      } else {
        std::size_t keep = stops.size(), used = cells;
        while (keep > 1 && used + 1 > width)
          used -= stops[--keep].wide ? 2 : 1;
        cut = keep < stops.size() ? stops[keep].begin : i;
        out.push_back(std::string(text.substr(0, cut)) + "-");
      }
    }
    std::size_t after = cut;
    while (after < text.size() && IsBlank(text[after]))
      ++after;
    text.remove_prefix(after);
  }
  return std::string(text);
}

// Wraps random texts made of `alphabet` (fewer than maxLength pieces) at
// widths from 2 to 1 + widths both ways and compares the lines.
void ExpectWrapsAsCharacterByCharacter(const std::vector<std::string>& alphabet, unsigned maxLength,
                                       unsigned widths, int runs, unsigned seed) {
  std::mt19937 random(seed);
  for (int run = 0; run < runs; ++run) {
    std::string text;
    const auto length = static_cast<unsigned>(random() % maxLength);
    for (unsigned k = 0; k < length; ++k)
      text += alphabet[random() % alphabet.size()];
    const std::size_t width = 2 + random() % widths; // a cut after width - 1 needs two
    const bool more = random() % 4 == 0;
    if (platform::IsAscii(text)) continue; // the cells are measured only where UTF-8 text is not ASCII
    std::vector<std::string> expected, got;
    const std::string expectedRest = ReferenceWrapCells(text, width, expected, more);
    std::string rest;
    WrapText(
        text, {.width = width, .more = more, .utf8 = true},
        [&](std::string_view p) {
          got.emplace_back(p);
          if (got.size() > text.size() + 1) throw std::runtime_error("no end: " + text);
        },
        rest);
    ASSERT_EQ(got, expected) << text << " / " << width;
    ASSERT_EQ(rest, expectedRest) << text << " / " << width;
    // The measuring built for processors without a bit-count instruction
    // finds the same.
    static const platform::BreakSet breaks(BreakBytes());
    const platform::CellFit fast = platform::FitCells(text, width, breaks);
    const platform::CellFit portable = platform::FitCellsPortable(text, width, breaks);
    ASSERT_EQ(std::tie(fast.count, fast.cells, fast.next, fast.full, fast.lastBegin, fast.lastEnd, fast.lastWide,
                       fast.canBreak, fast.breakAt),
              std::tie(portable.count, portable.cells, portable.next, portable.full, portable.lastBegin,
                       portable.lastEnd, portable.lastWide, portable.canBreak, portable.breakAt))
        << text << " / " << width;
  }
}

// Long lines of mostly common characters, which are measured many bytes at
// a time, with now and then one that is not: a mark, a joiner, an emoji, a
// control before a multi-byte character, an invalid or cut sequence, a lead
// the quick decoding leaves alone (E0, ED, EF), a soft hyphen.
TEST(ColumnWrap, LongLinesWrapAsCharacterByCharacter) {
  const std::vector<std::string> common = {"a", "b", "c", "d", "e", " ", " ", "-", "/", "\xC3\xA9", "\xC5\x93",
                                           "\xE6\x9D\xB1", "\xE3\x81\x82", "\xE2\x80\x9C", "\xE2\x80\x94"};
  const std::vector<std::string> rare = {"_", "\r", "\x01", "\x7F", "e\xCC\x81", "\xCC\x81", "\xE2\x80\x8D",
                                         "\xF0\x9F\x91\x8D", "\xFF", "\x80", "\xC3", "\xE6\x9D",
                                         "\xE0\xA4\x95", "\xE0\xA4\xBF", "\xED\x9F\xBF", "\xEF\xBC\x81",
                                         "\xC2\xAD", "\xC2\x80", "\x01\xC3\xA9", "\xEA\xB0\x80\xE1\x86\xA8"};
  std::vector<std::string> alphabet;
  for (int copies = 0; copies < 12; ++copies)
    alphabet.insert(alphabet.end(), common.begin(), common.end());
  alphabet.insert(alphabet.end(), rare.begin(), rare.end());
  ExpectWrapsAsCharacterByCharacter(common, 120, 30, 3000, 11);
  ExpectWrapsAsCharacterByCharacter(alphabet, 120, 30, 8000, 12);
}

TEST(ColumnWrap, CellsWrapAsCharacterByCharacter) {
  // Random UTF-8 texts of letters, blanks, breaks, underscores, accents,
  // combining marks, wide characters, controls, joiners and emoji.
  const std::vector<std::string> alphabet = {"a",
                                             "b",
                                             " ",
                                             " ",
                                             "-",
                                             "/",
                                             "_",
                                             "\xC3\xA9",
                                             "e\xCC\x81",
                                             "\xE6\x9D\xB1",
                                             "\xE4\xBA\xAC",
                                             "\xE2\x80\x9C",
                                             "\x01",
                                             "\xE2\x80\x8D",
                                             "\xF0\x9F\x91\x8D",
                                             "\xCC\x81"};
  ExpectWrapsAsCharacterByCharacter(alphabet, 40, 12, 20000, 7);
}

// Japanese and Chinese punctuation: a closing mark never starts a line, an
// opening bracket never ends one, unless no place on the line allows it.
TEST(ColumnWrap, WideBreaksKeepTheLineRules) {
  const WrapCase cases[] = {
      // "。" would start the second line: "か" goes with it.
      {"何を出そうか。", 6, {"何を出", "そう"}, "か。"},
      // "」" and "。" after it: both stay with the word before them.
      {"東京「朝」。です", 8, {"東京", "「朝」。"}, "です"},
      // "「" would end the line: it starts the next one.
      {"東京の「朝」だ", 6, {"東京の", "「朝」"}, "だ"},
      // "（" before the break at the width.
      {"東京（朝）", 6, {"東京", "（朝）"}, ""},
      // Back past a refused place to a blank.
      {"ab 「東。", 7, {"ab "}, "「東。"},
      // No place allows it: the rules give way.
      {"。。。。。", 4, {"。。", "。。"}, "。"},
      {"「「「「「", 4, {"「「", "「「"}, "「"},
      // An underscore between does not hide the mark.
      {"東京_。_です", 4, {"東", "京_。", "_です"}, ""},
      // Text without such marks breaks as ever.
      {"東京大阪京都", 6, {"東京大", "阪京都"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    std::string rest =
        WrapText(c.text, {.width = c.width, .utf8 = true}, [&](std::string_view p) { pieces.emplace_back(p); });
    EXPECT_EQ(pieces, c.pieces) << c.text << " / " << c.width;
    EXPECT_EQ(rest, c.rest) << c.text << " / " << c.width;
  }
  EXPECT_EQ(platform::LineRuleOf(U'、'), platform::LineRule::noLineStart);
  EXPECT_EQ(platform::LineRuleOf(U'ッ'), platform::LineRule::noLineStart);
  EXPECT_EQ(platform::LineRuleOf(U'』'), platform::LineRule::noLineStart);
  EXPECT_EQ(platform::LineRuleOf(U'『'), platform::LineRule::noLineEnd);
  EXPECT_EQ(platform::LineRuleOf(U'東'), platform::LineRule::none);
  EXPECT_EQ(platform::LineRuleOf(U'a'), platform::LineRule::none);
}

TEST(ColumnWrap, CjkPunctuationWrapsAsCharacterByCharacter) {
  const std::vector<std::string> alphabet = {"\xE6\x9D\xB1", "\xE4\xBA\xAC", "\xE3\x81\x82", "\xE3\x80\x82",
                                             "\xE3\x80\x81", "\xE3\x80\x8C", "\xE3\x80\x8D", "\xEF\xBC\x88",
                                             "\xEF\xBC\x89", "\xE3\x83\x83", "a",            " ",
                                             "_",            "\xC3\xA9"};
  ExpectWrapsAsCharacterByCharacter(alphabet, 60, 14, 20000, 13);
  ExpectWrapsAsCharacterByCharacter(alphabet, 160, 40, 3000, 14);
}

TEST(ColumnWrap, CarriedRemainderGetsItsBlanks) {
  EXPECT_EQ(CarryRemainder(""), "");
  EXPECT_EQ(CarryRemainder("word"), "word ");
  EXPECT_EQ(CarryRemainder("stop."), "stop.  ");
  EXPECT_EQ(CarryRemainder("self-"), "self-");
  EXPECT_EQ(CarryRemainder("space "), "space ");
}

} // namespace
