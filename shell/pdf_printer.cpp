/*
 * Chooses how a print job travels and carries it out as a PDF where the printer port is not the
 * way. RouteOf picks the route, Open starts a PDF document behind the caller's printer writer, and
 * Complete ends it. On the file route the PDF stays at the port's path; on the spooler route it is
 * a temporary file fed to lp and then removed. A non-null open_ marks a job in progress, and
 * Cancel drops the job at whatever stage it is.
 */
#include "shell/pdf_printer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fatal_error.h"

extern char** environ;

namespace shell {

namespace {

constexpr platform::ErrorPlace kPlace = platform::place::startPdfPrinter;

// The first line of what is read from `fd` to its end, without its line
// end, control characters as blanks and leading and trailing blanks dropped;
// the rest is read and left.
std::string FirstLine(int fd) {
  constexpr std::size_t kLongest = 200;
  std::string line;
  bool ended = false;
  char buffer[4096];
  // Reading goes on after the line is complete: a child still writing would otherwise block on a
  // full pipe, and Complete waits for that child to exit.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !ended; ++i) {
      // Unsigned, so that bytes from 128 up, as in UTF-8 text, are kept; as negative chars they
      // would pass the test below 32 and turn into blanks.
      const auto c = static_cast<unsigned char>(buffer[i]);
      if (c == '\n') {
        // A line of nothing but blanks does not count. With "\n \nlp: refused\n" the first two
        // line ends clear the text and the third ends it, giving "lp: refused".
        ended = !line.empty() && line.find_first_not_of(' ') != std::string::npos;
        if (!ended) line.clear();
      } else if (line.size() < kLongest) {
        line += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
      }
    }
  }
  const std::size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return line.substr(from, line.find_last_not_of(' ') - from + 1);
}

} // namespace

// Walks PATH by hand, looking for the name posix_spawnp is later given. An unset PATH counts as no
// spooler.
bool SpoolerAvailable() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string dirs = path;
  // The bound includes the size itself, so a trailing colon still yields its empty entry: in
  // "/bin:" the second round starts at 5, the length, and looks in the current directory.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end == start ? "." : dirs.substr(start, end - start);
    if (::access((dir + "/lp").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The order matters: a mapped port goes to a PDF or to the port, never to the spooler, even when
// it is missing. PATH is searched last, only for an unmapped port that is missing.
PrinterRoute RouteOf(const platform::PrinterPortTarget& target, platform::PortReach reach) {
  if (target.mapped && NamesPdf(target.path)) return PrinterRoute::pdfFile;
  if (!target.mapped && reach == platform::PortReach::missing && SpoolerAvailable())
    return PrinterRoute::spooler;
  return PrinterRoute::port;
}

// No file is named, so lp takes the job from standard input. The arguments go to the program
// without a shell, so a title with blanks or quotes stays one argument.
std::vector<std::string> SpoolerCommand(const std::string& title) {
  std::vector<std::string> args = {"lp"};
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

// Who owns the document depends on the route: file_ on the file route, pdf_ on the spooler's.
// open_ only points at it. A file that cannot be opened or created throws FatalError.
void PdfPrinterJob::Open(PrinterRoute route, const std::string& portPath, const pdf::PdfSettings& settings,
                         platform::TextWriter& printer) {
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
    // The 4 is the length of ".pdf", the part of the pattern that follows the six X.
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

// Returns true at once when no job is open. False comes with a message in `error`, and only from
// the spooler route.
bool PdfPrinterJob::Complete(std::string& error) {
  if (open_ == nullptr) return true;
  pdf::PdfDocument& writer = *open_;
  // Cleared before the work, so a second call does not print the job again; the reference above
  // still reaches the document.
  open_ = nullptr;
  if (route_ == PrinterRoute::pdfFile) {
    file_.Commit();
    missingGlyphs_ = writer.MissingGlyphs();
    return true;
  }
  pdf_->Finish();
  missingGlyphs_ = writer.MissingGlyphs();
  // Title and missing glyphs are taken before the reset destroys the document. The document goes
  // before the writer it draws into is closed, and both before lp opens the file by its path.
  const std::string title = writer.Title();
  pdf_.reset();
  spooledWriter_.Close();
  // The spooler reads the job on its standard input; what it says on its
  // own output would land on the program's screen. Its error output comes
  // back through a pipe: the first line says why it refused a job.
  int errors[2] = {-1, -1};
  // Without a pipe the job is still sent: the error output then goes to /dev/null and a refusal
  // gets the general message.
  if (::pipe2(errors, O_CLOEXEC) != 0) errors[0] = errors[1] = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, spooled_.Path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errors[1] >= 0)
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = SpoolerCommand(title);
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
  // returns. The list ends with a null pointer, as the exec family requires.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go first; while it is open, FirstLine would never
  // see the end of the pipe.
  if (errors[1] >= 0) ::close(errors[1]);
  const std::string said = errors[0] >= 0 ? FirstLine(errors[0]) : std::string();
  if (errors[0] >= 0) ::close(errors[0]);
  int status = 0;
  // `child` is a process of ours only after a successful spawn. The file is removed after the
  // wait, once lp is done with its input.
  if (spawned == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  spooled_.Remove();
  if (spawned != 0) {
    // posix_spawnp returns the error number itself, so errno is not consulted.
    error = std::string("The print spooler could not be started: ") + std::strerror(spawned);
    return false;
  }
  // An lp ended by a signal counts as a refusal, just like a nonzero exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = said.empty() ? "The print spooler did not take the job." : "Not printed: " + said;
    return false;
  }
  return true;
}

// Also runs with nothing open, since Open calls it first. The document is destroyed before the
// writer it refers to is discarded.
void PdfPrinterJob::Cancel() {
  open_ = nullptr;
  pdf_.reset();
  file_.Discard();
  spooledWriter_.Discard();
  spooled_.Remove();
}

} // namespace shell
