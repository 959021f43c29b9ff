// The built program in a real terminal emulator (80 x 25, or 80 x 24 as
// most terminals start): the session scripts that run it under the tmux
// server of support/tmux.h.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>

#include "support/menu_journey.h"
#include "support/tmux.h"
#include "test_dir.h"

namespace tmux_testing {

using testing_support::ChooseSource;
using testing_support::EndedWith;
using testing_support::kMainMenuTitle;
using testing_support::NothingOfItsOwnLeft;
using testing_support::SignalProgram;
using testing_support::StartAtMainMenu;
using testing_support::Tmux;
using testing_support::WaitForFile;

inline const std::string kProgram = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";

// The rows of the terminal of the sessions started from now on.
inline int& SessionRows() {
  static int rows = 25;
  return rows;
}

// The columns of the terminal of the sessions started from now on.
inline int& SessionColumns() {
  static int cols = 80;
  return cols;
}

// A session that runs the program in `dir` between two snapshots of the
// terminal's modes, with its pid in "prog.pid" and its exit status in "rc".
// `printer` is the path of LPT1 (lpt1.out in `dir` when empty); `parameter`
// is the program's command-line parameter, `program` the executable run.
inline std::string Session(const std::filesystem::path& dir, std::string printer = {},
                           const std::string& parameter = "C", const std::string& program = kProgram) {
  if (printer.empty()) printer = (dir / "lpt1.out").string();
  testing_support::WriteFile("session.sh", "cd '" + dir.string() +
                                               "'\n"
                                               "echo LEFT-OVER\n"
                                               "stty -g > modes.before\n"
                                               "SOURCE_DATE_EPOCH=1700000000 FOLIOFRAME_LPT1='" +
                                               printer + "' sh -c 'echo $$ > prog.pid; exec " + program +
                                               " " + parameter +
                                               "'\n"
                                               "echo $? > rc.tmp\n"
                                               "stty -g > modes.after\n"
                                               "mv rc.tmp rc\n"
                                               "sleep 60\n");
  return "new-session -d -x " + std::to_string(SessionColumns()) + " -y " + std::to_string(SessionRows()) +
         " 'sh " +
         (dir / "session.sh").string() + "'";
}

inline void CopyExamples() {
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC"})
    std::filesystem::copy_file(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name, name);
}

// From the start of a session in `dir`: the main menu, then the two-column
// option screen of the script `name`.
inline bool StartAtTwoColumnOptions(const Tmux& tmux, const std::filesystem::path& dir, const std::string& name) {
  return StartAtMainMenu(tmux, Session(dir)) && ChooseSource(tmux, "t", name, "To begin printing, press <F1>");
}

// Journeys run in a terminal of each size (columns, rows) of kSessionSizes:
// 80 x 24, as most terminals start, and 120 x 40. Skipped where tmux is not
// installed.
class SizedSession : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    SessionColumns() = GetParam().first;
    SessionRows() = GetParam().second;
  }
  void TearDown() override {
    SessionColumns() = 80;
    SessionRows() = 25;
  }
};

inline const auto kSessionSizes = ::testing::Values(std::pair{80, 24}, std::pair{120, 40});

inline std::string SizeName(const ::testing::TestParamInfo<std::pair<int, int>>& size) {
  return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
}

} // namespace tmux_testing
