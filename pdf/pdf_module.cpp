/*
 * Loads the drawing module on first use and keeps the outcome, an entry point or the reason for
 * failure, for the rest of the run. The availability test and the maker of documents share that
 * one outcome: the first hands the reason back, the second throws it.
 */
#include <vector>

#include "pdf/pdf_module.h"
#include "platform/system/load_module.h"

namespace pdf {

const char* const kPdfUnavailableNotice = "Can't draw a PDF: its module " FOLIOFRAME_PDF_MODULE " is missing";

namespace {

struct Module {
  MakePdfDocumentFunction make = nullptr;
  std::string why; // when make is null
};

Module Load() {
  Module module;
  const std::vector<void*> entries = platform::LoadModule(
      {FOLIOFRAME_PDF_MODULE, FOLIOFRAME_PDF_MODULE_FROM_BINDIR, FOLIOFRAME_PDF_MODULE_DIR}, "PDF module",
      {kModuleEntryPoint}, module.why);
  if (entries.empty())
    module.why = "can't draw a PDF: " + module.why;
  else
    module.make = reinterpret_cast<MakePdfDocumentFunction>(entries[0]);
  return module;
}

// The static is set once, at the first call, so a failed load is not tried again.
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
