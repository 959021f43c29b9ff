/*
 * Checks how work files are named from the time and kept apart.
 */
#include "formatter/work_files.h"

#include <gtest/gtest.h>

#include "platform/text/text_file.h"
#include "test_dir.h"

using namespace formatter;

namespace {

TEST(WorkFiles, NamesFromTheClock) {
  // Month, day and hour take one character each, with A for 10: 12, 31, 23 give C, V, N.
  EXPECT_EQ(MakeWorkFileName({1993, 12, 31, 23, 5, 9}), "!CVN0509");
  EXPECT_EQ(MakeWorkFileName({2026, 1, 1, 0, 59, 59}), "!1105959");
}

TEST(WorkFiles, TakenNamesGiveWayToTheNextFree) {
  testing_support::ScratchDir dir;
  platform::TextWriter a, b;
  platform::TempFile first = CreateWorkFile(".lft", a, "");
  platform::TempFile second = CreateWorkFile(".lft", b, "");
  // Holds too when the second changes between the calls.
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_EQ(dir.Files().size(), 2u);
  first.Remove();
  second.Remove();
  EXPECT_TRUE(dir.Files().empty());
}

} // namespace
