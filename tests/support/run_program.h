// The built program run as a user runs it from a shell, in the current
// directory: its exit status and what it wrote to standard output and error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "test_dir.h"

namespace testing_support {

struct ProgramResult {
  int status = 0; // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

// `args` are words as a shell takes them.
inline ProgramResult RunProgram(const std::string& args) {
  const std::string program = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";
  const std::string command = program + " " + args + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ProgramResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFile("stdout.txt"),
                       ReadFile("stderr.txt")};
  std::remove("stdout.txt");
  std::remove("stderr.txt");
  return result;
}

// What a run that is to succeed wrote to standard output. The run fails the
// test where it fails or writes anything to standard error.
inline std::string OutputOf(const std::string& args) {
  const ProgramResult result = RunProgram(args);
  EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
  EXPECT_EQ(result.err, "") << args;
  return result.out;
}

} // namespace testing_support
