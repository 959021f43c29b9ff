// Paths as a DOS user types them, on a Linux file system.
//
// Both "/" and "\" separate directories; a leading drive prefix such as "C:"
// names the current file system. Names are matched case-insensitively in
// every component: an exact match wins, otherwise the first match in name
// order, so a name the program upper-cased still opens the file on disk.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Separators made "/", a drive prefix dropped ("C:" alone becomes "").
std::string NormaliseDosPath(std::string_view typed);

// The path on disk for `typed`. Components found on disk take their names
// from the disk; the first component that matches nothing and everything
// after it stay as typed, so the result can also name a file to create.
std::string ResolveDosPath(std::string_view typed);

// ASCII case-insensitive equality, as DOS compared names.
bool SameDosName(std::string_view a, std::string_view b);

// A file name as the screen shows it. Names are bytes on Linux: a UTF-8 name
// is shown in its code-page-437 characters ("?" for one code page 437 lacks;
// `exact` false then); any other name shows its bytes as they are.
std::string NameAsText(std::string_view name, bool* exact = nullptr);
// The same for a text that may hold such a name (a message, a status line):
// only a text that is UTF-8 as a whole is converted.
std::string ScreenText(std::string_view text);

// The last component of a path (after the last separator).
std::string_view DosBaseName(std::string_view path);

// Upper-cases the letters a-z only.
std::string DosUpper(std::string_view text);

// `extension` (given in capitals) in the case of `model`: in small letters
// when `model` has small letters and no capitals, as it stands otherwise.
// A name made from another keeps that name's case ("lower" gives "lower.two").
std::string ExtensionInCaseOf(std::string_view model, std::string_view extension);

// The name of `path` (after its last separator) with its extension, if it
// has one, replaced by "." + `extension` in the case of the old extension,
// or of the name when it has none: "nature.asc" gives "nature.two",
// "NATURE.ASC" gives "NATURE.TWO".
std::string WithExtension(std::string_view path, std::string_view extension);

} // namespace platform
