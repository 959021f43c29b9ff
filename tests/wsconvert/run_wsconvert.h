// Runs the built wsconvert program as a child process with its standard
// input, output and error on pipes, in the current directory.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

inline const char* WsconvertPath() {
  return FOLIOFRAME_BINARY_DIR "/wsconvert";
}

struct ProgramResult {
  int status = -1; // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

class WsconvertProcess {
public:
  // `fileSizeLimit` >= 0 caps the size of files the program may write
  // (writes past it fail with EFBIG).
  explicit WsconvertProcess(long fileSizeLimit = -1) {
    // The program may end before it has read all its input.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::signal(SIGPIPE, SIG_DFL);
      if (fileSizeLimit >= 0) {
        rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
      }
      ::execl(WsconvertPath(), "wsconvert", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~WsconvertProcess() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      Finish();
    }
  }
  WsconvertProcess(const WsconvertProcess&) = delete;
  WsconvertProcess& operator=(const WsconvertProcess&) = delete;

  pid_t Pid() const { return pid_; }

  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Closes the program's input, collects its output and waits for its end.
  ProgramResult Finish() {
    ProgramResult result;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    finished_ = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  bool finished_ = false;
};

// Runs the program with `input` as its whole standard input.
inline ProgramResult RunWsconvert(const std::string& input, long fileSizeLimit = -1) {
  WsconvertProcess process(fileSizeLimit);
  process.Send(input);
  return process.Finish();
}

} // namespace testing_support
