#include "platform/system/temp_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The registry is a list that only grows: an entry, once linked in, is never
// freed, so a signal handler can walk it at any moment without a lock and
// without allocating. An entry whose file is gone is free for the next file
// whose name fits it. The list is as long as the most files registered at
// once.
//
// An entry names its file by an absolute path. Where that path would be too
// long for unlink() (PATH_MAX or more, in a deep directory), the entry holds a
// descriptor of the file's directory and the name within it instead.
struct TempFileEntry {
  enum State : int { kFree, kFilling, kReady };
  std::atomic<int> state{kFree};
  int directory = -1;            // with `name` relative to it, or -1: `name` is a path
  std::size_t capacity;          // of `name`, with its terminating NUL
  char* name;                    // owned by the entry for the life of the program
  TempFileEntry* next = nullptr; // fixed once the entry is linked in
  explicit TempFileEntry(std::size_t size) : capacity(size), name(new char[size]) {}
};
namespace {
using Entry = TempFileEntry;
std::atomic<Entry*> head{nullptr};

// What the signal handler needs to delete one file, prepared beforehand.
struct Target {
  int directory = -1;
  std::string name;
};

Target Prepare(const std::string& path) {
  if (!path.empty() && path[0] == '/' && path.size() < PATH_MAX) return {-1, path};
  if (!path.empty() && path[0] != '/') {
    if (char* cwd = ::getcwd(nullptr, 0)) {
      std::string full = std::string(cwd) + "/" + path;
      std::free(cwd);
      if (full.size() < PATH_MAX) return {-1, full};
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int directory = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return {-1, path}; // the best left: the name as given
  return {directory, slash == std::string::npos ? path : path.substr(slash + 1)};
}

Entry* Register(const std::string& path) {
  const int saved = errno;
  Target target = Prepare(path);
  errno = saved;
  const std::size_t size = target.name.size() + 1;
  Entry* entry = nullptr;
  for (Entry* e = head.load(); e != nullptr && entry == nullptr; e = e->next) {
    int expected = Entry::kFree;
    if (e->capacity >= size && e->state.compare_exchange_strong(expected, Entry::kFilling)) entry = e;
  }
  if (entry == nullptr) {
    entry = new Entry(size);
    entry->state.store(Entry::kFilling);
    entry->next = head.load();
    while (!head.compare_exchange_weak(entry->next, entry)) {
    }
  }
  std::memcpy(entry->name, target.name.c_str(), size);
  entry->directory = target.directory;
  entry->state.store(Entry::kReady);
  return entry;
}

void Forget(Entry* entry) {
  if (entry == nullptr) return;
  entry->state.store(Entry::kFilling); // the handler no longer looks at it
  if (entry->directory >= 0) {
    const int saved = errno;
    ::close(entry->directory);
    errno = saved;
    entry->directory = -1;
  }
  entry->state.store(Entry::kFree);
}
// Holds back every signal while a file is created and registered, so that a
// termination or crash signal never finds a file on disk that its handler
// does not know of.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t saved_;
};
} // namespace

void UnlinkTempFilesSignalSafe() {
  for (Entry* e = head.load(); e != nullptr; e = e->next) {
    if (e->state.load() != Entry::kReady) continue;
    if (e->directory >= 0)
      ::unlinkat(e->directory, e->name, 0);
    else
      ::unlink(e->name);
  }
}

int RemoveAbandonedTempFiles(const std::string& folder, TempFileNameTest isTemporary) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  const int saved = errno;
  const int at = ::dirfd(dir);
  const uid_t self = ::geteuid();
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporary(entry->d_name)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named{};
    // The lock is taken without waiting: a run that holds it is alive. The
    // name must still lead to the file locked, and is removed while the lock
    // is held, so a run making a file of that name at this moment sees that
    // its new file went (see Hold).
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == self &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlinkat(at, entry->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  errno = saved;
  return removed;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), entry_(other.entry_), lockFd_(other.lockFd_) {
  other.path_.clear();
  other.entry_ = nullptr;
  other.lockFd_ = -1;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    entry_ = other.entry_;
    lockFd_ = other.lockFd_;
    other.path_.clear();
    other.entry_ = nullptr;
    other.lockFd_ = -1;
  }
  return *this;
}

bool TempFile::Hold(int fd) {
  // A descriptor of its own keeps the lock after the writer closes the file.
  lockFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lockFd_ < 0) return true; // unlocked: no cleaner can take it either
  int locked;
  do
    locked = ::flock(lockFd_, LOCK_EX);
  while (locked != 0 && errno == EINTR);
  // A file system without locks: no cleaner can lock the file to remove it.
  if (locked != 0) return true;
  struct stat st {};
  if (::fstat(lockFd_, &st) == 0 && st.st_nlink == 0) {
    Unlock();
    return false;
  }
  return true;
}

void TempFile::Unlock() {
  if (lockFd_ < 0) return;
  const int saved = errno;
  ::close(lockFd_);
  errno = saved;
  lockFd_ = -1;
}

int TempFile::Create(const std::string& path) {
  Remove();
  SignalsHeld held;
  for (;;) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (Hold(fd)) {
      path_ = path;
      entry_ = Register(path);
      return fd;
    }
    ::close(fd);
  }
}

int TempFile::CreateUnique(std::string& pattern, int suffixLength) {
  Remove();
  SignalsHeld held;
  const std::string blank = pattern;
  for (;;) {
    int fd = ::mkstemps(pattern.data(), suffixLength);
    if (fd < 0) return -1;
    if (Hold(fd)) {
      path_ = pattern;
      entry_ = Register(pattern);
      return fd;
    }
    ::close(fd);
    pattern = blank;
  }
}

void TempFile::Adopt(const std::string& path) {
  Remove();
  path_ = path;
  entry_ = Register(path);
}

void TempFile::Remove() {
  if (path_.empty()) return;
  int saved = errno;
  ::unlink(path_.c_str());
  errno = saved;
  Unlock();
  Forget(entry_);
  entry_ = nullptr;
  path_.clear();
}

void TempFile::Release() {
  Unlock();
  Forget(entry_);
  entry_ = nullptr;
  path_.clear();
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int UnlinkedFile() {
  const std::string folder = TemporaryFolder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/folioframe-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

} // namespace platform
