// Where the running program's own copy of the mini-manual FOLIOFRM.DOC is:
// installed beside the program (<prefix>/share/folioframe/ for
// <prefix>/bin/folioframe), or in the source tree's docs/ when the program
// runs from the folder it was built in. The manual's file dialog starts on
// it when the current directory has no FOLIOFRM.DOC.
#pragma once

#include <string>

namespace shell {

// The copy's path, or empty when there is none. `executable` is the running
// program's path (empty: /proc/self/exe).
std::string ProgramManualPath(const std::string& executable = {});

} // namespace shell
