// The interactive prompter output: the option screen, the destination, the
// header pass on the first output of a source, the output itself, the viewer
// for the screen, and the question whether to make another prompter output
// of the same source. A screen file stays valid, and is shown again without
// reading the script, until an option is changed or the prompter returns.
#pragma once

#include "shell/program_state.h"

namespace shell {

// Precondition: SelectSourceFile has opened the script (state.source) and
// set the selected files. Returns to the main loop with the source and every
// output closed and the screen file deleted.
void RunPrompter(ProgramState& state);

} // namespace shell
