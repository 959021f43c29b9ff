/*
 * Turns typed DOS paths into paths on disk, and names on disk into names for the screen.
 * ResolveDosPath normalises the path, then walks it one component at a time, asking
 * MatchInDirectory for the disk's spelling in the directory resolved so far. That search compares
 * through SameDosName, which also tries names in their screen form. WithExtension makes an output
 * name from an input name.
 */
#include "platform/system/dos_path.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/text/text_width.h"

namespace platform {

namespace {
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The entry of `dir` matching `name`, or empty when none does.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  std::string probe = (dir.empty() ? std::string(".") : dir);
  struct stat st {};
  std::string exact = (dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name));
  // lstat does not follow links, so a link whose target is gone still counts as an exact match.
  if (::lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(probe.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(d)) {
    if (SameDosName(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return {};
  // The smallest name in byte order makes the choice independent of the directory's order: typed
  // "readme" with "README" and "Readme" on disk gives "README".
  return *std::min_element(matches.begin(), matches.end());
}
} // namespace

namespace {

bool SameBytesAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

} // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  if (SameBytesAnyCase(a, b)) return true;
  // A name typed in the screen's characters finds its UTF-8 name on disk.
  bool exact = false;
  if (ClassifyText(b) == TextEncoding::utf8) {
    const std::string shown = NameAsText(b, &exact);
    // A conversion that lost characters is not compared, or a "?" put in for a lost character
    // would match a typed "?".
    if (exact && SameBytesAnyCase(a, shown)) return true;
  }
  if (ClassifyText(a) == TextEncoding::utf8) {
    const std::string shown = NameAsText(a, &exact);
    if (exact && SameBytesAnyCase(shown, b)) return true;
  }
  return false;
}

std::string NameAsText(std::string_view name, bool* exact) {
  if (exact != nullptr) *exact = true;
  if (ClassifyText(name) != TextEncoding::utf8) return std::string(name);
  std::uint64_t replaced = 0;
  std::string shown = Utf8ToCp437(name, replaced);
  if (exact != nullptr) *exact = replaced == 0;
  return shown;
}

std::string ScreenText(std::string_view text) {
  return NameAsText(text);
}

std::string DosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A model with no letters, such as "123", or with mixed case leaves the extension as given.
std::string ExtensionInCaseOf(std::string_view model, std::string_view extension) {
  const bool small = std::any_of(model.begin(), model.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  const bool capitals = std::any_of(model.begin(), model.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string out(extension);
  if (small && !capitals)
    for (char& c : out)
      c = Lower(c);
  return out;
}

std::string WithExtension(std::string_view path, std::string_view extension) {
  std::string_view base = DosBaseName(path);
  std::string_view model = base;
  // A dot in first place starts a name and not an extension, so ".profile" gains a second part
  // instead of losing its only one.
  if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) {
    model = base.substr(dot + 1);
    base = base.substr(0, dot);
    // After a closing dot there is no old extension to copy the case from, so "name." takes it
    // from "name".
    if (model.empty()) model = base;
  }
  return std::string(base) + "." + ExtensionInCaseOf(model, extension);
}

std::string NormaliseDosPath(std::string_view typed) {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  // "C:\a" becomes "/a", from the root, while "C:a" becomes "a", from the current directory.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.erase(0, 2);
  return path;
}

// The result is a view into the path given and must not outlive it. A path that ends in a
// separator gives an empty name.
std::string_view DosBaseName(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(2);
    return path;
  }
  return path.substr(cut + 1);
}

std::string ResolveDosPath(std::string_view typed) {
  std::string path = NormaliseDosPath(typed);
  std::string result;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    result.push_back('/');
    i = 1;
  }
  // Once a component is not found, nothing below it can be on disk, so the rest is copied without
  // further searches.
  bool found = true;
  while (i <= path.size()) {
    std::size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(i, next - i);
    i = next + 1;
    // Empty parts come from doubled or closing separators and are dropped: "a//b/" resolves as
    // "a/b".
    if (part.empty()) {
      if (next == path.size()) break;
      continue;
    }
    std::string name = part;
    if (found && part != "." && part != "..") {
      std::string match = MatchInDirectory(result, part);
      if (match.empty())
        found = false;
      else
        name = match;
    }
    if (!result.empty() && result.back() != '/') result += '/';
    result += name;
    if (next == path.size()) break;
  }
  return result;
}

} // namespace platform
