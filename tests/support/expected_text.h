// Script sources and the bytes expected of an output, spelled as a reader of
// a page would: lines ended with CR LF, texts standing in given columns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "formatter/script_settings.h"

namespace testing_support {

inline std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

// `count` line ends: that many empty lines, the first ending an open line.
inline std::string N(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "\r\n";
  return text;
}

// Source text from lines, each ended with CR LF.
inline std::string Script(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\r\n";
  return text;
}

// Work-file contents from lines.
inline std::string Lines(std::initializer_list<std::string> lines) {
  return Script(lines);
}

struct Placed {
  std::size_t column; // counted from 1
  std::string text;
};

// One output line without its line end: each text from its column, blanks
// before it up to there (none when the text before reaches past it).
inline std::string Row(std::initializer_list<Placed> pieces) {
  std::string line;
  for (const Placed& piece : pieces) {
    if (line.size() + 1 < piece.column) line.append(piece.column - 1 - line.size(), ' ');
    line += piece.text;
  }
  return line;
}

inline formatter::Destination DestinationOf(bool printer, bool screen) {
  return printer  ? formatter::Destination::printer
         : screen ? formatter::Destination::screen
                  : formatter::Destination::disk;
}

} // namespace testing_support
