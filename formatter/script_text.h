// Text rules shared by everything that reads a script: the blank characters,
// underline switches, the decimal values of dot commands, the header date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/clock.h"
#include "platform/text/byte_scan.h"
#include "platform/text/text_width.h"

namespace formatter {

// Blanks for trimming: space, backspace, line feed, form feed, carriage
// return. Tab is not a blank.
inline bool IsBlank(char c) {
  return c == ' ' || c == 8 || c == 10 || c == 12 || c == 13;
}

std::string_view TrimLeading(std::string_view text);
inline std::string_view TrimTrailing(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1]))
    --n;
  return text.substr(0, n);
}
std::string_view TrimBlanks(std::string_view text);

// Each "_" switches underlining and takes no room.
std::size_t CountUnderscores(std::string_view text);
// Whether `text` holds a "_". Column lines are short: they are looked at
// inline, sixteen bytes or a word at a time.
inline bool HasUnderscore(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= platform::scan::kBytes) {
    std::size_t i = 0;
    for (; i + platform::scan::kBytes <= n; i += platform::scan::kBytes)
      if (platform::scan::Equal(p + i, '_') != 0) return true;
    // The last sixteen, overlapping.
    return i < n && platform::scan::Equal(p + n - platform::scan::kBytes, '_') != 0;
  }
  if (n >= 8) {
    // A zero byte in a word: (x - 0x01...) & ~x & 0x80... is not 0.
    auto any = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, p + at, 8);
      word ^= 0x5F5F5F5F5F5F5F5FULL;
      return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
      if (any(i)) return true;
    return i < n && any(n - 8);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == '_') return true;
  return false;
}
inline std::size_t VisibleLength(std::string_view text) {
  return text.size() - CountUnderscores(text);
}
// The same in the cells of a UTF-8 text when `utf8` holds.
inline std::size_t VisibleLength(std::string_view text, bool utf8) {
  if (!utf8) return VisibleLength(text);
  return platform::Utf8Cells(text) - CountUnderscores(text);
}

// The end of the character at text[i] and its cells: a byte of one cell, or
// in UTF-8 text a grapheme cluster.
inline std::size_t NextCharacter(std::string_view text, std::size_t i, bool utf8, std::size_t& cells) {
  if (!utf8 || (static_cast<unsigned char>(text[i]) < 0x80 &&
                (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80))) {
    cells = 1;
    return i + 1;
  }
  return platform::NextCharacter(text, i, cells);
}

// The longest start of `text` made of whole characters of at most `cells`
// cells, underscores counted as any character (bytes unless `utf8`).
std::string_view CutCells(std::string_view text, std::size_t cells, bool utf8);
// The longest start of `text` made of whole characters with at most
// `visible` cells besides underscores.
std::string_view CutVisible(std::string_view text, std::size_t visible, bool utf8);

// Characters `column` (counted from 1) to `column + count - 1`, cut at the end
// of the text.
std::string_view Columns(std::string_view text, std::size_t column,
                         std::size_t count = std::string_view::npos);
// The same counted in UTF-8 characters (a lead byte with its continuation
// bytes is one), for a UTF-8 text.
std::string_view CharacterColumns(std::string_view text, std::size_t column,
                                  std::size_t count = std::string_view::npos);

// A dot command's decimal value: optional leading blanks, an optional sign,
// digits, within the 16-bit range. Anything else is no value.
std::optional<int> ParseValue(std::string_view text);

// The date text of .HD for the format characters "1" to "7".
std::string DateText(char format, const platform::DateTime& date);

// The scene-sort key made of a scene's first VIDEO text: at most the first 80
// characters, trimmed, underscores deleted, upper case, at most 50.
std::string SceneDescription(std::string_view text, bool utf8 = false);

// The upper case of a-z, as DOS made it.
std::string UpperCase(std::string_view text);

} // namespace formatter
