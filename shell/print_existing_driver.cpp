#include "shell/print_existing_driver.h"

#include "platform/system/dos_path.h"
#include "platform/text/text_width.h"
#include "printing/print_existing.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

void PrintExisting(ProgramState& state, printing::PrintKind kind, const std::string& title,
                   const std::string& status) {
  ToolkitState& tk = state.ui.tk;
  formatter::OutputSettings& output = state.output;
  output.copies = 1;
  output.pauseBetweenPages = false;
  output.printerPort = "LPT1";
  if (const auto& kept = state.remembered.printExisting; kept.options) {
    output.copies = kept.options->copies;
    output.pauseBetweenPages = kept.options->pauseBetweenPages;
    output.printerPort = kept.options->printerPort;
  }
  state.ui.boxRow = 7;
  output.printTo = formatter::Destination::printer; // the only destination here
  ScreenRunEvents events(state.ui, output);
  for (;;) {
    output.abandonRequested = false;
    ClearScreen(tk);
    ShowOptionHelp(state.ui, state.files.sourcePath, state.ui.boxRow);
    RunPrintExistingOptions(state.ui, state.options, title, output,
                            {.row = 3, .col = 22, .pass = OptionPass::refresh});
    RunPrintExistingOptions(state.ui, state.options, title, output,
                            {.row = 3, .col = 22, .pass = OptionPass::user});
    if (state.options.leaveToMenu) break;
    ClearArea(tk, state.ui.boxRow + 3, state.ui.boxRow + 3, 1, platform::kScreenCols);
    state.remembered.printExisting.options = output;
    SaveScreen(tk, state.destinationScreen, false);
    // A PDF of the file draws its bytes in their own encoding.
    if (platform::ClassifyFile(state.files.sourceDiskPath) == platform::TextEncoding::utf8)
      state.settings.encoding.encoding = platform::TextEncoding::utf8;
    if (!PrinterReady(state, output.printerPort)) continue;
    ShowStatusBox(state, status);
    // The "Lines" box, the notice how to stop and the "Printing" box: every
    // line of the file is printed.
    state.ui.pagesMade = [&state] { return state.out.PagesMade(); };
    events.CopyStarted(true, "page", 1, 1);
    const printing::PrintExistingSettings settings{output.copies, output.pauseBetweenPages,
                                                   output.printerPort};
    // The page headers carry the name in capitals, whatever its case on disk.
    const printing::PrintResult result =
        printing::PrintExistingFile(kind, state.source, platform::DosUpper(state.files.sourcePath), settings,
                                    state.out.Writer(), events, output.progressCount);
    state.ui.pagesMade = nullptr;
    EndOutput(state, result == printing::PrintResult::abandoned ? output::Ending::abandoned : output::Ending::made);
    break;
  }
  ClearScreen(tk);
  state.source.Close();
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
