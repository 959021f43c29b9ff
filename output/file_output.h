// A disk file written aside and put in place only when it is complete, or
// standard output: where a batch run writes, and what the interactive
// program's disk file and a printer port's PDF file are written with.
#pragma once

#include <memory>
#include <string>

#include "pdf/pdf_document.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace output {

// A file that is written aside and put in place only when complete, or
// standard output.
class FileOutput {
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
  // Completes the output: the temporary file takes the place of `path`.
  void Commit();
  // Drops the output: nothing is written and no file is left.
  void Discard();

private:
  platform::TextWriter writer_;
  std::unique_ptr<pdf::PdfDocument> pdf_; // writes into writer_, so it goes first
  platform::TempFile temp_;
  std::string path_;
  bool inPlace_ = false; // written in place: nothing to rename
};

} // namespace output
