// The line loop of every reader of a script's source (the column split and
// the timing), so that they see the same lines: each is read, then handed
// on, and what it says comes next decides whether a new line is read.
#pragma once

#include <string>

#include "formatter/script_text.h"

#include "platform/text/text_file.h"

namespace formatter {

// What comes after a line: the next line; the same buffer again (a command
// that reads on has left there the line that ended it); the end of the
// source (a chain that ended it); the run given up.
enum class LineNext { read, again, endOfSource, abandon };

// Reads lines of `source` with `read` and hands each to `process`, which
// returns the LineNext. False when the run is given up.
template <class Read, class Process>
bool ProcessSourceLines(platform::TextReader& source, Read&& read, Process&& process) {
  std::string line;
  LineNext next = LineNext::read;
  for (;;) {
    if (next != LineNext::again) {
      if (source.AtEnd()) return true;
      read(line);
    }
    next = process(line);
    if (next == LineNext::endOfSource) return true;
    if (next == LineNext::abandon) return false;
  }
}

// The next line of a block that runs to a blank line or a dot command (a
// full-width block), read with `read` into `line` and trimmed: `read` where
// it is the block's, `again` where it ends the block, `endOfSource` where
// nothing is left.
template <class Read>
LineNext NextBlockLine(platform::TextReader& source, Read&& read, std::string& line) {
  if (source.AtEnd()) return LineNext::endOfSource;
  read(line);
  line = std::string(TrimBlanks(line));
  return line.empty() || line[0] == '.' ? LineNext::again : LineNext::read;
}

} // namespace formatter
