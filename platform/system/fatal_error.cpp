#include "platform/system/fatal_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int DosCodeForErrno(int err, bool writing) {
  switch (err) {
  case ENOSPC:
  case EDQUOT:
    return dosDiskFull;
  case EROFS:
    return dosWriteProtected;
  case ENOENT:
    return dosFileNotFound;
  case ENOTDIR:
    return dosPathNotFound;
  case EMFILE:
  case ENFILE:
    return dosTooManyFiles;
  case EACCES:
  case EPERM:
    return dosAccessDenied;
  case EIO:
    return writing ? dosDiskFull : dosReadError;
  default:
    return err > 0 ? err : (writing ? dosDiskFull : dosReadError);
  }
}

void RaiseIoError(int err, bool writing, ErrorPlace place, const std::string& path) {
  throw FatalError{DosCodeForErrno(err, writing), place, path, err};
}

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
