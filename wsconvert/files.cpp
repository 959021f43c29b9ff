/*
 * Opens the input, examines the output name and replaces an output file in one step. InspectTarget
 * only looks; from its result Create either opens an existing special file directly or makes a
 * temporary file beside the target, with the mode it is to have. Commit renames that file over the
 * final path, so an existing regular file keeps its content until then. Discard, also run by the
 * destructor, removes a temporary file that was not committed.
 */
#include "wsconvert/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wsconvert/names.h"
#include "wsconvert/signal_cleanup.h"

namespace wsconvert {

namespace {

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so it is 0 for the whole process until the next call
  // puts it back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

int CloseChecked(int& fd) {
  int err = 0;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) err = errno;
  fd = -1;
  return err;
}

} // namespace

InputFile::~InputFile() {
  Close();
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int InputFile::Open(const std::string& name) {
  Close();
  if (!UsableName(name)) return ENAMETOOLONG;
  std::string path = ResolveName(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // If fstat failed, st is still all zero and no directory, so errno is taken; it is saved
    // before close can change it.
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  path_ = std::move(path);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return 0;
}

OutputTarget InspectTarget(const std::string& name) {
  OutputTarget target;
  if (!UsableName(name)) {
    target.path = name;
    return target;
  }
  target.path = ResolveName(name);
  struct stat st {};
  if (::stat(target.path.c_str(), &st) != 0) return target;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  target.mode = st.st_mode & 07777;
  target.owner = st.st_uid;
  target.group = st.st_gid;
  if (S_ISDIR(st.st_mode)) {
    target.kind = OutputTarget::targetDirectory;
  } else if (S_ISREG(st.st_mode)) {
    target.kind = OutputTarget::targetFile;
    // Replace the file a symbolic link points to, not the link itself.
    if (char* real = ::realpath(target.path.c_str(), nullptr)) {
      target.path = real;
      std::free(real);
    }
  } else {
    target.kind = OutputTarget::targetOther;
  }
  return target;
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A non-empty tempPath_ means the temporary file is still ours to remove. It is unlinked before
  // the watch ends, so a signal in between still finds it watched.
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    ForgetPartialFile();
    tempPath_.clear();
  }
}

int OutputFile::Create(const OutputTarget& target) {
  Discard();
  finalPath_ = target.path;
  if (!UsableName(target.path)) return ENAMETOOLONG;
  if (target.kind == OutputTarget::targetDirectory || target.path.empty() || target.path.back() == '/')
    return target.path.empty() ? ENOENT : EISDIR;
  if (target.kind == OutputTarget::targetOther) {
    // A device or pipe is written in place, as a rename would replace it with a plain file.
    // tempPath_ stays empty, which tells Commit just to close.
    fd_ = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ < 0 ? errno : 0;
  }

  // The same directory keeps both names on one file system, which rename requires.
  std::string temp = DirectoryOf(target.path) + "/.wsconvert-XXXXXX";
  if (temp.size() >= PATH_MAX) return ENAMETOOLONG;
  {
    // No signal may come between the file's creation and its watch.
    HeldSignals held;
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    WatchPartialFile(temp);
    tempPath_ = temp;
    fd_ = fd;
  }
  // mkostemp creates the file with mode 0600, so the mode is set explicitly: a new file under
  // umask 022 gets 0644. The owner is changed before the mode, since a change of owner can clear
  // the set-user-ID bits.
  mode_t mode = target.kind == OutputTarget::targetFile ? target.mode : (0666 & ~CurrentUmask());
  if (target.kind == OutputTarget::targetFile && (target.owner != ::geteuid() || target.group != ::getegid()))
    (void)::fchown(fd_, target.owner, target.group); // kept where allowed; not an error otherwise
  if (::fchmod(fd_, mode) != 0) {
    int err = errno;
    Discard();
    return err;
  }
  return 0;
}

int OutputFile::Commit() {
  if (fd_ < 0) return EBADF;
  if (tempPath_.empty()) return CloseChecked(fd_);
  // The data is flushed before the rename, so the final name does not come to stand for unwritten
  // content. The file is closed even if this fails, and the first error is the one returned.
  int err = (::fsync(fd_) != 0) ? errno : 0;
  if (int closeErr = CloseChecked(fd_); err == 0) err = closeErr;
  if (err == 0 && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) err = errno;
  if (err != 0) {
    Discard();
    return err;
  }
  ForgetPartialFile();
  tempPath_.clear();
  return 0;
}

} // namespace wsconvert
