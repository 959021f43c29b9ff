#include "platform/system/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

} // namespace

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

bool FollowLinks(const std::string& path, std::string& target) {
  std::string at = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return true;
    }
    // Linux keeps a link's text shorter than PATH_MAX.
    std::vector<char> text(PATH_MAX);
    const ssize_t size = ::readlink(at.c_str(), text.data(), text.size());
    if (size < 0) return false;
    if (static_cast<std::size_t>(size) >= text.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string next(text.data(), static_cast<std::size_t>(size));
    if (next.empty()) {
      errno = ENOENT;
      return false;
    }
    at = next[0] == '/' ? next : DirectoryPart(at) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

bool InDeviceDirectory(const std::string& path) {
  char* real = ::realpath(DirectoryPart(path).c_str(), nullptr);
  if (real == nullptr) return false; // no such folder: nothing can be made there anyway
  const std::string folder = real;
  std::free(real);
  return folder == "/dev" || folder.rfind("/dev/", 0) == 0;
}

} // namespace platform
