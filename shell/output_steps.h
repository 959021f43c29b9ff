// The steps that every output driver of the interactive program takes in the
// same way: the printer question, the screen file, the disk file chosen in
// the output dialog, the viewer, and the question whether to make another
// output of the same source; and the output run that puts them together for
// the two-column output, the prompter and the scene sort (RunOutputs).
//
// The screen is saved into state.destinationScreen before these steps; the
// questions and the viewer put it back. Boxes are placed relative to
// state.ui.boxRow.
#pragma once

#include <functional>
#include <string>

#include "platform/system/printer_port.h"
#include "shell/program_state.h"

namespace shell {

// Finds out whether `port` leads to a printer; where it does not, a notice
// names the device tried and the variable that maps the port, and false is
// returned before anything is written. Otherwise asks "Is your printer
// loaded and turned on?" and puts the screen back. On Y the port is opened
// into state.printer (only then: a port the user has not said is ready is
// never written) and true is returned.
// A port mapped to a ".pdf" file, or the print spooler where no port leads
// to a printer, gets the job as a PDF (state.pdfPrinter).
bool PrinterReady(ProgramState& state, const std::string& port);

// A notice after a PDF was made: the spooler refused it, or characters that
// no font has are drawn as boxes (kMissingGlyphsNotice).
void ShowPdfNotice(ProgramState& state, const std::string& text);

// Closes the printer after a job. A job that became a PDF is completed (the
// file in place, or handed to the spooler, a notice if it refused), or
// cancelled when `abandoned`.
void FinishPrinterJob(ProgramState& state, bool abandoned);

// The notice for a port that leads nowhere: "Set FOLIOFRAME_LPT1 to a
// printer: none at /dev/lp0".
std::string UnreachablePrinterNotice(const platform::PrinterPortTarget& target, platform::PortReach reach);

// Shows "Folioframe is now preparing the screen file." and makes a new
// screen file in place of any earlier one.
void CreateScreenFile(ProgramState& state);

// The output dialog for `extension` with `prompt`, then the screen put back.
// A file chosen is opened as state.disk (it takes the place of an earlier
// file of that name only when committed) and true is returned.
bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt);

// The settings of a PDF drawn for the interactive program: the locale's
// paper, titled with the source's name.
pdf::PdfSettings PdfSettingsFor(ProgramState& state);
// Puts the page length and the heading of state.settings into the PDF when
// its first row is drawn.
void DrawPdfWithScript(ProgramState& state, pdf::PdfDocument& writer);
// The disk file just opened becomes a PDF of the output.
void DrawDiskFileAsPdf(ProgramState& state);

// The destination an output asks for.
struct DestinationRequest {
  formatter::Destination printTo = formatter::Destination::printer;
  std::string port;      // "LPT1" to "LPT3"
  std::string extension; // of the disk file, "TWO"
  std::string prompt;    // of the output dialog
  // A new screen file is made with the destination; otherwise the driver
  // makes it when it is ready to write.
  bool createScreenFile = true;
};

enum class Opened {
  refused,   // the user did not confirm the destination
  opened,    // ready to be written
  showAgain, // Screen: the screen file of the previous output is still valid
};

// Prepares the destination of `request` and makes it the output's: the
// printer question and the port, the screen file, or the output dialog.
Opened OpenDestination(ProgramState& state, const DestinationRequest& request);

// The writer of the output's destination.
platform::TextWriter& OutputWriter(ProgramState& state);

// An output that is not to be kept: nothing of it remains, and no screen
// file is ready to be shown again.
void DropOutput(ProgramState& state);

// A progress box at row boxRow, starting at column 23 or as far left as a
// long text needs to fit on the screen.
void ShowStatusBox(ProgramState& state, const std::string& text);

extern const char* const kPreparingScreenFile;

// The notice that the text ended before the start page or scene (`ended`,
// one of the texts of start_messages.h): nothing was printed. Waits for Esc.
void ShowNothingPrintedNotice(ProgramState& state, std::string_view ended);

// How an output that a driver made ended.
enum class Made {
  written,        // complete: closed and kept (the screen file shown)
  nothingWritten, // the text ended before the start: a screen or disk file is dropped
  backToOptions,  // dropped; the option screen again
  endRun,         // dropped; the run ends
};

// A driver of RunOutputs: what is its own in each pass of the output run.
class OutputDriver {
public:
  virtual ~OutputDriver() = default;

  // The option screen, its refresh pass and then the user's. Returns whether
  // the user acted on any option.
  virtual bool RunOptions() = 0;
  // The options the user started printing with. False after the notice that
  // sends the user back to them; otherwise the screen under the destination
  // questions is made ready.
  virtual bool AcceptOptions() = 0;
  virtual DestinationRequest Destination() = 0;
  // Writes the output into `out` (the destination is state.output.printTo).
  virtual Made Make(platform::TextWriter& out) = 0;
  // Removes what the driver kept from one output to the next (work files).
  virtual void Cleanup() {}
  // What the viewer of this driver's screen file offers besides paging (the
  // prompter's live view); nothing by default.
  virtual std::function<void()> ViewerAction() { return {}; }

protected:
  OutputDriver(int boxRow, const char* what) : boxRow_(boxRow), what_(what) {}

private:
  friend void RunOutputs(ProgramState& state, OutputDriver& driver);
  int boxRow_;       // where the boxes of the run stand
  const char* what_; // "two-column", as in "Do another two-column output"
};

// The output run: options pass after options pass, each opening the
// destination the user chose, making the output, closing it, showing a
// screen file and asking whether to do another output of the same source,
// until the user leaves or answers no. Then everything of the run is closed
// and removed. The driver has set its start values.
void RunOutputs(ProgramState& state, OutputDriver& driver);

} // namespace shell
