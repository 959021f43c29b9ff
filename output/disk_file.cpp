#include "output/disk_file.h"

#include <cerrno>

#include "pdf/pdf_module.h"
#include "platform/system/fatal_error.h"

namespace output {

void DiskFile::Open(const std::string& diskPath) {
  if (open_) Discard();
  directPdf_.reset();
  // "-" is a file of that name here, never standard output.
  const std::string path = diskPath == "-" ? "./-" : diskPath;
  replacing_ = std::make_unique<FileOutput>();
  inPlace_ = !replacing_->Open(path);
  // A missing device is never made a plain file in its place.
  if (inPlace_ && errno == ENODEV)
    platform::RaiseCreateError(ENODEV, platform::place::createDiskOutput, path);
  if (inPlace_ && !direct_.Create(path))
    platform::RaiseCreateError(errno, platform::place::createDiskOutput, path);
  Writer().SetPlace(platform::place::writeDiskOutput);
  open_ = true;
}

void DiskFile::DrawAsPdf(const pdf::PdfSettings& settings) {
  if (!inPlace_) {
    replacing_->DrawAsPdf(settings);
    replacing_->Writer().SetPlace(platform::place::writeDiskOutput);
    return;
  }
  directPdf_ = pdf::MakePdfDocument(settings, direct_);
  directPdf_->Form().SetPlace(platform::place::writeDiskOutput);
}

void DiskFile::Commit() {
  if (!open_) return;
  open_ = false;
  if (inPlace_) {
    if (directPdf_) directPdf_->Finish(); // kept until the next output, for what it counted
    direct_.Close();
  } else {
    replacing_->Commit();
  }
}

void DiskFile::Discard() {
  if (!open_) return;
  open_ = false;
  directPdf_.reset();
  if (inPlace_)
    direct_.Close();
  else
    replacing_->Discard();
}

} // namespace output
