// A watcher of formatter runs that records what a test asks about: the
// notices in the program's words, the page-length warning, the print pauses.
#pragma once

#include <string>
#include <vector>

#include "formatter/run_events.h"

namespace testing_support {

class RecordingEvents : public formatter::RunEvents {
public:
  void Notice(formatter::NoticeKind, const std::string& message) override { notices.push_back(message); }
  void PageLengthWarning(int linesPerPage, int pageLength) override {
    notices.push_back("page length " + std::to_string(linesPerPage) + "/" + std::to_string(pageLength));
  }
  void PrintPause() override { ++pauses; }

  std::vector<std::string> notices;
  int pauses = 0;
};

} // namespace testing_support
