/*
 * Records the absolute path of each registered temporary file in a static table that a signal
 * handler can walk without allocating. Create and Adopt take a slot, while Remove and Release give
 * it back. The owner keeps its own copy of the path, so deletion through Remove does not depend on
 * having a slot.
 */
#include "platform/temp_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
// A fixed table, so that a signal handler can walk it without allocating.
constexpr int kSlots = 32;
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot slots[kSlots];

// The handler may run after a change of working directory, so a relative name is resolved at
// registration.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

int Register(const std::string& path) {
  std::string full = AbsolutePath(path);
  if (full.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!slots[i].used.load()) {
      std::memcpy(slots[i].path, full.c_str(), full.size() + 1);
      // Set last, so a signal arriving during the copy never finds a half-written path marked as
      // used.
      slots[i].used.store(true);
      return i;
    }
  }
  return -1; // more than kSlots at once: the owner still deletes it
}

void Forget(int slot) {
  if (slot >= 0) slots[slot].used.store(false);
}
} // namespace

void UnlinkTempFilesSignalSafe() {
  for (auto& slot : slots)
    if (slot.used.load()) ::unlink(slot.path);
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), slot_(other.slot_) {
  // A moved-from string need not be empty, and a leftover path would make the other destructor
  // delete the file.
  other.path_.clear();
  other.slot_ = -1;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    slot_ = other.slot_;
    other.path_.clear();
    other.slot_ = -1;
  }
  return *this;
}

int TempFile::Create(const std::string& path) {
  Remove();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  Adopt(path);
  return fd;
}

void TempFile::Adopt(const std::string& path) {
  Remove();
  path_ = path;
  slot_ = Register(path);
}

void TempFile::Remove() {
  if (path_.empty()) return;
  // Lets a caller clean up after a failed call and still report that call's errno.
  int saved = errno;
  ::unlink(path_.c_str());
  errno = saved;
  Forget(slot_);
  slot_ = -1;
  path_.clear();
}

void TempFile::Release() {
  Forget(slot_);
  slot_ = -1;
  path_.clear();
}

} // namespace platform
