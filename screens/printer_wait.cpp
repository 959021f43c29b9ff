#include "screens/printer_wait.h"

#include <algorithm>
#include <vector>

#include "screens/progress_boxes.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::size_t kBoxText = 74; // the characters of a box's line

// Takes every key waiting; true when one of them is Esc. The others are
// not for the program while it waits.
bool EscTyped(platform::TextDevice& device) {
  bool esc = false;
  while (device.KeyWaiting()) {
    if (device.ReadKey().ch == kEsc) esc = true;
  }
  return esc;
}

// A one-line alert box at `row`, as far right as column `col` lets it fit.
void ShowAlert(ScreenContext& ui, int row, int col, const std::string& text) {
  const ColourScheme& s = ui.scheme;
  const int width = static_cast<int>(std::min(text.size(), kBoxText)) + 4;
  ShowProgressBox(ui.tk, row, std::clamp(81 - width, 1, col), text, "Notice", "", s.AlertFrameColor,
                  s.AlertTextColor, s.AlertTextColor, s.AlertTextColor);
}

} // namespace

std::string PrinterWaitText(const std::string& path) {
  const std::string before = "Waiting for the printer at ";
  const std::string after = "... Press ESC to abandon";
  const std::size_t room = kBoxText - before.size() - after.size();
  std::string shown = path;
  if (shown.size() > room) {
    std::size_t from = shown.size() - (room - 3);
    // Never from the middle of a UTF-8 character.
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80)
      ++from;
    shown = "..." + shown.substr(from);
  }
  return before + shown + after;
}

bool PrinterPortWait::Wait(int fd, const std::string& path) {
  ToolkitState& tk = ui_.tk;
  platform::TextDevice& device = *tk.device;
  const std::int64_t start = device.Clock().NowMs();
  if (since_ < 0) since_ = start;
  for (;;) {
    if (device.Closed()) return false;
    const std::int64_t now = device.Clock().NowMs();
    if (!shown_ && now - since_ >= kPortPatienceMs) {
      // Over the notice how to stop printing, which does not hold now.
      SaveScreen(tk, under_, false);
      ShowAlert(ui_, ui_.boxRow + 9, 30, PrinterWaitText(path));
      shown_ = true;
    }
    // Without limit once the box is up, unless the port is to be tried again.
    std::int64_t timeout = shown_ ? -1 : std::max<std::int64_t>(since_ + kPortPatienceMs - now, 0);
    if (fd < 0) {
      const std::int64_t retry = std::max<std::int64_t>(start + kPortRetryMs - now, 0);
      timeout = timeout < 0 ? retry : std::min(timeout, retry);
    }
    pollfd port{fd, POLLOUT, 0};
    const bool ready =
        device.WaitForInputOr(fd >= 0 ? std::span<pollfd>(&port, 1) : std::span<pollfd>(), timeout);
    if (EscTyped(device)) {
      Hide();
      output_.portAbandoned = true;
      return false;
    }
    if (ready) return true;
    if (fd < 0 && device.Clock().NowMs() - start >= kPortRetryMs) return true;
  }
}

void PrinterPortWait::Resumed() {
  Hide();
}

void PrinterPortWait::Hide() {
  since_ = -1;
  if (!shown_) return;
  shown_ = false;
  RestoreScreen(ui_.tk, under_, true);
}

std::string SpoolerWaitText(const std::string& destination) {
  return "Sending to lp" + (destination.empty() ? std::string() : " -d " + destination) +
         "... press ESC to cancel";
}

bool AwaitSpooler(ScreenContext& ui, const std::string& destination, platform::ChildProcess& lp) {
  ToolkitState& tk = ui.tk;
  platform::TextDevice& device = *tk.device;
  SavedScreen under;
  SaveScreen(tk, under, false);
  ShowAlert(ui, ui.boxRow + 9, 30, SpoolerWaitText(destination));
  bool ended = false;
  while (!(ended = lp.Poll()) && !device.Closed()) {
    std::vector<pollfd> watched = lp.Watched();
    device.WaitForInputOr(watched, lp.LookAgainMs());
    if (EscTyped(device)) break;
  }
  RestoreScreen(tk, under, true);
  return ended;
}

} // namespace screens
