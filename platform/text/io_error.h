// The failure of a read or a write, as the text files raise it.
//
// It carries a DOS-style run-time error code and the place where it happened.
// The text room raises it and knows no more of it; the system room names it
// FatalError and carries it to the edge of the program, where the exit chain
// runs (see platform/system/fatal_error.h).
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

struct IoError {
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

// Raises an IoError for the errno value `err`.
[[noreturn]] void RaiseIoError(int err, bool writing, ErrorPlace place, const std::string& path);

} // namespace platform
