/*
 * Turns a typed DOS-style name into a path on disk. ResolveName walks the path one component at a
 * time and lets FindEntry replace each with the spelling found in its directory. A name that is
 * not found still yields a path, so a new file can be created under it.
 */
#include "wsconvert/names.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace wsconvert {

namespace {

char LowerLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first because std::equal here trusts `b` to be as long as `a`.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return LowerLetter(x) == LowerLetter(y); });
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of `dir` ("" for the current directory) that `name` names, or
// "" when there is none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  // An exact match wins without a scan. lstat also accepts a symbolic link whose target is
  // missing.
  struct stat st {};
  if (::lstat(Join(dir, name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d))
    if (SameIgnoringCase(e->d_name, name)) matches.emplace_back(e->d_name);
  ::closedir(d);
  if (matches.empty()) return {};
  // With both "Readme" and "readme" present the bytewise smallest, "Readme", is taken, whatever
  // order readdir gives.
  return *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::string UpperCaseName(std::string_view typed) {
  std::string name(typed);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// A zero byte would cut the name short at c_str(), and PATH_MAX counts the terminating zero.
bool UsableName(std::string_view typed) {
  return typed.find('\0') == std::string_view::npos && typed.size() < PATH_MAX;
}

// With "docs" on disk, "C:\DOCS\A.WS" becomes "/docs/a.ws" if "a.ws" is there and "/docs/A.WS" if
// not.
std::string ResolveName(std::string_view typed) {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' && LowerLetter(path[0]) >= 'a' && LowerLetter(path[0]) <= 'z')
    path.erase(0, 2);

  std::string result = (!path.empty() && path[0] == '/') ? "/" : "";
  // Below a missing component there is nothing to search, so the rest stays as typed.
  bool onDisk = true; // every component so far was found
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (onDisk && part != "." && part != "..") {
      std::string found = FindEntry(result, part);
      if (found.empty())
        onDisk = false;
      else
        part = found;
    }
    result = Join(result, part);
  }
  // A trailing separator says "directory"; dropping it would let the name
  // stand for a plain file.
  if (!path.empty() && path.back() == '/' && result.back() != '/') result += '/';
  return result;
}

} // namespace wsconvert
