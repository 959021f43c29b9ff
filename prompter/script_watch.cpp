/*
 * Polls a script's modification time and size from its own thread and hands the hub a freshly
 * loaded text when they change. Check compares a new stamp with seen_, loads the file, then takes
 * the stamp again before publishing. The constructor records the first stamp before starting the
 * thread; the destructor stops and joins it.
 */
#include "prompter/script_watch.h"

#include <sys/stat.h>

#include <chrono>

namespace prompter {

ScriptWatch::ScriptWatch(PrompterHub& hub, std::string path, formatter::TimingOptions options,
                         std::function<void(const std::string&)> report, int intervalMs)
    : hub_(hub), path_(std::move(path)), options_(options), report_(std::move(report)), intervalMs_(intervalMs) {
  seen_ = Look();
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_));
      if (stop_) break;
      lock.unlock();
      Check();
      lock.lock();
    }
  });
}

ScriptWatch::~ScriptWatch() {
  {
    // Setting the flag under the mutex keeps the notification from falling between the thread's
    // test of stop_ and its wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

ScriptWatch::Stamp ScriptWatch::Look() const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) return {};
  return {static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
          static_cast<long long>(info.st_size)};
}

bool ScriptWatch::Check() {
  const Stamp now = Look();
  if (now == seen_) return false;
  // Recorded before the load, so a version that fails to load is reported once, not at every look.
  seen_ = now;
  if (now.size < 0) {
    if (!failing_) report_("can't read " + path_ + ": it is gone; the text shown stays");
    failing_ = true;
    return false;
  }
  auto text = std::make_shared<PromptText>();
  std::string error;
  if (!LoadPromptText(path_, options_, *text, error)) {
    report_(error + "; the text shown stays");
    failing_ = true;
    return false;
  }
  if (Look() != now) return false; // changed while read: read again next time
  hub_.ReplaceText(std::move(text));
  if (failing_) report_("");
  failing_ = false;
  return true;
}

} // namespace prompter
