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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formatter/output_result.h"
#include "output/output.h"
#include "platform/system/printer_port.h"
#include "shell/program_state.h"

namespace shell {

// Finds out where a job for `port` goes (output::CheckPrinter); where
// nothing takes it, a notice names the device tried and the variable that
// maps the port, and false is returned before anything is written.
// Otherwise asks "Is your printer loaded and turned on?" and puts the screen
// back. On Y the printer is opened as state.out (only then: a port the user
// has not said is ready is never written) and true is returned. A port
// mapped to a ".pdf" file, or the print spooler where no port leads to a
// printer, gets the job as a PDF. With `wayOn`, the notice of a port that
// leads nowhere offers the keys of a PDF and a disk file, and the one
// pressed is put there (it is left alone for Enter and Esc).
bool PrinterReady(ProgramState& state, const std::string& port, formatter::Destination* wayOn = nullptr);
extern const char* const kWayOnHelp;

// Ends state.out as `ending` says and shows what its end has to tell (the
// spooler refused the job, characters drawn as boxes in a PDF). Returns
// what a made output made, to be told with the question after it.
std::string EndOutput(ProgramState& state, output::Ending ending);

// Shows "Folioframe is now preparing the screen file.".
void ShowPreparingScreenFile(ProgramState& state);

// The output dialog for `extension` with `prompt`, then the screen put back.
// A file chosen is opened as state.out (it takes the place of an earlier
// file of that name only when made), a PDF when `pdf` or when its name ends
// in ".pdf" (then state.output.diskIsPdf is set), and true is returned.
// The dialog refuses the files of `chained`, those the work files were made
// from (null: none known).
bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt, bool pdf,
                  const std::vector<formatter::ChainedFile>* chained = nullptr);

// The file the output being made replaces: the disk file chosen for it, or
// empty for the printer and the screen. A chain to it is refused.
std::string DiskOutputPath(const ProgramState& state);

// The destination an output asks for.
struct DestinationRequest {
  formatter::Destination printTo = formatter::Destination::printer;
  std::string port;                        // "LPT1" to "LPT3"
  output::Kind kind = output::Kind::twoColumn; // names the disk file
  std::string prompt;                      // of the output dialog
  // The screen's "preparing the screen file" box is shown with the
  // destination; otherwise the driver shows it when it is ready to write.
  bool preparingBox = true;
  // The option the destination is chosen with: the notice of a printer that
  // leads nowhere offers another destination, which then becomes it.
  formatter::Destination* chosen = nullptr;
  // The files the chain of the source led to when the work the output reuses
  // was done: the output dialog refuses them.
  const std::vector<formatter::ChainedFile>* chained = nullptr;
};

enum class Opened {
  refused,   // the user did not confirm the destination
  opened,    // ready to be written
  showAgain, // Screen: the screen file of the previous output is still valid
};

// Prepares the destination of `request` and makes it the output's: the
// printer question and the port, the screen file, or the output dialog.
Opened OpenDestination(ProgramState& state, const DestinationRequest& request);

// An output that is not to be kept: nothing of it remains, and no screen
// file is ready to be shown again.
void DropOutput(ProgramState& state);

// The marks of the older script `revisedFrom` (F4) on the script at
// `sourcePath`, which also names its first file, labelled with the date as
// the batch mode labels them; none when `revisedFrom` is empty. False after
// the notice why one of the two cannot be read: the option screen comes
// back.
bool ReadRevisionMarks(ProgramState& state, const std::string& revisedFrom, const std::string& sourcePath,
                       std::shared_ptr<const formatter::RevisedLines>& lines, std::string& label);

// A progress box at row boxRow, starting at column 23 or as far left as a
// long text needs to fit on the screen.
void ShowStatusBox(ProgramState& state, const std::string& text);

extern const char* const kPreparingScreenFile;

// The help line under the question whether to do another output, when the
// script has warnings: "2 warnings in NATURE.ASC: press <W> to read them."
std::string WarningsHelpText(std::uint64_t count, const std::string& sourceName);

// The lines under the question whether to do another output: what the
// output made, with the running time where it has one (on a line of its own
// where the two do not fit in one), then the warnings' line; none empty.
std::vector<std::string> OutcomeLines(const std::string& made, const std::string& note,
                                      const std::string& warnings);
// The key of that help line.
inline constexpr char kReadWarningsKey = 'W';
// The key that, at the same question, opens the script in the user's editor.
inline constexpr char kEditScriptKey = 'E';

// The script's warnings in the screen-file viewer, one a line as
// "FILE:LINE: message"; the screen is put back when the user leaves it.
void ShowWarningList(ProgramState& state, const formatter::ScriptWarnings& warnings);

// The notice that the text ended before the start page or scene (`ended`,
// an output result's cause): nothing was printed. Waits for Esc.
void ShowNothingPrintedNotice(ProgramState& state, std::string_view ended);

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
  // RunOutputs ends the output by the result: a made, abandoned or empty
  // one is closed and shown, options again go back to the option screen,
  // a failure ends the run; the notice of nothing to print is its own.
  virtual formatter::OutputResult Make(platform::TextWriter& out) = 0;
  // Removes what the driver kept from one output to the next (work files).
  virtual void Cleanup() {}
  // What the viewer of this driver's screen file offers besides paging (the
  // prompter's live view); nothing by default.
  virtual std::function<void()> ViewerAction() { return {}; }
  // The warnings of the script the outputs are made from, once read; null
  // when there is nothing to tell of it.
  virtual const formatter::ScriptWarnings* Warnings() { return nullptr; }
  // A line the run tells when an output is complete (the running time of a
  // two-column script); none by default.
  virtual std::string CompletedNote() { return {}; }
  // Keeps the options the user starts an output with in the state, with the
  // destination `printTo`, for the next output of this kind in the session.
  virtual void Remember(formatter::Destination printTo) = 0;
  // A disk file named "*.pdf" is drawn as a PDF: `on` while it is made, with
  // one copy as a disk file has; then (`on` false) the options as chosen.
  virtual void DiskPdf(bool on) = 0;
  // Whether the driver makes the next output from the script as it then is,
  // after the user changed it in the editor (SourceChanged is called then);
  // the editor is offered only where it does.
  virtual bool TakesChangedSource() const { return false; }
  virtual void SourceChanged() {}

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
