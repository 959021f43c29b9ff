/*
 * Turns the formatter's run events into boxes, counts and questions on the screen. CopyStarted
 * sets up the boxes for a copy; ShowProgress and CheckAbandon then refresh them as the run calls
 * back, and PrintingReached swaps the start box for the printing ones. The methods share
 * printingOn_, pageShown_ and output_.progressCount, and place everything by offsets from
 * ui.boxRow. Output that goes to the screen itself gets almost none of these boxes.
 */
#include "screens/run_screens.h"

#include <algorithm>

#include "screens/progress_boxes.h"
#include "toolkit/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

constexpr std::uint8_t kCountAttr = 2;
constexpr int kCountColumn = 3;

} // namespace

void ScreenRunEvents::ShowPage() {
  if (!ui_.pagesMade || !printingOn_ || Screen()) return;
  if (!Printer() && std::chrono::steady_clock::now() - ui_.madeSince < std::chrono::seconds(1)) return;
  const int made = ui_.pagesMade();
  // The page being worked on is one past those made: with 4 made, page 5 is shown. A negative
  // count means the output counts no pages, and an unchanged page is not written again.
  if (made < 0 || made + 1 == pageShown_) return;
  pageShown_ = std::min(made + 1, 99999);
  // On the foot of the "Lines" box, inside its frame.
  std::string text = "Page " + std::to_string(pageShown_);
  text.resize(8, ' ');
  WriteAt(ui_.tk, BoxRow() + 7, 2, text, ui_.scheme.ReverseColor);
}

void ScreenRunEvents::ShowProgress(std::uint64_t progressCount) {
  WriteAt(ui_.tk, BoxRow() + 6, kCountColumn, std::to_string(progressCount), kCountAttr);
  ShowPage();
  // A long output waits for no key: the count reaches the terminal here.
  ui_.tk.device->FlushIfDue();
}

void ScreenRunEvents::ClearProgress() {
  // Five blanks, as wide as the word "Title" that TitleStarted writes in the same place.
  WriteAt(ui_.tk, BoxRow() + 6, kCountColumn, "     ", kCountAttr);
}

void ScreenRunEvents::Chaining(const std::string& chainName) {
  ClearArea(ui_.tk, BoxRow(), BoxRow() + 1, 23, 62);
  ShowProgressBox(ui_, BoxRow(), 23, "Folioframe is now chaining " + chainName);
}

void ScreenRunEvents::Notice(formatter::NoticeKind kind, const std::string& message) {
  ToolkitState& tk = ui_.tk;
  // Each case only places the cursor or rings the bell; the text itself is shown after the switch,
  // the same way for every kind.
  switch (kind) {
  case formatter::NoticeKind::stopBeforeStart:
    tk.device->SetCursorPosition(BoxRow() - 1, 17);
    break;
  case formatter::NoticeKind::stopBeforeFirstPage:
  case formatter::NoticeKind::stopBeforeFirstScene:
    RingBell(tk);
    tk.device->SetCursorPosition(BoxRow() - 1, 13);
    break;
  case formatter::NoticeKind::chainRefused:
  case formatter::NoticeKind::chainMissing:
  case formatter::NoticeKind::chainIsTheOutput:
    RingBell(tk);
    break;
  case formatter::NoticeKind::charactersReplaced:
    break;
  }
  tk.MessageText = message;
  ShowMessage(tk, msgNotice);
}

void ScreenRunEvents::NotUtf8(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string message = lines.front();
  // Two places or twenty give the same ending; only the first is named.
  if (lines.size() > 1) message += " (and others)";
  ui_.tk.MessageText = message;
  ShowMessage(ui_.tk, msgNotice);
}

void ScreenRunEvents::PageLengthWarning(int linesPerPage, int pageLength) {
  ShowPageLengthWarning(ui_, linesPerPage, pageLength);
  ReadAnyKey(ui_.tk);
}

bool ScreenRunEvents::CheckAbandon() {
  ToolkitState& tk = ui_.tk;
  // The user has already given up at the port, so the question is not asked again.
  if (output_.portAbandoned) return true;
  ShowPage();
  if (!KeyAvailable(tk)) return false;
  // The key waiting is left for the question to read.
  SaveScreen(tk, abandonScreen_, false);
  // Clearing starts at column 14, which leaves the "Lines" box in columns 1 to 10 in view behind
  // the question. The screen was saved just before, so the clearing can be undone.
  ClearArea(tk, BoxRow() + 4, platform::kScreenRows, 14, platform::kScreenCols);
  tk.device->SetCursorPosition(BoxRow() + 6, 28);
  tk.MessageText = "Abandon printing?";
  ShowMessage(tk, msgVerify);
  // Only Y abandons; with any other answer the run goes on. The screen is put back either way.
  const bool abandon = tk.MessageAnswer == 'Y';
  RestoreScreen(tk, abandonScreen_, true);
  return abandon;
}

void ScreenRunEvents::PrintPause() {
  // Pages that become a PDF have no paper to change.
  if (output_.printTo == formatter::Destination::pdf || output_.printerIsPdf) return;
  // Nor has a job that was abandoned while the port took nothing.
  if (output_.portAbandoned) return;
  ToolkitState& tk = ui_.tk;
  const ColourScheme& s = ui_.scheme;
  RingBell(tk);
  ClearArea(tk, BoxRow() + 3, platform::kScreenRows, 12, platform::kScreenCols);
  ShowProgressBox(tk, BoxRow() + 7, 13, "Print pause to change paper.  To resume printing, press any key",
                  "Notice", "", s.AlertFrameColor, s.AlertTextColor, s.AlertTextColor, s.AlertTextColor);
  ReadAnyKey(tk);
  // This clears the pause box, but the first clearing also took the "Printing" box and the stop
  // notice, so they are drawn again below.
  ClearArea(tk, BoxRow() + 3, platform::kScreenRows, 12, platform::kScreenCols);
  ShowPrintingNotice(ui_, printingOn_);
}

void ScreenRunEvents::DiskOutputStarted(const std::string& outputName) {
  ClearArea(ui_.tk, BoxRow(), BoxRow() + 3, 69, platform::kScreenCols);
  ShowProgressBox(ui_, BoxRow(), 17, "Folioframe is now printing to the disk file " + outputName);
}

void ScreenRunEvents::CopyStarted(bool printingOn, const std::string& unit, int start, int current) {
  // ShowPage reads both fields, so they are set before any progress is reported for this copy.
  printingOn_ = printingOn;
  pageShown_ = 0; // the "Lines" box is drawn anew
  if (!printingOn && !Screen()) ShowStartBox(ui_, BoxRow() + 4, 37, unit, start, current);
  if (!Screen() && !output_.sceneSortMode) ShowLinesBox(ui_, output_);
  // A printer gets the stop notice along with the "Printing" box, even in scene sort mode. A file
  // or PDF gets the "Printing" box alone, and not in scene sort mode.
  if (printingOn) {
    if (Printer())
      ShowPrintingNotice(ui_, true);
    else if (!Screen() && !output_.sceneSortMode)
      ShowProgressBox(ui_, BoxRow() + 7, 14, "Printing");
  } else if (!Screen()) {
    // In scene sort mode ShowLinesBox was not called, so its reset of the count has to happen
    // here.
    output_.progressCount = 0;
    ClearProgress();
  }
}

void ScreenRunEvents::SkippingAt(int current) {
  WriteAt(ui_.tk, BoxRow() + 6, 59, std::to_string(current), 14);
}

void ScreenRunEvents::PrintingReached() {
  printingOn_ = true;
  // Rows boxRow + 4 to boxRow + 7 are the four rows of the start box, two lines and its frame. The
  // "Lines" box keeps its place and its count.
  ClearArea(ui_.tk, BoxRow() + 4, BoxRow() + 7, 28, platform::kScreenCols);
  if (Printer())
    ShowPrintingNotice(ui_, true);
  else if (!Screen())
    ShowProgressBox(ui_, BoxRow() + 7, 14, "Printing");
}

void ScreenRunEvents::PrintingStopped() {
  // Nothing is erased; the flag just keeps ShowPage from writing further pages.
  printingOn_ = false;
}

void ScreenRunEvents::TitleStarted() {
  if (!Screen()) WriteAt(ui_.tk, BoxRow() + 6, kCountColumn, "Title", kCountAttr);
}

void ScreenRunEvents::TitleFinished() {
  if (Screen()) return;
  ClearProgress();
  // The count starts over, so lines counted during the title are not part of what is shown
  // afterwards.
  output_.progressCount = 0;
}

} // namespace screens
