#include "shell/disk_output.h"

#include <cerrno>

#include "platform/fatal_error.h"

namespace shell {

void DiskOutput::Open(const std::string& diskPath) {
  if (open_) Discard();
  // "-" is a file of that name here, never standard output.
  const std::string path = diskPath == "-" ? "./-" : diskPath;
  replacing_ = std::make_unique<BatchOutput>();
  inPlace_ = !replacing_->Open(path);
  if (inPlace_ && !direct_.Create(path)) platform::RaiseCreateError(errno, {7, 1}, path);
  Writer().SetPlace({7, 2});
  open_ = true;
}

void DiskOutput::Commit() {
  if (!open_) return;
  open_ = false;
  if (inPlace_)
    direct_.Close();
  else
    replacing_->Commit();
}

void DiskOutput::Discard() {
  if (!open_) return;
  open_ = false;
  if (inPlace_)
    direct_.Close();
  else
    replacing_->Discard();
}

} // namespace shell
