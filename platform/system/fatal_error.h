// The single road out of the program for input/output failures.
//
// An input/output error that the program cannot recover from is raised as a
// FatalError carrying a DOS-style run-time error code and the place where it
// happened. Nothing else throws. The error travels to the edge of the program
// (the interactive shell or the batch mode), where the exit chain runs.
#pragma once

#include <string>

namespace platform {

// DOS-style run-time error codes the program distinguishes.
enum DosCode : int {
  dosFileNotFound = 2,
  dosPathNotFound = 3,
  dosTooManyFiles = 4,
  dosAccessDenied = 5,
  dosReadError = 100,
  dosDiskFull = 101,
  dosWriteProtected = 150,
  dosPrinterFailure = 160,
};

// Numbered call sites: the "address" of a fatal error. The segment names the
// subsystem, the offset the operation; both are stable from run to run.
struct ErrorPlace {
  int segment = 0;
  int offset = 0;
};

struct FatalError {
  int code = 0;
  ErrorPlace place;
  std::string path;    // the file concerned, for messages outside the screen
  int systemError = 0; // the errno value behind the code, 0 if none
  // The whole cause in words, where the code and one file cannot tell it
  // (every folder a work file was tried in); empty otherwise.
  std::string description{};
};

// The DOS code for a failed system call, from its errno value. `writing` tells
// a failed write from a failed read where the errno alone does not.
int DosCodeForErrno(int err, bool writing);

// Raises a FatalError for the errno value `err`.
[[noreturn]] void RaiseIoError(int err, bool writing, ErrorPlace place, const std::string& path);

// Raises a FatalError for a file that could not be created. A directory that
// may not be written counts as a write-protected disk, as a read-only file
// system does.
[[noreturn]] void RaiseCreateError(int err, ErrorPlace place, const std::string& path);
// The error RaiseCreateError raises.
FatalError CreateError(int err, ErrorPlace place, const std::string& path);

// A one-line description for standard error ("disk full writing OUT.TWO").
std::string DescribeFatalError(const FatalError& error);

} // namespace platform
