#include "formatter/scene_clock.h"

#include "formatter/timing_report.h"

namespace formatter {

std::string RunningTimeSentence(Milliseconds total, std::optional<Milliseconds> target) {
  std::string sentence = "Running time " + FormatRunningTime(total);
  if (target) sentence += ", target " + FormatRunningTime(*target) + ": " + TargetDifference(total, *target);
  return sentence;
}

namespace {

constexpr std::size_t kScenesAhead = 256;
constexpr std::size_t kScenesHanded = 64;

// Thrown through TimeScript when the clock is no longer wanted.
struct TimingStopped {};

// The timing's own events: its notices are the split's too, and the split
// tells them; it only looks whether it should stop.
class ClockEvents : public RunEvents {
public:
  explicit ClockEvents(const std::atomic<bool>& stop) : stop_(stop) {}
  void ShowProgress(std::uint64_t line) override {
    if (line % 1024 == 0 && stop_.load(std::memory_order_relaxed)) throw TimingStopped{};
  }

private:
  const std::atomic<bool>& stop_;
};

} // namespace

SceneClock::SceneClock(const std::string& sourcePath, TimingOptions options)
    : thread_([this, sourcePath, options = std::move(options)]() mutable { Run(sourcePath, std::move(options)); }) {}

SceneClock::~SceneClock() {
  stop_ = true;
  thread_.join();
}

void SceneClock::Run(const std::string& sourcePath, TimingOptions options) {
  bool completed = false;
  ScriptTiming timing;
  try {
    options.scenesOnly = true;
    options.sceneTimed = [this](const SceneTiming& scene) { Add(scene); };
    platform::TextReader source;
    ClockEvents events(stop_);
    if (source.Open(sourcePath))
      completed = TimeScript(source, sourcePath, options, timing, events) == TimingResult::completed;
  } catch (...) {
    // A file that cannot be read stops the split too, which says why.
    completed = false;
  }
  Hand();
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  completed_ = completed;
  total_ = timing.total;
  target_ = timing.target;
  changed_.notify_all();
}

// The scenes are handed over a batch at a time: a lock taken at every scene
// of a long script costs the composer, which takes the same lock, more than
// the timing itself.
void SceneClock::Add(const SceneTiming& scene) {
  timed_.push_back({scene.start, scene.length});
  if (timed_.size() >= kScenesHanded) Hand();
}

void SceneClock::Hand() {
  std::lock_guard<std::mutex> lock(mutex_);
  scenes_.insert(scenes_.end(), timed_.begin(), timed_.end());
  timed_.clear();
  if (awaited_ && *awaited_ < scenes_.size()) {
    awaited_.reset();
    changed_.notify_all();
  }
}

std::optional<SceneSpan> SceneClock::Scene(std::size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_ && index >= scenes_.size()) {
    // Once behind, the composer waits for a few scenes more than it needs,
    // so that the two threads do not take turns scene by scene.
    awaited_ = index + kScenesAhead;
    changed_.wait(lock, [&] { return done_ || !awaited_; });
  }
  if (index < scenes_.size()) return scenes_[index];
  return std::nullopt;
}

bool SceneClock::Completed() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_; });
  return completed_;
}

Milliseconds SceneClock::Total() {
  Completed();
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

std::optional<Milliseconds> SceneClock::Target() {
  Completed();
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

} // namespace formatter
