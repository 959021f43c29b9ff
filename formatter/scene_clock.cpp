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

} // namespace

SceneClock::SceneClock(const std::string& sourcePath, TimingOptions options)
    : options_(ClockOptions(std::move(options), *this)), feed_(sourcePath, options_, timing_) {}

TimingOptions SceneClock::ClockOptions(TimingOptions options, SceneClock& clock) {
  options.scenesOnly = true;
  options.sceneTimed = [&clock](const SceneTiming& scene) { clock.Add(scene); };
  return options;
}

void SceneClock::SplitEnded(bool completed) {
  if (ended_) return;
  ended_ = true;
  try {
    if (completed) feed_.Finish();
  } catch (...) {
    completed = false;
  }
  Hand();
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  completed_ = completed;
  total_ = timing_.total;
  target_ = timing_.target;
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
  handed_.insert(handed_.end(), timed_.begin(), timed_.end());
  handedCount_ += timed_.size();
  timed_.clear();
  if (awaited_ && *awaited_ < handedCount_) {
    awaited_.reset();
    changed_.notify_all();
  }
}

// The composer takes the scenes handed over a batch at a time too: the lock
// is the split's as well, and the split is the slower thread.
std::optional<SceneSpan> SceneClock::Scene(std::size_t index) {
  if (index < scenes_.size()) return scenes_[index];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_ && index >= handedCount_) {
      // Once behind, the composer waits for a few scenes more than it needs,
      // so that the two threads do not take turns scene by scene.
      awaited_ = index + kScenesAhead;
      changed_.wait(lock, [&] { return done_ || !awaited_; });
    }
    scenes_.insert(scenes_.end(), handed_.begin(), handed_.end());
    handed_.clear();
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
