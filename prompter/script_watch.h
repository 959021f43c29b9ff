// Watches a script on disk for a new version, for a prompter that shows it
// while it is being edited: a new version read whole replaces the text in
// the hub, on the same word; one that cannot be read is reported and the
// text shown stays.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "prompter/prompter_state.h"

namespace prompter {

class ScriptWatch {
public:
  // `report` is told, from the watching thread, each version that cannot be
  // read (one sentence), and an empty text when a version is read again.
  ScriptWatch(PrompterHub& hub, std::string path, formatter::TimingOptions options,
              std::function<void(const std::string&)> report, int intervalMs = 250);
  ~ScriptWatch();
  ScriptWatch(const ScriptWatch&) = delete;
  ScriptWatch& operator=(const ScriptWatch&) = delete;

  // Looks once (the thread calls it); true when the text was replaced.
  bool Check();

private:
  struct Stamp {
    long long seconds = 0;
    long long nanoseconds = 0;
    long long size = -1;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Look() const;

  PrompterHub& hub_;
  const std::string path_;
  const formatter::TimingOptions options_;
  std::function<void(const std::string&)> report_;
  const int intervalMs_;
  Stamp seen_;
  bool failing_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

} // namespace prompter
