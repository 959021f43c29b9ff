// The interactive program: start-up (the display test, the colour scheme,
// the title screen), the main loop that shows the main menu, resets the
// settings of a run and hands the chosen function to its driver, and the
// end of the program.
//
// The drivers of the main menu's functions are plugged in through
// MenuFunctions, so that a test can run the main loop with stand-ins.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/print_existing_driver.h"
#include "shell/program_state.h"
#include "shell/prompter_driver.h"
#include "shell/scene_sort_driver.h"

namespace shell {

// Each runs after SelectSourceFile has opened its file and returns to the
// main loop; the two-column run is always the program's own.
struct MenuFunctions {
  std::function<void(ProgramState&)> runPrompter = RunPrompter; // prompterMode is on
  // The scene-sort preparation, then the listing.
  std::function<void(ProgramState&)> runSceneSort = RunSceneSort;
  std::function<void(ProgramState&)> printAsciiFile = PrintAsciiFile;
  // An output file or the manual: the option screen's title and a
  // description of the file.
  std::function<void(ProgramState&, const std::string& title, const std::string& description)>
      printFormattedFile = PrintFormattedFile;
};

class InteractiveProgram {
public:
  explicit InteractiveProgram(toolkit::ToolkitState& tk, MenuFunctions functions = {});

  // Start-up and the main loop; returns when the user leaves the program.
  // `args` are the command-line parameters (only the first is looked at).
  void Run(const std::vector<std::string>& args);

  // The program's exit handler, run by the exit chain on every end of the
  // program, in front of the toolkit's hook.
  void ExitHandler();

  ProgramState& State() { return state_; }

private:
  void StartUp(const std::vector<std::string>& args, bool& leave);
  void DisplayTest(char& displayChoice);
  void MainLoop();
  // One pass; false when the program is to end.
  bool MainLoopPass();
  void ResetRun();
  bool SelectSource(const std::string& extension, const std::string& prompt);

  ProgramState state_;
  MenuFunctions functions_;
  std::uint16_t startCursor_ = toolkit::kHiddenCursor;
  std::uint8_t startAttr_ = 7;
};

// The program with the terminal: sets up the toolkit and the exit chain,
// runs the program, and ends it (a fatal error is written on standard error
// once the terminal is restored). Returns the exit code.
int RunInteractive(int argc, char** argv);

} // namespace shell
