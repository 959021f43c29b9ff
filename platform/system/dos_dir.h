// Directory searches with DOS masks (find-first / find-next).
//
// A mask and a name are each split into a name part and an extension (the
// part after the last dot). "*" matches the rest of its part, "?" one
// character or nothing at the end of the part; letters match without regard
// to case. "*.*" matches every name, "*" only names without an extension.
// Names beginning with "." are never listed, except the parent entry "..".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DirEntry {
  std::string name;
  bool directory = false;
};

// True when `name` matches the DOS `mask`.
bool MatchesDosMask(std::string_view mask, std::string_view name);

// The entries of `directory` (a path on disk, "" for the current directory)
// whose names match `mask`, in the order the file system gives them.
// Returns the DOS error code of a failed search (0 on success).
int FindDosEntries(const std::string& directory, std::string_view mask, std::vector<DirEntry>& entries);

} // namespace platform
