// The parallel printer ports "LPT1" to "LPT3".
//
// A port is the path in FOLIOFRAME_LPT1 (FOLIOFRAME_LPT2, FOLIOFRAME_LPT3),
// or /dev/lp0 (/dev/lp1, /dev/lp2) without it. A regular file is appended
// to, so successive print jobs queue up in it; a device is written as it is.
// The bytes written are exactly what a printer on that port would receive.
#pragma once

#include <string>

#include "platform/system/fatal_error.h"
#include "platform/text/text_file.h"

namespace platform {

// Where a port leads.
struct PrinterPortTarget {
  std::string path;     // the device or file written
  std::string variable; // the variable that maps the port, "FOLIOFRAME_LPT1"
  bool mapped = false;  // the path is the variable's
};

// The target of a port name ("LPT1", "LPT2" or "LPT3"; anything else is
// taken as LPT1).
PrinterPortTarget PrinterPortOf(const std::string& port);
std::string PrinterPortPath(const std::string& port);

enum class PortReach {
  reachable,
  missing,    // no such device (or, for a file, no such directory)
  unopenable, // there, but it cannot be written
};

// Whether `target` can be written, found out without writing or creating
// anything: a device is opened (without waiting) and closed again, a named
// pipe needs only to be writable (opening it would be a job to its reader,
// which may read only one), a file that does not exist yet needs a directory
// that may be written.
PortReach ReachPrinterPort(const PrinterPortTarget& target);

// Opens `port` for writing into `out`. A file the variable names is created
// if it does not exist; nothing under /dev is ever created. Failing to open
// it is the printer failure of the run time: a FatalError with code 160, as
// is every later failure to write it.
// With `wait`, a device or a pipe is opened and written without blocking:
// while a pipe has no reader yet, or the port takes nothing, `wait` is
// asked (TextWriter::SetPortWait). Returns false when it abandoned the job
// before the port could be opened; nothing is open then. Without `wait` the
// port is opened and written as a command would, blocking.
bool OpenPrinterPort(const std::string& port, TextWriter& out, PortWait* wait = nullptr);

} // namespace platform
