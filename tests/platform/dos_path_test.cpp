#include "platform/dos_path.h"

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
  for (const auto& c : cases) EXPECT_EQ(ResolveDosPath(c.typed), c.resolved) << c.typed;
  std::string abs = (dir.Path() / "SCRIPTS/OLD/SHOW.ASC").string();
  EXPECT_EQ(ResolveDosPath(abs), (dir.Path() / "Scripts/Old/show.asc").string());
}

TEST(DosPath, NamesAndCase) {
  EXPECT_TRUE(platform::SameDosName("a.ws", "A.WS"));
  EXPECT_FALSE(platform::SameDosName("a.ws", "A.WSX"));
  EXPECT_EQ(platform::DosUpper("show-\xE9.asc"), "SHOW-\xE9.ASC");
  EXPECT_EQ(platform::DosBaseName("C:\\DIR\\FILE.ASC"), "FILE.ASC");
  EXPECT_EQ(platform::DosBaseName("C:FILE.ASC"), "FILE.ASC");
}
