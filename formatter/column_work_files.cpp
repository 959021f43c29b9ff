#include "formatter/column_work_files.h"

namespace formatter {

void ColumnWorkFiles::Create(const std::string& outputFolder) {
  Remove();
  leftFile_ = CreateWorkFile(".lft", leftOut_, outputFolder);
  leftOut_.SetPlace(platform::place::writeLeftColumn);
  rightFile_ = CreateWorkFile(".rit", rightOut_, outputFolder);
  rightOut_.SetPlace(platform::place::writeRightColumn);
}

void ColumnWorkFiles::FinishWriting() {
  leftOut_.Close();
  rightOut_.Close();
}

void ColumnWorkFiles::Remove() {
  // The files are going: what is still buffered need not reach them.
  leftOut_.Discard();
  rightOut_.Discard();
  leftFile_.Remove();
  rightFile_.Remove();
}

} // namespace formatter
