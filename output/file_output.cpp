#include "output/file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/output_names.h"
#include "pdf/pdf_module.h"
#include "platform/system/dos_path.h"
#include "platform/system/output_file.h"

namespace output {

bool FileOutput::Open(const std::string& path) {
  path_ = path;
  if (path == "-") {
    inPlace_ = true;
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

void FileOutput::DrawAsPdf(const pdf::PdfSettings& settings) {
  pdf_ = pdf::MakePdfDocument(settings, writer_);
}

void FileOutput::Commit() {
  if (pdf_) pdf_->Finish();
  writer_.Close();
  if (inPlace_) return;
  if (::rename(temp_.Path().c_str(), path_.c_str()) != 0)
    platform::RaiseIoError(errno, true, platform::place::batchCommitOutput, path_);
  temp_.Release();
}

void FileOutput::Discard() {
  pdf_.reset();
  writer_.Discard();
  temp_.Remove();
}

} // namespace output
