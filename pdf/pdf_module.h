// The loader of the PDF drawing module.
//
// The drawing itself, with its font and graphics libraries, lives in a
// module of its own that is loaded the first time a PDF is asked for, so a
// run that makes none never maps those libraries. The module is looked for
// beside the program's executable, then in the program's library folder
// (lib/folioframe beside bin/ of an installed program). Only the output
// room (output/) loads it: every destination that draws a PDF is there.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "pdf/pdf_document.h"

namespace pdf {

// Loads the drawing module if it is not loaded yet. False when it cannot be,
// with `why` set to one line that says so ("can't draw a PDF: ...").
bool PdfModuleLoads(std::string& why);

// The short form of that line, for a notice box.
extern const char* const kPdfUnavailableNotice;

// Raised by MakePdfDocument when the drawing module cannot be loaded.
class PdfUnavailable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A document that writes into `file`, drawn by the module. Failures writing
// it are raised as platform::FatalError.
std::unique_ptr<PdfDocument> MakePdfDocument(const PdfSettings& settings, platform::TextWriter& file);

// The module's one entry point, with C linkage so that it is found by name.
// The name carries the version of PdfDocument it implements.
extern "C" {
using MakePdfDocumentFunction = PdfDocument* (*)(const PdfSettings* settings, platform::TextWriter* file);
}
inline constexpr const char* kModuleEntryPoint = "folioframe_make_pdf_document_v3";

} // namespace pdf
