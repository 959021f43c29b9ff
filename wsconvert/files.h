// The WordStar file read and the ASCII file written.
//
// The WordStar file is only ever opened for reading. The ASCII file is
// written completely or not at all: the text goes into a temporary file in
// the same directory, which is flushed to disk and renamed over the name
// only once complete, so an existing file is never lost to a failed write.
// Devices and pipes (anything not a regular file) are written directly.
// Every call reports failure as an errno value (0 for success); nothing
// throws.
#pragma once

#include <string>
#include <sys/types.h>

namespace wsconvert {

class InputFile {
public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file that the typed (upper-cased) `name` names on disk.
  // Fails for a directory, as opening a directory as a file fails on DOS.
  int Open(const std::string& name);
  void Close();
  int Descriptor() const { return fd_; }
  // The file's path as it is on disk (its case may differ from the name's).
  const std::string& Path() const { return path_; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }

private:
  int fd_ = -1;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// What is on disk under the name the ASCII file is to have.
struct OutputTarget {
  enum Kind { targetMissing, targetFile, targetDirectory, targetOther };
  std::string path; // the path on disk (directories as found on disk)
  Kind kind = targetMissing;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Looks up the typed (upper-cased) `name`; symbolic links are followed.
OutputTarget InspectTarget(const std::string& name);

class OutputFile {
public:
  OutputFile() = default;
  ~OutputFile(); // an uncommitted temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares to write `target`. A file that exists keeps its mode (and,
  // where allowed, its owner); a new one gets 0666 less the umask.
  int Create(const OutputTarget& target);
  int Descriptor() const { return fd_; }
  // Flushes the text to disk and puts it in place under its name.
  int Commit();

private:
  void Discard();

  int fd_ = -1;
  std::string tempPath_; // empty when writing directly
  std::string finalPath_;
};

} // namespace wsconvert
