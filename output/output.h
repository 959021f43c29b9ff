// The output room: every place an output of the program goes, for the batch
// mode and the interactive program alike.
//
// One request names the destination and the form of the output (its bytes,
// or a PDF of them); one Output takes the bytes and ends in one way: made,
// abandoned, nothing to print, failed. Each kind of output has its default
// name here (output_names.h). What a destination needs to know (a file written aside and put in
// place only when complete, standard output, a printer port, a port mapped
// to a ".pdf" file, the print spooler, a PDF over any of those, the screen
// file of the interactive program) is decided here and nowhere else: the
// callers say where, and what they are told back.
//
// The room never draws on the screen. The interactive waits a printer needs
// ("Waiting for the printer at ...", "Sending to lp ...") reach it through
// platform::PortWait and SpoolerWait, which the screens fill.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formatter/script_settings.h"
#include "output/output_names.h"
#include "output/printer_job.h"
#include "pdf/pdf_document.h"
#include "platform/system/printer_port.h"
#include "platform/text/text_file.h"

namespace output {

enum class Destination {
  file,           // a disk file, written aside and put in place when complete
  standardOutput, // the batch mode's standard output, written as it goes
  printer,        // a printer port: its bytes, its ".pdf" file, or the print spooler
  screenFile,     // the interactive program's screen file, for the viewer
};
inline constexpr int kDestinations = 4;

// How an output is ended. Only a made output is kept (a printer's pages,
// once sent, stay sent).
enum class Ending { made, abandoned, nothingToPrint, failed };

// Where a job for a printer port would go, found out without writing
// anything (see platform::ReachPrinterPort and RouteOf).
struct PrinterCheck {
  std::string port = "LPT1"; // "LPT1" to "LPT3"
  platform::PrinterPortTarget target;
  platform::PortReach reach = platform::PortReach::reachable;
  PrinterRoute route = PrinterRoute::port;

  // The job is drawn as a PDF: for the port's ".pdf" file or the spooler.
  bool DrawsPdf() const { return route != PrinterRoute::port; }
  // Something takes the job: the spooler needs no port.
  bool Reachable() const { return route == PrinterRoute::spooler || reach == platform::PortReach::reachable; }
};
PrinterCheck CheckPrinter(const std::string& port);

// The notice for a port that leads nowhere: "Set FOLIOFRAME_LPT1 to a
// printer: none at /dev/lp0".
std::string UnreachablePrinterNotice(const PrinterCheck& check);

// Whether a PDF can be drawn: the drawing module loads. If not, `why` is one
// line that says so ("can't draw a PDF: ..."); PdfUnavailableNotice() is its
// short form for a notice box.
bool PdfAvailable(std::string& why);
const char* PdfUnavailableNotice();

struct Request {
  Destination destination = Destination::file;
  bool pdf = false; // drawn as a PDF (a printer's route decides that itself)

  std::string path; // a file's exact name
  // The interactive program's disk file: "-" is a file of that name, a file
  // that cannot be written aside is written in place, and a failure to make
  // it is a fatal error (the batch mode is told and says it itself).
  bool interactive = false;

  PrinterCheck printer;                      // the printer's port and route, as checked
  platform::PortWait* portWait = nullptr;    // while the port takes nothing; null blocks
  SpoolerWait spoolerWait;                   // while the spooler takes a job; empty blocks

  pdf::PdfSettings pdfSettings; // a PDF's paper and title
  // With a script, a PDF is drawn on the grid of its page length, in its
  // encoding and titled with its heading, as they stand when the first row
  // is drawn.
  const formatter::ScriptSettings* script = nullptr;
};

// What an output's end has to tell the user: the spooler's refusal, or the
// characters drawn as boxes (kMissingGlyphsNotice). Empty for nothing.
// `made` tells what a made output made: "Wrote NATURE.PDF: 3 pages",
// "Printed 9 pages on LPT1", "Sent to lp, request id office-12"; empty for
// any other end, and for the screen file, which the viewer shows.
struct Ended {
  std::string notice;
  std::string made;
};

// "1 page", "3 pages"; "1 line", "198 lines".
std::string CountOf(std::uint64_t count, const char* unit);

class Place;
class PrinterPlace;
class ScreenFilePlace;

class Output {
public:
  Output();
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens the destination of `request`; an output still open is dropped.
  // False when it cannot be opened: a batch file (OpenError() is its errno,
  // ENODEV for a name under /dev that is not there), or a printer port whose
  // wait was abandoned before it opened. A printer whose PDF cannot be made,
  // or an interactive file that cannot be, is a platform::FatalError.
  bool Open(const Request& request);
  int OpenError() const { return openError_; }
  bool IsOpen() const { return open_; }

  // Where the output's bytes go (the printer form of a PDF); before the
  // first output, the printer's writer, closed.
  platform::TextWriter& Writer();
  // The PDF drawn, if the output is one.
  pdf::PdfDocument* Pdf();
  // The pages the open output has made so far: the sheets of a PDF, the
  // pages sent to a printer port; -1 for a text file or the screen file,
  // whose pages are not counted.
  int PagesMade();
  // Name and extension of a batch file, or "standard output", for messages.
  const std::string& Name() const { return name_; }

  // Ends the output: a made one is put in place, handed on or closed; any
  // other is dropped, but for a printer's bytes sent already and the screen
  // file, which is closed for the viewer to show or its caller to drop.
  Ended End(Ending ending);
  // Nothing of an open file or printer job is kept; a spooler still running
  // is ended. The screen file is left alone.
  void Drop();

  // The printer port's writer, for the end codes of a program that ends on
  // a fatal error.
  platform::TextWriter& Printer();
  // The printer's PDF job is cancelled, a spooler still at work ended; the
  // port's writer of such a job is closed with it.
  void CancelPrinterPdf();
  // The screen file: the viewer reads it after the output.
  const std::string& ScreenFilePath();
  // Closes and deletes the screen file (a viewer that has it open closes it
  // first).
  void DiscardScreenFile();

private:
  Place& PlaceOf(Destination destination);
  PrinterPlace& PrinterOf();
  ScreenFilePlace& ScreenFileOf();

  // One place for each destination, made when it is first asked for; the
  // printer and the screen file outlive an output.
  std::unique_ptr<Place> places_[kDestinations];
  Place* current_ = nullptr;
  bool open_ = false;
  int openError_ = 0;
  std::string name_;
};

} // namespace output
