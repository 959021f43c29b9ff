/*
 * Turns errno values into the DOS-style codes the program shows and throws them as an IoError,
 * with the untouched errno kept beside the code.
 */
#include "platform/text/io_error.h"

#include <cerrno>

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
    // An errno without a case keeps its own number; zero or a negative one falls back to the code
    // for the direction.
    return err > 0 ? err : (writing ? dosDiskFull : dosReadError);
  }
}

void RaiseIoError(int err, bool writing, ErrorPlace place, const std::string& path) {
  throw IoError{DosCodeForErrno(err, writing), place, path, err};
}

} // namespace platform
