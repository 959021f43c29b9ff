#include "platform/system/exit_chain.h"

#include "platform/system/temp_files.h"

namespace platform {

void ExitChain::Run() {
  if (ran_) return;
  ran_ = true;
  // Procedures installed while the chain runs are not run.
  std::vector<Procedure> procedures = std::move(procedures_);
  procedures_.clear();
  for (auto it = procedures.rbegin(); it != procedures.rend(); ++it)
    if (*it) (*it)();
}

void RunSignalSafeExitProcedures() { UnlinkTempFilesSignalSafe(); }

} // namespace platform
