// The interactive printing of existing files on the printer: a plain text
// file with a page layout of its own, or a file that has its pages already
// (an output written to disk earlier, or the mini-manual). The option screen
// sets the copies, the pause and the port; the printer question, the
// printing boxes and the abandon question follow.
#pragma once

#include <string>

#include "shell/program_state.h"

namespace shell {

// Precondition for both: SelectSourceFile has opened the file (state.source)
// and set the selected files. Both close it before they return.
void PrintAsciiFile(ProgramState& state);

// `title` is the option screen's, `description` tells the kind of file in
// the status box ("the two-column file"; empty for the manual). After the
// manual, FOLIOFRM.DOC, no source name is remembered.
void PrintFormattedFile(ProgramState& state, const std::string& title, const std::string& description);

} // namespace shell
