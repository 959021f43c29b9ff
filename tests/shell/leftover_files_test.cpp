// The work files of a run: where they go when the current directory cannot
// be written, and what the next run does with those a killed run left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "output/file_output.h"
#include "support/read_only_folder.h"
#include "support/run_program.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ReadOnlyFolder;
using testing_support::RunProgram;
using testing_support::ScratchDir;

const std::string kProgram = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";
const std::string kNature = ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/NATURE.ASC");

// The names in `folder` the program gives its work files and partial outputs.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name[0] == '!' || name.rfind(".folioframe-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Removed(int count) {
  return "folioframe: Removed " + std::to_string(count) + (count == 1 ? " work file" : " work files") +
         " left by an earlier run that ended early.\n";
}

TEST(LeftoverFiles, AKilledRunsFilesGoWithTheNextRunWhileALivingRunKeepsItsOwn) {
  ScratchDir dir;
  testing_support::WriteFile("NATURE.ASC", kNature);
  // A scene sort that waits, its work files made, until its output (a pipe)
  // is opened to be read.
  ASSERT_EQ(::mkfifo("held.srt", 0600), 0);
  const pid_t waiting = ::fork();
  if (waiting == 0) {
    ::execl(kProgram.c_str(), kProgram.c_str(), "--scene-sort", "NATURE.ASC", "-o", "held.srt", nullptr);
    ::_exit(127);
  }
  // Ended on every path, so that a failed check ends the test instead of
  // leaving it waiting for the run.
  struct Reaped {
    pid_t pid;
    ~Reaped() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
  } reaped{waiting};
  // On its way there it also has the column files, which go once the
  // scenes are composed: what it holds while it waits is the composed file
  // alone, however slowly it runs.
  auto composedOnly = [](const std::vector<std::string>& names) {
    return !names.empty() && std::all_of(names.begin(), names.end(), [](const std::string& name) {
      return name.size() > 4 && name.compare(name.size() - 4, 4, ".asc") == 0;
    });
  };
  std::vector<std::string> its;
  for (int i = 0; i < 3000 && !composedOnly(its); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    its = Leftovers(dir.Path());
  }
  ASSERT_TRUE(composedOnly(its)) << "the scene sort did not wait with its composed file";
  // The partial output of a run killed while it wrote NATURE.TWO.
  const pid_t killed = ::fork();
  if (killed == 0) {
    output::FileOutput output;
    ::_exit(output.Open("NATURE.TWO") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(killed, &status, 0);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Leftovers(dir.Path()).size(), its.size() + 1);

  auto result = RunProgram("--two-column NATURE.ASC");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, Removed(1));
  EXPECT_EQ(Leftovers(dir.Path()), its) << "a living run's files stay";

  ::kill(waiting, SIGKILL);
  ::waitpid(waiting, nullptr, 0);
  reaped.pid = 0;
  result = RunProgram("--two-column NATURE.ASC");
  EXPECT_EQ(result.err, Removed(static_cast<int>(its.size())));
  EXPECT_TRUE(Leftovers(dir.Path()).empty());
  result = RunProgram("--two-column NATURE.ASC");
  EXPECT_EQ(result.err, "") << "said once";
}

// The program run in `folder` with TMPDIR `tmp`, its standard output and
// error kept in the scratch directory.
testing_support::ProgramResult RunIn(const fs::path& folder, const std::string& tmp, const std::string& args) {
  const std::string command = "cd '" + folder.string() + "' && TMPDIR='" + tmp + "' " + kProgram + " " + args +
                              " >'" + fs::current_path().string() + "/stdout.txt' 2>'" +
                              fs::current_path().string() + "/stderr.txt'";
  const int raw = std::system(command.c_str());
  testing_support::ProgramResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
                                        ReadFile("stdout.txt"), ReadFile("stderr.txt")};
  fs::remove("stdout.txt");
  fs::remove("stderr.txt");
  return result;
}

TEST(WorkFolders, ACurrentFolderThatCannotBeWrittenSendsThemToTheOutputsFolderOrTmpdir) {
  ScratchDir dir;
  testing_support::WriteFile("NATURE.ASC", kNature);
  const auto twoColumn = RunProgram("--two-column NATURE.ASC -o -");
  const auto sorted = RunProgram("--scene-sort NATURE.ASC -o -");
  ASSERT_EQ(twoColumn.status, 0);
  ASSERT_EQ(sorted.status, 0);
  fs::create_directory("tmp");
  fs::create_directory("out");
  ReadOnlyFolder ro(dir.Path() / "ro", {{"NATURE.ASC", kNature}});
  if (!ro.Ready()) GTEST_SKIP() << ro.Why();
  const std::string tmp = (dir.Path() / "tmp").string();

  // To a file: the work files go beside it.
  auto result = RunIn(ro.Path(), (dir.Path() / "missing").string(), "--two-column NATURE.ASC -o ../out/N.TWO");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(ReadFile("out/N.TWO") == twoColumn.out);
  // To standard output: in TMPDIR.
  result = RunIn(ro.Path(), tmp, "--scene-sort NATURE.ASC -o -");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out == sorted.out);
  EXPECT_TRUE(Leftovers("tmp").empty() && Leftovers("out").empty());

  // Nowhere to go: every folder tried is named with its cause.
  result = RunIn(ro.Path(), (dir.Path() / "missing").string(), "--two-column NATURE.ASC -o -");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("folioframe: can't create a work file in " + ro.Path().string() + " (", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find(", nor in " + (dir.Path() / "missing").string() + " (No such file or directory)\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

} // namespace
