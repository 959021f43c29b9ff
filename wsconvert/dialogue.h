// The converter's dialogue: it asks for the WordStar file and the ASCII file,
// copies one into the other and reports.
//
// Names are upper-cased (a-z) as soon as they are read and are shown as the
// dialogue holds them. An empty answer to either name ends the program
// without copying. The ASCII file may not be the WordStar file, under the same
// name or under any other name that leads to the same file on disk.
#pragma once

#include "wsconvert/console.h"

namespace wsconvert {

// Runs the dialogue and the copy on `console`. Returns the exit status: 0,
// or 1 when the ASCII file could not be created or written or the WordStar
// file could not be read (said in one line on the console's error stream; no
// part of the ASCII file is left behind and an existing one is unchanged).
int RunConversion(Console& console);

} // namespace wsconvert
