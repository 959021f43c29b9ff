// File names as the user types them, matched on a Linux file system.
//
// The converter upper-cases every name it reads (letters a-z only), so a
// name must still find its file whatever the case on disk: names are matched
// case-insensitively in every component of a path, an exact match winning,
// otherwise the first match in name order. Both "/" and "\" separate
// directories and a leading drive prefix such as "C:" names the current file
// system. This is the converter's own copy of the rule: the program links
// nothing of the main program.
#pragma once

#include <string>
#include <string_view>

namespace wsconvert {

// The name with the letters a-z upper-cased; every other byte unchanged.
std::string UpperCaseName(std::string_view typed);

// False for a name that can name no file: one holding a NUL byte (which
// would cut the name short, so that another file opened) or one at least as
// long as the longest path the system accepts.
bool UsableName(std::string_view typed);

// The path on disk for `typed`. Components found on disk take their names
// from the disk; the first component that matches nothing and everything
// after it stay as typed, so the result can also name a file to create.
std::string ResolveName(std::string_view typed);

} // namespace wsconvert
