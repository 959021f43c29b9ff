// The entry point of the drawing module (see pdf_document.h).
#include "pdf/pdf_module.h"
#include "pdf/pdf_writer.h"

extern "C" __attribute__((visibility("default"))) pdf::PdfDocument*
folioframe_make_pdf_document_v3(const pdf::PdfSettings* settings, platform::TextWriter* file) {
  return new pdf::PdfWriter(*settings, *file);
}
