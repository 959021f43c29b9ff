// Where a batch run writes: standard output, or a file that is replaced only
// once the new output is complete.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/pdf_document.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace shell {

// The title a PDF carries: the script's heading, else the source's name.
std::string PdfTitle(const std::string& heading, const std::string& sourceName);

// Told once after a PDF in which characters that no installed font has
// are drawn as boxes.
extern const char* const kMissingGlyphsNotice;

// The extension of a PDF output's default name.
extern const char* const kPdfExtension;

// Whether `name` is one that a partial output beside its file gets
// (".folioframe-" and six letters or digits).
bool IsPartialOutputName(std::string_view name);

// Whether an output file's name asks for a PDF: it ends in ".pdf", in any case.
bool NamesPdf(const std::string& path);

class BatchOutput {
public:
  // `path` "-" is standard output. Otherwise the output goes to a new
  // temporary file beside the file `path` leads to (its links followed);
  // returns false (errno set) if that fails, with ENODEV for a name under
  // /dev that does not exist (no file is ever made there).
  bool Open(const std::string& path);
  // From now on what Writer() receives is the printer form of the output,
  // and the file gets it drawn as a PDF.
  void DrawAsPdf(const pdf::PdfSettings& settings);
  pdf::PdfDocument* Pdf() { return pdf_.get(); }
  platform::TextWriter& Writer() { return pdf_ ? pdf_->Form() : writer_; }
  // The file itself, under a PDF.
  platform::TextWriter& File() { return writer_; }
  // Name and extension of the output, for messages.
  const std::string& Name() const { return name_; }
  // Completes the output: the temporary file takes the place of `path`.
  void Commit();
  // Drops the output: nothing is written and no file is left.
  void Discard();

private:
  platform::TextWriter writer_;
  std::unique_ptr<pdf::PdfDocument> pdf_; // writes into writer_, so it goes first
  platform::TempFile temp_;
  std::string path_;
  std::string name_;
  bool inPlace_ = false; // written in place: nothing to rename
};

} // namespace shell
