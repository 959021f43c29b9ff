// The file a disk output of the interactive program is written to.
//
// The output goes to a temporary file beside the chosen one and takes its
// place only when the output is complete, so an output that is abandoned,
// ends without a page or fails leaves an earlier file of that name as it
// was. A device is written as it is; where no temporary file can be made
// beside the chosen file (a directory that may not be written), the file is
// written in place.
#pragma once

#include <memory>
#include <string>

#include "output/file_output.h"
#include "platform/text/text_file.h"

namespace output {

class DiskFile {
public:
  // Opens the output for `diskPath`; a failure is a fatal error.
  void Open(const std::string& diskPath);
  bool IsOpen() const { return open_; }
  // What Writer() receives from now on is drawn into the file as a PDF.
  void DrawAsPdf(const pdf::PdfSettings& settings);
  pdf::PdfDocument* Pdf() { return inPlace_ ? directPdf_.get() : replacing_->Pdf(); }
  platform::TextWriter& Writer() {
    if (inPlace_) return directPdf_ ? directPdf_->Form() : direct_;
    return replacing_->Writer();
  }
  // The output is complete: it takes the place of the chosen file.
  void Commit();
  // Nothing of the output is kept.
  void Discard();

private:
  std::unique_ptr<FileOutput> replacing_; // one per output: it keeps what it learnt of its file
  platform::TextWriter direct_;
  std::unique_ptr<pdf::PdfDocument> directPdf_; // writes into direct_
  bool inPlace_ = false;
  bool open_ = false;
};

} // namespace output
