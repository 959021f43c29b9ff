// A command the program runs beside itself (the print spooler's `lp`),
// watched while the screen stays alive: it runs in a process group of its
// own, so that cancelling it, or the end of the program, ends it together
// with whatever it started; its end is awaited, never the end of its error
// output, which a child it left behind may hold open.
#pragma once

#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class ChildProcess {
public:
  ChildProcess() = default;
  ~ChildProcess() { End(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `args` (args[0] found on the PATH) with standard input read from
  // the file `input` and its standard output and error each into a pipe of
  // its own. Returns 0, or the errno of the failure.
  int Start(const std::vector<std::string>& args, const std::string& input);
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Takes in, without waiting, what the child has written on its error
  // output, and whether it has ended. True once it has ended.
  bool Poll();
  // What a wait watches while the child runs: its end (where the system
  // gives a descriptor for it) and its two outputs.
  std::vector<pollfd> Watched() const;
  // How long a wait may last without looking at the child again: no limit
  // where its end can be watched, else a few milliseconds.
  int LookAgainMs() const { return exitFd_ >= 0 ? -1 : 20; }

  // Ends the child's process group: SIGTERM, and SIGKILL to what is left
  // after a moment; the child's end is awaited. Nothing when it has ended.
  void End();

  // The child's wait status, once it has ended.
  int Status() const { return status_; }
  // The start of its error output and of its standard output (at most
  // kKeptBytes each).
  const std::string& ErrorOutput() const { return errors_; }
  const std::string& StandardOutput() const { return said_; }
  static constexpr std::size_t kKeptBytes = 4096;

private:
  void ReadOutputs();
  void Reaped(int status);

  pid_t pid_ = 0;
  int exitFd_ = -1;  // a pidfd: readable once the child has ended
  int errorFd_ = -1; // the read end of its error output
  int outputFd_ = -1; // the read end of its standard output
  int status_ = 0;
  std::string errors_;
  std::string said_;
};

} // namespace platform
