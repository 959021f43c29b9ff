// The common sets of characters that may not start or end a line in
// Japanese and Chinese text, in one table sorted by code point.
#include "platform/text/line_rules.h"

#include <algorithm>
#include <iterator>

#include "platform/text/text_width.h"

namespace platform {

namespace {

struct LineRuleEntry {
  char32_t code;
  LineRule rule;
};

constexpr LineRule kStart = LineRule::noLineStart;
constexpr LineRule kEnd = LineRule::noLineEnd;

// Sorted by code point: LineRuleOf searches it by halves.
constexpr LineRuleEntry kLineRules[] = {
    {U'\u2010', kStart}, // hyphen
    {U'\u2013', kStart}, // en dash
    {U'\u2018', kEnd},   {U'\u2019', kStart}, {U'\u201C', kEnd},   {U'\u201D', kStart},
    {U'\u203C', kStart}, {U'\u2047', kStart}, {U'\u2048', kStart}, {U'\u2049', kStart},
    {U'\u3001', kStart}, // 、
    {U'\u3002', kStart}, // 。
    {U'\u3005', kStart}, // 々
    {U'\u3008', kEnd},   {U'\u3009', kStart}, {U'\u300A', kEnd},   {U'\u300B', kStart},
    {U'\u300C', kEnd},   {U'\u300D', kStart}, {U'\u300E', kEnd},   {U'\u300F', kStart},
    {U'\u3010', kEnd},   {U'\u3011', kStart}, {U'\u3014', kEnd},   {U'\u3015', kStart},
    {U'\u3016', kEnd},   {U'\u3017', kStart}, {U'\u3018', kEnd},   {U'\u3019', kStart},
    {U'\u301C', kStart}, // 〜
    {U'\u301D', kEnd},   {U'\u301F', kStart}, {U'\u303B', kStart},
    // Small hiragana.
    {U'\u3041', kStart}, {U'\u3043', kStart}, {U'\u3045', kStart}, {U'\u3047', kStart},
    {U'\u3049', kStart}, {U'\u3063', kStart}, {U'\u3083', kStart}, {U'\u3085', kStart},
    {U'\u3087', kStart}, {U'\u308E', kStart}, {U'\u3095', kStart}, {U'\u3096', kStart},
    {U'\u309D', kStart}, {U'\u309E', kStart}, {U'\u30A0', kStart},
    // Small katakana.
    {U'\u30A1', kStart}, {U'\u30A3', kStart}, {U'\u30A5', kStart}, {U'\u30A7', kStart},
    {U'\u30A9', kStart}, {U'\u30C3', kStart}, {U'\u30E3', kStart}, {U'\u30E5', kStart},
    {U'\u30E7', kStart}, {U'\u30EE', kStart}, {U'\u30F5', kStart}, {U'\u30F6', kStart},
    {U'\u30FB', kStart}, // ・
    {U'\u30FC', kStart}, // ー
    {U'\u30FD', kStart}, {U'\u30FE', kStart},
    // Full-width forms.
    {U'\uFF01', kStart}, // ！
    {U'\uFF04', kEnd},   // ＄
    {U'\uFF05', kStart}, // ％
    {U'\uFF08', kEnd},   {U'\uFF09', kStart}, // （ ）
    {U'\uFF0C', kStart}, {U'\uFF0E', kStart}, // ， ．
    {U'\uFF1A', kStart}, {U'\uFF1B', kStart}, // ： ；
    {U'\uFF1F', kStart},                      // ？
    {U'\uFF3B', kEnd},   {U'\uFF3D', kStart}, // ［ ］
    {U'\uFF5B', kEnd},   {U'\uFF5D', kStart}, // ｛ ｝
    {U'\uFF5E', kStart},                      // ～
    {U'\uFF5F', kEnd},   {U'\uFF60', kStart}, // ｟ ｠
    {U'\uFFE5', kEnd},                        // ￥
};

// A row out of order stops the build, because the search by halves would then miss entries. Two
// rows with the same code still pass, and the search would return the first of them.
static_assert(std::is_sorted(std::begin(kLineRules), std::end(kLineRules),
                             [](const LineRuleEntry& a, const LineRuleEntry& b) { return a.code < b.code; }));

// Bytes 0x80 to 0xBF, the ones that follow a lead byte in UTF-8. The cast keeps the test
// independent of whether char is signed.
bool IsContinuationByte(char b) {
  return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

} // namespace

LineRule LineRuleOf(char32_t c) {
  // Text below U+2010, which takes in ASCII and the accented Latin letters, leaves here without a
  // search.
  if (c < kLineRules[0].code) return LineRule::none;
  const auto* found = std::lower_bound(std::begin(kLineRules), std::end(kLineRules), c,
                                       [](const LineRuleEntry& e, char32_t code) { return e.code < code; });
  // The search gives the first entry not below c, which may belong to another character: U+3003
  // lands on the row of U+3005, so the code must be compared. Past U+FFE5 there is no entry to
  // look at.
  return found != std::end(kLineRules) && found->code == c ? found->rule : LineRule::none;
}

// Tests the two neighbours of the place separately, and either one can forbid the break. At the
// start or end of the text the missing neighbour sets no rule.
bool LineRulesAllowBreak(std::string_view text, std::size_t at) {
  std::size_t after = at;
  while (after < text.size() && text[after] == '_')
    ++after;
  if (after < text.size()) {
    std::size_t length = 0;
    if (LineRuleOf(DecodeAt(text, after, length)) == LineRule::noLineStart) return false;
  }
  // Underscores are passed over on this side too, so the mark they enclose still counts: in 「_
  // with `at` 4, `before` moves to 3 and the bracket forbids the break.
  std::size_t before = at;
  while (before > 0 && text[before - 1] == '_')
    --before;
  if (before > 0) {
    // UTF-8 can't be decoded backwards, so step back to the lead byte first, at most four bytes
    // from `before`, the longest sequence there is.
    std::size_t lead = before - 1;
    while (lead > 0 && before - lead < 4 && IsContinuationByte(text[lead]))
      --lead;
    std::size_t length = 0;
    const char32_t c = DecodeAt(text, lead, length);
    // The decoded character must end exactly at `before`. After 「 and a stray byte 0x80 the lead
    // is found at 0 with length 3, but `before` is 4, so the bracket is not the neighbour and sets
    // no rule.
    if (lead + length == before && LineRuleOf(c) == LineRule::noLineEnd) return false;
  }
  return true;
}

} // namespace platform
