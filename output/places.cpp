#include "output/places.h"

#include <cerrno>

#include "formatter/work_files.h"
#include "output/output_names.h"

namespace output {

void DrawWithScript(const Request& request, pdf::PdfDocument& writer) {
  const formatter::ScriptSettings* script = request.script;
  if (script == nullptr) return;
  // The script is read by the time the first row is drawn: its page length
  // and heading are known then.
  writer.BeforeFirstRow([&writer, script, title = request.pdfSettings.title] {
    writer.SetGridLines(script->pageLength);
    writer.SetEncoding(script->encoding.Utf8() ? pdf::TextEncoding::utf8 : pdf::TextEncoding::cp437);
    writer.SetTitle(PdfTitle(script->heading, title));
  });
}

namespace {

// What the end of a PDF has to tell.
Ended Drawn(const pdf::PdfDocument* drawn) {
  if (drawn != nullptr && drawn->MissingGlyphs() > 0) return {kMissingGlyphsNotice};
  return {};
}

} // namespace

bool FilePlace::Open(const Request& request, int& error) {
  return OpenPath(request, request.path, error);
}

bool FilePlace::OpenPath(const Request& request, const std::string& path, int& error) {
  interactive_ = request.interactive;
  if (interactive_) {
    disk_.Open(path);
    if (request.pdf) {
      disk_.DrawAsPdf(request.pdfSettings);
      DrawWithScript(request, *disk_.Pdf());
    }
    return true;
  }
  if (!file_.Open(path)) {
    error = errno;
    return false;
  }
  file_.Writer().SetPrinter(false);
  file_.Writer().SetPlace(platform::place::batchWriteOutput);
  if (request.pdf) {
    file_.DrawAsPdf(request.pdfSettings);
    DrawWithScript(request, *file_.Pdf());
  }
  return true;
}

Ended FilePlace::End(Ending ending) {
  if (ending != Ending::made) {
    Drop();
    return {};
  }
  if (interactive_)
    disk_.Commit();
  else
    file_.Commit();
  return Drawn(Pdf());
}

void FilePlace::Drop() {
  disk_.Discard();
  file_.Discard();
}

bool PrinterPlace::Open(const Request& request, int& error) {
  const PrinterCheck& check = request.printer;
  spoolerWait_ = request.spoolerWait;
  error = 0;
  if (check.route == PrinterRoute::port)
    // False when the wait for a pipe's reader was abandoned.
    return platform::OpenPrinterPort(check.port, port_, request.portWait);
  job_.Open(check.route, check.target.path, request.pdfSettings, port_);
  DrawWithScript(request, *job_.Pdf());
  return true;
}

Ended PrinterPlace::End(Ending ending) {
  port_.Close();
  if (!job_.IsOpen()) return {};
  // An abandoned job is cancelled before anything of it is handed over;
  // one that ended before its start page is handed over as it is.
  if (ending == Ending::abandoned || ending == Ending::failed) {
    job_.Cancel();
    return {};
  }
  std::string error;
  const Handed handed = job_.Complete(error, spoolerWait_);
  if (handed == Handed::refused) return {error};
  if (handed == Handed::taken && job_.MissingGlyphs() > 0) return {kMissingGlyphsNotice};
  return {};
}

void PrinterPlace::CancelPdf() {
  // The port writes into the job's PDF: it lets go of it before the PDF
  // goes, and nothing more is sent to a job that is cancelled.
  if (job_.IsOpen()) port_.Discard();
  job_.Cancel();
}

void PrinterPlace::Drop() {
  port_.Close();
  job_.Cancel();
}

bool ScreenFilePlace::Open(const Request&, int&) {
  Discard();
  // A screen output has no folder of its own.
  file_ = formatter::CreateWorkFile(".vue", writer_, "");
  writer_.SetPlace(platform::place::writeScreenFile);
  return true;
}

Ended ScreenFilePlace::End(Ending) {
  writer_.Close();
  return {};
}

void ScreenFilePlace::Discard() {
  writer_.Discard();
  file_.Remove();
}

} // namespace output
