// Runs a program as a child process and measures it: wall time and the peak
// resident memory the kernel reports for it.
#pragma once

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

struct ChildRun {
  int status = -1; // the exit status, or -1 if it did not exit normally
  double seconds = 0;
  long peakKilobytes = 0; // ru_maxrss of the child
};

// Runs `argv` in the directory `dir`; standard output goes to `outPath` when
// it is not empty.
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::string& dir,
                         const std::string& outPath = {}) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (!outPath.empty() && std::freopen(outPath.c_str(), "wb", stdout) == nullptr) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int raw = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &raw, 0, &usage) == pid) {
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.peakKilobytes = usage.ru_maxrss;
  }
  return run;
}

} // namespace bench
