// The times a two-column script shows in its margin: each scene's start and
// length, and after the last line the running time against the target.
//
// The script is timed by TimeScript in a thread of its own while the column
// split reads it, keeping only the scene totals; the page composer asks for
// a scene's times when it prints the scene's number and waits only when it
// is ahead of the timing. Scenes are counted as the scene markers open them,
// the same in the timing and in the work files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formatter/timing.h"

namespace formatter {

struct SceneSpan {
  Milliseconds start = 0;
  Milliseconds length = 0;
};

// "Running time 0:38", with ", target 0:30: 0:08 over" when there is a
// target: the words of the timing report.
std::string RunningTimeSentence(Milliseconds total, std::optional<Milliseconds> target);

class SceneClock {
public:
  // Starts timing the script at `sourcePath` with `options` (their
  // `scenesOnly` and `sceneTimed` are the clock's own).
  SceneClock(const std::string& sourcePath, TimingOptions options);
  ~SceneClock();
  SceneClock(const SceneClock&) = delete;
  SceneClock& operator=(const SceneClock&) = delete;

  // Scene `index` (from 0, in the order of the markers); none past the last,
  // or when the script could not be timed.
  std::optional<SceneSpan> Scene(std::size_t index);
  // Waits for the end of the timing. False when it could not be finished
  // (a chain it could not follow, a file it could not read).
  bool Completed();
  Milliseconds Total();
  std::optional<Milliseconds> Target();
  std::string Sentence() { return RunningTimeSentence(Total(), Target()); }

private:
  void Run(const std::string& sourcePath, TimingOptions options);
  void Add(const SceneTiming& scene);
  void Hand();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SceneSpan> scenes_;
  std::vector<SceneSpan> timed_; // the timing's own, not yet handed over
  // The scene the composer waits for, if it waits: the timing wakes it only
  // then, not at every scene.
  std::optional<std::size_t> awaited_;
  bool done_ = false;
  bool completed_ = false;
  Milliseconds total_ = 0;
  std::optional<Milliseconds> target_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace formatter
