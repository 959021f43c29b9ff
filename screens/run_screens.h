// What the screen shows while a run works, and what it asks: the interactive
// side of the formatter's run events. The progress count in the "Lines" box,
// the chain and disk-output boxes, the start box while pages before the
// start are skipped, the printing notices, the page-length warning, the
// "Abandon printing?" question when a key is pressed while printing, and the
// pause between pages.
//
// The boxes are placed relative to ui.boxRow, which the driver sets
// before its options pass; the line count is output.progressCount.
#pragma once

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "screens/screen_context.h"
#include "toolkit/toolkit_state.h"

namespace screens {

class ScreenRunEvents : public formatter::RunEvents {
public:
  ScreenRunEvents(ScreenContext& ui, formatter::OutputSettings& output) : ui_(ui), output_(output) {}

  void ShowProgress(std::uint64_t progressCount) override;
  void ClearProgress() override;
  void Chaining(const std::string& chainName) override;
  void Notice(formatter::NoticeKind kind, const std::string& message) override;
  // The first place in a notice, with the count of the others.
  void NotUtf8(const std::vector<std::string>& lines) override;
  // Shows the warning and waits for a key.
  void PageLengthWarning(int linesPerPage, int pageLength) override;
  // Asks "Abandon printing?" when a key is waiting; true for the answer Y.
  bool CheckAbandon() override;
  void PrintPause() override;
  void DiskOutputStarted(const std::string& outputName) override;
  void CopyStarted(bool printingOn, const std::string& unit, int start, int current) override;
  void SkippingAt(int current) override;
  void PrintingReached() override;
  void PrintingStopped() override;
  void TitleStarted() override;
  void TitleFinished() override;

  // Output lines are being written (the "Printing" box belongs on the screen).
  bool PrintingOn() const { return printingOn_; }

private:
  // The page the output is at, under the "Lines" box: always while
  // printing, for a PDF once it has taken more than a second.
  void ShowPage();
  bool Screen() const { return output_.printTo == formatter::Destination::screen; }
  bool Printer() const { return output_.printTo == formatter::Destination::printer; }
  int BoxRow() const { return ui_.boxRow; }

  ScreenContext& ui_;
  formatter::OutputSettings& output_;
  bool printingOn_ = false;
  int pageShown_ = 0; // the page under the "Lines" box, 0 for none
  toolkit::SavedScreen abandonScreen_; // the screen under the abandon question
};

} // namespace screens
