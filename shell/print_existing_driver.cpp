#include "shell/print_existing_driver.h"

#include "platform/dos_path.h"
#include "printing/print_existing.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

void PrintExisting(ProgramState& p, printing::PrintKind kind, const std::string& title,
                   const std::string& status) {
  ToolkitState& tk = p.ui.tk;
  formatter::OutputSettings& o = p.output;
  o.copies = 1;
  o.pauseBetweenPages = false;
  o.printerPort = "LPT1";
  p.ui.boxRow = 7;
  o.printTo = formatter::Destination::printer; // the only destination here
  ScreenRunEvents events(p.ui, o);
  for (;;) {
    o.abandonRequested = false;
    ClearScreen(tk);
    ShowOptionHelp(p.ui, p.files.sourcePath, p.ui.boxRow);
    RunPrintExistingOptions(p.ui, p.options, title, o, {.row = 3, .col = 22, .pass = OptionPass::refresh});
    RunPrintExistingOptions(p.ui, p.options, title, o, {.row = 3, .col = 22, .pass = OptionPass::user});
    if (p.options.leaveToMenu) break;
    ClearArea(tk, p.ui.boxRow + 3, p.ui.boxRow + 3, 1, 80);
    SaveScreen(tk, p.destinationScreen, false);
    if (!PrinterReady(p, o.printerPort)) continue;
    ShowStatusBox(p, status);
    // The "Lines" box, the notice how to stop and the "Printing" box: every
    // line of the file is printed.
    events.CopyStarted(true, "page", 1, 1);
    const printing::PrintExistingSettings settings{o.copies, o.pauseBetweenPages, o.printerPort};
    printing::PrintExistingFile(kind, p.source, p.files.sourcePath, settings, p.printer, events,
                                o.progressCount);
    p.printer.Close();
    break;
  }
  ClearScreen(tk);
  p.source.Close();
}

} // namespace

void PrintAsciiFile(ProgramState& state) {
  PrintExisting(state, printing::PrintKind::ascii, "Print existing ASCII file",
                "Folioframe is now printing ASCII file " + state.files.sourceName);
}

void PrintFormattedFile(ProgramState& state, const std::string& title, const std::string& description) {
  // The manual has no description: its name follows the verb at once.
  const std::string what = description.empty() ? "" : description + " ";
  PrintExisting(state, printing::PrintKind::formatted, title,
                "Folioframe is now printing " + what + state.files.sourceName);
  // The manual is no script: later outputs do not offer its name.
  if (platform::SameDosName(state.files.sourceName, "FOLIOFRM.DOC")) {
    SelectedFiles& f = state.files;
    f.sourcePath.clear();
    f.sourceDiskPath.clear();
    f.sourceName.clear();
    f.lastSourcePath.clear();
  }
}

} // namespace shell
