/*
 * Checks on a real directory tree that an output path is followed through symbolic links to the
 * file it finally names, and that a path into /dev is recognised by where it leads and not by its
 * spelling.
 */
#include "platform/system/output_file.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_dir.h"

using testing_support::ScratchDir;
using testing_support::WriteFile;

TEST(OutputFile, LinksAreFollowedToTheirEndEvenWhereNothingIsYet) {
  ScratchDir dir;
  std::filesystem::create_directories("a/b");
  WriteFile("a/b/real.two", "x");
  ::symlink("b/real.two", "a/rel");     // relative to the link's own folder
  ::symlink("a/rel", "twice");          // a link to a link
  ::symlink("b/new.two", "a/dangling"); // names a file not made yet
  ::symlink((dir.Path() / "a/dangling").c_str(), "absolute");
  ::symlink("loop2", "loop1");
  ::symlink("loop1", "loop2");
  const std::pair<const char*, const char*> cases[] = {
      {"plain.two", "plain.two"},    {"a/b/real.two", "a/b/real.two"},
      {"a/rel", "a/b/real.two"},     {"twice", "a/b/real.two"},
      {"a/dangling", "a/b/new.two"}, {"absolute", nullptr}, // checked below: the absolute path of a/b/new.two
  };
  for (const auto& [path, end] : cases) {
    std::string target;
    ASSERT_TRUE(platform::FollowLinks(path, target)) << path;
    const std::filesystem::path expected = end ? std::filesystem::path(end) : dir.Path() / "a/b/new.two";
    // Both sides are made canonical because the followed path may be spelled differently; the weak
    // form also accepts new.two, which does not exist.
    EXPECT_EQ(std::filesystem::weakly_canonical(target), std::filesystem::weakly_canonical(expected)) << path;
  }
  std::string target;
  // Cleared first, so that ELOOP can only come from this call.
  errno = 0;
  EXPECT_FALSE(platform::FollowLinks("loop1", target));
  EXPECT_EQ(errno, ELOOP);
}

TEST(OutputFile, EveryWayIntoDevIsTheDeviceDirectory) {
  ScratchDir dir;
  ::symlink("/dev", "devices");
  // A folder of the same name here, so that "dev/lp7" shows the name alone does not decide.
  std::filesystem::create_directories("dev");
  const std::pair<const char*, bool> cases[] = {
      {"/dev/lp7", true},  {"/dev/../dev/lp7", true}, {"devices/lp7", true},
      {"dev/lp7", false},  {"/devx/lp7", false},      {"lp7", false},
      {"/tmp/lp7", false}, {"/no/such/dir/x", false},
  };
  for (const auto& [path, inDev] : cases)
    EXPECT_EQ(platform::InDeviceDirectory(path), inDev) << path;
  // Comes last, since relative names stop meaning the scratch directory from here on.
  ASSERT_EQ(::chdir("/dev"), 0);
  EXPECT_TRUE(platform::InDeviceDirectory("lp7"));
}
