/*
 * Cuts, measures and rewrites pieces of script text, keeping no state between calls. The trims,
 * column picks and cuts return views into the caller's text, so that text must outlive them;
 * whatever changes characters builds a string of its own. SceneDescription chains these steps:
 * cut, trim, drop the underscores, upper-case, cut again. Positions count bytes, except in
 * CharacterColumns and where a UTF-8 flag turns them into cells.
 */
#include "formatter/script_text.h"

#include <algorithm>

#include "formatter/run_events.h"
#include "platform/text/byte_scan.h"

namespace formatter {

std::string_view TrimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  return text.substr(i);
}

std::string_view TrimBlanks(std::string_view text) {
  return TrimTrailing(TrimLeading(text));
}

std::size_t CountUnderscores(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  // Every column line passes through here on its way out: sixteen at a time.
  for (; i + platform::scan::kBytes <= text.size(); i += platform::scan::kBytes)
    count += platform::scan::Count(platform::scan::Equal(text.data() + i, '_'));
  for (; i < text.size(); ++i)
    count += text[i] == '_';
  return count;
}

// Column 0 is refused before the subtraction could wrap, and a column past the end gives an empty
// view where substr could throw. From "ABCDE", column 2 with count 3 gives "BCD".
std::string_view Columns(std::string_view text, std::size_t column, std::size_t count) {
  if (column < 1 || column > text.size()) return {};
  return text.substr(column - 1, count);
}

std::string_view CharacterColumns(std::string_view text, std::size_t column, std::size_t count) {
  // Steps over whole characters, one byte and then the continuation bytes (10xxxxxx) behind it, so
  // a cut never falls inside a well-formed sequence. It stops at the end of the text.
  auto skip = [&](std::size_t i, std::size_t characters) {
    for (; characters > 0 && i < text.size(); --characters) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        ++i;
    }
    return i;
  };
  if (column < 1) return {};
  const std::size_t begin = skip(0, column - 1);
  if (begin >= text.size()) return {};
  if (count == std::string_view::npos) return text.substr(begin);
  return text.substr(begin, skip(begin, count) - begin);
}

std::optional<int> ParseValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so that a long run of digits can't overflow. 32768 must pass here
    // because the sign is applied later: "-32768" is a value, while "32768" is turned away below.
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767 || value < -32768) return std::nullopt;
  return static_cast<int>(value);
}

std::string DateText(char format, const platform::DateTime& date) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // The clamp keeps the table index in range for a month outside 1 to 12; the numeric formats
  // still print the month as given.
  const std::string month = months[std::clamp(date.month, 1, 12) - 1];
  const std::string y = std::to_string(date.year);
  // The third and fourth digits, so 1987 gives "87"; a year of fewer than four digits is printed
  // whole.
  const std::string yy = y.size() >= 4 ? y.substr(2, 2) : y;
  const std::string d = std::to_string(date.day);
  const std::string n = std::to_string(date.month);
  auto two = [](const std::string& s) { return s.size() == 1 ? "0" + s : s; };
  switch (format) {
  case '1':
    return month + " " + d + ", " + y;
  case '2':
    return d + " " + month + " " + yy;
  case '3':
    return d + " " + UpperCase(month.substr(0, 3)) + " " + yy;
  case '4':
    return n + "/" + d + "/" + yy;
  case '5':
    return d + "/" + n + "/" + yy;
  case '6':
    return two(n) + "." + two(d) + "." + yy;
  case '7':
    return two(d) + "." + two(n) + "." + yy;
  default:
    return {};
  }
}

std::string SceneDescription(std::string_view text, bool utf8) {
  if (utf8 && !platform::IsAscii(text)) {
    // In cells, by the Unicode case mapping.
    std::string_view first = TrimBlanks(CutVisible(text, 80, true));
    std::string key;
    for (char c : first)
      if (c != '_') key += c;
    key = platform::Utf8UpperCase(key);
    // Cut only after upper-casing, since the Unicode upper case of a text can be longer than the
    // text.
    return std::string(CutVisible(key, 50, true));
  }
  std::string_view first = TrimBlanks(text.substr(0, std::min<std::size_t>(text.size(), 80)));
  std::string key;
  for (char c : first)
    if (c != '_') key += c;
  key = UpperCase(key);
  if (key.size() > 50) key.resize(50);
  return key;
}

std::string ReplacedCharactersNotice(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " character" : " characters") +
         " had no code page 437 form and became \"?\".";
}

std::vector<std::string> NotUtf8Lines(const platform::RunEncoding& encoding) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> lines;
  for (const platform::TextFault& fault : encoding.faults)
    lines.push_back(fault.file + " line " + std::to_string(fault.line) + ": byte 0x" + kHex[fault.byte >> 4] +
                    kHex[fault.byte & 15] + " is not UTF-8, printed as ?");
  if (encoding.moreFaults > 0)
    lines.push_back("and " + std::to_string(encoding.moreFaults) +
                    (encoding.moreFaults == 1 ? " more byte" : " more bytes") + " not UTF-8, printed as ?");
  return lines;
}

std::string_view CutCells(std::string_view text, std::size_t cells, bool utf8) {
  if (!utf8) return text.substr(0, cells);
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t w = 0;
    const std::size_t end = NextCharacter(text, i, true, w);
    // A wide character that would pass the limit is left out whole, so the result can be a cell
    // short: two characters of two cells each, cut at 3, leave one.
    if (used + w > cells) break;
    used += w;
    i = end;
  }
  return text.substr(0, i);
}

// Underscores are taken without being counted, even once the limit is reached, so a closing
// underline switch stays with its text: "_AB_C" cut at 2 gives "_AB_".
std::string_view CutVisible(std::string_view text, std::size_t visible, bool utf8) {
  std::size_t cells = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '_') {
      ++i;
      continue;
    }
    std::size_t w = 0;
    const std::size_t end = NextCharacter(text, i, utf8, w);
    if (cells + w > visible) break;
    cells += w;
    i = end;
  }
  return text.substr(0, i);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace formatter
