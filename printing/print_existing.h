// Printing existing files on the printer, without formatting them again.
//
// A plain text file gets a page layout of its own: a header line with the
// file's name and the page number, an empty line and 58 text lines a page,
// long lines cut into pieces of 80 characters. A file that already has its
// pages (an output of this program written to disk, or the mini-manual) is
// sent as it is, 60 lines to a sheet, dropping the empty lines with which it
// fills its own pages so that every sheet starts with a page's first line.
#pragma once

#include <string>

#include "formatter/run_events.h"
#include "platform/text/text_file.h"

namespace printing {

struct PrintExistingSettings {
  int copies = 1;
  bool pauseBetweenPages = false;
  std::string printerPort = "LPT1";
};

enum class PrintKind { ascii, formatted };

enum class PrintResult { done, abandoned };

// Prints every copy of the open file `in` to `out` (the printer port).
// `fullName` is the file's name as selected, for the ASCII page headers. The
// events get the line count, the abandon poll after every character and the
// pause between pages and copies. An abandoned run ends with a carriage
// return and a form feed.
PrintResult PrintExistingFile(PrintKind kind, platform::TextReader& in, const std::string& fullName,
                              const PrintExistingSettings& settings, platform::TextWriter& out,
                              formatter::RunEvents& events, std::uint64_t& progressCount);

} // namespace printing
