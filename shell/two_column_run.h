// The interactive two-column run: from the option screen, through the
// destination (the printer port, a screen file shown in the viewer, or a disk
// file), the column split and the page composer, to the question whether to
// make another output of the same source, which reuses the work files and,
// for the screen with no option changed, shows the same screen file again.
#pragma once

#include "shell/program_state.h"

namespace shell {

// Precondition: SelectSourceFile has opened the script (state.source) and
// set the selected files. Returns to the main loop when the user is done.
void RunTwoColumnOutput(ProgramState& state);

} // namespace shell
