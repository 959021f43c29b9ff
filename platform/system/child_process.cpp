#include "platform/system/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor that becomes readable when `pid` ends, or -1 where the
// system has none.
int ExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

} // namespace

int ChildProcess::Start(const std::vector<std::string>& args, const std::string& input) {
  End();
  status_ = 0;
  errors_.clear();
  said_.clear();
  int errors[2] = {-1, -1};
  int said[2] = {-1, -1};
  if (::pipe2(errors, O_CLOEXEC) != 0) return errno;
  if (::pipe2(said, O_CLOEXEC) != 0) {
    const int failed = errno;
    ::close(errors[0]);
    ::close(errors[1]);
    return failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, said[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  // Its own process group, so that it can be ended with all it starts; the
  // signals the program catches or ignores are the defaults again for it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCONT})
    sigaddset(&defaults, signo);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  ::close(said[1]);
  if (spawned != 0) {
    ::close(errors[0]);
    ::close(said[0]);
    return spawned;
  }
  pid_ = child;
  errorFd_ = errors[0];
  outputFd_ = said[0];
  for (const int fd : {errorFd_, outputFd_})
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  exitFd_ = ExitDescriptor(child);
  return 0;
}

namespace {

// Takes in what is waiting on `fd` into `kept`, up to `most` bytes; the rest
// is read and dropped, so that the child never waits for room. The pipe is
// closed at its end.
void ReadPipe(int& fd, std::string& kept, std::size_t most) {
  char buffer[4096];
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      CloseFd(fd);
      return;
    }
    kept.append(buffer, std::min(most - kept.size(), static_cast<std::size_t>(n)));
  }
}

} // namespace

void ChildProcess::ReadOutputs() {
  ReadPipe(errorFd_, errors_, kKeptBytes);
  ReadPipe(outputFd_, said_, kKeptBytes);
}

void ChildProcess::Reaped(int status) {
  status_ = status;
  pid_ = 0;
  // What it wrote before it ended is in the pipes; a child it left behind
  // may keep them open, and is not waited for.
  ReadOutputs();
  CloseFd(errorFd_);
  CloseFd(outputFd_);
  CloseFd(exitFd_);
}

bool ChildProcess::Poll() {
  if (pid_ <= 0) return true;
  ReadOutputs();
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  Reaped(got == pid_ ? status : 0);
  return true;
}

std::vector<pollfd> ChildProcess::Watched() const {
  std::vector<pollfd> watched;
  if (exitFd_ >= 0) watched.push_back({exitFd_, POLLIN, 0});
  if (errorFd_ >= 0) watched.push_back({errorFd_, POLLIN, 0});
  if (outputFd_ >= 0) watched.push_back({outputFd_, POLLIN, 0});
  return watched;
}

void ChildProcess::End() {
  if (pid_ <= 0) return;
  const pid_t group = pid_;
  ::kill(-group, SIGTERM);
  // A moment to end as asked, then no choice.
  for (int i = 0; i < 100 && !Poll(); ++i) {
    if (exitFd_ >= 0) {
      pollfd p{exitFd_, POLLIN, 0};
      ::poll(&p, 1, 10);
    } else {
      ::usleep(10 * 1000);
    }
  }
  ::kill(-group, SIGKILL);
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
  }
}

} // namespace platform
