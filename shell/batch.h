// The batch mode: the formatter run from the command line, without screens.
#pragma once

namespace shell {

// Every command line but none at all and the single argument C or M (either
// case), which start the interactive program, asks for the batch mode.
bool IsBatchCommand(int argc, char** argv);

// Runs the batch mode and returns the exit status: 0 output written, 1 the
// script could not be formatted or nothing was to be printed, 2 usage error.
int RunBatch(int argc, char** argv);

} // namespace shell
