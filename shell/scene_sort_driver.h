// The interactive scene sort: the option screen and destination of the
// first listing, the preparation (the script split and composed in scene-sort
// mode), then the sorted listing, as often as the user asks for another one
// of the same source. The scenes are indexed and sorted once, for the first
// listing; a screen file stays valid, and is shown again without listing,
// until an option is changed.
#pragma once

#include "shell/program_state.h"

namespace shell {

// Precondition: SelectSourceFile has opened the script (state.source) and
// set the selected files. Returns to the main loop with every output closed
// and every work file of the sort deleted.
void RunSceneSort(ProgramState& state);

} // namespace shell
