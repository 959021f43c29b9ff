/*
 * Routes one output at a time to the place that handles its destination. Open drops whatever is
 * still open, picks a Place through PlaceOf and remembers it in current_; Writer, Pdf, PagesMade
 * and End then forward to it. Places are created on first use and kept in places_ for later
 * outputs. current_ is not cleared by End, so Writer and Pdf still reach the last place until the
 * next Open.
 */
#include "output/output.h"

#include <cerrno>

#include "output/places.h"
#include "pdf/pdf_module.h"
#include "platform/system/dos_path.h"

namespace output {

PrinterCheck CheckPrinter(const std::string& port) {
  PrinterCheck check;
  check.port = port;
  check.target = platform::PrinterPortOf(port);
  check.reach = platform::ReachPrinterPort(check.target);
  // Where no port leads to a printer, the print spooler takes the job.
  check.route = RouteOf(check.target, check.reach);
  return check;
}

std::string UnreachablePrinterNotice(const PrinterCheck& check) {
  // The variable comes first: a long path is cut at the end of the box.
  return "Set " + check.target.variable +
         " to a printer: " + (check.reach == platform::PortReach::missing ? "none at " : "can't open ") +
         check.target.path;
}

bool PdfAvailable(std::string& why) {
  return pdf::PdfModuleLoads(why);
}

const char* PdfUnavailableNotice() {
  return pdf::kPdfUnavailableNotice;
}

Output::Output() = default;
// Defined here because destroying a unique_ptr<Place> needs the complete type, which output.h only
// declares in advance.
Output::~Output() = default;

Place& Output::PlaceOf(Destination destination) {
  std::unique_ptr<Place>& place = places_[static_cast<int>(destination)];
  if (!place) {
    switch (destination) {
    case Destination::file:
      place = std::make_unique<FilePlace>();
      break;
    case Destination::standardOutput:
      place = std::make_unique<StandardOutputPlace>();
      break;
    case Destination::printer:
      place = std::make_unique<PrinterPlace>();
      break;
    case Destination::screenFile:
      place = std::make_unique<ScreenFilePlace>();
      break;
    }
  }
  return *place;
}

PrinterPlace& Output::PrinterOf() {
  // The cast holds because PlaceOf puts nothing but a PrinterPlace in this slot.
  return static_cast<PrinterPlace&>(PlaceOf(Destination::printer));
}

ScreenFilePlace& Output::ScreenFileOf() {
  return static_cast<ScreenFilePlace&>(PlaceOf(Destination::screenFile));
}

bool Output::Open(const Request& request) {
  if (open_) Drop();
  openError_ = 0;
  current_ = &PlaceOf(request.destination);
  name_ = request.destination == Destination::standardOutput ? "standard output"
                                                             : std::string(platform::DosBaseName(request.path));
  open_ = current_->Open(request, openError_);
  return open_;
}

platform::TextWriter& Output::Writer() {
  return current_ != nullptr ? current_->Writer() : Printer();
}

pdf::PdfDocument* Output::Pdf() {
  return current_ != nullptr ? current_->Pdf() : nullptr;
}

int Output::PagesMade() {
  // Once End or Drop has run the answer is -1 as well, so a caller that wants the count must ask
  // before ending the output.
  return open_ && current_ != nullptr ? current_->PagesMade() : -1;
}

Ended Output::End(Ending ending) {
  if (!open_) return {};
  // Cleared before the place ends, so a second End returns an empty Ended, even if the first one
  // threw.
  open_ = false;
  return current_->End(ending);
}

// Reaches places made for earlier outputs too, not just current_, and creates none that were never
// used.
void Output::Drop() {
  open_ = false;
  // The printer first: a spooler at work is ended before any file goes.
  for (const Destination destination : {Destination::printer, Destination::file, Destination::standardOutput})
    if (places_[static_cast<int>(destination)]) places_[static_cast<int>(destination)]->Drop();
}

platform::TextWriter& Output::Printer() {
  return PrinterOf().Port();
}

void Output::CancelPrinterPdf() {
  PrinterOf().CancelPdf();
}

const std::string& Output::ScreenFilePath() {
  return ScreenFileOf().Path();
}

void Output::DiscardScreenFile() {
  ScreenFileOf().Discard();
}

} // namespace output
