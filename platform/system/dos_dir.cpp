/*
 * Searches one directory for names that fit a DOS mask. FindDosEntries reads the directory and
 * passes each name to MatchesDosMask, which splits mask and name alike and compares the halves
 * separately. Both halves must match.
 */
#include "platform/system/dos_dir.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/system/fatal_error.h"

namespace platform {

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Cuts at the last dot, so "a.tar.gz" gives "a.tar" and "gz". Without the first test ".." would
// become the name "." with an empty extension.
void SplitName(std::string_view full, std::string_view& name, std::string_view& extension) {
  if (full == "." || full == "..") {
    name = full;
    extension = {};
    return;
  }
  std::size_t dot = full.rfind('.');
  if (dot == std::string_view::npos) {
    name = full;
    extension = {};
  } else {
    name = full.substr(0, dot);
    extension = full.substr(dot + 1);
  }
}

// Mask "AB?" accepts "ab" and "abc", but "AB" refuses "abc" because a character of the part is
// left over.
bool MatchPart(std::string_view mask, std::string_view part) {
  std::size_t i = 0;
  for (; i < mask.size(); ++i) {
    const char m = mask[i];
    if (m == '*') return true;
    if (m == '?') continue; // one character, or the padding after the end
    if (i >= part.size() || Lower(m) != Lower(part[i])) return false;
  }
  return i >= part.size();
}

} // namespace

bool MatchesDosMask(std::string_view mask, std::string_view name) {
  std::string_view maskName, maskExtension, fileName, fileExtension;
  SplitName(mask, maskName, maskExtension);
  SplitName(name, fileName, fileExtension);
  return MatchPart(maskName, fileName) && MatchPart(maskExtension, fileExtension);
}

int FindDosEntries(const std::string& directory, std::string_view mask, std::vector<DirEntry>& entries) {
  entries.clear();
  const std::string dir = directory.empty() ? "." : directory;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errno == ENOENT ? dosPathNotFound : DosCodeForErrno(errno, false);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || (name[0] == '.' && name != "..")) continue;
    if (!MatchesDosMask(mask, name)) continue;
    bool isDirectory = e->d_type == DT_DIR;
    // stat follows a link, so a link to a directory is listed as a directory; one that leads
    // nowhere is listed as a file.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      std::string path = dir + "/" + std::string(name);
      isDirectory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::string(name), isDirectory});
  }
  const int err = errno;
  ::closedir(d);
  return err != 0 ? DosCodeForErrno(err, false) : 0;
}

} // namespace platform
