// The times a two-column script shows in its margin: each scene's start and
// length, and after the last line the running time against the target.
//
// The script is timed as TimeScript times it, keeping only the scene totals,
// from what the column split tells it (TimingFeed) as it reads the script:
// the script is read once, and the timing costs the split's thread little
// more than counting the AUDIO words. The page composer asks for a scene's
// times when it prints the scene's number and waits only when it is ahead of
// the split. Scenes are counted as the split's scene markers open them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formatter/timing.h"

namespace formatter {

struct SceneSpan {
  Milliseconds start = 0;
  Milliseconds length = 0;
};

// Every scene's times, in the order of the scenes, kept for as many passes
// over the pages as are made (copies, an output made again from the same
// work files). They wait in an unlinked file, so a script of any length
// keeps only a block of them in memory; where no such file can be made or
// written, the rest stay in memory. Not safe for two threads at once.
class SceneLog {
public:
  SceneLog() = default;
  ~SceneLog();
  SceneLog(const SceneLog&) = delete;
  SceneLog& operator=(const SceneLog&) = delete;

  std::size_t size() const { return inFile_ + inMemory_.size(); }
  void Append(const std::vector<SceneSpan>& spans);
  // Up to `count` scenes from `first` (below size()) into `into`; false when
  // the file cannot be read back.
  bool Read(std::size_t first, std::size_t count, std::vector<SceneSpan>& into);

private:
  int fd_ = -1;
  bool memoryOnly_ = false;           // no file could be made or written
  std::size_t inFile_ = 0;            // the first scenes, in the file
  std::vector<SceneSpan> inMemory_;   // the rest
};

// "Running time 0:38", with ", target 0:30: 0:08 over" when there is a
// target: the words of the timing report.
std::string RunningTimeSentence(Milliseconds total, std::optional<Milliseconds> target);

class SceneClock {
public:
  // Times the script at `sourcePath` with `options` (their `scenesOnly`
  // and `sceneTimed` are the clock's own) from what the split tells Feed.
  SceneClock(const std::string& sourcePath, TimingOptions options);
  SceneClock(const SceneClock&) = delete;
  SceneClock& operator=(const SceneClock&) = delete;

  // For the split, in its thread.
  TimingFeed& Feed() { return feed_; }
  // Once the split has ended, in its thread (also when it failed: then the
  // script could not be timed). Until then, Completed waits.
  void SplitEnded(bool completed);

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
  static TimingOptions ClockOptions(TimingOptions options, SceneClock& clock);
  void Add(const SceneTiming& scene);
  void Hand();

  // The three threads' parts stand on cache lines of their own: the split
  // writes its part at every scene, the composer reads its part at every
  // scene, and a line shared between them would travel between the two
  // processors at each.
  static constexpr std::size_t kCacheLine = 64;

  // Shared, under the lock.
  alignas(kCacheLine) std::mutex mutex_;
  std::condition_variable changed_;
  SceneLog log_;                  // every scene handed over
  std::size_t handedCount_ = 0;   // of the script so far
  // The scene the composer waits for, if it waits: the timing wakes it only
  // then, not at every scene.
  std::optional<std::size_t> awaited_;
  bool done_ = false;
  bool completed_ = false;
  Milliseconds total_ = 0;
  std::optional<Milliseconds> target_;

  // The composer's alone: a block of the log, from scene `windowFirst_`.
  static constexpr std::size_t kWindow = 4096;
  alignas(kCacheLine) std::vector<SceneSpan> window_;
  std::size_t windowFirst_ = 0;

  // The split's thread alone uses these.
  alignas(kCacheLine) std::vector<SceneSpan> timed_; // the timing's own, not yet handed over
  TimingOptions options_;
  ScriptTiming timing_;
  TimingFeed feed_;
  bool ended_ = false;
};

} // namespace formatter
