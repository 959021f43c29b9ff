// The batch mode: the formatter run from the command line, without screens.
#pragma once

namespace shell {

// A first parameter beginning with "-" asks for the batch mode; anything else
// (nothing, or C or M) keeps its meaning for the interactive program.
bool IsBatchCommand(int argc, char** argv);

// Runs the batch mode and returns the exit status: 0 output written, 1 the
// script could not be formatted or nothing was to be printed, 2 usage error.
int RunBatch(int argc, char** argv);

} // namespace shell
