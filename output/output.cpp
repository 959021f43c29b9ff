#include "output/output.h"

#include <cerrno>

#include "formatter/work_files.h"
#include "pdf/pdf_module.h"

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

bool Output::Open(const Request& request) {
  if (open_) Drop();
  request_ = request;
  openError_ = 0;
  switch (request.destination) {
  case Destination::file:
  case Destination::standardOutput:
    if (!OpenFile()) return false;
    break;
  case Destination::printer:
    if (!OpenPrinter()) return false;
    break;
  case Destination::screenFile:
    OpenScreenFile();
    break;
  }
  open_ = true;
  return true;
}

bool Output::OpenFile() {
  if (request_.interactive) {
    disk_.Open(request_.path);
    if (request_.pdf) {
      disk_.DrawAsPdf(request_.pdfSettings);
      DrawWithScript(*disk_.Pdf());
    }
    return true;
  }
  const std::string path = request_.destination == Destination::standardOutput ? "-" : request_.path;
  if (!file_.Open(path)) {
    openError_ = errno;
    return false;
  }
  file_.Writer().SetPrinter(false);
  file_.Writer().SetPlace({1, 20});
  if (request_.pdf) {
    file_.DrawAsPdf(request_.pdfSettings);
    DrawWithScript(*file_.Pdf());
  }
  return true;
}

bool Output::OpenPrinter() {
  const PrinterCheck& check = request_.printer;
  if (check.route == PrinterRoute::port)
    // False when the wait for a pipe's reader was abandoned.
    return platform::OpenPrinterPort(check.port, printer_, request_.portWait);
  printerPdf_.Open(check.route, check.target.path, request_.pdfSettings, printer_);
  DrawWithScript(*printerPdf_.Pdf());
  return true;
}

void Output::OpenScreenFile() {
  DiscardScreenFile();
  // A screen output has no folder of its own.
  screenFile_ = formatter::CreateWorkFile(".vue", screenWriter_, "");
  screenWriter_.SetPlace({7, 3});
}

void Output::DrawWithScript(pdf::PdfDocument& writer) {
  const formatter::ScriptSettings* script = request_.script;
  if (script == nullptr) return;
  // The script is read by the time the first row is drawn: its page length
  // and heading are known then.
  writer.BeforeFirstRow([&writer, script, title = request_.pdfSettings.title] {
    writer.SetGridLines(script->pageLength);
    writer.SetEncoding(script->encoding.Utf8() ? pdf::TextEncoding::utf8 : pdf::TextEncoding::cp437);
    writer.SetTitle(PdfTitle(script->heading, title));
  });
}

platform::TextWriter& Output::Writer() {
  switch (request_.destination) {
  case Destination::printer:
    return printer_;
  case Destination::screenFile:
    return screenWriter_;
  case Destination::file:
  case Destination::standardOutput:
    break;
  }
  return request_.interactive ? disk_.Writer() : file_.Writer();
}

pdf::PdfDocument* Output::Pdf() {
  switch (request_.destination) {
  case Destination::printer:
    return printerPdf_.Pdf();
  case Destination::screenFile:
    return nullptr;
  case Destination::file:
  case Destination::standardOutput:
    break;
  }
  return request_.interactive ? disk_.Pdf() : file_.Pdf();
}

Ended Output::End(Ending ending) {
  if (!open_) return {};
  open_ = false;
  switch (request_.destination) {
  case Destination::printer:
    return EndPrinter(ending);
  case Destination::screenFile:
    screenWriter_.Close();
    return {};
  case Destination::file:
  case Destination::standardOutput:
    break;
  }
  if (ending != Ending::made) {
    if (request_.interactive)
      disk_.Discard();
    else
      file_.Discard();
    return {};
  }
  if (request_.interactive)
    disk_.Commit();
  else
    file_.Commit();
  const pdf::PdfDocument* drawn = Pdf();
  if (drawn != nullptr && drawn->MissingGlyphs() > 0) return {kMissingGlyphsNotice};
  return {};
}

Ended Output::EndPrinter(Ending ending) {
  printer_.Close();
  if (!printerPdf_.IsOpen()) return {};
  // An abandoned job is cancelled before anything of it is handed over;
  // one that ended before its start page is handed over as it is.
  if (ending == Ending::abandoned || ending == Ending::failed) {
    printerPdf_.Cancel();
    return {};
  }
  std::string error;
  const Handed handed = printerPdf_.Complete(error, request_.spoolerWait);
  if (handed == Handed::refused) return {error};
  if (handed == Handed::taken && printerPdf_.MissingGlyphs() > 0) return {kMissingGlyphsNotice};
  return {};
}

void Output::Drop() {
  open_ = false;
  printer_.Close();
  printerPdf_.Cancel();
  disk_.Discard();
  file_.Discard();
}

void Output::DiscardScreenFile() {
  screenWriter_.Discard();
  screenFile_.Remove();
}

} // namespace output
