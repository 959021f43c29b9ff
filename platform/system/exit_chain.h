// The chain of exit procedures that runs on every end of the program: a
// normal exit, a fatal error, a termination signal, the terminal hanging up.
// Each procedure is installed in front of the ones before it and runs once,
// newest first; Run() may be called from several roads, the chain runs once.
#pragma once

#include <functional>
#include <vector>

namespace platform {

class ExitChain {
public:
  using Procedure = std::function<void()>;

  void Install(Procedure procedure) { procedures_.push_back(std::move(procedure)); }
  void Run();
  bool Ran() const { return ran_; }

private:
  std::vector<Procedure> procedures_;
  bool ran_ = false;
};

// The part of the ending that may still run where the chain cannot: in a
// signal handler, or just before _exit. It removes the work files (by unlink
// of names prepared when they were made). Async-signal-safe.
void RunSignalSafeExitProcedures();

} // namespace platform
