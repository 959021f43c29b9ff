#include "shell/batch_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"

namespace shell {

bool BatchOutput::Open(const std::string& path) {
  path_ = path;
  name_ = std::string(platform::DosBaseName(path));
  if (path == "-") {
    toStandardOutput_ = true;
    name_ = "standard output";
    writer_.Attach(STDOUT_FILENO, "standard output", false);
    return true;
  }
  std::string dir = ".";
  if (std::size_t cut = path.find_last_of('/'); cut != std::string::npos) dir = path.substr(0, cut == 0 ? 1 : cut);
  std::string pattern = dir + "/.folioframe-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  temp_.Adopt(pattern);
  // mkstemp makes the file private; the output gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  writer_.Attach(fd, path, true);
  return true;
}

void BatchOutput::Commit() {
  writer_.Close();
  if (toStandardOutput_) return;
  if (::rename(temp_.Path().c_str(), path_.c_str()) != 0)
    platform::RaiseIoError(errno, true, {1, 10}, path_);
  temp_.Release();
}

void BatchOutput::Discard() {
  writer_.Discard();
  temp_.Remove();
}

} // namespace shell
