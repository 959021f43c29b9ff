// The parallel printer ports "LPT1" to "LPT3".
//
// A port is the path in FOLIOFRAME_LPT1 (FOLIOFRAME_LPT2, FOLIOFRAME_LPT3),
// or /dev/lp0 (/dev/lp1, /dev/lp2) without it. A regular file is appended
// to, so successive print jobs queue up in it; a device is written as it is.
// The bytes written are exactly what a printer on that port would receive.
#pragma once

#include <string>

#include "platform/text_file.h"

namespace platform {

// The path behind a port name ("LPT1", "LPT2" or "LPT3"; anything else is
// taken as LPT1).
std::string PrinterPortPath(const std::string& port);

// Opens `port` for writing into `out`. Failing to open it is the printer
// failure of the run time: a FatalError with code 160, as is every later
// failure to write it.
void OpenPrinterPort(const std::string& port, TextWriter& out);

} // namespace platform
