// The live prompter served to browsers (--serve): the one prompter state,
// the server module, the addresses told, and the terminal's live prompter as
// one more controller when there is a terminal; without one, it serves
// until a signal ends it.
#pragma once

#include <string>

#include "prompter/live_script.h"
#include "shell/batch_options.h"

namespace shell {

int RunServedLive(const BatchOptions& options, const std::string& sourcePath, const prompter::LiveSource& source);

} // namespace shell
