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
