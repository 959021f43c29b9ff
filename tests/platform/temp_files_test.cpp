// The temporary-file registry: what a termination signal deletes.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/system/temp_files.h"
#include "test_dir.h"

namespace {

using testing_support::ScratchDir;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int MakeFile(platform::TempFile& file, const std::string& path) {
  int fd = file.Create(path);
  if (fd >= 0) ::close(fd);
  return fd;
}

TEST(TempFiles, TheSignalPathDeletesAnyNumberOfFilesButNotReleasedOnes) {
  ScratchDir dir;
  std::vector<platform::TempFile> files(200);
  for (std::size_t i = 0; i < files.size(); ++i)
    ASSERT_GE(MakeFile(files[i], "!work" + std::to_string(i)), 0);
  platform::TempFile kept;
  ASSERT_GE(MakeFile(kept, "kept"), 0);
  kept.Release();
  // A name freed and a longer one registered after it.
  files[3].Remove();
  ASSERT_GE(MakeFile(files[3], std::string(200, 'n')), 0);
  platform::UnlinkTempFilesSignalSafe();
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"kept"});
}

// A file in a directory whose absolute path is longer than PATH_MAX: unlink()
// could not take that path, so the registry keeps the directory instead. The
// test walks down with relative names, as the program's work files are made
// in the current directory.
TEST(TempFiles, AFileDeeperThanPathMaxIsDeletedToo) {
  ScratchDir dir;
  const std::string component(200, 'd');
  int depth = 0;
  for (std::size_t length = dir.Path().string().size(); length <= PATH_MAX + 100; length += 201, ++depth) {
    ASSERT_EQ(::mkdir(component.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(component.c_str()), 0);
  }
  platform::TempFile deep, nested;
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  EXPECT_GE(MakeFile(deep, "!deep.tmp"), 0);
  EXPECT_GE(MakeFile(nested, "sub/!nested.tmp"), 0);
  ASSERT_TRUE(Exists("!deep.tmp") && Exists("sub/!nested.tmp"));
  platform::UnlinkTempFilesSignalSafe();
  EXPECT_FALSE(Exists("!deep.tmp"));
  EXPECT_FALSE(Exists("sub/!nested.tmp"));
  deep.Release();
  nested.Release();
  ::rmdir("sub");
  for (; depth > 0; --depth) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(component.c_str()), 0);
  }
}

bool Temporary(std::string_view name) {
  return !name.empty() && name[0] == '!';
}

// A child process that makes `name` a temporary file and, if `stay` is the
// reading end of a pipe, lives until the pipe's writing end `other` is
// closed; otherwise it ends at once, as a killed run does, without deleting
// anything.
pid_t RunOwning(const std::string& name, int stay, int other) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(other);
    platform::TempFile file;
    ::close(file.Create(name));
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    if (stay >= 0) (void)!::read(stay, &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  return child;
}

TEST(TempFiles, OnlyFilesNobodyHoldsAreRemovedAsAbandoned) {
  ScratchDir dir;
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  const pid_t living = RunOwning("!living", held[0], held[1]);
  const pid_t gone = RunOwning("!gone", -1, -1);
  ASSERT_GT(living, 0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  platform::TempFile ours;
  ASSERT_GE(MakeFile(ours, "!ours"), 0);
  testing_support::WriteFile("!unlocked", "an earlier version's file, or nobody's");
  testing_support::WriteFile("target", "");
  ASSERT_EQ(::symlink("target", "!link"), 0);
  ASSERT_EQ(::mkdir("!folder", 0700), 0);
  testing_support::WriteFile("other", "");

  EXPECT_EQ(platform::RemoveAbandonedTempFiles(dir.Path(), Temporary), 2);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"!folder", "!link", "!living", "!ours", "other", "target"}));

  // Once the living run ends without cleaning up, its file goes too.
  ::close(held[1]);
  ::waitpid(living, nullptr, 0);
  ::close(held[0]);
  EXPECT_EQ(platform::RemoveAbandonedTempFiles(dir.Path(), Temporary), 1);
  EXPECT_FALSE(Exists("!living"));
  EXPECT_TRUE(Exists("!ours")) << "a file of this very process is held too";
  ::rmdir("!folder");
}

} // namespace
