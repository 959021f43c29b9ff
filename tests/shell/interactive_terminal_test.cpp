// The built program in a real terminal emulator (tmux, 80 x 25), as a user
// meets it: a script chosen from the examples in the file picker, then
// two-column outputs to a disk file, to the screen (paged through) and to the
// printer port mapped to a file. The files must equal what the batch mode
// writes, and the terminal must be left as it was found, also when the
// program is ended by a signal.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "test_dir.h"
#include "shell/tmux_session.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tmux_testing;

namespace {

std::string Batch(const std::string& args) {
  const std::string command =
      "SOURCE_DATE_EPOCH=1700000000 " + kProgram + " " + args + " -o batch.out 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << args;
  std::string bytes = ReadFile("batch.out");
  std::filesystem::remove("batch.out");
  return bytes;
}

// Line `n` (from 1) of a text with CR LF line ends.
std::string LineOf(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i)
    at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST(InteractiveTerminal, DiskScreenAndPrinterOutputs) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  CopyExamples();
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Session(dir.Path())));
  ASSERT_TRUE(tmux.WaitFor("Folioframe 4.1 Main Menu"));
  EXPECT_EQ(tmux.Screen().find("LEFT-OVER"), std::string::npos);

  // The script, from the picker.
  tmux.Keys("t");
  ASSERT_TRUE(tmux.WaitFor("Filename or Directory Mask"));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("To highlight file, press first letter of name."));
  const std::string listed = tmux.Screen();
  EXPECT_NE(listed.find("NATURE.ASC     SPOT30.ASC     TRAINING.ASC"), std::string::npos) << listed;
  tmux.Keys("t Enter");
  ASSERT_TRUE(tmux.WaitFor("To begin printing, press <F1>"));

  // Disk.
  tmux.Keys("a a");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Disk"));
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("Two-column file to be created from TRAINING.ASC:"));
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Do another two-column output from TRAINING.ASC? (Y/N)?"));
  EXPECT_EQ(ReadFile("TRAINING.TWO"), Batch("--two-column TRAINING.ASC"));

  // Screen: page down and up again.
  const std::string twoColumn = ReadFile("TRAINING.TWO");
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Disk"));
  tmux.Keys("a a");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Screen"));
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("To eXit press X or <ESC>."));
  // A line of the first 22 and one of the next 22 that the first lacks.
  auto firstText = [&](int from, int to) {
    for (int n = from; n <= to; ++n)
      if (LineOf(twoColumn, n).find_first_not_of(' ') != std::string::npos) return LineOf(twoColumn, n);
    return std::string();
  };
  const std::string top = firstText(1, 22), next = firstText(23, 44);
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(next.empty());
  std::string page = tmux.Screen();
  EXPECT_NE(page.find("│" + top), std::string::npos) << page;
  EXPECT_EQ(page.find(next), std::string::npos) << page;
  tmux.Keys("PageDown");
  ASSERT_TRUE(tmux.WaitFor("│" + next));
  tmux.Keys("PageUp");
  ASSERT_TRUE(tmux.WaitFor("│" + top));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Do another two-column output from TRAINING.ASC? (Y/N)?"));

  // The printer port.
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Screen"));
  tmux.Keys("a a");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Printer"));
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("Is your printer loaded and turned on? (Y/N)?"));
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("Do another two-column output from TRAINING.ASC? (Y/N)?"));
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitFor("Folioframe 4.1 Main Menu"));
  tmux.Keys("Escape");
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(ReadFile("rc"), "0\n");
  EXPECT_EQ(ReadFile("modes.before"), ReadFile("modes.after"));
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--two-column TRAINING.ASC --printer"));
  // Nothing of the program's own is left behind.
  for (const std::string& name : dir.Files())
    EXPECT_NE(name[0], '!') << name;
}

TEST(InteractiveTerminal, ASignalEndsTheProgramCleanly) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  CopyExamples();
  WriteFile("NATURE.TWO", "earlier");
  Tmux tmux(dir.Path());
  ASSERT_TRUE(tmux.Run(Session(dir.Path())));
  ASSERT_TRUE(tmux.WaitFor("Folioframe 4.1 Main Menu"));
  tmux.Keys("t C-y");
  tmux.Keys("-l nature");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("To begin printing, press <F1>"));
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitFor("A. Print to                    Screen"));
  tmux.Keys("F1");
  ASSERT_TRUE(tmux.WaitFor("To eXit press X or <ESC>."));
  const pid_t program = std::stoi(ReadFile("prog.pid"));
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(ReadFile("rc"), std::to_string(128 + SIGTERM) + "\n");
  EXPECT_EQ(ReadFile("modes.before"), ReadFile("modes.after"));
  EXPECT_EQ(ReadFile("NATURE.TWO"), "earlier");
  for (const std::string& name : dir.Files())
    EXPECT_NE(name[0], '!') << name; // work and screen files gone
}

} // namespace
