// The built program in a real terminal emulator: a tmux server of its own
// (80 x 25, or 80 x 24 as most terminals start) per test, keys sent to it,
// the screen read back as text.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "test_dir.h"

namespace tmux_testing {

inline const std::string kProgram = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";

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

// The rows of the terminal of the sessions started from now on.
inline int& SessionRows() {
  static int rows = 25;
  return rows;
}

// A session that runs the program in `dir` between two snapshots of the
// terminal's modes, with its pid in "prog.pid" and its exit status in "rc".
// `printer` is the path of LPT1 (lpt1.out in `dir` when empty); `parameter`
// is the program's command-line parameter.
inline std::string Session(const std::filesystem::path& dir, std::string printer = {},
                           const std::string& parameter = "C") {
  if (printer.empty()) printer = (dir / "lpt1.out").string();
  testing_support::WriteFile("session.sh", "cd '" + dir.string() +
                                               "'\n"
                                               "echo LEFT-OVER\n"
                                               "stty -g > modes.before\n"
                                               "SOURCE_DATE_EPOCH=1700000000 FOLIOFRAME_LPT1='" +
                                               printer + "' sh -c 'echo $$ > prog.pid; exec " + kProgram +
                                               " " + parameter +
                                               "'\n"
                                               "echo $? > rc.tmp\n"
                                               "stty -g > modes.after\n"
                                               "mv rc.tmp rc\n"
                                               "sleep 60\n");
  return "new-session -d -x 80 -y " + std::to_string(SessionRows()) + " 'sh " +
         (dir / "session.sh").string() + "'";
}

inline void CopyExamples() {
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC"})
    std::filesystem::copy_file(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name, name);
}

} // namespace tmux_testing
