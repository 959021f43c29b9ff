// The pair of column work files of one two-column or scene-sort run.
//
// Both files are created empty in the work folder before the split,
// written by it, closed, and then read by the composer as often as outputs
// are made. They are deleted when the owner is destroyed, also when a run
// ends early or a fatal error unwinds it.
#pragma once

#include <string>

#include "formatter/work_files.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace formatter {

class ColumnWorkFiles {
public:
  ColumnWorkFiles() = default;
  ColumnWorkFiles(const ColumnWorkFiles&) = delete;
  ColumnWorkFiles& operator=(const ColumnWorkFiles&) = delete;

  // Creates both files (".lft" and ".rit") and attaches the writers; see
  // CreateWorkFile for `outputFolder`.
  void Create(const std::string& outputFolder);
  WorkFileWriter& Left() { return leftWriter_; }
  WorkFileWriter& Right() { return rightWriter_; }
  // Closes the writers once the split is complete.
  void FinishWriting();
  // For a composer reading the files while the split still writes them.
  void PublishTo(platform::GrowingFile* left, platform::GrowingFile* right) {
    leftOut_.PublishTo(left);
    rightOut_.PublishTo(right);
  }
  bool Exist() const { return leftFile_.Exists(); }
  const std::string& LeftPath() const { return leftFile_.Path(); }
  const std::string& RightPath() const { return rightFile_.Path(); }
  // Closes and deletes both files.
  void Remove();

private:
  platform::TextWriter leftOut_;
  platform::TextWriter rightOut_;
  platform::TempFile leftFile_;
  platform::TempFile rightFile_;
  WorkFileWriter leftWriter_{leftOut_};
  WorkFileWriter rightWriter_{rightOut_};
};

} // namespace formatter
