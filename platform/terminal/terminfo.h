// What the system's terminal descriptions (the compiled terminfo database)
// say of a terminal's cursor addressing, read without linking a terminal
// library: the entry for TERM is looked up where the database lives
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo,
// /usr/share/terminfo) and its "cursor_address" string is looked for.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class CursorAddressing { yes, no, unknown };

// Of one compiled entry (the legacy or the extended number format); unknown
// when the bytes are no entry.
CursorAddressing CursorAddressingOfEntry(std::string_view entry);

// Of the terminal named `term`; unknown where no entry is found.
CursorAddressing TerminalCursorAddressing(std::string_view term,
                                          const std::function<const char*(const char*)>& getenv);

// The cursor-style strings of an entry's extended capabilities: "Ss" (the
// shape, its parameter the DECSCUSR number) and "Se" (the terminal's own
// shape back). Empty where the entry has none, or is no entry.
struct CursorStyleStrings {
  std::string set;
  std::string reset;
};
CursorStyleStrings CursorStyleOfEntry(std::string_view entry);
CursorStyleStrings TerminalCursorStyle(std::string_view term,
                                       const std::function<const char*(const char*)>& getenv);

// A capability string with one number parameter, as "Ss" has it: "%p1%d"
// gives the number, "%%" a percent sign; empty for any other parameter
// code, which this reading does not know.
std::string ExpandWithNumber(std::string_view capability, int number);

// Whether the terminal `term` (the value of TERM, or null) can move the
// cursor: not when it names none, a dumb one, or one whose description has
// no cursor addressing.
bool TerminalAddressesCursor(const char* term);

} // namespace platform
