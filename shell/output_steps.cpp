#include "shell/output_steps.h"

#include <algorithm>

#include "formatter/work_files.h"
#include "platform/printer_port.h"
#include "screens/progress_boxes.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

const char* const kPreparingScreenFile = "Folioframe is now preparing the screen file.";

bool PrinterReady(ProgramState& state, const std::string& port) {
  ToolkitState& tk = state.ui.tk;
  tk.device->SetCursorPosition(state.output.boxRow - 1, 23);
  tk.MessageText = "Is your printer loaded and turned on?";
  ShowMessage(tk, msgVerifyEsc);
  RestoreScreen(tk, state.destinationScreen, false);
  if (tk.MessageAnswer != 'Y') return false;
  platform::OpenPrinterPort(port, state.printer);
  return true;
}

void CreateScreenFile(ProgramState& state) {
  ShowProgressBox(state.ui, state.output.boxRow, 23, kPreparingScreenFile);
  state.DiscardScreenFile();
  state.screenFile = formatter::CreateWorkFile(".vue", state.screenOut);
  state.screenOut.SetPlace({7, 3});
}

bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt) {
  SelectOutputFile(state.ui, state.files, extension, prompt);
  RestoreScreen(state.ui.tk, state.destinationScreen, false);
  if (state.ui.tk.Command != cmdEnter) return false;
  state.disk.Open(state.files.outputDiskPath);
  state.output.outputName = state.files.outputName;
  return true;
}

bool OpenDestination(ProgramState& state, formatter::Destination printTo, const std::string& port,
                     const std::string& extension, const std::string& prompt, bool createScreenFile,
                     bool& showAgain) {
  formatter::OutputSettings& o = state.output;
  showAgain = false;
  o.printTo = printTo;
  switch (printTo) {
  case formatter::Destination::printer:
    return PrinterReady(state, port);
  case formatter::Destination::screen:
    showAgain = o.anotherRun && o.screenFileReady;
    if (!showAgain && createScreenFile) CreateScreenFile(state);
    return true;
  case formatter::Destination::disk:
    break;
  }
  return OpenDiskFile(state, extension, prompt);
}

void ViewScreenFile(ProgramState& state) {
  ToolkitState& tk = state.ui.tk;
  ShowScreenFile(tk, state.ui.scheme, state.output, state.viewer, state.screenFile.Path());
  RestoreScreen(tk, state.destinationScreen, true);
}

void CloseOutput(ProgramState& state, bool screen, bool nothingWritten) {
  state.ui.tk.TextAttr = 7;
  if (state.output.printTo == formatter::Destination::printer) {
    state.printer.Close();
  } else if (screen) {
    state.screenOut.Close();
  } else if (nothingWritten) {
    state.disk.Discard();
  } else {
    state.disk.Commit();
  }
}

void ShowOrDropScreenFile(ProgramState& state, bool nothingWritten) {
  if (nothingWritten) {
    state.output.screenFileReady = false;
    state.DiscardScreenFile();
  } else {
    ViewScreenFile(state);
  }
}

bool AskAnother(ProgramState& state, const std::string& what) {
  ToolkitState& tk = state.ui.tk;
  const int boxRow = state.output.boxRow;
  Window(tk, 1, 1, 80, 25);
  ClearArea(tk, boxRow + 3, 25, 1, 80);
  ClearArea(tk, boxRow, boxRow + 3, 64, 80);
  tk.device->SetCursorPosition(boxRow - 1, 17);
  tk.MessageText = "Do another " + what + " output from " + state.files.sourceName + "?";
  ShowMessage(tk, msgVerifyEsc);
  return tk.MessageAnswer == 'Y';
}

void ShowStatusBox(ProgramState& state, const std::string& text) {
  // The box is its text and a frame and blank on each side; its line holds
  // at most 74 characters.
  const int width = static_cast<int>(std::min<std::size_t>(text.size(), 74)) + 4;
  ShowProgressBox(state.ui, state.output.boxRow, std::clamp(81 - width, 1, 23), text);
}

} // namespace shell
