// The interactive program on the headless terminal, run from start-up to
// the end on scripted keys, with the examples copied into a scratch
// directory and the printer ports mapped to files in it; the batch mode's
// bytes to compare with.
#pragma once

#include "shell/interactive.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "screens/screens_fixture.h"
#include "screens/title_menu.h"
#include "test_dir.h"

namespace program_testing {

using namespace shell;
using namespace toolkit;
using screens_testing::ScreensTest;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
namespace keys = platform::keys;

inline const std::string kF1(keys::f1);

class ProgramTest : public ScreensTest {
protected:
  ProgramTest() {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    ::setenv("FOLIOFRAME_LPT1", (dir.Path() / "lpt1.out").c_str(), 1);
    ::setenv("FOLIOFRAME_LPT2", (dir.Path() / "lpt2.out").c_str(), 1);
    for (const char* name : {"NATURE.ASC", "TRAINING.ASC"})
      std::filesystem::copy_file(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name, name);
  }
  ~ProgramTest() override {
    ::unsetenv("FOLIOFRAME_LPT1");
    ::unsetenv("FOLIOFRAME_LPT2");
  }

  // Runs the program with `args` on the keys scripted so far. Returns false
  // when the keys ran out before the program ended.
  bool Run(std::vector<std::string> args = {"C"}) {
    program = std::make_unique<InteractiveProgram>(tk);
    try {
      program->Run(args);
    } catch (const toolkit_testing::Ended&) {
      return false;
    }
    return true;
  }
  // The bytes the batch mode writes for `args`.
  static std::string Batch(const std::string& args) {
    const std::string command =
        std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe " + args + " -o batch.out 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << args;
    std::string bytes = ReadFile("batch.out");
    std::filesystem::remove("batch.out");
    return bytes;
  }
  // The item of the main menu, then the file typed over the name the file
  // box proposes (Ctrl-Y clears it).
  void Choose(const std::string& item, const std::string& file) {
    Key(item);
    Key("\x19" + file + "\r");
  }
  // The menu's first item and the script typed into the file box.
  void TwoColumnOf(const std::string& script) { Choose("t", script); }
  std::vector<std::string> Files() const { return dir.Files(); }
  bool WorkFilesLeft() const {
    for (const std::string& f : dir.Files())
      if (f[0] == '!') return true;
    return false;
  }

  ScratchDir dir;
  std::unique_ptr<InteractiveProgram> program;
};

} // namespace program_testing
