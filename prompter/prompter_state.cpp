/*
 * Reads a script into paragraphs of words tied to spoken units, and works out where a reader is in
 * it at any moment. Loading times the script while a collector gathers the words, then builds the
 * clock that turns unit positions into model time and back. Every command first carries the state
 * forward to the present under the old pace and only then changes it, so a new pace or place
 * counts from that moment on. The hub guards one state and one text with a single mutex, and calls
 * its listeners after releasing it. When the text is replaced, the position is mapped through
 * paragraphs whose words have not changed.
 */
#include "prompter/prompter_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/text/text_file.h"
#include "platform/text/text_width.h"

namespace prompter {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Collects the AUDIO words as the timing reads them. The n-th unit the
// timing reports is unit n of the script.
class WordCollector final : public formatter::SpokenSink {
public:
  explicit WordCollector(PromptText& text) : text_(text) {}

  // The paragraph still being gathered is closed first, so that it keeps the number of the scene
  // it was spoken in. The opening flag then waits for the first paragraph that has words; an empty
  // one does not use it up.
  void SceneOpened(int number) override {
    EndParagraph();
    scene_ = number;
    sceneOpen_ = true;
  }

  void Spoken(std::string_view piece, bool lineStart, bool utf8,
                 std::span<const formatter::SpokenUnit> units) override {
    if (lineStart) lineBreak_ = true; // the blank between two lines
    // Units lie in order of offset, so the search resumes here and no unit is given to two words.
    std::size_t next = 0; // the first unit not yet given a word
    std::size_t i = 0;
    while (i < piece.size()) {
      if (IsBlank(piece[i])) {
        ++i;
        lineBreak_ = true;
        continue;
      }
      std::size_t end = i;
      while (end < piece.size() && !IsBlank(piece[end])) ++end;
      // Unspaced text is one word a unit: a unit of characters starts a word
      // of its own, and so does what follows it.
      std::size_t at = i;
      // A piece that goes on from the last one with no blank between them is glued to the word
      // before. The first word of a paragraph never is.
      bool glue = !lineBreak_ && !paragraph_.words.empty();
      lineBreak_ = false;
      while (at < end) {
        std::size_t cut = end;
        std::uint32_t count = 0;
        std::int64_t first = -1;
        // With one-byte characters X and Y, "abXYc" and units at offsets 0, 2, 3 and 4 become
        // "ab", "X", "Y" and "c", holding units 0 to 3 of the piece, the last three glued. Word
        // units do not cut: a run with two of them stays one word with a count of 2. Text with no
        // unit of its own keeps -1.
        for (std::size_t u = next; u < units.size() && units[u].offset < end; ++u) {
          const formatter::SpokenUnit& unit = units[u];
          if (unit.offset < at) continue;
          if (unit.kind == formatter::SpokenKind::character) {
            if (unit.offset > at) {
              cut = unit.offset; // the text before it, on its own
            } else {
              cut = unit.offset + unit.length;
              first = static_cast<std::int64_t>(unitBase_ + u);
              count = 1;
              next = u + 1;
            }
            break;
          }
          if (first < 0) first = static_cast<std::int64_t>(unitBase_ + u);
          ++count;
          next = u + 1;
        }
        AddWord(piece.substr(at, cut - at), first, count, glue, utf8);
        glue = true;
        at = cut;
      }
      i = end;
    }
    // Counts the units of every piece, across paragraphs and scenes, because the clock's list of
    // start times is indexed by the same running number.
    unitBase_ += units.size();
  }

  void ParagraphEnded() override { EndParagraph(); }

  // Also called from outside once the source has ended, for text with no paragraph end after it.
  // Underlining left open stops here and does not run on into the next paragraph.
  void EndParagraph() {
    if (!paragraph_.words.empty()) {
      paragraph_.scene = scene_;
      paragraph_.opensScene = sceneOpen_;
      sceneOpen_ = false;
      text_.paragraphs.push_back(std::move(paragraph_));
    }
    paragraph_ = PromptParagraph{};
    emphasis_ = false;
    lineBreak_ = false;
  }

private:
  void AddWord(std::string_view raw, std::int64_t unit, std::uint32_t units, bool glue, bool utf8) {
    PromptWord word;
    word.unit = unit;
    word.units = units;
    word.glue = glue;
    bool shown = false;
    // Underscores switch the underlining and are dropped, and a word takes the setting at its
    // first visible character. In "_big man_ ran" the words "big" and "man" are emphasised and
    // "ran" is not.
    for (char c : raw) {
      if (c == '_') {
        emphasis_ = !emphasis_;
        continue;
      }
      if (!shown) word.emphasis = emphasis_;
      shown = true;
      word.text += c;
    }
    // A word of underscores alone is dropped unless it holds a unit; with one it stays, so that
    // its unit can still be found in the text.
    if (word.text.empty() && word.unit < 0) return;
    // Converted only now, after the cutting, because the unit offsets count bytes of the source
    // text.
    if (!utf8 && !platform::IsAscii(word.text)) word.text = platform::Cp437ToUtf8(word.text);
    paragraph_.words.push_back(std::move(word));
  }

  PromptText& text_;
  PromptParagraph paragraph_;
  std::uint64_t unitBase_ = 0;
  int scene_ = 0;
  bool sceneOpen_ = false;
  bool emphasis_ = false;
  bool lineBreak_ = false;
};

// Keeps the latest notice, which becomes the error text when a chain cannot be followed.
struct QuietEvents final : formatter::RunEvents {
  std::string notice;
  void Notice(formatter::NoticeKind, const std::string& text) override { notice = text; }
};

} // namespace

void CompletePromptText(PromptText& text) {
  // Entry n must be the start of unit n as the collector numbered it, so scenes and paragraphs are
  // walked in script order and each adds one entry for every word or character it counts.
  std::vector<formatter::Milliseconds> starts;
  starts.reserve(text.timing.count.words + text.timing.count.characters);
  text.scenes.clear();
  for (const formatter::SceneTiming& scene : text.timing.scenes) {
    text.scenes.push_back({scene.number, scene.firstUnit});
    for (const formatter::ParagraphTiming& paragraph : scene.paragraphs) {
      const std::uint64_t count = paragraph.count.words + paragraph.count.characters;
      for (std::uint64_t n = 0; n < count; ++n) starts.push_back(paragraph.start + paragraph.UnitOffset(n));
    }
  }
  text.clock = UnitClock(std::move(starts), text.timing.total, text.timing.wordsPerMinute);
}

bool LoadPromptText(const std::string& path, const formatter::TimingOptions& options, PromptText& text,
                    std::string& error) {
  text = PromptText{};
  platform::TextReader source;
  if (!source.Open(path)) {
    error = "can't read " + path + ": " + std::strerror(errno);
    return false;
  }
  WordCollector collector(text);
  // A copy, so that the caller's options never hold a pointer to the local collector. A sink set
  // by the caller is not used for this reading.
  formatter::TimingOptions withWords = options;
  withWords.sink = &collector;
  QuietEvents events;
  // On failure the paragraphs read so far stay in the text, but its clock and scenes are not set,
  // so the caller must not use it.
  if (formatter::TimeScript(source, path, withWords, text.timing, events) == formatter::TimingResult::abandoned) {
    error = events.notice.empty() ? "can't follow a chain of " + path : events.notice;
    return false;
  }
  collector.EndParagraph();
  CompletePromptText(text);
  return true;
}

// The start times must be in ascending order, as UnitAt searches them by halves. A base rate of
// zero or less gives way to the default, which keeps the pace factor from dividing by zero.
UnitClock::UnitClock(std::vector<formatter::Milliseconds> starts, formatter::Milliseconds total, int baseRate)
    : starts_(std::move(starts)), total_(total), baseRate_(baseRate > 0 ? baseRate : formatter::kDefaultWordsPerMinute) {}

// Interpolates between neighbouring starts, the last unit running to the total. With starts 0, 400
// and 1000 and a total of 1500, position 1.5 is at 700 and position 2.5 at 1250.
double UnitClock::TimeOf(double unit) const {
  if (starts_.empty()) return 0;
  if (unit <= 0) return static_cast<double>(starts_.front());
  const double n = static_cast<double>(starts_.size());
  if (unit >= n) return static_cast<double>(total_);
  const auto i = static_cast<std::size_t>(unit);
  const double from = static_cast<double>(starts_[i]);
  const double to = i + 1 < starts_.size() ? static_cast<double>(starts_[i + 1]) : static_cast<double>(total_);
  return from + (unit - static_cast<double>(i)) * (to - from);
}

double UnitClock::UnitAt(double time) const {
  if (starts_.empty()) return 0;
  if (time >= static_cast<double>(total_)) return static_cast<double>(starts_.size());
  // This return also ensures that the search below finds at least one start at or before the time,
  // so stepping back by one cannot go below index 0.
  if (time <= static_cast<double>(starts_.front())) return 0;
  // The last unit starting at or before `time`.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), time,
                             [](double t, formatter::Milliseconds s) { return t < static_cast<double>(s); });
  const auto i = static_cast<std::size_t>(it - starts_.begin()) - 1;
  const double from = static_cast<double>(starts_[i]);
  const double to = i + 1 < starts_.size() ? static_cast<double>(starts_[i + 1]) : static_cast<double>(total_);
  const double part = to > from ? (time - from) / (to - from) : 0.0;
  return static_cast<double>(i) + std::clamp(part, 0.0, 1.0);
}

double PositionAt(const PrompterState& state, const UnitClock& clock, std::int64_t now) {
  const double end = static_cast<double>(clock.Units());
  const double unit = std::clamp(state.unit, 0.0, end);
  // During a countdown the start lies ahead, so the reader stands still until then.
  if (!state.playing || now <= state.startMs) return unit;
  // At 300 words a minute on a base rate of 150 the factor is 2: 10 seconds of playing cover 20
  // seconds of model time.
  const double factor = static_cast<double>(state.wordsPerMinute) / clock.BaseRate();
  return clock.UnitAt(clock.TimeOf(unit) + static_cast<double>(now - state.startMs) * factor);
}

std::int64_t RunAt(const PrompterState& state, std::int64_t now) {
  return state.runMs + (state.playing && now > state.startMs ? now - state.startMs : 0);
}

std::int64_t LeftAt(const PrompterState& state, const UnitClock& clock, std::int64_t now) {
  const double at = clock.TimeOf(PositionAt(state, clock, now));
  // Model time left is divided by the pace: 30 seconds at factor 2 leave 15. The result is rounded
  // up to a whole millisecond, and a countdown still to run is not included.
  const double factor = static_cast<double>(state.wordsPerMinute) / clock.BaseRate();
  return static_cast<std::int64_t>(std::ceil((static_cast<double>(clock.Total()) - at) / factor));
}

namespace {

// The state carried to `now`: the same reading, anchored afresh.
PrompterState Reanchored(const PrompterState& state, const UnitClock& clock, std::int64_t now) {
  PrompterState next = state;
  next.unit = PositionAt(state, clock, now);
  // Time run so far moves into the total while the start moves up to now; doing one without the
  // other would count it twice or lose it.
  next.runMs = RunAt(state, now);
  next.anchorMs = now;
  // A countdown still running goes on.
  next.startMs = std::max(now, state.startMs);
  // Playing ends here once the position has reached the end of the script, so callers that need to
  // know whether it was playing must look at the old state.
  if (next.playing && next.unit >= static_cast<double>(clock.Units())) next.playing = false;
  return next;
}

// The scene the reader at `unit` is in (its index in `scenes`), or none
// before the first.
std::optional<std::size_t> SceneIndexAt(const std::vector<SceneStart>& scenes, double unit) {
  std::optional<std::size_t> found;
  // The small allowance catches a position that rounding has left just short of a scene's first
  // unit. Of several scenes starting at the same unit the last is taken.
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (static_cast<double>(scenes[i].firstUnit) <= unit + 1e-9) found = i;
  return found;
}

} // namespace

PrompterState Apply(const PrompterState& state, const Command& command, const PromptText& text, std::int64_t now,
                    std::string* notice) {
  const UnitClock& clock = text.clock;
  const std::vector<SceneStart>& scenes = text.scenes;
  PrompterState next = Reanchored(state, clock, now);
  const double end = static_cast<double>(clock.Units());
  auto moveTo = [&](double unit) { next.unit = std::clamp(unit, 0.0, end); };
  auto setRate = [&](double rate) {
    next.wordsPerMinute = static_cast<int>(std::clamp(std::lround(rate), long{kStateMinRate}, long{kStateMaxRate}));
  };
  // Rounds to a multiple of the step before moving: from 154, faster gives 160 and slower 140. The
  // limits are applied afterwards by setRate.
  auto stepped = [&](int by) {
    return std::round(static_cast<double>(next.wordsPerMinute) / kStateRateStep) * kStateRateStep + by;
  };
  const std::optional<std::size_t> scene = SceneIndexAt(scenes, next.unit);
  switch (command.kind) {
  case CommandKind::play:
    next.playing = true;
    break;
  case CommandKind::pause:
    next.playing = false;
    // Drops a countdown still pending, so that a later play starts at once.
    next.startMs = now;
    break;
  case CommandKind::toggle:
    // Looks at the old state, since the carried one has already stopped if the end was reached. A
    // toggle there pauses and does not start the script again.
    next.playing = !state.playing;
    if (!next.playing) next.startMs = now;
    break;
  case CommandKind::faster:
    setRate(stepped(kStateRateStep));
    break;
  case CommandKind::slower:
    setRate(stepped(-kStateRateStep));
    break;
  case CommandKind::rate:
    setRate(command.value);
    break;
  case CommandKind::jump:
    // Whole units only, so the reader lands on the beginning of a word or character.
    moveTo(std::floor(command.value));
    break;
  case CommandKind::scene: {
    const auto wanted = std::find_if(scenes.begin(), scenes.end(),
                                     [&](const SceneStart& s) { return s.number == static_cast<int>(command.value); });
    // An unknown scene returns the old state untouched, with the same version. If a number occurs
    // twice, the first scene bearing it is used.
    if (wanted == scenes.end()) {
      if (notice) *notice = "No scene " + std::to_string(static_cast<long long>(command.value));
      return state;
    }
    moveTo(static_cast<double>(wanted->firstUnit));
    break;
  }
  case CommandKind::nextScene: {
    // Before the first scene this leads to the first one; in the last scene the position stays as
    // it is.
    const std::size_t from = scene ? *scene + 1 : 0;
    if (from < scenes.size()) moveTo(static_cast<double>(scenes[from].firstUnit));
    break;
  }
  case CommandKind::previousScene:
    // Goes to the start of the scene before, even from the middle of the current one. From the
    // first scene it goes to the start of the script.
    if (scene && *scene > 0)
      moveTo(static_cast<double>(scenes[*scene - 1].firstUnit));
    else
      moveTo(0);
    break;
  case CommandKind::restartScene:
    moveTo(scene ? static_cast<double>(scenes[*scene].firstUnit) : 0.0);
    break;
  case CommandKind::start:
    moveTo(0);
    break;
  case CommandKind::countdown:
    next.playing = true;
    // Limited to a minute: a value of 3 starts playing 3000 ms from now, and 90 is taken as 60
    // seconds.
    next.startMs = now + static_cast<std::int64_t>(std::clamp(command.value, 0.0, 60.0) * 1000.0);
    break;
  }
  // Playing on from the end starts again at the start.
  if (next.playing && next.unit >= end && command.kind != CommandKind::jump) {
    if (command.kind == CommandKind::play || command.kind == CommandKind::toggle ||
        command.kind == CommandKind::countdown)
      next.unit = 0;
  }
  next.version = state.version + 1;
  return next;
}

namespace {

// Words and gluing make the key, so the same text spaced differently counts as changed, while a
// change of underlining alone does not.
std::string ParagraphKey(const PromptParagraph& paragraph) {
  std::string key;
  for (const PromptWord& word : paragraph.words) {
    key += word.text;
    key += word.glue ? '\0' : ' ';
  }
  return key;
}

// The paragraph holding `unit`, with its first unit; none when no
// paragraph does (past the end).
struct Located {
  std::size_t paragraph;
  std::int64_t firstUnit;
};

// Stops at the first paragraph that begins after the unit and returns the one before it, passing
// over paragraphs with no units. A unit at or past the end gives the last paragraph that has any.
std::optional<Located> Locate(const PromptText& text, double unit) {
  std::optional<Located> found;
  for (std::size_t p = 0; p < text.paragraphs.size(); ++p) {
    for (const PromptWord& word : text.paragraphs[p].words) {
      if (word.unit < 0) continue;
      if (static_cast<double>(word.unit) > unit) return found;
      if (!found || found->paragraph != p) found = Located{p, word.unit};
      break;
    }
  }
  return found;
}

std::int64_t FirstUnitOf(const PromptParagraph& paragraph) {
  for (const PromptWord& word : paragraph.words)
    if (word.unit >= 0) return word.unit;
  return -1;
}

} // namespace

double MapPosition(const PromptText& previous, const PromptText& next, double unit) {
  if (next.Units() == 0) return 0;
  const std::optional<Located> at = Locate(previous, unit);
  if (!at) return std::min(unit, static_cast<double>(next.Units()));
  // The unchanged paragraphs of the new text, by their words, each with the
  // places it stands at.
  std::unordered_map<std::string, std::vector<std::size_t>> places;
  for (std::size_t p = 0; p < next.paragraphs.size(); ++p)
    if (FirstUnitOf(next.paragraphs[p]) >= 0) places[ParagraphKey(next.paragraphs[p])].push_back(p);
  // The same paragraph in the new text, nearest to where it stood (in
  // proportion to the lengths of the two).
  auto find = [&](std::size_t p) -> std::optional<std::size_t> {
    auto it = places.find(ParagraphKey(previous.paragraphs[p]));
    if (it == places.end()) return std::nullopt;
    // With 10 paragraphs before and 20 now, paragraph 5 is expected near 10, so of copies at 2 and
    // 12 the one at 12 is taken. Copies equally near give the earlier.
    const double expected = previous.paragraphs.empty() ? 0.0
        : static_cast<double>(p) * static_cast<double>(next.paragraphs.size()) /
              static_cast<double>(previous.paragraphs.size());
    std::size_t best = it->second.front();
    for (std::size_t q : it->second)
      if (std::abs(static_cast<double>(q) - expected) < std::abs(static_cast<double>(best) - expected)) best = q;
    return best;
  };
  if (auto same = find(at->paragraph)) {
    // The fraction is carried along too: 52.5 in a paragraph that began at unit 50 becomes 82.5
    // when it now begins at 80.
    const double offset = unit - static_cast<double>(at->firstUnit);
    return static_cast<double>(FirstUnitOf(next.paragraphs[*same])) + offset;
  }
  // A changed paragraph: the nearest one that is not, the later of two as
  // near, at its first word.
  const std::size_t count = previous.paragraphs.size();
  // From paragraph 3 the order is 4, 2, 5, 1 and so on. The test on the earlier side keeps the
  // unsigned subtraction from wrapping around.
  for (std::size_t distance = 1; distance < count + 1; ++distance) {
    for (const bool later : {true, false}) {
      if (!later && distance > at->paragraph) continue;
      const std::size_t p = later ? at->paragraph + distance : at->paragraph - distance;
      if (p >= count || FirstUnitOf(previous.paragraphs[p]) < 0) continue;
      if (auto same = find(p)) return static_cast<double>(FirstUnitOf(next.paragraphs[*same]));
    }
  }
  return std::min(unit, static_cast<double>(next.Units()));
}

PrompterHub::PrompterHub(std::shared_ptr<const PromptText> text, int wordsPerMinute) : text_(std::move(text)) {
  state_.wordsPerMinute = std::clamp(wordsPerMinute, kStateMinRate, kStateMaxRate);
  state_.anchorMs = state_.startMs = NowMs();
}

// The steady clock is used because it never runs backwards or jumps when the system time is set.
// Its values mean something only within this run of the machine.
std::int64_t PrompterHub::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

PrompterState PrompterHub::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::shared_ptr<const PromptText> PrompterHub::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

// One lock covers both copies: a position is an index into its own text and would point at other
// words in another. The shared pointer keeps that text alive after a replacement.
void PrompterHub::Snapshot(PrompterState& state, std::shared_ptr<const PromptText>& text) const {
  std::lock_guard lock(mutex_);
  state = state_;
  text = text_;
}

PrompterState PrompterHub::Do(const Command& command, std::string* notice) {
  PrompterState now;
  {
    std::lock_guard lock(mutex_);
    state_ = Apply(state_, command, *text_, NowMs(), notice);
    now = state_;
  }
  // Called with the state's mutex released, so that a listener can read the state or text without
  // locking it a second time.
  Changed();
  return now;
}

PrompterState PrompterHub::Publish(PrompterState state) {
  {
    std::lock_guard lock(mutex_);
    // Both version numbers come from the hub, whatever the caller passed in, so a controller with
    // an old copy cannot turn them back.
    state.version = state_.version + 1;
    state.textVersion = state_.textVersion;
    state_ = state;
  }
  Changed();
  return state;
}

void PrompterHub::ReplaceText(std::shared_ptr<const PromptText> text) {
  {
    std::lock_guard lock(mutex_);
    const std::int64_t now = NowMs();
    // The position is worked out with the old clock and mapped while the old text is still in
    // place; the new text must therefore be stored last.
    PrompterState next = Reanchored(state_, text_->clock, now);
    // Restores playing if the old end had stopped it, since the new text may go on further.
    next.playing = state_.playing;
    next.startMs = std::max(state_.startMs, now);
    next.unit = MapPosition(*text_, *text, next.unit);
    next.version = state_.version + 1;
    next.textVersion = state_.textVersion + 1;
    state_ = next;
    text_ = std::move(text);
  }
  Changed();
}

std::size_t PrompterHub::OnChange(std::function<void()> listener) {
  std::lock_guard lock(listenersMutex_);
  listeners_.emplace_back(++lastListener_, std::move(listener));
  return lastListener_;
}

void PrompterHub::RemoveListener(std::size_t id) {
  std::lock_guard lock(listenersMutex_);
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void PrompterHub::Changed() {
  // Held during the calls, which makes RemoveListener wait for a call in progress. A listener must
  // therefore not add or remove listeners or change the state itself, as each of these takes this
  // mutex again.
  std::lock_guard lock(listenersMutex_);
  for (const auto& entry : listeners_) entry.second();
}

} // namespace prompter
