/*
 * Finds the path behind a printer port name and opens it for a TextWriter, which is marked as a
 * printer once attached.
 */
#include "platform/printer_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal_error.h"

namespace platform {

std::string PrinterPortPath(const std::string& port) {
  int number = 1;
  if (port == "LPT2") number = 2;
  if (port == "LPT3") number = 3;
  const std::string variable = "FOLIOFRAME_LPT" + std::to_string(number);
  // A variable set to an empty string counts as unset, so LPT2 then gives /dev/lp1.
  if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') return path;
  return "/dev/lp" + std::to_string(number - 1);
}

void OpenPrinterPort(const std::string& port, TextWriter& out) {
  const std::string path = PrinterPortPath(port);
  struct stat st {};
  // A path that stat cannot find counts as a regular file, so that O_CREAT makes it.
  const bool regular = ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
  const int flags = O_WRONLY | O_CLOEXEC | (regular ? O_CREAT | O_APPEND : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) throw FatalError{dosPrinterFailure, {4, 1}, path, errno};
  out.Attach(fd, path, true);
  out.SetPrinter(true);
  out.SetPlace({4, 2});
}

} // namespace platform
