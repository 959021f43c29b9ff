// While the printer cannot take the job: a printer port that takes nothing
// (a printer busy or switched off, a pipe that no one reads or that has no
// reader yet), and the print spooler's `lp` while it takes a job. A box
// says what the program waits for; the keys stay answered (Esc gives up)
// and a termination signal ends the program as anywhere else.
#pragma once

#include <cstdint>
#include <string>

#include "formatter/script_settings.h"
#include "platform/system/child_process.h"
#include "platform/text/text_file.h"
#include "screens/screen_context.h"
#include "toolkit/toolkit_state.h"

namespace screens {

// A port that takes nothing for this long gets the box; a printer that is
// only slow never shows it.
inline constexpr std::int64_t kPortPatienceMs = 500;
// How often a port that cannot be watched (a pipe with no reader yet, a
// device that calls itself ready while it takes nothing) is tried again.
inline constexpr std::int64_t kPortRetryMs = 100;

// "Waiting for the printer at PATH... Press ESC to abandon", a long path
// shortened at its start to fit the box.
std::string PrinterWaitText(const std::string& path);

// The wait of the interactive program's printer port (TextWriter::SetPortWait).
// Esc abandons the job: output.portAbandoned is set, which the run's
// CheckAbandon reports, and the port's writer drops the rest.
class PrinterPortWait final : public platform::PortWait {
public:
  PrinterPortWait(ScreenContext& ui, formatter::OutputSettings& output) : ui_(ui), output_(output) {}

  bool Wait(int fd, const std::string& path) override;
  void Resumed() override;

private:
  void Hide();

  ScreenContext& ui_;
  formatter::OutputSettings& output_;
  std::int64_t since_ = -1; // when the port last began to take nothing
  bool shown_ = false;
  toolkit::SavedScreen under_; // the screen under the box
};

// "Sending to lp... press ESC to cancel" (with "-d NAME" where the job has a
// destination) while `lp` runs, at row boxRow. Returns true once it has
// ended, false when Esc was pressed first (it is still running then: the
// caller ends it). The screen under the box is put back.
bool AwaitSpooler(ScreenContext& ui, const std::string& destination, platform::ChildProcess& lp);
std::string SpoolerWaitText(const std::string& destination);

} // namespace screens
