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
  auto put = [&out](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  for (int v : {magic, names, booleans, numbers, static_cast<int>(strings.size()), 4})
    put(v);
  out += std::string(static_cast<std::size_t>(names - 1), 'n') + '\0';
  out += std::string(static_cast<std::size_t>(booleans), '\1');
  if (out.size() % 2) out.push_back('\0');
  out += std::string(static_cast<std::size_t>(numbers) * (magic == 01036 ? 4 : 2), '\x50');
  for (int s : strings)
    put(s);
  return out + "abc";
}

std::vector<int> Strings(std::size_t count, int cup) {
  std::vector<int> s(count, -1);
  if (count > 10) s[10] = cup;
  return s;
}

TEST(Terminfo, CursorAddressingOfAnEntry) {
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
  for (const auto& c : cases)
    EXPECT_EQ(CursorAddressingOfEntry(c.entry), c.expected) << &c - cases;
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
  EXPECT_EQ(TerminalCursorAddressing("nocup", getenv), CursorAddressing::no);
  std::filesystem::remove_all(dir);
  // The system's own description of a dumb terminal, where it is installed.
  env.clear();
  for (const char* system : {"/lib/terminfo/d/dumb", "/usr/share/terminfo/d/dumb"})
    if (std::filesystem::exists(system)) {
      EXPECT_EQ(TerminalCursorAddressing("dumb", getenv), CursorAddressing::no);
      break;
    }
}

} // namespace
