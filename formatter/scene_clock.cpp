#include "formatter/scene_clock.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>
#include <unistd.h>

#include "formatter/timing_report.h"
#include "platform/system/temp_files.h"

namespace formatter {

std::string RunningTimeSentence(Milliseconds total, std::optional<Milliseconds> target) {
  std::string sentence = "Running time " + FormatRunningTime(total);
  if (target) sentence += ", target " + FormatRunningTime(*target) + ": " + TargetDifference(total, *target);
  return sentence;
}

static_assert(std::is_trivially_copyable_v<SceneSpan>, "scenes go to their file as bytes");

SceneLog::~SceneLog() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, bytes, size, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
    at += put;
  }
  return true;
}

bool ReadAll(int fd, char* bytes, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

off_t OffsetOf(std::size_t scene) {
  return static_cast<off_t>(scene * sizeof(SceneSpan));
}

} // namespace

void SceneLog::Append(const std::vector<SceneSpan>& spans) {
  if (!memoryOnly_ && fd_ < 0) fd_ = platform::UnlinkedFile();
  if (!memoryOnly_ && fd_ >= 0 &&
      WriteAll(fd_, reinterpret_cast<const char*>(spans.data()), spans.size() * sizeof(SceneSpan),
               OffsetOf(inFile_))) {
    inFile_ += spans.size();
    return;
  }
  memoryOnly_ = true;
  inMemory_.insert(inMemory_.end(), spans.begin(), spans.end());
}

bool SceneLog::Read(std::size_t first, std::size_t count, std::vector<SceneSpan>& into) {
  count = std::min(count, size() - first);
  into.resize(count);
  const std::size_t fromFile = first < inFile_ ? std::min(count, inFile_ - first) : 0;
  if (fromFile > 0 &&
      !ReadAll(fd_, reinterpret_cast<char*>(into.data()), fromFile * sizeof(SceneSpan), OffsetOf(first))) {
    into.clear();
    return false;
  }
  if (fromFile < count) {
    // The rest follows the file's scenes, from the first in memory on.
    const std::size_t memoryFirst = first + fromFile - inFile_;
    std::copy_n(inMemory_.begin() + static_cast<std::ptrdiff_t>(memoryFirst), count - fromFile,
                into.begin() + static_cast<std::ptrdiff_t>(fromFile));
  }
  return true;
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
  if (!timed_.empty()) log_.Append(timed_);
  handedCount_ += timed_.size();
  timed_.clear();
  if (awaited_ && *awaited_ < handedCount_) {
    awaited_.reset();
    changed_.notify_all();
  }
}

// The composer reads the log a block at a time: the lock is the split's as
// well, and the split is the slower thread.
std::optional<SceneSpan> SceneClock::Scene(std::size_t index) {
  if (index >= windowFirst_ && index - windowFirst_ < window_.size()) return window_[index - windowFirst_];
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_ && index >= handedCount_) {
    // Once behind, the composer waits for a few scenes more than it needs,
    // so that the two threads do not take turns scene by scene.
    awaited_ = index + kScenesAhead;
    changed_.wait(lock, [&] { return done_ || !awaited_; });
  }
  window_.clear();
  windowFirst_ = index;
  if (index >= log_.size() || !log_.Read(index, kWindow, window_)) return std::nullopt;
  return window_[0];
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
