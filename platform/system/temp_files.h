// Temporary files: created exclusively, registered while they exist, and
// deleted by their owner on every path, including termination signals.
//
// Each file is also locked (flock) for as long as its owner lives. A run that
// is killed outright (SIGKILL, a power cut) deletes nothing, but the kernel
// drops its locks: a later run tells what was left behind by a lock nobody
// holds, whatever became of the dead run's process number.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TempFileEntry;

// Deletes every registered temporary file, however many there are and however
// long their paths. Async-signal-safe: it only calls unlink() or unlinkat() on
// names prepared when the files were registered.
void UnlinkTempFilesSignalSafe();

// Whether a file name is one of the names the program gives its temporary
// files.
using TempFileNameTest = bool (*)(std::string_view name);

// Removes from `folder` the regular files of this user whose names pass
// `isTemporary` and whose lock no process holds: files left by runs that
// ended without cleaning up. A file another run still holds stays, as does
// one that cannot be opened or locked to be sure. Returns how many went.
int RemoveAbandonedTempFiles(const std::string& folder, TempFileNameTest isTemporary);

// Where files nobody else can reach are made: TMPDIR, or /tmp.
std::string TemporaryFolder();

// A file nobody else can reach: made in TemporaryFolder() and unlinked at
// once, so it goes with the program however it ends. Open for reading and
// writing; -1 with errno set when none can be made.
int UnlinkedFile();

// A temporary file owned by one object: created exclusively, deleted when the
// owner is destroyed or Remove() is called.
class TempFile {
public:
  TempFile() = default;
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;

  // Creates `path` with O_EXCL. Returns the open descriptor (write only), or
  // -1 with errno set (EEXIST when the name is taken).
  int Create(const std::string& path);
  // Creates a file of a unique name from `pattern` (mkstemps: six X before
  // the last `suffixLength` characters) and writes the name into it. Returns
  // the open descriptor (read and write), or -1 with errno set.
  int CreateUnique(std::string& pattern, int suffixLength = 0);
  // Takes charge of an existing file made elsewhere (it is not locked).
  void Adopt(const std::string& path);
  bool Exists() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // Deletes the file now (no error if it is already gone).
  void Remove();
  // Keeps the file: it is no longer deleted (it was renamed into place).
  void Release();

private:
  // Holds the lock of the new file `fd`; false when a cleaner of another
  // run took the file away before it was locked (it is to be made anew).
  bool Hold(int fd);
  void Unlock();

  std::string path_;
  struct TempFileEntry* entry_ = nullptr; // its place in the registry
  int lockFd_ = -1;                        // holds the file's lock, or -1
};

} // namespace platform
