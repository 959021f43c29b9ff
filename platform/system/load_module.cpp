/*
 * Finds a shared library among a few folders and looks up its entry points. ModulePlaces lists the
 * candidates in order of preference, and LoadModule settles on the first that is a regular file. A
 * failure there ends the search, so a broken module is reported and not passed over for a later
 * one.
 */
#include "platform/system/load_module.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ModulePlaces(const ModulePlace& module) {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !program.empty()) {
    const fs::path bin = program.parent_path();
    places.push_back(bin / module.name);
    // From /opt/x/bin, "../lib/m" gives /opt/x/lib/m; the ".." is removed in the text alone,
    // without looking at the disk.
    places.push_back((bin / module.fromBindir / module.name).lexically_normal());
  }
  places.push_back(fs::path(module.installedDir) / module.name);
  return places;
}

} // namespace

std::vector<void*> LoadModule(const ModulePlace& module, const char* kind,
                              std::initializer_list<const char*> entryPoints, std::string& why) {
  const std::vector<fs::path> places = ModulePlaces(module);
  for (const fs::path& place : places) {
    std::error_code ec;
    if (!fs::is_regular_file(place, ec)) continue;
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at a later
    // call.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      why = error != nullptr ? error : place.string();
      return {};
    }
    std::vector<void*> entries;
    for (const char* entryPoint : entryPoints) {
      void* entry = ::dlsym(handle, entryPoint);
      if (entry == nullptr) {
        why = place.string() + " is not this version's " + kind;
        return {};
      }
      entries.push_back(entry);
    }
    return entries;
  }
  // The library folder named is the one an installed program has.
  why = std::string("its module ") + module.name + " is neither beside the program nor in " +
        places[places.size() > 1 ? 1 : 0].parent_path().string();
  return {};
}

} // namespace platform
