/*
 * Checks how DOS-style names are matched, shown, derived and listed, largely by running tables of
 * input and expected result through the platform functions. The tests that touch the disk build a
 * small tree with relative names and then look it up again, so their ScratchDir has to exist
 * before the first file is made. The other tests work on strings alone and need no files. Names
 * are bytes throughout, which is why accented letters are written as escapes.
 */
#include "platform/system/dos_path.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "test_dir.h"

using platform::ResolveDosPath;
using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(DosPath, MatchesNamesCaseInsensitively) {
  ScratchDir dir;
  std::filesystem::create_directories("Scripts/Old");
  WriteFile("Scripts/Old/show.asc", "x");
  // This name and the next differ only in case, so the test needs a file system that tells them
  // apart. In byte order "EXACT.asc" comes before "exact.ASC", which decides the typed "Exact.asc"
  // that equals neither.
  WriteFile("Scripts/exact.ASC", "x");
  WriteFile("Scripts/EXACT.asc", "x");
  struct {
    const char* typed;
    const char* resolved;
  } cases[] = {
      {"SCRIPTS/OLD/SHOW.ASC", "Scripts/Old/show.asc"},
      {"scripts\\old\\Show.Asc", "Scripts/Old/show.asc"},
      {"C:SCRIPTS\\OLD\\SHOW.ASC", "Scripts/Old/show.asc"},
      {"Scripts/exact.ASC", "Scripts/exact.ASC"}, // an exact match wins
      {"SCRIPTS/Exact.asc", "Scripts/EXACT.asc"}, // else the first in name order
      {"SCRIPTS/NEW.TWO", "Scripts/NEW.TWO"},     // a new file keeps its typed name
      {"NOPE/OLD/SHOW.ASC", "NOPE/OLD/SHOW.ASC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveDosPath(c.typed), c.resolved) << c.typed;
  // With an absolute path the part down to the scratch directory comes back unchanged, and the
  // components below it take the case found on disk.
  std::string abs = (dir.Path() / "SCRIPTS/OLD/SHOW.ASC").string();
  EXPECT_EQ(ResolveDosPath(abs), (dir.Path() / "Scripts/Old/show.asc").string());
}

TEST(DosPath, NamesAndCase) {
  EXPECT_TRUE(platform::SameDosName("a.ws", "A.WS"));
  EXPECT_FALSE(platform::SameDosName("a.ws", "A.WSX"));
  // The byte 0xE9 passes through as it is while the ASCII letters around it are raised.
  EXPECT_EQ(platform::DosUpper("show-\xE9.asc"), "SHOW-\xE9.ASC");
  EXPECT_EQ(platform::DosBaseName("C:\\DIR\\FILE.ASC"), "FILE.ASC");
  EXPECT_EQ(platform::DosBaseName("C:FILE.ASC"), "FILE.ASC");
}

#include "platform/system/dos_dir.h"
#include "platform/system/fatal_error.h"

// A name made from another keeps its case.
TEST(DosPath, NamesMadeFromAnotherKeepItsCase) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
  } cases[] = {
      {"lower.asc", "TWO", "lower.two"},
      {"NATURE.ASC", "TWO", "NATURE.TWO"},
      {"/home/ann/Scripts/Mixed.Asc", "PRM", "Mixed.PRM"}, // a mixed case: capitals
      {"scripts\\plain", "SRT", "plain.srt"},              // no extension: the name's case
      {"PLAIN", "SRT", "PLAIN.SRT"},
      {"dotted.", "TWO", "dotted.two"},
      {".hidden", "TWO", ".hidden.two"},
      {"a-very-long-script-name-that-no-dos-name-could-hold.asc", "TWO",
       "a-very-long-script-name-that-no-dos-name-could-hold.two"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::WithExtension(c.path, c.extension), c.name) << c.path;
}

// The last dot splits name from extension, and each half is matched on its own. So "*" allows no
// extension and refuses SHOW.ASC, while "*.*" accepts README with an empty one. A "?" at the end
// of a half may match nothing, as SHO?.ASC does with SHO.ASC.
TEST(DosMask, MatchesNameAndExtensionApart) {
  struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "SHOW.ASC", true},
      {"*.*", "README", true},
      {"*.*", "..", true},
      {"*.ASC", "show.asc", true},
      {"*.ASC", "SHOW.TWO", false},
      {"*.ASC", "..", false},
      {"*", "README", true},
      {"*", "SHOW.ASC", false},
      {"*.", "README", true},
      {"*.", "SHOW.ASC", false},
      {"S?OW.*", "SHOW.ASC", true},
      {"SHO?.ASC", "SHO.ASC", true},
      {"SH?.ASC", "SHOW.ASC", false},
      {"S*X.ASC", "SHOW.ASC", true}, // text after "*" is not looked at
      {"my.show.*", "my.show.asc", true},
      {"*.A?C", "x.ABC", true},
      {"*.A?C", "x.ABCD", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchesDosMask(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

TEST(DosMask, ListsMatchingEntriesWithoutHiddenOnes) {
  testing_support::ScratchDir dir;
  WriteFile("a.asc", "");
  WriteFile("b.two", "");
  WriteFile(".hidden.asc", "");
  std::filesystem::create_directory("Sub");
  std::vector<platform::DirEntry> entries;
  ASSERT_EQ(platform::FindDosEntries("", "*.*", entries), 0);
  std::vector<std::string> names;
  for (auto& e : entries)
    names.push_back(e.name + (e.directory ? "\\" : ""));
  // Sorted here, so the test does not depend on the order in which the search returns entries.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"..\\", "Sub\\", "a.asc", "b.two"}));
  // The vector still holds the four entries of the first call, so a size of one shows that a
  // search replaces its contents.
  ASSERT_EQ(platform::FindDosEntries("", "*.ASC", entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.asc");
  EXPECT_EQ(platform::FindDosEntries("nowhere", "*.*", entries), platform::dosPathNotFound);
}

namespace {

// Names are bytes: a UTF-8 name shows in the screen's characters, anything
// else as its bytes; a name typed in those characters finds the UTF-8 name.
TEST(DosPath, NamesAsTheScreenShowsThem) {
  bool exact = false;
  EXPECT_EQ(platform::NameAsText("caf\xC3\xA9.asc", &exact), "caf\x82.asc");
  EXPECT_TRUE(exact);
  // The flag still holds true from the call before, so the check below proves that this call
  // clears it.
  EXPECT_EQ(platform::NameAsText("\xE6\x9D\xB1.asc", &exact), "?.asc");
  EXPECT_FALSE(exact);
  EXPECT_EQ(platform::NameAsText("old\x82.asc"), "old\x82.asc"); // not UTF-8: its bytes
  EXPECT_EQ(platform::NameAsText("PLAIN.ASC"), "PLAIN.ASC");
  EXPECT_TRUE(platform::SameDosName("CAF\x82.ASC", "caf\xC3\xA9.asc"));
  EXPECT_FALSE(platform::SameDosName("caf\xC3\xA9.asc", "old"));
  EXPECT_FALSE(platform::SameDosName("?.asc", "\xE6\x9D\xB1.asc")); // a "?" stands for nothing
  EXPECT_EQ(platform::ScreenText("Now chaining caf\xC3\xA9.asc"), "Now chaining caf\x82.asc");
}

} // namespace
