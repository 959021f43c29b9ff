// A real terminal emulator for tests: a tmux server of its own per test,
// keys sent to it, the screen read back as text.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <thread>

#include "test_dir.h"

namespace testing_support {

class Tmux {
public:
  explicit Tmux(const std::string& dir) : socket_(dir + "/tmux.sock") {}
  ~Tmux() { Run("kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  bool Run(const std::string& args) const {
    return std::system(("tmux -f /dev/null -S '" + socket_ + "' " + args).c_str()) == 0;
  }
  void Keys(const std::string& keys) const { Run("send-keys " + keys); }

  std::string Screen() const {
    const std::string file = socket_ + ".screen";
    Run("capture-pane -p > '" + file + "'");
    return testing_support::ReadFile(file);
  }

  // Waits until `text` shows on the screen (for at most ten seconds).
  bool WaitFor(const std::string& text) const { return WaitUntil(text, true); }
  // Waits until `text` is no longer on the screen.
  bool WaitGone(const std::string& text) const { return WaitUntil(text, false); }

  // Sends `keys` and waits for `text`. A lone Esc is given time to be read
  // as Esc before any further key.
  bool Step(const std::string& keys, const std::string& text) const {
    Keys(keys);
    if (keys.size() >= 6 && keys.compare(keys.size() - 6, 6, "Escape") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return WaitFor(text);
  }

private:
  bool WaitUntil(const std::string& text, bool shown) const {
    for (int i = 0; i < 1000; ++i) {
      if ((Screen().find(text) != std::string::npos) == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string socket_;
};

inline bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The session scripts keep the program's pid in "prog.pid", its exit status
// in "rc" (written once it has ended) and the terminal's modes before and
// after it in "modes.before" and "modes.after".

// Sends `signo` to the program of the session.
inline bool SignalProgram(int signo) {
  const pid_t program = std::stoi(ReadFile("prog.pid"));
  return program > 0 && ::kill(program, signo) == 0;
}

// The program of the session has ended with exit status `status` and left
// the terminal's modes as it found them.
inline ::testing::AssertionResult EndedWith(int status) {
  if (!WaitForFile("rc")) return ::testing::AssertionFailure() << "the program has not ended";
  const std::string rc = ReadFile("rc");
  if (rc != std::to_string(status) + "\n")
    return ::testing::AssertionFailure() << "exit status " << rc << ", not " << status;
  if (ReadFile("modes.before") != ReadFile("modes.after"))
    return ::testing::AssertionFailure() << "the terminal's modes were not restored";
  return ::testing::AssertionSuccess();
}

// Nothing of the program's own is left in `dir`: its work and screen files
// are the ones whose names begin with "!".
inline ::testing::AssertionResult NothingOfItsOwnLeft(const ScratchDir& dir) {
  for (const std::string& name : dir.Files())
    if (name[0] == '!') return ::testing::AssertionFailure() << name << " is left";
  return ::testing::AssertionSuccess();
}

} // namespace testing_support
