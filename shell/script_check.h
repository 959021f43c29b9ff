// The script's warnings as every run of the program collects them: the
// paper they measure a PDF page against, and the check pass of an output
// that reads the script in passes of its own (the prompter).
#pragma once

#include <string>

#include "formatter/script_settings.h"
#include "pdf/pdf_document.h"

namespace shell {

// The PDF's paper, for the warning of a page whose type would be too small.
void SetWarningPaper(formatter::ScriptWarnings& warnings, pdf::Paper paper);

// Reads the script at `diskPath` and its chain for their warnings alone,
// into split.warnings, measured against `paper`. split.sourcePath and
// split.sourceName name the script as the run names it. False when the
// script cannot be opened.
bool CheckScriptSource(const std::string& diskPath, pdf::Paper paper, formatter::SplitState& split);

} // namespace shell
