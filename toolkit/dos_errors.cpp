/*
 * Maps an error code to a fixed sentence, and shows it by storing that sentence in MessageText
 * before ShowMessage is called for the notice.
 */
#include "toolkit/dos_errors.h"

#include "toolkit/messages.h"

namespace toolkit {

std::string DosErrorText(int code) {
  switch (code) {
  case 2:
    return "File not found.";
  case 3:
    return "Path not found.";
  case 4:
    return "Too many files open.";
  case 5:
    return "File access denied.";
  case 15:
    return "Invalid drive.";
  case 100:
    return "Disk read error.";
  case 101:
    return "Disk write error.";
  case 103:
    return "File not open.";
  case 150:
    return "Disk is write-protected.";
  case 152:
    return "Drive not ready.";
  case 255:
    return "User requested break.";
  default:
    // The code is narrowed to a signed 16-bit value first, so 65535 gives "Error: -1".
    return "Error: " + std::to_string(static_cast<std::int16_t>(code));
  }
}

void ShowDosError(ToolkitState& tk, int code) {
  tk.MessageText = DosErrorText(code);
  ShowMessage(tk, msgNotice);
}

} // namespace toolkit
