#include "shell/output_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <chrono>

#include "formatter/revision_diff.h"
#include "formatter/script_warnings.h"
#include "formatter/work_files.h"
#include "platform/system/clock.h"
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
const char* const kWayOnHelp = "Press <P> for a PDF, <D> for a disk file, <ENTER> or <ESC> for the options.";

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
  pdf::TakeMetadataFromEnvironment(request.pdfSettings);
  request.pdfSettings.watermark = state.output.watermark;
  request.script = &state.settings;
  return request;
}

} // namespace

bool PrinterReady(ProgramState& state, const std::string& port, formatter::Destination* wayOn) {
  ToolkitState& tk = state.ui.tk;
  const output::PrinterCheck check = output::CheckPrinter(port);
  if (check.DrawsPdf() && !PdfReady(state)) return false;
  if (!check.Reachable()) {
    // Without one the user chooses another destination: here at once, by
    // the keys the help line under the notice names, or on the option
    // screen.
    RingBell(tk);
    const int helpRow = state.ui.boxRow + 3;
    if (wayOn != nullptr) {
      std::string help = kWayOnHelp;
      help.insert(0, static_cast<std::size_t>((platform::kScreenCols - static_cast<int>(help.size())) / 2), ' ');
      ShowStatusLine(tk, helpRow, Colour(state.ui.HelpAttr()) + help);
    }
    tk.device->SetCursorPosition(state.ui.boxRow - 1, 7);
    tk.MessageText = output::UnreachablePrinterNotice(check);
    ShowMessage(tk, msgNotice, wayOn != nullptr ? "PD" : "");
    RestoreScreen(tk, state.destinationScreen, false);
    if (wayOn != nullptr) {
      ClearArea(tk, helpRow, helpRow, 1, platform::kScreenCols);
      if (tk.MessageAnswer == 'P') *wayOn = formatter::Destination::pdf;
      if (tk.MessageAnswer == 'D') *wayOn = formatter::Destination::disk;
    }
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

std::string EndOutput(ProgramState& state, output::Ending ending) {
  const output::Ended ended = state.out.End(ending);
  if (!ended.notice.empty()) ShowEndNotice(state, ended.notice);
  return ended.made;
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

bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt, bool pdf,
                  const std::vector<formatter::ChainedFile>* chained) {
  SelectOutputFile(state.ui, state.files, extension, prompt,
                   chained != nullptr ? *chained : std::vector<formatter::ChainedFile>{});
  RestoreScreen(state.ui.tk, state.destinationScreen, false);
  if (state.ui.tk.Command != cmdEnter) return false;
  state.output.outputFolder = output::OutputFolder(state.files.outputDiskPath);
  // A killed run may have left its partial output beside this one.
  if (const int removed = output::RemoveLeftoverFiles(state.output.outputFolder); removed > 0) {
    state.ui.tk.MessageText = output::LeftoverFilesNotice(removed);
    ShowMessage(state.ui.tk, msgTimedNote);
  }
  // A disk file named "*.pdf" is a PDF, as in the batch mode.
  if (!pdf && output::NamesPdf(state.files.outputDiskPath)) {
    if (!PdfReady(state)) return false;
    pdf = true;
    state.output.diskIsPdf = true;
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
  case formatter::Destination::printer: {
    formatter::Destination wayOn = formatter::Destination::printer;
    if (PrinterReady(state, request.port, request.chosen != nullptr ? &wayOn : nullptr)) return Opened::opened;
    if (wayOn == formatter::Destination::printer) return Opened::refused;
    // The way on the notice offered: the option screen shows it next time.
    *request.chosen = wayOn;
    DestinationRequest next = request;
    next.printTo = wayOn;
    return OpenDestination(state, next);
  }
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
  return OpenDiskFile(state, output::DefaultExtension(request.kind, pdf), request.prompt, pdf, request.chained)
             ? Opened::opened
             : Opened::refused;
}

std::string DiskOutputPath(const ProgramState& state) {
  const formatter::Destination to = state.output.printTo;
  return to == formatter::Destination::disk || to == formatter::Destination::pdf ? state.files.outputDiskPath
                                                                                  : std::string();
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
std::string CloseOutput(ProgramState& state, bool nothingWritten) {
  state.ui.tk.TextAttr = 7;
  return EndOutput(state, state.output.abandonRequested ? output::Ending::abandoned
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

// "Do another " + `what` + " output from " + sourceName + "?"; true for Y.
// Under the question stand what the output made (`made`), the driver's
// `note` and, for a script with warnings, their count, whose key shows them
// while the question waits.
//
// Where the driver takes a changed script, the edit key opens it in the
// user's editor; `edited` tells that it was, and the source is open again on
// the file the editor left.
bool AskAnother(ProgramState& state, const std::string& what, const formatter::ScriptWarnings* warnings,
                const std::string& made, const std::string& note, bool editable, bool& edited) {
  ToolkitState& tk = state.ui.tk;
  const int boxRow = state.ui.boxRow;
  Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  ClearArea(tk, boxRow + 3, platform::kScreenRows, 1, platform::kScreenCols);
  ClearArea(tk, boxRow, boxRow + 3, 64, platform::kScreenCols);
  const std::uint64_t told = warnings != nullptr ? formatter::ToldWarnings(*warnings, false) : 0;
  std::vector<std::string> lines =
      OutcomeLines(made, note, told > 0 ? WarningsHelpText(told, state.files.sourceName) : std::string());
  editable = editable && state.ui.edit;
  if (editable)
    lines.push_back(std::string("Press <") + kEditScriptKey + "> to edit " + state.files.sourceName + ".");
  int row = boxRow + 3;
  for (const std::string& line : lines) {
    if (row > platform::kScreenRows) break;
    std::string shown = line.substr(0, platform::kScreenCols);
    shown.insert(0, static_cast<std::size_t>((platform::kScreenCols - static_cast<int>(shown.size())) / 2), ' ');
    ShowStatusLine(tk, row++, Colour(state.ui.HelpAttr()) + shown);
  }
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

  o.diskIsPdf = false;
  const Opened opened = OpenDestination(state, driver.Destination());
  // The options the user started with (and the destination the printer's
  // notice led to) are the next output's of this kind.
  driver.Remember(o.printTo);
  if (opened == Opened::refused) return Pass::again;
  // A disk file named "*.pdf" is drawn as a PDF of one copy, as a disk file
  // has.
  const bool diskPdf = o.diskIsPdf;
  if (diskPdf) {
    o.printTo = formatter::Destination::pdf;
    driver.DiskPdf(true);
  }
  bool nothingWritten = false;
  bool completed = false; // made whole, so what it made is told
  std::string made;
  if (opened == Opened::opened) {
    state.ui.pagesMade = [&state] { return state.out.PagesMade(); };
    state.ui.madeSince = std::chrono::steady_clock::now();
    // Every output's result is told here, in one way.
    const formatter::OutputResult result = driver.Make(state.out.Writer());
    state.ui.pagesMade = nullptr;
    if (diskPdf) {
      driver.DiskPdf(false);
      o.printTo = formatter::Destination::disk;
    }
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
    made = CloseOutput(state, nothingWritten);
  }
  if (o.printTo == formatter::Destination::screen) ShowOrDropScreenFile(state, nothingWritten, driver.ViewerAction());
  const bool told = completed && !o.abandonRequested;
  bool edited = false;
  const bool another = AskAnother(state, what, driver.Warnings(), told ? made : std::string(),
                                  told ? driver.CompletedNote() : std::string(), driver.TakesChangedSource(),
                                  edited);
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

std::vector<std::string> OutcomeLines(const std::string& made, const std::string& note,
                                      const std::string& warnings) {
  std::vector<std::string> lines;
  std::string first = made;
  if (!note.empty()) {
    // "Wrote NATURE.TWO: 198 lines.  Running time 0:34" where it fits.
    const std::string joined = first.empty() ? note : first + ".  " + note;
    if (joined.size() <= static_cast<std::size_t>(platform::kScreenCols - 2)) {
      first = joined;
    } else {
      lines.push_back(first);
      first = note;
    }
  }
  if (!first.empty()) lines.push_back(first);
  if (!warnings.empty()) lines.push_back(warnings);
  return lines;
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

bool ReadRevisionMarks(ProgramState& state, const std::string& revisedFrom, const std::string& sourcePath,
                       std::shared_ptr<const formatter::RevisedLines>& lines, std::string& label) {
  lines.reset();
  label.clear();
  if (revisedFrom.empty()) return true;
  std::string unreadable;
  lines = formatter::ReadRevisedLines(revisedFrom, sourcePath, sourcePath, unreadable);
  if (!lines) {
    const int err = errno;
    ToolkitState& tk = state.ui.tk;
    RingBell(tk);
    tk.device->SetCursorPosition(state.ui.boxRow - 1, 5);
    tk.MessageText = "Cannot read " + unreadable + ": " + std::strerror(err);
    ShowMessage(tk, msgNotice);
    return false;
  }
  label = formatter::DefaultRevisionLabel(platform::OutputDate());
  return true;
}

void ShowStatusBox(ProgramState& state, const std::string& text) {
  // The box is its text and a frame and blank on each side; its line holds
  // at most 74 characters.
  const int width = static_cast<int>(std::min<std::size_t>(text.size(), 74)) + 4;
  ShowProgressBox(state.ui, state.ui.boxRow, std::clamp(81 - width, 1, 23), text);
}

} // namespace shell
