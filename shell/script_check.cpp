/*
 * Puts the caller's paper limits into the warnings before the check pass runs, so that pages are
 * measured against that paper; a script that cannot be opened returns false before anything in
 * split is touched.
 */
#include "shell/script_check.h"

#include "formatter/split.h"
#include "platform/text/text_file.h"

namespace shell {

void SetWarningPaper(formatter::ScriptWarnings& warnings, pdf::Paper paper) {
  const pdf::PaperSize size = pdf::SizeOf(paper);
  warnings.pdfPrintableWidth = size.width - 72;
  warnings.pdfPrintableHeight = size.height - 72;
  warnings.pdfPaperName = paper == pdf::Paper::a4 ? "A4" : "Letter";
}

bool CheckScriptSource(const std::string& diskPath, pdf::Paper paper, formatter::SplitState& split) {
  platform::TextReader source;
  if (!source.Open(diskPath)) return false;
  SetWarningPaper(split.warnings, paper);
  formatter::ScriptSettings settings;
  formatter::CheckScript(settings, split, source);
  return true;
}

} // namespace shell
