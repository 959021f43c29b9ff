#include "platform/system/printer_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/fatal_error.h"
#include "platform/system/output_file.h"

namespace platform {

namespace {

// A file may be made for a job only where the user named one: a device
// that is not there is not made a plain file (as root, /dev would take it),
// whichever way the path leads into /dev.
bool MayCreate(const PrinterPortTarget& target) {
  return target.mapped && !InDeviceDirectory(target.path);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

PrinterPortTarget PrinterPortOf(const std::string& port) {
  int number = 1;
  if (port == "LPT2") number = 2;
  if (port == "LPT3") number = 3;
  PrinterPortTarget target;
  target.variable = "FOLIOFRAME_LPT" + std::to_string(number);
  if (const char* path = std::getenv(target.variable.c_str()); path != nullptr && *path != '\0') {
    target.path = path;
    target.mapped = true;
  } else {
    target.path = "/dev/lp" + std::to_string(number - 1);
  }
  return target;
}

std::string PrinterPortPath(const std::string& port) {
  return PrinterPortOf(port).path;
}

PortReach ReachPrinterPort(const PrinterPortTarget& target) {
  struct stat st {};
  if (::stat(target.path.c_str(), &st) != 0) {
    if (errno != ENOENT || !MayCreate(target)) return PortReach::missing;
    return ::access(DirectoryOf(target.path).c_str(), W_OK | X_OK) == 0 ? PortReach::reachable
                                                                        : PortReach::missing;
  }
  if (S_ISDIR(st.st_mode)) return PortReach::unopenable;
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
    return ::access(target.path.c_str(), W_OK) == 0 ? PortReach::reachable : PortReach::unopenable;
  // A device node may stand for hardware that is not there: only opening
  // it tells. O_NONBLOCK keeps a busy port from holding the program here.
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return PortReach::unopenable;
  ::close(fd);
  return PortReach::reachable;
}

bool OpenPrinterPort(const std::string& port, TextWriter& out, PortWait* wait) {
  const PrinterPortTarget target = PrinterPortOf(port);
  struct stat st {};
  const bool exists = ::stat(target.path.c_str(), &st) == 0;
  const bool regular = exists && S_ISREG(st.st_mode);
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  if (exists ? regular : MayCreate(target)) flags |= O_APPEND;
  if (!exists && MayCreate(target)) flags |= O_CREAT;
  // A printer that is busy or off, or a pipe that no one reads, would hold
  // the program in open() or write(): the wait keeps the keys answered.
  if (wait != nullptr && exists && !regular) flags |= O_NONBLOCK;
  bool waited = false;
  int fd = -1;
  for (;;) {
    fd = ::open(target.path.c_str(), flags, 0666);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    // A named pipe that has no reader yet.
    if (errno != ENXIO || (flags & O_NONBLOCK) == 0) break;
    waited = true;
    if (!wait->Wait(-1, target.path)) return false;
  }
  if (fd < 0) throw FatalError{dosPrinterFailure, place::openPrinter, target.path, errno};
  if (waited) wait->Resumed();
  out.Attach(fd, target.path, true);
  out.SetPrinter(true);
  out.SetPlace(place::writePrinter);
  out.SetPortWait((flags & O_NONBLOCK) != 0 ? wait : nullptr);
  return true;
}

} // namespace platform
