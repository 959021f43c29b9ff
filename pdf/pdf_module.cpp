#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pdf/pdf_module.h"

namespace pdf {

namespace fs = std::filesystem;

const char* const kPdfUnavailableNotice = "Can't draw a PDF: its module " FOLIOFRAME_PDF_MODULE " is missing";

namespace {

// The places the module may be, in order: beside the executable (the build
// folder), then the library folder of an installed program, found from the
// executable wherever the installation was moved to, then the one it was
// configured for.
std::vector<fs::path> ModulePlaces() {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !program.empty()) {
    const fs::path bin = program.parent_path();
    places.push_back(bin / FOLIOFRAME_PDF_MODULE);
    places.push_back((bin / FOLIOFRAME_PDF_MODULE_FROM_BINDIR / FOLIOFRAME_PDF_MODULE).lexically_normal());
  }
  places.push_back(fs::path(FOLIOFRAME_PDF_MODULE_DIR) / FOLIOFRAME_PDF_MODULE);
  return places;
}

struct Module {
  MakePdfDocumentFunction make = nullptr;
  std::string why; // when make is null
};

Module Load() {
  Module module;
  for (const fs::path& place : ModulePlaces()) {
    std::error_code ec;
    if (!fs::is_regular_file(place, ec)) continue;
    // Kept loaded to the end of the program: documents made by it may live
    // as long.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      module.why = std::string("can't draw a PDF: ") + (error != nullptr ? error : place.string());
      return module;
    }
    void* entry = ::dlsym(handle, kModuleEntryPoint);
    if (entry == nullptr) {
      module.why = "can't draw a PDF: " + place.string() + " is not this version's PDF module";
      return module;
    }
    module.make = reinterpret_cast<MakePdfDocumentFunction>(entry);
    return module;
  }
  // The library folder named is the one an installed program has.
  const std::vector<fs::path> places = ModulePlaces();
  module.why = "can't draw a PDF: its module " FOLIOFRAME_PDF_MODULE
               " is neither beside the program nor in " +
               places[places.size() > 1 ? 1 : 0].parent_path().string();
  return module;
}

const Module& Loaded() {
  static const Module module = Load();
  return module;
}

} // namespace

bool PdfModuleLoads(std::string& why) {
  const Module& module = Loaded();
  if (module.make != nullptr) return true;
  why = module.why;
  return false;
}

std::unique_ptr<PdfDocument> MakePdfDocument(const PdfSettings& settings, platform::TextWriter& file) {
  const Module& module = Loaded();
  if (module.make == nullptr) throw PdfUnavailable(module.why);
  return std::unique_ptr<PdfDocument>(module.make(&settings, &file));
}

} // namespace pdf
