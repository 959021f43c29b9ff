// Where a batch run writes: standard output, or a file that is replaced only
// once the new output is complete.
#pragma once

#include <string>

#include "platform/temp_files.h"
#include "platform/text_file.h"

namespace shell {

class BatchOutput {
public:
  // `path` "-" is standard output. Otherwise the output goes to a new
  // temporary file beside `path`; returns false (errno set) if that fails.
  bool Open(const std::string& path);
  platform::TextWriter& Writer() { return writer_; }
  // Name and extension of the output, for messages.
  const std::string& Name() const { return name_; }
  // Completes the output: the temporary file takes the place of `path`.
  void Commit();
  // Drops the output: nothing is written and no file is left.
  void Discard();

private:
  platform::TextWriter writer_;
  platform::TempFile temp_;
  std::string path_;
  std::string name_;
  bool inPlace_ = false; // written in place: nothing to rename
};

} // namespace shell
