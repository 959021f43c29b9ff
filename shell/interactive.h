// The interactive program: start-up (the display test, the colour scheme,
// the title screen), the main loop that shows the main menu, resets the
// settings of a run and hands the chosen function to its driver, and the
// end of the program.
//
// The functions of the main menu beyond the two-column output are plugged
// in through MenuFunctions; a function that is not there yet is told as such
// in a notice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/program_state.h"

namespace shell {

// Each runs after SelectSourceFile has opened its file and returns to the
// main loop.
struct MenuFunctions {
  std::function<void(ProgramState&)> runPrompter;  // prompterMode is on
  std::function<void(ProgramState&)> runSceneSort; // the scene-sort preparation, then the listing
  std::function<void(ProgramState&)> printAsciiFile;
  // An output file or the manual: the option screen's title and a
  // description of the file.
  std::function<void(ProgramState&, const std::string& title, const std::string& description)>
      printFormattedFile;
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
  void NotYetAvailable();

  ProgramState state_;
  MenuFunctions functions_;
  std::uint16_t startCursor_ = 0x2000;
  std::uint8_t startAttr_ = 7;
};

// The program with the terminal: sets up the toolkit and the exit chain,
// runs the program, and ends it (a fatal error is written on standard error
// once the terminal is restored). Returns the exit code.
int RunInteractive(int argc, char** argv);

} // namespace shell
