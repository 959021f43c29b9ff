/*
 * Builds compiled terminal descriptions byte by byte and checks what the reader makes of them, so
 * that the expected results follow from known offsets. Entry lays out the legacy part, where
 * cursor addressing is looked up, and ExtendedEntry the named string capabilities that follow it,
 * among them the cursor style. The last test writes such entries to a temporary directory and
 * finds them again by terminal name through a lookup that stands in for the environment.
 */
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace platform;

namespace {

// A compiled terminal description: `names` and `booleans` bytes long, with
// `numbers` numbers and the string offsets given (-1 absent).
std::string Entry(int magic, int names, int booleans, int numbers, const std::vector<int>& strings) {
  std::string out;
  // Appends the low 16 bits, low byte first: -1 becomes FF FF and -2 becomes FE FF.
  auto put = [&out](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  for (int v : {magic, names, booleans, numbers, static_cast<int>(strings.size()), 4})
    put(v);
  out += std::string(static_cast<std::size_t>(names - 1), 'n') + '\0';
  out += std::string(static_cast<std::size_t>(booleans), '\1');
  // The numbers must start at an even offset. With 10 bytes of names and 3 booleans, the 12 bytes
  // of header make it 25, and one zero byte is added.
  if (out.size() % 2) out.push_back('\0');
  // Numbers take four bytes under magic 01036 and two otherwise; a reader using the wrong width
  // would look for the string offsets in the wrong place.
  out += std::string(static_cast<std::size_t>(numbers) * (magic == 01036 ? 4 : 2), '\x50');
  for (int s : strings)
    put(s);
  return out + "abc";
}

// Cursor addressing is string number 10, counted from 0, so a table of 10 strings or fewer has no
// place for it.
std::vector<int> Strings(std::size_t count, int cup) {
  std::vector<int> s(count, -1);
  if (count > 10) s[10] = cup;
  return s;
}

TEST(Terminfo, CursorAddressingOfAnEntry) {
  // "no" needs an entry that can be read, while a wrong magic number or a cut gives "unknown". The
  // cut at 30 falls just where the string offsets begin: 12 + 10 + 3 + 1 bytes, then two numbers
  // of 2 bytes.
  struct {
    std::string entry;
    CursorAddressing expected;
  } cases[] = {
      {Entry(0432, 10, 3, 2, Strings(20, 0)), CursorAddressing::yes},
      {Entry(0432, 9, 2, 2, Strings(20, 0)), CursorAddressing::yes}, // padded to an even byte
      {Entry(0432, 10, 3, 2, Strings(20, -1)), CursorAddressing::no},
      {Entry(0432, 10, 3, 2, Strings(20, -2)), CursorAddressing::no}, // cancelled
      {Entry(0432, 10, 3, 2, Strings(5, 0)), CursorAddressing::no},   // the table ends before it
      {Entry(01036, 10, 3, 4, Strings(20, 2)), CursorAddressing::yes},
      {Entry(01036, 10, 3, 4, Strings(20, -1)), CursorAddressing::no},
      {Entry(0432, 10, 3, 2, Strings(20, 0)).substr(0, 30), CursorAddressing::unknown},
      {Entry(0433, 10, 3, 2, Strings(20, 0)), CursorAddressing::unknown},
      {"", CursorAddressing::unknown},
  };
  // The pointer difference prints the index of the case that failed.
  for (const auto& c : cases)
    EXPECT_EQ(CursorAddressingOfEntry(c.entry), c.expected) << &c - cases;
}

// An entry of no legacy capabilities whose extended part holds the string
// capabilities `caps` (name, value), as the compiler lays them out.
std::string ExtendedEntry(int magic, const std::vector<std::pair<std::string, std::string>>& caps) {
  std::string out;
  auto put = [&out](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  for (int v : {magic, 5, 0, 0, 0, 0})
    put(v);
  out += std::string("test") + '\0' + '\0'; // the names, padded to an even byte
  std::string values, names;
  std::vector<int> valueAt, nameAt;
  // Offsets are taken before the text is added. For AX with an empty value and then Ss, the values
  // start at 0 and 1, the names at 0 and 3.
  for (const auto& [name, value] : caps) {
    valueAt.push_back(static_cast<int>(values.size()));
    values += value + '\0';
    nameAt.push_back(static_cast<int>(names.size()));
    names += name + '\0';
  }
  const int count = static_cast<int>(caps.size());
  // Each capability has two offsets, one for its value and one for its name, hence 2 * count. The
  // value offsets come first, and the name offsets count from the end of the values.
  for (int v : {0, 0, count, 2 * count, static_cast<int>(values.size() + names.size())})
    put(v);
  for (int v : valueAt)
    put(v);
  for (int v : nameAt)
    put(v);
  return out + values + names;
}

TEST(Terminfo, CursorStyleOfAnEntry) {
  const std::string ss = "\x1b[%p1%d q", se = "\x1b[2 q";
  // With no numbers in the entry, the two formats differ in the magic number alone.
  for (int magic : {0432, 01036}) {
    const CursorStyleStrings both = CursorStyleOfEntry(ExtendedEntry(magic, {{"AX", ""}, {"Ss", ss}, {"Se", se}}));
    EXPECT_EQ(both.set, ss) << magic;
    EXPECT_EQ(both.reset, se) << magic;
  }
  EXPECT_EQ(CursorStyleOfEntry(ExtendedEntry(0432, {{"Ss", ss}})).reset, "");
  EXPECT_EQ(CursorStyleOfEntry(ExtendedEntry(0432, {{"XT", "x"}})).set, "");
  // An entry cut short, or none at all, has nothing.
  const std::string cut = ExtendedEntry(0432, {{"Ss", ss}, {"Se", se}});
  // The names "Ss" and "Se" with their NULs are the last 6 bytes. Dropping 4 leaves "Ss" without
  // its NUL, and then even its complete value is not used.
  EXPECT_EQ(CursorStyleOfEntry(cut.substr(0, cut.size() - 4)).set, "");
  EXPECT_EQ(CursorStyleOfEntry(Entry(0432, 10, 3, 2, Strings(20, 0))).set, "");
  EXPECT_EQ(CursorStyleOfEntry("").set, "");
}

TEST(Terminfo, ACapabilityWithOneNumber) {
  // %p1%d gives way to the number and %% to one percent sign. An expression that is not understood
  // yields an empty string rather than half a sequence.
  EXPECT_EQ(ExpandWithNumber("\x1b[%p1%d q", 5), "\x1b[5 q");
  EXPECT_EQ(ExpandWithNumber("100%% %p1%d", 12), "100% 12");
  EXPECT_EQ(ExpandWithNumber("\x1b[%p1%{1}%+%d q", 5), ""); // arithmetic is not read
}

TEST(Terminfo, EntriesAreFoundWhereTheDatabaseLives) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "terminfo-test";
  std::filesystem::remove_all(dir);
  auto write = [&](const std::string& at, const std::string& bytes) {
    std::filesystem::create_directories((dir / at).parent_path());
    std::ofstream(dir / at, std::ios::binary) << bytes;
  };
  write("n/nocup", Entry(0432, 10, 3, 2, Strings(20, -1)));
  write("66/fine", Entry(0432, 10, 3, 2, Strings(20, 0))); // a hexadecimal first letter
  std::map<std::string, std::string> env = {{"TERMINFO", dir.string()}};
  // The map is captured by reference, so assigning to env below changes what later lookups see.
  auto getenv = [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(TerminalCursorAddressing("nocup", getenv), CursorAddressing::no);
  EXPECT_EQ(TerminalCursorAddressing("fine", getenv), CursorAddressing::yes);
  EXPECT_EQ(TerminalCursorAddressing("nowhere-such", getenv), CursorAddressing::unknown);
  EXPECT_EQ(TerminalCursorAddressing("../n/nocup", getenv), CursorAddressing::unknown);
  // TERMINFO_DIRS, an empty part standing for the standard places.
  env = {{"TERMINFO_DIRS", "/nonexistent:" + dir.string()}};
  // The directory that does not exist is passed over and the search goes on to the next part.
  EXPECT_EQ(TerminalCursorAddressing("nocup", getenv), CursorAddressing::no);
  std::filesystem::remove_all(dir);
  // The system's own description of a dumb terminal, where it is installed.
  env.clear();
  // The first description found is checked; where neither is installed, nothing is.
  for (const char* system : {"/lib/terminfo/d/dumb", "/usr/share/terminfo/d/dumb"})
    if (std::filesystem::exists(system)) {
      EXPECT_EQ(TerminalCursorAddressing("dumb", getenv), CursorAddressing::no);
      break;
    }
}

} // namespace
