#include "output/places.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "formatter/work_files.h"
#include "output/output_names.h"
#include "platform/system/dos_path.h"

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
  if (drawn != nullptr && drawn->MissingGlyphs() > 0) return {kMissingGlyphsNotice, {}};
  return {};
}

// The lines of the regular file `path`, or -1 for anything else.
std::int64_t LinesOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::int64_t lines = 0;
  char buffer[1 << 16];
  for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    lines += std::count(buffer, buffer + n, '\n');
  std::fclose(file);
  return lines;
}

} // namespace

std::string CountOf(std::uint64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

bool FilePlace::Open(const Request& request, int& error) {
  return OpenPath(request, request.path, error);
}

bool FilePlace::OpenPath(const Request& request, const std::string& path, int& error) {
  interactive_ = request.interactive;
  path_ = path == "-" && interactive_ ? "./-" : path;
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
  Ended ended = Drawn(Pdf());
  if (path_ == "-") return ended;
  // A PDF is its sheets; a text file, whose pages are empty lines to the
  // page length, its lines.
  ended.made = "Wrote " + std::string(platform::DosBaseName(path_));
  if (const pdf::PdfDocument* drawn = Pdf(); drawn != nullptr) {
    ended.made += ": " + CountOf(static_cast<std::uint64_t>(drawn->Pages()), "page");
  } else if (const std::int64_t lines = LinesOf(path_); lines >= 0) {
    ended.made += ": " + CountOf(static_cast<std::uint64_t>(lines), "line");
  }
  return ended;
}

void FilePlace::Drop() {
  disk_.Discard();
  file_.Discard();
}

bool PrinterPlace::Open(const Request& request, int& error) {
  const PrinterCheck& check = request.printer;
  portName_ = check.port;
  spoolerWait_ = request.spoolerWait;
  error = 0;
  if (check.route == PrinterRoute::port)
    // False when the wait for a pipe's reader was abandoned.
    return platform::OpenPrinterPort(check.port, port_, request.portWait);
  job_.Open(check.route, check.target.path, request.pdfSettings, port_);
  DrawWithScript(request, *job_.Pdf());
  return true;
}

int PrinterPlace::PagesMade() {
  if (const pdf::PdfDocument* drawn = job_.Pdf(); drawn != nullptr) return drawn->Pages();
  return static_cast<int>(port_.FormFeeds());
}

Ended PrinterPlace::End(Ending ending) {
  // Every page a printer gets ends in a form feed, also in its PDF.
  const std::uint64_t pages = port_.FormFeeds();
  port_.Close();
  const std::string printed = "Printed " + CountOf(pages, "page") + " on " + portName_;
  if (!job_.IsOpen()) return {{}, ending == Ending::made ? printed : std::string()};
  // An abandoned job is cancelled before anything of it is handed over;
  // one that ended before its start page is handed over as it is.
  if (ending == Ending::abandoned || ending == Ending::failed) {
    job_.Cancel();
    return {};
  }
  std::string error;
  const bool spooled = job_.Spooled();
  const Handed handed = job_.Complete(error, spoolerWait_);
  if (handed == Handed::refused) return {error, {}};
  if (handed != Handed::taken) return {};
  Ended ended;
  if (job_.MissingGlyphs() > 0) ended.notice = kMissingGlyphsNotice;
  if (ending == Ending::made) {
    ended.made = printed;
    if (spooled) {
      const std::string id = job_.RequestId();
      ended.made = "Sent to lp" + (id.empty() ? std::string() : ", request id " + id);
    }
  }
  return ended;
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
