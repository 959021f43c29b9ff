#include "shell/disk_output.h"

#include <cerrno>

#include "platform/system/fatal_error.h"

namespace shell {

void DiskOutput::Open(const std::string& diskPath) {
  if (open_) Discard();
  directPdf_.reset();
  // "-" is a file of that name here, never standard output.
  const std::string path = diskPath == "-" ? "./-" : diskPath;
  replacing_ = std::make_unique<BatchOutput>();
  inPlace_ = !replacing_->Open(path);
  // A missing device is never made a plain file in its place.
  if (inPlace_ && errno == ENODEV) platform::RaiseCreateError(ENODEV, {7, 1}, path);
  if (inPlace_ && !direct_.Create(path)) platform::RaiseCreateError(errno, {7, 1}, path);
  Writer().SetPlace({7, 2});
  open_ = true;
}

void DiskOutput::DrawAsPdf(const pdf::PdfSettings& settings) {
  if (!inPlace_) {
    replacing_->DrawAsPdf(settings);
    replacing_->Writer().SetPlace({7, 2});
    return;
  }
  directPdf_ = pdf::MakePdfDocument(settings, direct_);
  directPdf_->Form().SetPlace({7, 2});
}

void DiskOutput::Commit() {
  if (!open_) return;
  open_ = false;
  if (inPlace_) {
    if (directPdf_) directPdf_->Finish(); // kept until the next output, for what it counted
    direct_.Close();
  } else {
    replacing_->Commit();
  }
}

void DiskOutput::Discard() {
  if (!open_) return;
  open_ = false;
  directPdf_.reset();
  if (inPlace_)
    direct_.Close();
  else
    replacing_->Discard();
}

} // namespace shell
