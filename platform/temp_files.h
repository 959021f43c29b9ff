// Temporary files: created exclusively, registered while they exist, and
// deleted by their owner on every path, including termination signals.
#pragma once

#include <string>

namespace platform {

struct TempFileEntry;

// Deletes every registered temporary file, however many there are and however
// long their paths. Async-signal-safe: it only calls unlink() or unlinkat() on
// names prepared when the files were registered.
void UnlinkTempFilesSignalSafe();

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
  // Takes charge of an existing file made elsewhere.
  void Adopt(const std::string& path);
  bool Exists() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // Deletes the file now (no error if it is already gone).
  void Remove();
  // Keeps the file: it is no longer deleted (it was renamed into place).
  void Release();

private:
  std::string path_;
  struct TempFileEntry* entry_ = nullptr; // its place in the registry
};

} // namespace platform
