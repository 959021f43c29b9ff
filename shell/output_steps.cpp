#include "shell/output_steps.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "formatter/script_warnings.h"
#include "formatter/work_files.h"
#include "output/leftover_files.h"
#include "platform/system/printer_port.h"
#include "screens/option_screens.h"
#include "screens/printer_wait.h"
#include "screens/progress_boxes.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

const char* const kPreparingScreenFile = "Folioframe is now preparing the screen file.";

namespace {

// Whether a PDF can be drawn; if not, a notice says so and the user is back
// on the destination screen.
bool PdfReady(ProgramState& state) {
  std::string why;
  if (output::PdfAvailable(why)) return true;
  ToolkitState& tk = state.ui.tk;
  RingBell(tk);
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 5);
  tk.MessageText = output::PdfUnavailableNotice();
  ShowMessage(tk, msgNotice);
  RestoreScreen(tk, state.destinationScreen, false);
  return false;
}

// A notice after an output ended: the spooler refused it, or characters that
// no font has are drawn as boxes.
void ShowEndNotice(ProgramState& state, const std::string& text) {
  ToolkitState& tk = state.ui.tk;
  // The job is over: its progress boxes ("Printing", how to stop it) go.
  ClearArea(tk, state.ui.boxRow + 3, platform::kScreenRows, 1, platform::kScreenCols);
  RingBell(tk);
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 5);
  tk.MessageText = text;
  ShowMessage(tk, msgNotice);
}

// What the room is asked for an output of the interactive program: a PDF on
// the locale's paper, titled with the source's name until the script's
// heading is known.
output::Request RequestFor(ProgramState& state, output::Destination destination) {
  output::Request request;
  request.destination = destination;
  request.interactive = true;
  request.pdfSettings.paper = pdf::DefaultPaper();
  request.pdfSettings.title = state.files.sourceName;
  request.script = &state.settings;
  return request;
}

} // namespace

bool PrinterReady(ProgramState& state, const std::string& port) {
  ToolkitState& tk = state.ui.tk;
  const output::PrinterCheck check = output::CheckPrinter(port);
  if (check.DrawsPdf() && !PdfReady(state)) return false;
  if (!check.Reachable()) {
    // Without one the user chooses another destination.
    RingBell(tk);
    tk.device->SetCursorPosition(state.ui.boxRow - 1, 7);
    tk.MessageText = output::UnreachablePrinterNotice(check);
    ShowMessage(tk, msgNotice);
    RestoreScreen(tk, state.destinationScreen, false);
    return false;
  }
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 23);
  tk.MessageText = "Is your printer loaded and turned on?";
  ShowMessage(tk, msgVerifyEsc);
  RestoreScreen(tk, state.destinationScreen, false);
  if (tk.MessageAnswer != 'Y') return false;
  state.output.printerIsPdf = check.DrawsPdf();
  state.output.portAbandoned = false;
  output::Request request = RequestFor(state, output::Destination::printer);
  request.printer = check;
  request.portWait = &state.portWait;
  request.spoolerWait = [&state](const std::string& destination, platform::ChildProcess& lp) {
    return AwaitSpooler(state.ui, destination, lp);
  };
  // Esc while a pipe has no reader yet: back to the option screen.
  if (!state.out.Open(request)) {
    state.output.portAbandoned = false;
    return false;
  }
  return true;
}

void EndOutput(ProgramState& state, output::Ending ending) {
  const output::Ended ended = state.out.End(ending);
  if (!ended.notice.empty()) ShowEndNotice(state, ended.notice);
}

void ShowPreparingScreenFile(ProgramState& state) {
  ShowProgressBox(state.ui, state.ui.boxRow, 23, kPreparingScreenFile);
}

namespace {

// A new screen file in place of any earlier one.
void OpenScreenFile(ProgramState& state) {
  state.DiscardScreenFile();
  state.out.Open(RequestFor(state, output::Destination::screenFile));
}

} // namespace

bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt, bool pdf) {
  SelectOutputFile(state.ui, state.files, extension, prompt);
  RestoreScreen(state.ui.tk, state.destinationScreen, false);
  if (state.ui.tk.Command != cmdEnter) return false;
  state.output.outputFolder = output::OutputFolder(state.files.outputDiskPath);
  // A killed run may have left its partial output beside this one.
  if (const int removed = output::RemoveLeftoverFiles(state.output.outputFolder); removed > 0) {
    state.ui.tk.MessageText = output::LeftoverFilesNotice(removed);
    ShowMessage(state.ui.tk, msgTimedNote);
  }
  output::Request request = RequestFor(state, output::Destination::file);
  request.path = state.files.outputDiskPath;
  request.pdf = pdf;
  state.out.Open(request);
  state.output.outputName = state.files.outputName;
  return true;
}

Opened OpenDestination(ProgramState& state, const DestinationRequest& request) {
  formatter::OutputSettings& o = state.output;
  o.printTo = request.printTo;
  switch (request.printTo) {
  case formatter::Destination::printer:
    return PrinterReady(state, request.port) ? Opened::opened : Opened::refused;
  case formatter::Destination::screen:
    if (o.anotherRun && o.screenFileReady) return Opened::showAgain;
    if (request.preparingBox) ShowPreparingScreenFile(state);
    OpenScreenFile(state);
    return Opened::opened;
  case formatter::Destination::pdf:
    // No paper to load: the output dialog proposes NAME.PDF.
    if (!PdfReady(state)) return Opened::refused;
    break;
  case formatter::Destination::disk:
    break;
  }
  const bool pdf = request.printTo == formatter::Destination::pdf;
  return OpenDiskFile(state, output::DefaultExtension(request.kind, pdf), request.prompt, pdf) ? Opened::opened
                                                                                              : Opened::refused;
}

void DropOutput(ProgramState& state) {
  state.out.Drop();
  if (state.output.printTo == formatter::Destination::screen) {
    state.output.screenFileReady = false;
    state.DiscardScreenFile();
  }
}

namespace {

// The screen file in the viewer; afterwards the saved screen is put back.
void ViewScreenFile(ProgramState& state, const std::function<void()>& action) {
  ToolkitState& tk = state.ui.tk;
  // The frame names the script; the pages are those of the output, which
  // a prompter script laid across perfs has not.
  state.viewer.name = state.files.sourceName;
  state.viewer.pageLength = state.output.prompterMode ? 0 : state.settings.pageLength;
  ShowScreenFile(state.ui, state.output, state.viewer, state.out.ScreenFilePath(), action);
  RestoreScreen(tk, state.destinationScreen, true);
}

// Ends an output that was made: the printer port and the screen file are
// closed; a disk file takes the place of the chosen one, or is dropped when
// nothing was written or the user abandoned it (the earlier file of that name
// stays).
void CloseOutput(ProgramState& state, bool nothingWritten) {
  state.ui.tk.TextAttr = 7;
  EndOutput(state, state.output.abandonRequested ? output::Ending::abandoned
                   : nothingWritten            ? output::Ending::nothingToPrint
                                               : output::Ending::made);
}

// After a Screen output: the viewer, or, when nothing was written, the
// empty screen file deleted and marked not ready.
void ShowOrDropScreenFile(ProgramState& state, bool nothingWritten, const std::function<void()>& action) {
  if (nothingWritten) {
    state.output.screenFileReady = false;
    state.DiscardScreenFile();
  } else {
    ViewScreenFile(state, action);
  }
}

// A help-line text centred on the screen.
std::string Centred(const std::string& text) {
  const int room = std::max<int>(0, (platform::kScreenCols - static_cast<int>(text.size())) / 2);
  return std::string(static_cast<std::size_t>(room), ' ') + text;
}

// "Do another " + `what` + " output from " + sourceName + "?"; true for Y.
// The completed output's `note` (its running time) and a script's warning
// count stand on the help line under the question, on one line when both
// fit, else the count on the row below; the warnings key shows them while
// the question waits.
//
// Where the driver takes a changed script, the edit key opens it in the
// user's editor; `edited` tells that it was, and the source is open again on
// the file the editor left.
bool AskAnother(ProgramState& state, const std::string& what, const formatter::ScriptWarnings* warnings,
                const std::string& note, bool editable, bool& edited) {
  ToolkitState& tk = state.ui.tk;
  const int boxRow = state.ui.boxRow;
  Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  ClearArea(tk, boxRow + 3, platform::kScreenRows, 1, platform::kScreenCols);
  ClearArea(tk, boxRow, boxRow + 3, 64, platform::kScreenCols);
  const std::uint64_t told = warnings != nullptr ? formatter::ToldWarnings(*warnings, false) : 0;
  std::vector<std::string> lines;
  if (!note.empty()) lines.push_back(note);
  if (told > 0) {
    const std::string help = WarningsHelpText(told, state.files.sourceName);
    if (!lines.empty() && lines[0].size() + 2 + help.size() <= static_cast<std::size_t>(platform::kScreenCols) - 2)
      lines[0] += "; " + help;
    else
      lines.push_back(help);
  }
  editable = editable && state.ui.edit;
  if (editable)
    lines.push_back(std::string("Press <") + kEditScriptKey + "> to edit " + state.files.sourceName + ".");
  for (std::size_t i = 0; i < lines.size() && boxRow + 3 + static_cast<int>(i) <= platform::kScreenRows; ++i)
    ShowStatusLine(tk, boxRow + 3 + static_cast<int>(i), Colour(state.ui.HelpAttr()) + Centred(lines[i]));
  std::string moreAnswers = told > 0 ? std::string(1, kReadWarningsKey) : std::string();
  if (editable) moreAnswers += kEditScriptKey;
  for (;;) {
    tk.device->SetCursorPosition(boxRow - 1, 17);
    tk.MessageText = "Do another " + what + " output from " + state.files.sourceName + "?";
    ShowMessage(tk, msgVerifyEsc, moreAnswers);
    if (editable && tk.MessageAnswer == kEditScriptKey) {
      state.ui.edit(state.files.sourceDiskPath);
      // An editor may write a new file in the old one's place: the source
      // is read from the name again.
      state.source.Close();
      if (!state.source.Open(state.files.sourceDiskPath))
        platform::RaiseIoError(errno, false, platform::place::openSource, state.files.sourceDiskPath);
      edited = true;
      continue;
    }
    if (told == 0 || tk.MessageAnswer != kReadWarningsKey) return tk.MessageAnswer == 'Y';
    ShowWarningList(state, *warnings);
  }
}

enum class Pass { again, done };

// One options pass: the option screen, the destination, the output, and
// the question whether to do another.
Pass OutputPass(ProgramState& state, OutputDriver& driver, int boxRow, const std::string& what) {
  ToolkitState& tk = state.ui.tk;
  formatter::OutputSettings& o = state.output;
  o.abandonRequested = false;
  state.ui.boxRow = boxRow;
  ClearScreen(tk);
  ShowOptionHelp(state.ui, state.files.sourcePath, boxRow);
  if (driver.RunOptions()) {
    // Another output with other options: the screen file shown last is
    // not this one.
    o.screenFileReady = false;
    state.DiscardScreenFile();
  }
  if (state.options.leaveToMenu) return Pass::done;
  ClearArea(tk, boxRow + 3, boxRow + 3, 1, platform::kScreenCols);
  if (!driver.AcceptOptions()) return Pass::again;
  SaveScreen(tk, state.destinationScreen, false);

  const Opened opened = OpenDestination(state, driver.Destination());
  if (opened == Opened::refused) return Pass::again;
  bool nothingWritten = false;
  bool completed = false; // made whole, so its note is told
  if (opened == Opened::opened) {
    // Every output's result is told here, in one way.
    const formatter::OutputResult result = driver.Make(state.out.Writer());
    switch (result.end) {
    case formatter::OutputEnd::optionsAgain:
      DropOutput(state);
      return Pass::again;
    case formatter::OutputEnd::failed:
      DropOutput(state);
      return Pass::done;
    case formatter::OutputEnd::nothingToPrint:
      ShowNothingPrintedNotice(state, result.cause);
      nothingWritten = true;
      break;
    case formatter::OutputEnd::made:
      completed = true;
      break;
    case formatter::OutputEnd::abandoned:
      break;
    }
    CloseOutput(state, nothingWritten);
  }
  if (o.printTo == formatter::Destination::screen) ShowOrDropScreenFile(state, nothingWritten, driver.ViewerAction());
  const std::string note = completed && !o.abandonRequested ? driver.CompletedNote() : std::string();
  bool edited = false;
  const bool another = AskAnother(state, what, driver.Warnings(), note, driver.TakesChangedSource(), edited);
  if (edited) {
    // Nothing made from the script before it was changed is shown again.
    o.screenFileReady = false;
    state.DiscardScreenFile();
    driver.SourceChanged();
  }
  if (!another) return Pass::done;
  o.anotherRun = true;
  return Pass::again;
}

} // namespace

void RunOutputs(ProgramState& state, OutputDriver& driver) {
  state.output.anotherRun = false;
  state.output.screenFileReady = false;
  while (OutputPass(state, driver, driver.boxRow_, driver.what_) == Pass::again) {
  }
  ClearScreen(state.ui.tk);
  state.source.Close();
  state.out.Drop();
  driver.Cleanup();
  state.DiscardScreenFile();
}

std::string WarningsHelpText(std::uint64_t count, const std::string& sourceName) {
  return formatter::WarningCountText(count) + " in " + sourceName + ": press <" + kReadWarningsKey +
         "> to read them.";
}

void ShowWarningList(ProgramState& state, const formatter::ScriptWarnings& warnings) {
  ToolkitState& tk = state.ui.tk;
  SavedScreen screen;
  SaveScreen(tk, screen, false);
  {
    // A screen file of its own, with a viewer and a line count of its own:
    // the output's screen file stays ready to be shown again.
    platform::TextWriter out;
    platform::TempFile list = formatter::CreateWorkFile(".vue", out, "");
    out.SetPlace(platform::place::writeScreenFile);
    for (const std::string& line : formatter::WarningLines(warnings, false)) {
      out.Write(line);
      out.EndLine();
    }
    out.Close();
    ScreenFileViewer viewer;
    viewer.name = "Warnings: " + state.files.sourceName;
    formatter::OutputSettings counted = state.output;
    counted.screenFileReady = false;
    ShowScreenFile(state.ui, counted, viewer, list.Path());
    viewer.file.Close();
  }
  RestoreScreen(tk, screen, true);
}

void ShowNothingPrintedNotice(ProgramState& state, std::string_view ended) {
  ToolkitState& tk = state.ui.tk;
  RingBell(tk);
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 17);
  tk.MessageText = std::string(ended) + std::string(formatter::kNothingPrinted);
  ShowMessage(tk, msgNotice);
}

void ShowStatusBox(ProgramState& state, const std::string& text) {
  // The box is its text and a frame and blank on each side; its line holds
  // at most 74 characters.
  const int width = static_cast<int>(std::min<std::size_t>(text.size(), 74)) + 4;
  ShowProgressBox(state.ui, state.ui.boxRow, std::clamp(81 - width, 1, 23), text);
}

} // namespace shell
