// A module of the program's own (the PDF drawing, the prompter server),
// loaded when a run first needs it so that a run that needs none never maps
// its libraries.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// Where a module may be. It is looked for beside the executable (the build
// folder), then in `fromBindir` from the executable's folder, which finds an
// installed program's library folder wherever the installation was moved
// to, then in `installedDir`, the folder it was configured for.
struct ModulePlace {
  const char* name;         // the file's name, "folioframe-pdf.so"
  const char* fromBindir;   // relative, "../lib/folioframe"
  const char* installedDir; // absolute
};

// Loads the module at the first place that holds it and finds each of
// `entryPoints` in it, in order. The module is kept loaded to the end of the
// program: what it makes may live as long. Empty when it cannot be loaded,
// with `why` set to the reason, to follow "can't ...: ": the loader's error,
// the place and that it is not this version's `kind`, or that it is in none
// of the places.
std::vector<void*> LoadModule(const ModulePlace& place, const char* kind,
                              std::initializer_list<const char*> entryPoints, std::string& why);

} // namespace platform
