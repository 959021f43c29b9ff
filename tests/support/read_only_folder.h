// A folder that cannot be written, for the work files' other places: a small
// tmpfs remounted read-only where the tests run as root (chmod does not stop
// root), a folder without write permission otherwise.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

class ReadOnlyFolder {
public:
  // Makes `path` and puts `files` (name, bytes) in it before it is closed
  // to writing. Ready() is false, with Why() told, where that cannot be done.
  ReadOnlyFolder(std::filesystem::path path, const std::vector<std::pair<std::string, std::string>>& files)
      : path_(std::move(path)) {
    std::filesystem::create_directories(path_);
    if (::geteuid() == 0) {
      if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") != 0) {
        why_ = "tmpfs cannot be mounted here";
        return;
      }
      mounted_ = true;
    }
    for (const auto& [name, bytes] : files)
      std::ofstream(path_ / name, std::ios::binary) << bytes;
    if (mounted_ ? ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0
                 : ::chmod(path_.c_str(), 0555) != 0)
      why_ = "the folder cannot be made read-only";
  }
  ~ReadOnlyFolder() {
    if (mounted_)
      ::umount2(path_.c_str(), MNT_DETACH);
    else
      ::chmod(path_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Ready() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_;
};

} // namespace testing_support
