// The one prompter state that every controller and every display of a
// prompter shares (the terminal's live prompter, the pages of the prompter
// server), and the script as they show it: its AUDIO words with the times the
// timing model gives them.
//
// The position is a spoken unit (a word, or a character of unspaced text) of
// the script at a time of the program's steady clock. Where the reader is at
// any other time is worked out from the clock and the timing model's unit
// times, never added up from ticks: at pace factor f (the rate set over the
// script's own rate), the unit at time t is the one whose model start time
// is the anchor unit's plus f times the time since the anchor. Every view of
// the state, at whatever width or type size, lands on the same word.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/timing.h"

namespace prompter {

// A word as a page shows it: its text (UTF-8, underscores removed), the
// first spoken unit in it (none for a label, a cue, a direction) and how
// many it holds.
struct PromptWord {
  std::string text;
  std::int64_t unit = -1;
  std::uint32_t units = 0;
  bool emphasis = false; // underlined in the script
  bool glue = false;     // follows the word before with no blank (unspaced text)
};

struct PromptParagraph {
  int scene = 0;           // 0 before the first scene
  bool opensScene = false; // the first AUDIO paragraph of its scene
  std::vector<PromptWord> words;
};

// Model time <-> position, for one script.
class UnitClock {
public:
  UnitClock() = default;
  UnitClock(std::vector<formatter::Milliseconds> starts, formatter::Milliseconds total, int baseRate);
  std::uint64_t Units() const { return starts_.size(); }
  formatter::Milliseconds Total() const { return total_; }
  int BaseRate() const { return baseRate_; }
  // The model time at which position `unit` (fractional: between the starts
  // of two units) is reached; the total at or past the end.
  double TimeOf(double unit) const;
  // The position at model time `time`, held to 0 and Units().
  double UnitAt(double time) const;

private:
  std::vector<formatter::Milliseconds> starts_;
  formatter::Milliseconds total_ = 0;
  int baseRate_ = formatter::kDefaultWordsPerMinute;
};

// The scenes of a script, for the scene commands.
struct SceneStart {
  int number = 0;
  std::uint64_t firstUnit = 0;
};

// The script read for prompting: its AUDIO paragraphs and its timing.
struct PromptText {
  std::vector<PromptParagraph> paragraphs;
  formatter::ScriptTiming timing;
  UnitClock clock;                 // of its units
  std::vector<SceneStart> scenes;  // in the order of the script
  std::uint64_t Units() const { return clock.Units(); }
};

// Sets the clock and the scenes from the timing.
void CompletePromptText(PromptText& text);

// Reads and times the script at `path`. False when it cannot be read or a
// chain cannot be followed: `error` says why in one sentence.
bool LoadPromptText(const std::string& path, const formatter::TimingOptions& options, PromptText& text,
                    std::string& error);

inline constexpr int kStateMinRate = 10;
inline constexpr int kStateMaxRate = 990;
inline constexpr int kStateRateStep = 10;

struct PrompterState {
  bool playing = false;
  int wordsPerMinute = 150;
  double unit = 0;          // the position at anchorMs
  std::int64_t anchorMs = 0; // steady clock; playing moves on from startMs
  std::int64_t startMs = 0;  // after a countdown, later than anchorMs
  std::int64_t runMs = 0;    // time run before anchorMs
  std::uint64_t version = 0; // each change adds one
  std::uint64_t textVersion = 0;
};

// The position at steady time `now`: held at the end of the script.
double PositionAt(const PrompterState& state, const UnitClock& clock, std::int64_t now);
// Time run at `now`, and the time left at the pace set.
std::int64_t RunAt(const PrompterState& state, std::int64_t now);
std::int64_t LeftAt(const PrompterState& state, const UnitClock& clock, std::int64_t now);

// What a controller asks for. One table of them: the protocol of the pages
// and the keys of the terminal map onto it.
enum class CommandKind {
  play,
  pause,
  toggle,
  faster,
  slower,
  rate,          // value: words a minute
  jump,          // value: a unit
  scene,         // value: a scene number
  nextScene,
  previousScene,
  restartScene,
  start,
  countdown,     // value: seconds before playing starts
};

struct Command {
  CommandKind kind = CommandKind::pause;
  double value = 0;
};

// The state after `command` at `now`; `notice` is set when it could not be
// done as asked ("No scene 12").
PrompterState Apply(const PrompterState& state, const Command& command, const PromptText& text, std::int64_t now,
                    std::string* notice = nullptr);

// The position in `next` for the reader at `unit` of `previous`: the same
// word where its paragraph is unchanged, else the first word of the nearest
// unchanged paragraph (the later one of two as near).
double MapPosition(const PromptText& previous, const PromptText& next, double unit);

// The program's one state and text, shared between threads: the terminal's
// live prompter and the prompter server each read and change it here.
class PrompterHub {
public:
  PrompterHub(std::shared_ptr<const PromptText> text, int wordsPerMinute);

  std::int64_t NowMs() const;
  PrompterState State() const;
  std::shared_ptr<const PromptText> Text() const;
  // Both at once, consistent with each other.
  void Snapshot(PrompterState& state, std::shared_ptr<const PromptText>& text) const;

  PrompterState Do(const Command& command, std::string* notice = nullptr);
  // Sets the whole state (a controller that keeps its own, as the terminal
  // does); the version moves on.
  PrompterState Publish(PrompterState state);
  // A new version of the script: the reader stays on the same word.
  void ReplaceText(std::shared_ptr<const PromptText> text);

  // Called after every change, from the thread that made it; none is
  // called any more once RemoveListener has returned.
  std::size_t OnChange(std::function<void()> listener);
  void RemoveListener(std::size_t id);

private:
  void Changed();
  mutable std::mutex mutex_;
  std::shared_ptr<const PromptText> text_;
  PrompterState state_;
  std::mutex listenersMutex_;
  std::vector<std::pair<std::size_t, std::function<void()>>> listeners_;
  std::size_t lastListener_ = 0;
};

} // namespace prompter
