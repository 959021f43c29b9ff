#include "shell/interactive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>

#include "formatter/output_layer.h"
#include "platform/system/exit_chain.h"
#include "platform/system/temp_files.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"
#include "screens/fatal_error_screens.h"
#include "screens/progress_boxes.h"
#include "screens/title_menu.h"
#include "output/leftover_files.h"
#include "shell/manual_location.h"
#include "shell/two_column_run.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

// Changes only ASCII letters, so 'm' (109) becomes 'M' (77) while key codes such as 27 pass
// through unchanged.
char Upper(std::uint8_t c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

} // namespace

namespace {

// The manual at `path` in a viewer of its own, opened at the section headed
// `startAt` (empty: its first page). Its own F1 opens nothing more.
void ViewManual(ProgramState& state, const std::string& path, const std::string& startAt) {
  state.showingManual = true;
  ToolkitState& tk = state.ui.tk;
  SavedScreen screen;
  SaveScreen(tk, screen, false);
  {
    screens::ScreenFileViewer viewer;
    viewer.name = "FOLIOFRM.DOC";
    viewer.pageLength = 66; // the manual's pages
    viewer.startAt = startAt;
    formatter::OutputSettings counted = state.output;
    counted.screenFileReady = false;
    counted.progressCount = 0;
    try {
      screens::ShowScreenFile(state.ui, counted, viewer, path);
    } catch (...) {
      state.showingManual = false;
      throw;
    }
    viewer.file.Close();
  }
  RestoreScreen(tk, screen, true);
  state.showingManual = false;
}

// The user's editor: $VISUAL, else $EDITOR, else vi; a value may hold
// options ("emacs -nw"), as a shell reads it.
std::vector<std::string> EditorCommand(const std::string& path) {
  const char* editor = std::getenv("VISUAL");
  if (editor == nullptr || *editor == '\0') editor = std::getenv("EDITOR");
  if (editor == nullptr || *editor == '\0') editor = "vi";
  return {"/bin/sh", "-c", std::string(editor) + " \"$1\"", "sh", path};
}

// `path` in the user's editor, on the terminal handed over; the screen as
// it was when the editor ends. An editor that cannot be started is told.
void EditFile(ProgramState& state, const std::string& path) {
  ToolkitState& tk = state.ui.tk;
  const int status = tk.device->RunProgram(EditorCommand(path));
  if (status < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    tk.MessageText = status < 0 ? "The editor cannot be started here." : "The editor was not found.";
    ShowMessage(tk, msgNotice);
  }
}

// The manual as help, at the section on `place`: the copy in the current
// directory, else the program's own.
void ShowManualAt(ProgramState& state, screens::HelpPlace place) {
  if (state.showingManual) return;
  std::error_code ec;
  std::string path = std::filesystem::is_regular_file("FOLIOFRM.DOC", ec) ? "FOLIOFRM.DOC" : ProgramManualPath();
  if (path.empty()) return;
  ViewManual(state, path, std::string(screens::HelpHeading(place)));
}

} // namespace

InteractiveProgram::InteractiveProgram(ToolkitState& tk, MenuFunctions functions)
    : state_(tk), functions_(std::move(functions)) {
  state_.ui.help = [this](screens::HelpPlace place) { ShowManualAt(state_, place); };
  state_.ui.edit = [this](const std::string& path) { EditFile(state_, path); };
}

// This restores the cursor and colour only on a normal return. When a FatalError passes through,
// ExitHandler does it from the same two fields.
void InteractiveProgram::Run(const std::vector<std::string>& args) {
  bool leave = false;
  StartUp(args, leave);
  if (!leave) MainLoop();
  // The end: the cursor and the colour found at start.
  ToolkitState& tk = state_.ui.tk;
  SetCursorShape(tk, startCursor_);
  tk.TextAttr = startAttr_;
}

void InteractiveProgram::StartUp(const std::vector<std::string>& args, bool& leave) {
  ToolkitState& tk = state_.ui.tk;
  startCursor_ = tk.CursorShape;
  startAttr_ = tk.TextAttr;
  tk.TextAttr = 7;
  SetCursorShape(tk, toolkit::kHiddenCursor);

  ColourScheme& scheme = state_.ui.scheme;
  scheme = ColourScheme::ColourValues();
  char displayChoice = ' ';
  if (!args.empty() && !args[0].empty()) displayChoice = Upper(static_cast<std::uint8_t>(args[0][0]));
  const bool test = displayChoice != 'C' && displayChoice != 'M';
  if (test) DisplayTest(displayChoice);
  if (displayChoice == 'M') scheme = ColourScheme::MonoValues();
  scheme.displayChoice = displayChoice;
  state_.destinationScreen.reset();
  scheme.CopyIntoPalette(tk);

  if (test) {
    ShowTitleScreen(state_.ui);
    const char key = Upper(ReadAnyKey(tk));
    if (key == 27 || key == 'X') {
      leave = true;
      return;
    }
  }
  ClearScreen(tk);
  state_.files.lastSourcePath.clear();
  if (const int removed = output::RemoveLeftoverFiles(""); removed > 0)
    state_.leftoverNotice = output::LeftoverFilesNotice(removed);
}

// Draws one box in the progress colours and one in the alert colours, so that the user can judge
// both, and returns the key in upper case.
void InteractiveProgram::DisplayTest(char& displayChoice) {
  ToolkitState& tk = state_.ui.tk;
  const ColourScheme& s = state_.ui.scheme;
  ClearScreen(tk);
  WriteText(tk, 4, 29, "Welcome to Folioframe");
  WriteText(tk, 6, 11, "If you can't read both boxes below, press M for Mono display");
  WriteText(tk, 8, 28, "Box 1 is below this line");
  WriteText(tk, 12, 28, "Box 2 is below this line");
  const std::string text = "If you can read both boxes, press any key to continue.";
  ShowProgressBox(tk, 9, 12, text, "", "", s.ProgressTextColor, s.ProgressTextColor, s.ProgressTitleColor,
                  s.ProgressTitleColor);
  ShowProgressBox(tk, 13, 12, text, "", "", s.AlertFrameColor, s.AlertTextColor, s.AlertTextColor,
                  s.AlertTextColor);
  WriteText(tk, 23, 7, "To skip this step in the future, read FFR Quick Start in the manual.");
  displayChoice = Upper(ReadAnyKey(tk));
}

// Gives each pass fresh settings, so nothing chosen for one run carries over to the next. The file
// names in state_.files are left alone, and the menu starts again on choice 1, the two-column
// output.
void InteractiveProgram::ResetRun() {
  state_.settings = formatter::ScriptSettings{};
  state_.split = formatter::SplitState{};
  state_.output = formatter::OutputSettings{};
  state_.scenes.Clear();
  state_.options.leaveToMenu = false;
  state_.source.Close();
  state_.mainChoice = 1;
}

void InteractiveProgram::MainLoop() {
  while (MainLoopPass()) {
  }
}

// Returns true only if the dialog was left with Enter. Otherwise the caller skips its driver and
// the pass ends back at the menu.
bool InteractiveProgram::SelectSource(const std::string& extension, const std::string& prompt) {
  SelectSourceFile(state_.ui, state_.files, state_.source, state_.mainChoice, extension, prompt);
  return state_.ui.tk.Command == cmdEnter;
}

bool InteractiveProgram::MainLoopPass() {
  ToolkitState& tk = state_.ui.tk;
  ClearScreen(tk);
  ResetRun();
  ShowStatusLine(tk, 16, MainMenuHelpLine1(state_.ui));
  ShowStatusLine(tk, 18, MainMenuHelpLine2(state_.ui));
  if (state_.ui.help) ShowStatusLine(tk, 22, MainMenuHelpLine3(state_.ui));
  if (!state_.leftoverNotice.empty()) {
    ShowStatusLine(tk, 20, "  " + state_.leftoverNotice);
    state_.leftoverNotice.clear();
  }
  RunMainMenu(state_.ui, 3, 17, state_.mainChoice);
  ClearScreen(tk);
  if (tk.Command == cmdExit) return false;

  // A printing function of the menu: its mask, prompt, title and description.
  auto print = [&](const char* extension, const char* prompt, const char* title, const char* description) {
    if (SelectSource(extension, prompt)) functions_.printFormattedFile(state_, title, description);
  };
  switch (state_.mainChoice) {
  case choicePrompter:
    if (SelectSource("ASC", "Select full-width ASCII source file for prompter output: ")) {
      state_.output.prompterMode = true;
      functions_.runPrompter(state_);
    }
    break;
  case choiceSceneSort:
    if (SelectSource("ASC", "Select full-width ASCII source file for scene sort output: "))
      functions_.runSceneSort(state_);
    break;
  case choicePrintAscii:
    if (SelectSource("ASC", "Select full-width ASCII text file to print: "))
      functions_.printAsciiFile(state_);
    break;
  case choicePrintTwoColumn:
    print("TWO", "Select existing two-column file to print: ", "Print existing 2-column file",
          "the two-column file");
    break;
  case choicePrintPrompter:
    print("PRM", "Select existing prompter file to print: ", "Print existing prompter file",
          "the prompter file");
    break;
  case choicePrintSceneSort:
    print("SRT", "Select existing scene sort file to print: ", "Print existing scene sort file",
          "the scene sort file");
    break;
  case choicePrintManual: {
    const ManualDestination to = ChooseManualDestination(state_.ui);
    if (to == ManualDestination::none) break;
    if (to == ManualDestination::printer) {
      ShowManualNotice(state_.ui);
      if (ReadAnyKey(tk) == 27) break;
    }
    ClearScreen(tk);
    state_.files.manualCopy = ProgramManualPath();
    if (!SelectSource("DOC", "If drive and pathname are correct, press <ENTER>.")) break;
    if (to == ManualDestination::printer) {
      functions_.printFormattedFile(state_, "Print FFR mini-manual", "");
    } else {
      state_.source.Close();
      ViewManual(state_, state_.files.sourceDiskPath, "");
      // The manual is no script: the next output does not take its name.
      SelectedFiles& f = state_.files;
      f.sourcePath.clear();
      f.sourceDiskPath.clear();
      f.sourceName.clear();
      f.lastSourcePath.clear();
    }
    break;
  }
  case choiceExit:
    return false;
  default: // 1, and 4, which the menu never returns
    if (SelectSource("ASC", "Select full-width ASCII file for two-column output:"))
      RunTwoColumnOutput(state_);
    break;
  }
  state_.source.Close();
  return true;
}

void InteractiveProgram::ExitHandler() {
  ToolkitState& tk = state_.ui.tk;
  // A spooler still at work is ended before it takes a job that was never
  // complete; a port that takes nothing is not waited for: no one is left
  // to answer its wait.
  platform::TextWriter& printer = state_.out.Printer();
  state_.out.CancelPrinterPdf();
  printer.SetPortWait(&platform::GiveUpOnBlockedPort());
  Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  ClearScreen(tk);
  bool printerFailed = false;
  if (state_.fatalError) {
    const platform::FatalError error = *state_.fatalError;
    RingBell(tk);
    printerFailed = error.code == platform::dosPrinterFailure;
    // The printer is not left in the middle of a page, unless it is the
    // printer that failed.
    if (!printerFailed && state_.output.printTo == formatter::Destination::printer &&
        printer.IsOpen()) {
      try {
        if (!state_.settings.printerEndCodes.empty())
          formatter::SendPrinterCodes(state_.settings.printerEndCodes, printer);
        printer.Write("\r\f");
        printer.Flush();
      } catch (const platform::FatalError&) {
        printerFailed = true; // it failed now: nothing more is sent to it
      }
    }
    ShowFatalErrorScreen(tk, state_.ui.scheme, error);
    ReadAnyKey(tk);
    ReadAnyKey(tk);
    state_.fatalError.reset();
  }
  // What is still buffered for the printer goes out; a disk output that was
  // not completed leaves the earlier file as it was.
  if (printerFailed) {
    printer.Discard();
  } else {
    try {
      printer.Close();
    } catch (const platform::FatalError&) {
      printer.Discard();
    }
  }
  state_.out.Drop();
  state_.DiscardScreenFile();
  // The work files, the composed text and the record file of a run.
  platform::UnlinkTempFilesSignalSafe();
  SetCursorShape(tk, startCursor_);
  tk.TextAttr = startAttr_;
  Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  ClrScr(tk);
}

// Returns 1 before the toolkit is set up if the terminal is unsuitable. After that, each way out
// runs the exit chain.
int RunInteractive(int argc, char** argv) {
  if (const char* name = std::getenv("TERM"); !platform::TerminalAddressesCursor(name)) {
    std::cerr << "folioframe: the terminal (TERM=" << (name ? name : "")
              << ") cannot place the cursor, and the interactive program needs one that can; "
                 "try 'folioframe --help' for the batch mode.\n";
    return 1;
  }
  platform::Terminal term;
  if (!term.Open(platform::TerminalInfoFromEnvironment())) {
    std::cerr << "folioframe: cannot use the terminal (" << std::strerror(errno)
              << "); the interactive program needs one. Try 'folioframe --help' for the batch mode.\n";
    return 1;
  }
  platform::TextDevice device(term);
  ToolkitState tk(device);
  platform::ExitChain chain;
  InitToolkit(tk, &chain);
  InteractiveProgram program(tk);
  // Installed after InitToolkit has been given the same chain, so that ExitHandler runs in front
  // of the toolkit's hook.
  chain.Install([&] { program.ExitHandler(); });
  // A fatal error is a failure: the program ends with status 1 after its
  // screen, whichever way the user then leaves.
  int status = 0;
  // std::_Exit runs no destructors or atexit functions, so the chain and the removal of temporary
  // files are called by hand first.
  auto end = [&](int code) {
    chain.Run();
    platform::UnlinkTempFilesSignalSafe();
    std::_Exit(code);
  };
  // A signal end reports 128 plus its number, so SIGTERM (15) gives status 143.
  device.SetTerminationHandler([&](int signo) { end(128 + signo); });
  // `status` is captured by reference, so leaving while the error screen waits for a key reports
  // the 1 set below.
  device.SetLeaveHandler([&] { end(status); });
  std::vector<std::string> args;
  // Only the first argument is passed on, cut to 79 characters.
  if (argc > 1) args.emplace_back(std::string(argv[1]).substr(0, 79));
  try {
    program.Run(args);
  } catch (const platform::FatalError& error) {
    // The exit handler explains it on a screen of its own; the program then
    // ends as on every other end.
    program.State().fatalError = error;
    status = 1;
  }
  // Reached after a normal return and after a caught error alike. `program` must still exist here,
  // because the installed handler refers to it.
  chain.Run();
  return status;
}

} // namespace shell
