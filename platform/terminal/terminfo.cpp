/*
 * Answers two questions about a terminal from its compiled terminfo entry: whether it can move the
 * cursor, and which strings change the cursor's shape. ReadEntry tries the directories that
 * Directories lists and loads the first file that opens; the two OfEntry parsers then step over
 * the tables by the counts in the header. They work on the bytes alone and give unknown or empty
 * results for input they cannot read. Nothing is kept between calls, so a second query reads the
 * file again.
 */
#include "platform/terminal/terminfo.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedMagic = 01036; // numbers of four bytes
constexpr int kCursorAddress = 10;    // the string capability's place in the table

// A signed 16-bit number, low byte first: 0x1A 0x01 gives 282, the legacy magic. FF FF gives -1,
// which the callers take as absent or malformed. The caller must have checked that at + 1 lies
// inside the bytes.
int Short(std::string_view bytes, std::size_t at) {
  const auto lo = static_cast<unsigned char>(bytes[at]);
  const auto hi = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<short>(lo | (hi << 8));
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The directories searched, in order.
std::vector<std::string> Directories(const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> dirs;
  if (const char* own = getenv("TERMINFO"); own && *own) dirs.emplace_back(own);
  if (const char* home = getenv("HOME"); home && *home) dirs.push_back(std::string(home) + "/.terminfo");
  const std::vector<std::string> standard = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const char* list = getenv("TERMINFO_DIRS"); list && *list) {
    // An empty part puts the standard places at its own position: "/a::/b" gives /a, the three
    // standard directories, then /b. A trailing colon adds them at the end.
    std::string_view rest = list;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (dir.empty())
        dirs.insert(dirs.end(), standard.begin(), standard.end()); // an empty part: the standard places
      else
        dirs.emplace_back(dir);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  } else {
    dirs.insert(dirs.end(), standard.begin(), standard.end());
  }
  return dirs;
}

} // namespace

CursorAddressing CursorAddressingOfEntry(std::string_view entry) {
  // The header is six 16-bit numbers, so 12 bytes must be there before Short may read it.
  if (entry.size() < 12) return CursorAddressing::unknown;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return CursorAddressing::unknown;
  const int names = Short(entry, 2), booleans = Short(entry, 4), numbers = Short(entry, 6),
            strings = Short(entry, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return CursorAddressing::unknown;
  // With 15 bytes of names and 28 booleans the sum is 55, padded to 56; 15 legacy numbers then
  // take 30 bytes, so the string offsets start at 86 and the one for cursor addressing is at 106.
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  at += at % 2; // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * (magic == kExtendedMagic ? 4 : 2);
  // A table of ten or fewer strings (places 0 to 9) ends before this capability, which means the
  // terminal lacks it, not that the entry is damaged.
  if (strings <= kCursorAddress) return CursorAddressing::no;
  const std::size_t offset = at + 2 * kCursorAddress;
  if (offset + 2 > entry.size()) return CursorAddressing::unknown;
  return Short(entry, offset) >= 0 ? CursorAddressing::yes : CursorAddressing::no;
}

namespace {

// The extended capabilities of an entry: after the legacy tables, on an even
// byte, a header of five counts (booleans, numbers, strings, the offsets in
// the string table, its size), the booleans, the numbers, the offsets of the
// string values, the offsets of all the names, then the table: the values,
// followed by the names, which are counted from the end of the last value.
CursorStyleStrings ExtendedCursorStyle(std::string_view entry, std::size_t at, bool wideNumbers) {
  CursorStyleStrings found;
  at += at % 2;
  if (at + 10 > entry.size()) return found;
  const int booleans = Short(entry, at), numbers = Short(entry, at + 2), strings = Short(entry, at + 4),
            tableSize = Short(entry, at + 8);
  if (booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) return found;
  at += 10 + static_cast<std::size_t>(booleans);
  at += at % 2;
  at += static_cast<std::size_t>(numbers) * (wideNumbers ? 4 : 2);
  const std::size_t valueOffsets = at;
  const std::size_t nameOffsets = valueOffsets + 2 * static_cast<std::size_t>(strings);
  const std::size_t names = static_cast<std::size_t>(booleans + numbers + strings);
  const std::size_t table = nameOffsets + 2 * names;
  // The offset arrays lie before the table, so this one check also covers the Short reads below.
  if (table + static_cast<std::size_t>(tableSize) > entry.size()) return found;
  const std::string_view text = entry.substr(table, static_cast<std::size_t>(tableSize));
  auto stringAt = [&text](int offset) -> std::string_view {
    if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) return {};
    const std::string_view rest = text.substr(static_cast<std::size_t>(offset));
    return rest.substr(0, rest.find('\0'));
  };
  // One past the closing zero of the value that lies furthest into the table. Values "ab" at 0 and
  // "c" at 3 give 5, so a name offset of 0 means byte 5. The maximum is taken because values may
  // be absent or out of order.
  std::size_t namesBase = 0;
  for (int i = 0; i < strings; ++i) {
    const int offset = Short(entry, valueOffsets + 2 * static_cast<std::size_t>(i));
    if (offset >= 0) namesBase = std::max(namesBase, static_cast<std::size_t>(offset) + stringAt(offset).size() + 1);
  }
  for (int i = 0; i < strings; ++i) {
    const std::size_t nameIndex = static_cast<std::size_t>(booleans + numbers + i);
    const int nameOffset = Short(entry, nameOffsets + 2 * nameIndex);
    if (nameOffset < 0) continue;
    const std::string_view name = stringAt(static_cast<int>(namesBase) + nameOffset);
    const std::string_view value = stringAt(Short(entry, valueOffsets + 2 * static_cast<std::size_t>(i)));
    if (name == "Ss") found.set = value;
    if (name == "Se") found.reset = value;
  }
  return found;
}

} // namespace

CursorStyleStrings CursorStyleOfEntry(std::string_view entry) {
  if (entry.size() < 12) return {};
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return {};
  const int names = Short(entry, 2), booleans = Short(entry, 4), numbers = Short(entry, 6),
            strings = Short(entry, 8), tableSize = Short(entry, 10);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) return {};
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  at += at % 2;
  at += static_cast<std::size_t>(numbers) * (magic == kExtendedMagic ? 4 : 2);
  // The extended part starts after the string offsets and the string table. An entry that ends
  // here is caught by the size check in ExtendedCursorStyle and yields empty strings.
  at += 2 * static_cast<std::size_t>(strings) + static_cast<std::size_t>(tableSize);
  return ExtendedCursorStyle(entry, at, magic == kExtendedMagic);
}

std::string ExpandWithNumber(std::string_view capability, int number) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      out += capability[i];
    } else if (capability.substr(i, 2) == "%%") {
      out += '%';
      ++i;
    } else if (capability.substr(i, 5) == "%p1%d") {
      out += std::to_string(number);
      // Four here and one from the loop step over the five characters: "[%p1%d q" with 2 becomes
      // "[2 q".
      i += 4;
    } else {
      // What was built so far is dropped, so the caller gets no half-expanded sequence; a lone %
      // at the end lands here too.
      return {};
    }
  }
  return out;
}

namespace {

// The compiled entry of `term`, where one is found.
bool ReadEntry(std::string_view term, const std::function<const char*(const char*)>& getenv, std::string& bytes) {
  // The name becomes a file name below, so a slash could lead out of the directory, and term[0]
  // needs at least one character.
  if (term.empty() || term.find('/') != std::string_view::npos) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, term[0]);
  const std::string hex = {kHex[first >> 4], kHex[first & 15]}; // the spelling of some systems
  // For "xterm" each directory is tried with x/xterm, then 78/xterm. The first file that opens
  // decides, even if its bytes turn out to be no entry.
  for (const std::string& dir : Directories(getenv))
    for (const std::string& sub : {letter, hex})
      if (ReadFile(dir + "/" + sub + "/" + std::string(term), bytes)) return true;
  return false;
}

} // namespace

CursorStyleStrings TerminalCursorStyle(std::string_view term,
                                       const std::function<const char*(const char*)>& getenv) {
  std::string bytes;
  return ReadEntry(term, getenv, bytes) ? CursorStyleOfEntry(bytes) : CursorStyleStrings{};
}

CursorAddressing TerminalCursorAddressing(std::string_view term,
                                          const std::function<const char*(const char*)>& getenv) {
  std::string bytes;
  return ReadEntry(term, getenv, bytes) ? CursorAddressingOfEntry(bytes) : CursorAddressing::unknown;
}

bool TerminalAddressesCursor(const char* term) {
  const std::string_view name = term ? term : "";
  if (name.empty() || name == "dumb" || name.starts_with("dumb-") || name == "unknown") return false;
  // Unknown counts as able, so a terminal without a readable entry is refused only for the names
  // above.
  return TerminalCursorAddressing(name, [](const char* variable) { return std::getenv(variable); }) !=
         CursorAddressing::no;
}

} // namespace platform
