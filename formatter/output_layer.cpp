/*
 * Sends the printer's control codes and closes off an output. The finishing overload that takes
 * OutputSettings acts only for a printer form and passes the abandon flag on as the form feed.
 */
#include "formatter/output_layer.h"

#include <string>

#include "formatter/script_text.h"

namespace formatter {

void SendPrinterCodes(std::string_view codes, platform::TextWriter& out) {
  std::string bytes;
  for (;;) {
    std::size_t blank = codes.find(' ');
    std::string_view part = codes.substr(0, blank);
    // Two blanks in a row make an empty part, which is skipped. Three digits can exceed a byte, so
    // the value wraps: 300 sends 44.
    if (auto value = ParseValue(part.substr(0, 3)); value && !part.empty() && part[0] != ' ')
      bytes += static_cast<char>(((*value % 256) + 256) % 256);
    if (blank == std::string_view::npos) break;
    codes.remove_prefix(blank + 1);
  }
  // The codes are gathered first and go out in one call.
  if (!bytes.empty()) out.WriteCodes(bytes);
}

void PrintPause(RunEvents& events, platform::TextWriter& out) {
  out.Flush();
  events.PrintPause();
}

void FinishPrinterOutput(const ScriptSettings& settings, const OutputSettings& output,
                         platform::TextWriter& out) {
  if (PrinterForm(output.printTo)) FinishPrinterOutput(settings, output.abandonRequested, out);
}

void FinishPrinterOutput(const ScriptSettings& settings, bool formFeed, platform::TextWriter& out) {
  if (!settings.printerEndCodes.empty()) SendPrinterCodes(settings.printerEndCodes, out);
  if (formFeed) out.Write("\r\f");
}

} // namespace formatter
