#include "platform/terminal/terminfo.h"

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
  if (entry.size() < 12) return CursorAddressing::unknown;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return CursorAddressing::unknown;
  const int names = Short(entry, 2), booleans = Short(entry, 4), numbers = Short(entry, 6),
            strings = Short(entry, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return CursorAddressing::unknown;
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  at += at % 2; // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * (magic == kExtendedMagic ? 4 : 2);
  if (strings <= kCursorAddress) return CursorAddressing::no;
  const std::size_t offset = at + 2 * kCursorAddress;
  if (offset + 2 > entry.size()) return CursorAddressing::unknown;
  return Short(entry, offset) >= 0 ? CursorAddressing::yes : CursorAddressing::no;
}

CursorAddressing TerminalCursorAddressing(std::string_view term,
                                          const std::function<const char*(const char*)>& getenv) {
  if (term.empty() || term.find('/') != std::string_view::npos) return CursorAddressing::unknown;
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, term[0]);
  const std::string hex = {kHex[first >> 4], kHex[first & 15]}; // the spelling of some systems
  std::string bytes;
  for (const std::string& dir : Directories(getenv))
    for (const std::string& sub : {letter, hex})
      if (ReadFile(dir + "/" + sub + "/" + std::string(term), bytes)) return CursorAddressingOfEntry(bytes);
  return CursorAddressing::unknown;
}

bool TerminalAddressesCursor(const char* term) {
  const std::string_view name = term ? term : "";
  if (name.empty() || name == "dumb" || name.starts_with("dumb-") || name == "unknown") return false;
  return TerminalCursorAddressing(name, [](const char* variable) { return std::getenv(variable); }) !=
         CursorAddressing::no;
}

} // namespace platform
