// The single road out of the program for input/output failures.
//
// An input/output error that the program cannot recover from is raised as a
// FatalError carrying a DOS-style run-time error code and the place where it
// happened. Nothing else throws. The error travels to the edge of the program
// (the interactive shell or the batch mode), where the exit chain runs.
#pragma once

#include <string>

#include "platform/text/io_error.h"

namespace platform {

// The one error the program raises: the text room's input/output error,
// under the name the rest of the program knows it by.
using FatalError = IoError;

// Raises a FatalError for a file that could not be created. A directory that
// may not be written counts as a write-protected disk, as a read-only file
// system does.
[[noreturn]] void RaiseCreateError(int err, ErrorPlace place, const std::string& path);
// The error RaiseCreateError raises.
FatalError CreateError(int err, ErrorPlace place, const std::string& path);

// A one-line description for standard error ("disk full writing OUT.TWO").
std::string DescribeFatalError(const FatalError& error);

} // namespace platform
