// Printer jobs that become a PDF.
//
// A printer port mapped to a file whose name ends in ".pdf"
// (FOLIOFRAME_LPT1=/path/out.pdf) receives each job as a PDF, which takes the
// place of the file once the job is complete. Where no port leads to a
// printer (the port is not mapped and no /dev/lpN is there) but a print
// spooler is installed (`lp` on the PATH), every job is drawn as a PDF and
// handed to `lp` when it is complete, to the destination named by
// FOLIOFRAME_PRINTER or else the spooler's default. A job cancelled before
// it is complete leaves nothing: no file is replaced, nothing is handed over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/file_output.h"
#include "pdf/pdf_document.h"
#include "platform/system/child_process.h"
#include "platform/system/printer_port.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace output {

enum class PrinterRoute {
  port,    // the bytes go to the port as they are
  pdfFile, // the port's file gets a PDF
  spooler, // a PDF for the print spooler
};

// Where a job for `target` goes; `reach` is what ReachPrinterPort found.
PrinterRoute RouteOf(const platform::PrinterPortTarget& target, platform::PortReach reach);

// Whether a print spooler's `lp` is on the PATH.
bool SpoolerAvailable();

// The arguments of the spooler's command for a job: "lp"; "-n" and the
// copies where more than one are asked for (the PDF holds one); "-d" NAME
// where FOLIOFRAME_PRINTER names the destination; "-t" and the job's title
// (the PDF's) where it has one.
std::vector<std::string> SpoolerCommand(const std::string& title, int copies = 1);

// The request id in what the spooler's `lp` says on its standard output
// when it takes a job, "request id is office-12 (1 file(s))"; empty where
// it says no such thing.
std::string SpoolerRequestId(const std::string& said);

// How a complete job went.
enum class Handed {
  taken,     // in place, or taken by the spooler
  refused,   // the spooler did not take it
  cancelled, // cancelled while the spooler had it: it was ended
};

// Waits while the spooler's `lp` (to `destination`, empty for its default)
// takes a job; false when the job is to be cancelled before it has ended.
using SpoolerWait = std::function<bool(const std::string& destination, platform::ChildProcess& lp)>;

class PdfPrinterJob {
public:
  // Opens a job for `route` (pdfFile or spooler): what `printer` receives
  // from now on, until it is closed, is drawn as a PDF. A file that cannot be
  // made is the printer failure of the run time.
  void Open(PrinterRoute route, const std::string& portPath, const pdf::PdfSettings& settings,
            platform::TextWriter& printer);
  bool IsOpen() const { return open_ != nullptr; }
  pdf::PdfDocument* Pdf() { return open_; }
  // The job is complete (`printer` closed): the PDF takes the place of the
  // port's file, or is handed to the spooler while `wait` waits for it.
  // When the spooler refused it, `error` says why, in the spooler's own
  // words where it gave them; a job cancelled in the wait is ended with the
  // spooler's process group.
  Handed Complete(std::string& error, const SpoolerWait& wait);
  // The job goes to the print spooler.
  bool Spooled() const { return open_ != nullptr && route_ == PrinterRoute::spooler; }
  // The spooler's name for the last job it took ("office-12", from its
  // "request id is office-12 (1 file(s))"); empty where it said none.
  std::string RequestId() const;
  // Characters of the last complete job drawn as the missing-glyph box.
  std::uint64_t MissingGlyphs() const { return missingGlyphs_; }
  // Nothing of the job is kept; a spooler still running is ended.
  void Cancel();

private:
  PrinterRoute route_ = PrinterRoute::port;
  FileOutput file_;                      // the port's PDF file, replaced when complete
  platform::TempFile spooled_;            // the spooler's job
  platform::TextWriter spooledWriter_;    // writes spooled_
  platform::ChildProcess spooler_;        // lp, while it takes the job
  std::unique_ptr<pdf::PdfDocument> pdf_; // the spooler's PDF, into spooledWriter_
  pdf::PdfDocument* open_ = nullptr;      // the job's PDF, while it is open
  std::uint64_t missingGlyphs_ = 0;
};

} // namespace output
