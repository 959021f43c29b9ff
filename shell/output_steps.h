// The steps that every output driver of the interactive program takes in the
// same way: the printer question, the screen file, the disk file chosen in
// the output dialog, the viewer, and the question whether to make another
// output of the same source.
//
// The drivers save the screen into state.destinationScreen before these
// steps; the questions and the viewer put it back. Boxes are placed relative
// to state.output.boxRow.
#pragma once

#include <string>

#include "shell/program_state.h"

namespace shell {

// Asks "Is your printer loaded and turned on?" and puts the screen back. On
// Y the port is opened into state.printer (only then: a port the user has
// not said is ready is never written) and true is returned.
bool PrinterReady(ProgramState& state, const std::string& port);

// Shows "Folioframe is now preparing the screen file." and makes a new
// screen file in place of any earlier one.
void CreateScreenFile(ProgramState& state);

// The output dialog for `extension` with `prompt`, then the screen put back.
// A file chosen is opened as state.disk (it takes the place of an earlier
// file of that name only when committed) and true is returned.
bool OpenDiskFile(ProgramState& state, const std::string& extension, const std::string& prompt);

// Prepares the destination `printTo` and makes it the output's: the printer
// question and the port, or the output dialog for `extension` with `prompt`. For Screen, `showAgain` tells
// that the screen file of the previous output is still valid; otherwise a
// new one is made when `createScreenFile` is set. Returns false when the
// user did not confirm the destination.
bool OpenDestination(ProgramState& state, formatter::Destination printTo, const std::string& port,
                     const std::string& extension, const std::string& prompt, bool createScreenFile,
                     bool& showAgain);

// The screen file in the viewer; afterwards the saved screen is put back.
void ViewScreenFile(ProgramState& state);

// Ends an output that was made: the printer port and the screen file are
// closed; a disk file takes the place of the chosen one, or is dropped when
// nothing was written.
void CloseOutput(ProgramState& state, bool screen, bool nothingWritten);

// After a Screen output: the viewer, or, when nothing was written, the
// empty screen file deleted and marked not ready.
void ShowOrDropScreenFile(ProgramState& state, bool nothingWritten);

// "Do another " + `what` + " output from " + sourceName + "?"; true for Y.
bool AskAnother(ProgramState& state, const std::string& what);

// A progress box at row boxRow, starting at column 23 or as far left as a
// long text needs to fit on the screen.
void ShowStatusBox(ProgramState& state, const std::string& text);

extern const char* const kPreparingScreenFile;

} // namespace shell
