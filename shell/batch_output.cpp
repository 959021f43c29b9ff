#include "shell/batch_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/dos_path.h"
#include "platform/system/output_file.h"

namespace shell {

const char* const kMissingGlyphsNotice = "Characters that no installed font has show as boxes in the PDF.";

std::string PdfTitle(const std::string& heading, const std::string& sourceName) {
  const std::size_t first = heading.find_first_not_of(' ');
  if (first == std::string::npos) return sourceName;
  return heading.substr(first, heading.find_last_not_of(' ') - first + 1);
}

const char* const kPdfExtension = "PDF";

bool NamesPdf(const std::string& path) {
  return path.size() > 4 && platform::SameDosName(path.substr(path.size() - 4), ".pdf");
}

namespace {
constexpr std::string_view kPartialPrefix = ".folioframe-";
} // namespace

bool IsPartialOutputName(std::string_view name) {
  if (name.size() != kPartialPrefix.size() + 6 || name.substr(0, kPartialPrefix.size()) != kPartialPrefix)
    return false;
  for (char c : name.substr(kPartialPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool BatchOutput::Open(const std::string& path) {
  path_ = path;
  name_ = std::string(platform::DosBaseName(path));
  if (path == "-") {
    inPlace_ = true;
    name_ = "standard output";
    writer_.Attach(STDOUT_FILENO, "standard output", false);
    return true;
  }
  // A link is followed, so the file it names is the one replaced, or made
  // when it names none yet.
  if (!platform::FollowLinks(path, path_)) return false;
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe is written as it is; it cannot be replaced.
    inPlace_ = true;
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    writer_.Attach(fd, path, true);
    return true;
  }
  if (!exists && platform::InDeviceDirectory(path_)) {
    errno = ENODEV;
    return false;
  }
  std::string pattern = platform::DirectoryPart(path_);
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(kPartialPrefix) + "XXXXXX";
  int fd = temp_.CreateUnique(pattern);
  if (fd < 0) return false;
  // mkstemp makes the file private: a replaced file keeps its mode, a new one
  // gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
  writer_.Attach(fd, path, true);
  return true;
}

void BatchOutput::DrawAsPdf(const pdf::PdfSettings& settings) {
  pdf_ = pdf::MakePdfDocument(settings, writer_);
}

void BatchOutput::Commit() {
  if (pdf_) pdf_->Finish();
  writer_.Close();
  if (inPlace_) return;
  if (::rename(temp_.Path().c_str(), path_.c_str()) != 0) platform::RaiseIoError(errno, true, {1, 10}, path_);
  temp_.Release();
}

void BatchOutput::Discard() {
  pdf_.reset();
  writer_.Discard();
  temp_.Remove();
}

} // namespace shell
