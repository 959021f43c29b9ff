/*
 * Chooses where a printer job goes and carries one that becomes a PDF to the port's file or to
 * `lp`. Open makes the PDF and hooks it to the printer's writer, which has to be closed before
 * Complete. Complete then puts the port's file in place, or finishes a temporary file and runs
 * `lp` on it, while Cancel drops whatever was begun. Both routes share open_, which marks the job
 * as open and points to a PDF owned by file_ or pdf_, so it is cleared before either lets go.
 */
#include "output/printer_job.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/output_names.h"
#include "pdf/pdf_module.h"
#include "platform/system/fatal_error.h"

namespace output {

namespace {

constexpr platform::ErrorPlace kPlace = platform::place::startPdfPrinter;

// The first line of a command's error output, without its line end,
// control characters as blanks and leading and trailing blanks dropped.
std::string FirstLine(const std::string& said) {
  constexpr std::size_t kLongest = 200;
  std::string line;
  for (const char ch : said) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      // A line of nothing but blanks is passed over, so "\r\nlp: error\n" gives "lp: error".
      if (line.find_first_not_of(' ') != std::string::npos) break;
      line.clear();
    } else if (line.size() < kLongest) {
      line += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    }
  }
  const std::size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return line.substr(from, line.find_last_not_of(' ') - from + 1);
}

} // namespace

bool SpoolerAvailable() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string dirs = path;
  // The bound is inclusive so that an empty last entry counts: in "/bin:" the second round starts
  // at 5, the size, and looks in the current folder, as for every empty entry.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end == start ? "." : dirs.substr(start, end - start);
    if (::access((dir + "/lp").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

PrinterRoute RouteOf(const platform::PrinterPortTarget& target, platform::PortReach reach) {
  if (target.mapped && NamesPdf(target.path)) return PrinterRoute::pdfFile;
  // The PATH is searched last, only for an unmapped port that is missing.
  if (!target.mapped && reach == platform::PortReach::missing && SpoolerAvailable())
    return PrinterRoute::spooler;
  return PrinterRoute::port;
}

// Three copies titled "Act One" with no destination set give lp, -n, 3, -t, Act One.
std::vector<std::string> SpoolerCommand(const std::string& title, int copies) {
  std::vector<std::string> args = {"lp"};
  // The PDF holds one copy: the spooler makes the others.
  if (copies > 1) {
    args.emplace_back("-n");
    args.emplace_back(std::to_string(copies));
  }
  if (const char* name = std::getenv("FOLIOFRAME_PRINTER"); name != nullptr && *name != '\0') {
    args.emplace_back("-d");
    args.emplace_back(name);
  }
  if (!title.empty()) {
    args.emplace_back("-t");
    args.emplace_back(title);
  }
  return args;
}

void PdfPrinterJob::Open(PrinterRoute route, const std::string& portPath, const pdf::PdfSettings& settings,
                         platform::TextWriter& printer) {
  // A job left from before goes first, with its `lp` if that still runs, since the members below
  // are used again.
  Cancel();
  route_ = route;
  if (route == PrinterRoute::pdfFile) {
    if (!file_.Open(portPath))
      throw platform::FatalError{platform::dosPrinterFailure, kPlace, portPath, errno};
    file_.DrawAsPdf(settings);
    open_ = file_.Pdf();
  } else {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/folioframe-XXXXXX.pdf";
    // The 4 is the length of ".pdf", which follows the X's.
    const int fd = spooled_.CreateUnique(pattern, 4);
    if (fd < 0) throw platform::FatalError{platform::dosPrinterFailure, kPlace, pattern, errno};
    spooledWriter_.Attach(fd, pattern, true);
    pdf_ = pdf::MakePdfDocument(settings, spooledWriter_);
    open_ = pdf_.get();
  }
  // Every failure writing the PDF is the printer's.
  platform::TextWriter& file = route == PrinterRoute::pdfFile ? file_.File() : spooledWriter_;
  file.SetPrinter(true);
  file.SetPlace(platform::place::writePrinter);
  printer.AttachSink(*open_, portPath);
  printer.SetPrinter(true);
  printer.SetPlace(platform::place::writePrinter);
}

Handed PdfPrinterJob::Complete(std::string& error, const SpoolerWait& wait) {
  if (open_ == nullptr) return Handed::taken;
  pdf::PdfDocument& writer = *open_;
  // From here IsOpen and Spooled are false, so a caller that wants to know the route asks before
  // completing.
  open_ = nullptr;
  if (route_ == PrinterRoute::pdfFile) {
    file_.Commit();
    missingGlyphs_ = writer.MissingGlyphs();
    return Handed::taken;
  }
  // The order matters: the PDF writes its end while its writer is still open, and title, copies
  // and glyph count are read before reset() destroys what `writer` refers to. The file is closed
  // before `lp` gets it.
  pdf_->Finish();
  missingGlyphs_ = writer.MissingGlyphs();
  const std::string title = writer.Title();
  const int copies = writer.CopiesAsked();
  pdf_.reset();
  spooledWriter_.Close();
  // The spooler reads the job on its standard input; what it says on its
  // outputs comes back instead of landing on the program's screen: the
  // request id of a job it took, the first line of why it refused one.
  const std::vector<std::string> args = SpoolerCommand(title, copies);
  const int failed = spooler_.Start(args, spooled_.Path());
  if (failed != 0) {
    spooled_.Remove();
    error = std::string("The print spooler could not be started: ") + std::strerror(failed);
    return Handed::refused;
  }
  const char* destination = std::getenv("FOLIOFRAME_PRINTER");
  bool ended = true;
  if (wait) {
    ended = wait(destination != nullptr ? destination : "", spooler_);
  } else {
    while (!spooler_.Poll()) {
      // Without a `wait` nothing can cancel the job: this sleeps until `lp` says something or it
      // is time to look again.
      std::vector<pollfd> watched = spooler_.Watched();
      ::poll(watched.data(), watched.size(), spooler_.LookAgainMs());
    }
  }
  if (!ended) {
    // `lp` is ended before its input file is removed.
    spooler_.End();
    spooled_.Remove();
    return Handed::cancelled;
  }
  spooled_.Remove();
  const int status = spooler_.Status();
  // An `lp` killed by a signal has no exit code and counts as a refusal too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string said = FirstLine(spooler_.ErrorOutput());
    error = said.empty() ? "The print spooler did not take the job." : "Not printed: " + said;
    return Handed::refused;
  }
  return Handed::taken;
}

std::string SpoolerRequestId(const std::string& said) {
  constexpr std::string_view kSays = "request id is ";
  const std::size_t at = said.find(kSays);
  if (at == std::string::npos) return {};
  const std::size_t from = at + kSays.size();
  // The id runs to the first blank or control character, "office-12" in "request id is office-12
  // (1 file(s))"; the cast keeps bytes above 127 from comparing as negative.
  std::size_t to = from;
  while (to < said.size() && static_cast<unsigned char>(said[to]) > ' ' && said[to] != 127) ++to;
  return said.substr(from, to - from);
}

std::string PdfPrinterJob::RequestId() const {
  return SpoolerRequestId(spooler_.StandardOutput());
}

void PdfPrinterJob::Cancel() {
  // Works at any stage, also with no job open. The PDF goes before the writer it draws into;
  // missingGlyphs_ keeps the count of the last complete job.
  spooler_.End();
  open_ = nullptr;
  pdf_.reset();
  file_.Discard();
  spooledWriter_.Discard();
  spooled_.Remove();
}

} // namespace output
