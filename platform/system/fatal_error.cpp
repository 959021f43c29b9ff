/*
 * Builds the error for a file that could not be created and puts errors into words. CreateError
 * keeps the errno beside the DOS code, because several causes share one code and
 * DescribeFatalError tells them apart by it.
 */
#include "platform/system/fatal_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

FatalError CreateError(int err, ErrorPlace place, const std::string& path) {
  FatalError error;
  error.code = (err == EACCES || err == EPERM) ? dosWriteProtected : DosCodeForErrno(err, true);
  error.place = place;
  error.path = path;
  error.systemError = err;
  return error;
}

void RaiseCreateError(int err, ErrorPlace place, const std::string& path) {
  throw CreateError(err, place, path);
}

std::string DescribeFatalError(const FatalError& error) {
  // A description already in the error replaces the whole text, path included.
  if (!error.description.empty()) return error.description;
  std::string text;
  switch (error.code) {
  case dosDiskFull:
    text = "disk full or write failed";
    break;
  case dosWriteProtected:
    text = error.systemError == EACCES || error.systemError == EPERM ? "no permission to write"
                                                                     : "read-only file system";
    break;
  case dosPrinterFailure:
    text = "printer failure";
    break;
  default:
    text = "input/output error " + std::to_string(error.code);
    break;
  }
  // EACCES on OUT.TWO reads "no permission to write (Permission denied): OUT.TWO"; a zero errno
  // leaves out the brackets.
  if (error.systemError != 0) {
    text.append(" (");
    text.append(std::strerror(error.systemError));
    text.append(")");
  }
  if (!error.path.empty()) {
    text.append(": ");
    text.append(error.path);
  }
  return text;
}

} // namespace platform
