#include "shell/output_steps.h"

#include <algorithm>

#include "formatter/script_warnings.h"
#include "formatter/work_files.h"
#include "platform/printer_port.h"
#include "screens/option_screens.h"
#include "screens/printer_wait.h"
#include "screens/progress_boxes.h"
#include "shell/leftover_files.h"
#include "shell/start_messages.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

const char* const kPreparingScreenFile = "Folioframe is now preparing the screen file.";

std::string UnreachablePrinterNotice(const platform::PrinterPortTarget& target, platform::PortReach reach) {
  // The variable comes first: a long path is cut at the end of the box.
  return "Set " + target.variable +
         " to a printer: " + (reach == platform::PortReach::missing ? "none at " : "can't open ") +
         target.path;
}

namespace {

// Whether a PDF can be drawn; if not, a notice says so and the user is back
// on the destination screen.
bool PdfReady(ProgramState& state) {
  std::string why;
  if (pdf::PdfModuleLoads(why)) return true;
  ToolkitState& tk = state.ui.tk;
  RingBell(tk);
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 5);
  tk.MessageText = pdf::kPdfUnavailableNotice;
  ShowMessage(tk, msgNotice);
  RestoreScreen(tk, state.destinationScreen, false);
  return false;
}

} // namespace

bool PrinterReady(ProgramState& state, const std::string& port) {
  ToolkitState& tk = state.ui.tk;
  const platform::PrinterPortTarget target = platform::PrinterPortOf(port);
  const platform::PortReach reach = platform::ReachPrinterPort(target);
  // Where no port leads to a printer, the print spooler takes the job.
  const PrinterRoute route = RouteOf(target, reach);
  if (route != PrinterRoute::port && !PdfReady(state)) return false;
  if (route != PrinterRoute::spooler && reach != platform::PortReach::reachable) {
    // Without one the user chooses another destination.
    RingBell(tk);
    tk.device->SetCursorPosition(state.ui.boxRow - 1, 7);
    tk.MessageText = UnreachablePrinterNotice(target, reach);
    ShowMessage(tk, msgNotice);
    RestoreScreen(tk, state.destinationScreen, false);
    return false;
  }
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 23);
  tk.MessageText = "Is your printer loaded and turned on?";
  ShowMessage(tk, msgVerifyEsc);
  RestoreScreen(tk, state.destinationScreen, false);
  if (tk.MessageAnswer != 'Y') return false;
  state.output.printerIsPdf = route != PrinterRoute::port;
  state.output.portAbandoned = false;
  if (route == PrinterRoute::port) {
    // Esc while a pipe has no reader yet: back to the option screen.
    if (!platform::OpenPrinterPort(port, state.printer, &state.portWait)) {
      state.output.portAbandoned = false;
      return false;
    }
  } else {
    state.pdfPrinter.Open(route, target.path, PdfSettingsFor(state), state.printer);
    DrawPdfWithScript(state, *state.pdfPrinter.Pdf());
  }
  return true;
}

void ShowPdfNotice(ProgramState& state, const std::string& text) {
  ToolkitState& tk = state.ui.tk;
  RingBell(tk);
  tk.device->SetCursorPosition(state.ui.boxRow - 1, 5);
  tk.MessageText = text;
  ShowMessage(tk, msgNotice);
}

void FinishPrinterJob(ProgramState& state, bool abandoned) {
  state.printer.Close();
  if (!state.pdfPrinter.IsOpen()) return;
  // An abandoned job is cancelled before anything of it is handed over.
  if (abandoned) {
    state.pdfPrinter.Cancel();
    return;
  }
  std::string error;
  const Handed handed = state.pdfPrinter.Complete(error, [&state](const std::string& destination,
                                                                  platform::ChildProcess& lp) {
    return AwaitSpooler(state.ui, destination, lp);
  });
  if (handed == Handed::refused)
    ShowPdfNotice(state, error);
  else if (handed == Handed::taken && state.pdfPrinter.MissingGlyphs() > 0)
    ShowPdfNotice(state, kMissingGlyphsNotice);
}

void CreateScreenFile(ProgramState& state) {
  ShowProgressBox(state.ui, state.ui.boxRow, 23, kPreparingScreenFile);
  state.DiscardScreenFile();
  // A screen output has no folder of its own.
  state.screenFile = formatter::CreateWorkFile(".vue", state.screenOut, "");
  state.screenOut.SetPlace({7, 3});
}

bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt) {
  SelectOutputFile(state.ui, state.files, extension, prompt);
  RestoreScreen(state.ui.tk, state.destinationScreen, false);
  if (state.ui.tk.Command != cmdEnter) return false;
  state.output.outputFolder = OutputFolder(state.files.outputDiskPath);
  // A killed run may have left its partial output beside this one.
  if (const int removed = RemoveLeftoverFiles(state.output.outputFolder); removed > 0) {
    state.ui.tk.MessageText = LeftoverFilesNotice(removed);
    ShowMessage(state.ui.tk, msgTimedNote);
  }
  state.disk.Open(state.files.outputDiskPath);
  state.output.outputName = state.files.outputName;
  return true;
}

pdf::PdfSettings PdfSettingsFor(ProgramState& state) {
  pdf::PdfSettings settings;
  settings.paper = pdf::DefaultPaper();
  settings.title = state.files.sourceName;
  pdf::TakeMetadataFromEnvironment(settings);
  return settings;
}

void DrawPdfWithScript(ProgramState& state, pdf::PdfDocument& writer) {
  // The script is read by the time the first row is drawn: its page length
  // and heading are known then.
  writer.BeforeFirstRow([&state, &writer] {
    writer.SetGridLines(state.settings.pageLength);
    writer.SetEncoding(state.settings.encoding.Utf8() ? pdf::TextEncoding::utf8 : pdf::TextEncoding::cp437);
    writer.SetTitle(PdfTitle(state.settings.heading, state.files.sourceName));
  });
}

void DrawDiskFileAsPdf(ProgramState& state) {
  state.disk.DrawAsPdf(PdfSettingsFor(state));
  DrawPdfWithScript(state, *state.disk.Pdf());
}

Opened OpenDestination(ProgramState& state, const DestinationRequest& request) {
  formatter::OutputSettings& o = state.output;
  o.printTo = request.printTo;
  switch (request.printTo) {
  case formatter::Destination::printer:
    return PrinterReady(state, request.port) ? Opened::opened : Opened::refused;
  case formatter::Destination::screen:
    if (o.anotherRun && o.screenFileReady) return Opened::showAgain;
    if (request.createScreenFile) CreateScreenFile(state);
    return Opened::opened;
  case formatter::Destination::pdf:
    // No paper to load: the output dialog proposes NAME.PDF.
    if (!PdfReady(state) || !OpenDiskFile(state, kPdfExtension, request.prompt)) return Opened::refused;
    DrawDiskFileAsPdf(state);
    return Opened::opened;
  case formatter::Destination::disk:
    break;
  }
  return OpenDiskFile(state, request.extension, request.prompt) ? Opened::opened : Opened::refused;
}

platform::TextWriter& OutputWriter(ProgramState& state) {
  switch (state.output.printTo) {
  case formatter::Destination::printer:
    return state.printer;
  case formatter::Destination::screen:
    return state.screenOut;
  case formatter::Destination::disk:
  case formatter::Destination::pdf:
    break;
  }
  return state.disk.Writer();
}

void DropOutput(ProgramState& state) {
  state.printer.Close();
  state.pdfPrinter.Cancel();
  if (state.output.printTo == formatter::Destination::screen) {
    state.output.screenFileReady = false;
    state.DiscardScreenFile();
  }
  state.disk.Discard();
}

namespace {

// The screen file in the viewer; afterwards the saved screen is put back.
void ViewScreenFile(ProgramState& state, const std::function<void()>& action) {
  ToolkitState& tk = state.ui.tk;
  ShowScreenFile(state.ui, state.output, state.viewer, state.screenFile.Path(), action);
  RestoreScreen(tk, state.destinationScreen, true);
}

// Ends an output that was made: the printer port and the screen file are
// closed; a disk file takes the place of the chosen one, or is dropped when
// nothing was written. Then a screen file is shown, or dropped when nothing
// was written.
void CloseOutput(ProgramState& state, Made made) {
  state.ui.tk.TextAttr = 7;
  switch (state.output.printTo) {
  case formatter::Destination::printer:
    FinishPrinterJob(state, state.output.abandonRequested);
    break;
  case formatter::Destination::screen:
    state.screenOut.Close();
    break;
  case formatter::Destination::disk:
  case formatter::Destination::pdf:
    // An abandoned PDF is not kept: the earlier file of that name stays.
    if (made == Made::nothingWritten || state.output.abandonRequested) {
      state.disk.Discard();
    } else {
      state.disk.Commit();
      if (state.disk.Pdf() != nullptr && state.disk.Pdf()->MissingGlyphs() > 0)
        ShowPdfNotice(state, kMissingGlyphsNotice);
    }
    break;
  }
}

// After a Screen output: the viewer, or, when nothing was written, the
// empty screen file deleted and marked not ready.
void ShowOrDropScreenFile(ProgramState& state, Made made, const std::function<void()>& action) {
  if (made == Made::nothingWritten) {
    state.output.screenFileReady = false;
    state.DiscardScreenFile();
  } else {
    ViewScreenFile(state, action);
  }
}

// "Do another " + `what` + " output from " + sourceName + "?"; true for Y.
// A script with warnings has their count on the help line under the
// question, and its key shows them while the question waits.
bool AskAnother(ProgramState& state, const std::string& what, const formatter::ScriptWarnings* warnings) {
  ToolkitState& tk = state.ui.tk;
  const int boxRow = state.ui.boxRow;
  Window(tk, 1, 1, 80, 25);
  ClearArea(tk, boxRow + 3, 25, 1, 80);
  ClearArea(tk, boxRow, boxRow + 3, 64, 80);
  const std::uint64_t told = warnings != nullptr ? formatter::ToldWarnings(*warnings, false) : 0;
  if (told > 0) {
    std::string help = WarningsHelpText(told, state.files.sourceName);
    help.insert(0, static_cast<std::size_t>(std::max<int>(0, (80 - static_cast<int>(help.size())) / 2)), ' ');
    ShowStatusLine(tk, boxRow + 3, Colour(state.ui.HelpAttr()) + help);
  }
  const std::string moreAnswers = told > 0 ? std::string(1, kReadWarningsKey) : std::string();
  for (;;) {
    tk.device->SetCursorPosition(boxRow - 1, 17);
    tk.MessageText = "Do another " + what + " output from " + state.files.sourceName + "?";
    ShowMessage(tk, msgVerifyEsc, moreAnswers);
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
  ClearArea(tk, boxRow + 3, boxRow + 3, 1, 80);
  if (!driver.AcceptOptions()) return Pass::again;
  SaveScreen(tk, state.destinationScreen, false);

  const Opened opened = OpenDestination(state, driver.Destination());
  if (opened == Opened::refused) return Pass::again;
  Made made = Made::written;
  if (opened == Opened::opened) {
    made = driver.Make(OutputWriter(state));
    if (made == Made::backToOptions || made == Made::endRun) {
      DropOutput(state);
      return made == Made::backToOptions ? Pass::again : Pass::done;
    }
    CloseOutput(state, made);
  }
  if (o.printTo == formatter::Destination::screen) ShowOrDropScreenFile(state, made, driver.ViewerAction());
  if (!AskAnother(state, what, driver.Warnings())) return Pass::done;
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
  state.printer.Close();
  state.pdfPrinter.Cancel();
  state.disk.Discard();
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
    out.SetPlace({7, 3});
    for (const std::string& line : formatter::WarningLines(warnings, false)) {
      out.Write(line);
      out.EndLine();
    }
    out.Close();
    ScreenFileViewer viewer;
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
  tk.MessageText = std::string(ended) + std::string(kNothingPrinted);
  ShowMessage(tk, msgNotice);
}

void ShowStatusBox(ProgramState& state, const std::string& text) {
  // The box is its text and a frame and blank on each side; its line holds
  // at most 74 characters.
  const int width = static_cast<int>(std::min<std::size_t>(text.size(), 74)) + 4;
  ShowProgressBox(state.ui, state.ui.boxRow, std::clamp(81 - width, 1, 23), text);
}

} // namespace shell
