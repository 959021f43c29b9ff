#include "prompter/live_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "formatter/script_text.h"
#include "platform/system/fatal_error.h"
#include "platform/system/temp_files.h"

namespace prompter {

namespace {

// The layout writes a numbered margin of this many columns: five blanks and
// a scene number of up to five digits always leave a blank before the text,
// so that the number and the text are told apart by position alone.
constexpr int kNumberMargin = 11;

// How far ahead a written byte is looked for among the marks when it is not
// the next one (the wrap writes only blanks and a "-" of its own, so this is
// a safety net, never the rule).
constexpr std::size_t kMatchAhead = 8;

// The wrapped lines kept at most: far more than any terminal shows; beyond
// them the oldest half goes, to be made again from a place when asked for.
constexpr std::size_t kKeptLines = 8192;
// A place to wrap again from, at the first paragraph end after this many
// lines: making a line again never costs more than a few hundred.
constexpr std::size_t kPlaceEvery = 256;
// Lines made ahead of the cue in idle time.
constexpr std::size_t kReadyAhead = 1024;

// The bytes of `path` in an unlinked file; -1 when they cannot be copied.
int CopyOf(const std::string& path) {
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return -1;
  int to = platform::UnlinkedFile();
  std::string buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    if (to < 0) break;
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) break;
    bool failed = got < 0;
    for (ssize_t done = 0; !failed && done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      failed = put <= 0;
      done += put;
    }
    if (failed && errno == EINTR) continue;
    if (failed) {
      ::close(to);
      to = -1;
    }
  }
  ::close(from);
  return to;
}

} // namespace

struct PrivateCopies {
  std::vector<int> fds;
  PrivateCopies() = default;
  PrivateCopies(const PrivateCopies&) = delete;
  PrivateCopies& operator=(const PrivateCopies&) = delete;
  ~PrivateCopies() {
    for (int fd : fds)
      ::close(fd);
  }
};

bool LiveSource::Load(const std::string& sourcePath, formatter::RunEvents& events) {
  name = sourcePath;
  script = formatter::ScriptSettings{};
  header = PrompterHeader{};
  timing = formatter::ScriptTiming{};
  copies_.reset();
  files = {sourcePath};
  if (ReadHeaderPass(script, header, sourcePath, events, {}, {&files, nullptr}) != HeaderPassResult::completed)
    return false;
  // The take reads copies: each is opened again by its descriptor's name,
  // which stays valid as long as the copy is held open.
  auto copies = std::make_shared<PrivateCopies>();
  std::vector<std::string> copied;
  for (const std::string& file : files) {
    const int fd = CopyOf(file);
    if (fd < 0) break;
    copies->fds.push_back(fd);
    copied.push_back("/proc/self/fd/" + std::to_string(fd));
    if (::access(copied.back().c_str(), R_OK) != 0) break;
  }
  if (copied.size() == files.size() && copies->fds.size() == files.size()) {
    files = std::move(copied);
    copies_ = std::move(copies);
    // The header pass again, on what the take will show: the script may have
    // changed since it was read.
    script = formatter::ScriptSettings{};
    header = PrompterHeader{};
    if (ReadHeaderPass(script, header, files[0], formatter::SilentEvents(), {}, {nullptr, &files}) !=
        HeaderPassResult::completed)
      return false;
  }
  path = files[0];
  platform::TextReader reader;
  if (!reader.Open(path)) platform::RaiseIoError(errno, false, {8, 1}, sourcePath);
  formatter::TimingOptions options = rates;
  options.chainFiles = &files;
  return formatter::TimeScript(reader, sourcePath, options, timing, formatter::SilentEvents()) ==
         formatter::TimingResult::completed;
}

std::optional<std::pair<ModelTime, ModelTime>> LiveSource::SceneSpan(int scene) const {
  for (const formatter::SceneTiming& s : timing.scenes)
    if (s.number == scene)
      return std::pair{static_cast<ModelTime>(s.start), static_cast<ModelTime>(s.start + s.length)};
  return std::nullopt;
}

ModelTime RangeEnd(const LiveSource& source, int stopScene) {
  if (stopScene > 0)
    for (const formatter::SceneTiming& scene : source.timing.scenes)
      if (scene.number > stopScene) return static_cast<ModelTime>(scene.start);
  return static_cast<ModelTime>(source.timing.total);
}

LiveScript::LiveScript(const LiveSource& source, int width)
    : width_(std::max(width, 1)), timing_(source.timing), script_(source.script), header_(source.header),
      spoken_(source.Utf8()) {
  options_.printTo = formatter::Destination::screen;
  options_.lineSpacing = source.lineSpacing;
  PrompterGeometry geometry = GeometryOf(options_);
  geometry.columnWidth = width_;
  geometry.margin = kNumberMargin;
  geometry.numberedMargin = true;
  context_ = std::make_unique<PrompterContext>(
      PrompterContext{script_, options_, header_, "", formatter::SilentEvents(), {},
                      source.files.empty() ? nullptr : &source.files});
  out_.AttachSink(collected_, source.path);
  AudioWatcher* watcher = this; // the base is private: converted here, where it is known
  pass_ = std::make_unique<PrompterPass>(*context_, geometry, source.path, out_, watcher);
  TakeOutput();
  NotePlace();
}

LiveScript::~LiveScript() = default;

void LiveScript::AudioText(std::string_view text, bool lineStart) {
  units_.clear();
  formatter::SpokenCount count;
  spoken_.Read(text, lineStart, count, &units_);
  // The layout writes the text without its underscores and with blanks of
  // its own: the marks are of the other bytes.
  std::size_t next = 0; // the next unit, in order of their offsets
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') underlining_ = !underlining_;
    if (formatter::IsBlank(c) || c == '_') continue;
    while (next < units_.size() && units_[next].offset + units_[next].length <= i)
      ++next;
    std::uint8_t kind = 0;
    if (next < units_.size() && i >= units_[next].offset && i < units_[next].offset + units_[next].length)
      kind = i == units_[next].offset ? 1 : 2;
    marks_.push_back({c, kind, underlining_});
  }
}

ModelTime LiveScript::UnitTime(std::uint64_t unit) const {
  const std::optional<formatter::Milliseconds> at = timing_.UnitStart(unit);
  return static_cast<ModelTime>(at ? *at : timing_.total);
}

void LiveScript::TakeOutput() {
  out_.Flush();
  std::string& bytes = collected_.bytes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    AddLine(std::string_view(bytes).substr(start, end - start));
    start = end + 2;
  }
  bytes.erase(0, start);
  if (!places_.empty() && lines_.size() > kKeptLines) {
    const std::size_t drop = lines_.size() - kKeptLines / 2;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += drop;
  }
}

void LiveScript::NotePlace() {
  if (ended_ || made_ < furthest_ || !marks_.empty() || !collected_.bytes.empty()) return;
  if (!places_.empty() && made_ < places_.back().line + kPlaceEvery) return;
  std::optional<PassPlace> pass = pass_->Place();
  if (!pass) return;
  if (places_.empty()) head_.assign(lines_.begin(), lines_.end());
  Place place;
  place.line = made_;
  place.pass = std::move(*pass);
  place.spoken = spoken_.Where();
  place.underlining = underlining_;
  place.unitsTaken = unitsTaken_;
  place.scene = scene_;
  place.anyTimed = anyTimed_;
  place.lastStart = lastStart_;
  places_.push_back(std::move(place));
}

const LiveScript::Place& LiveScript::PlaceBefore(std::size_t index) const {
  auto after = std::upper_bound(places_.begin(), places_.end(), index,
                                [](std::size_t i, const Place& place) { return i < place.line; });
  return after == places_.begin() ? places_.front() : *(after - 1);
}

void LiveScript::ResumeAt(const Place& place) {
  lines_.clear();
  base_ = made_ = place.line;
  if (&place == &places_.front()) {
    // The lines the pass wrote before its first place come back as they were.
    lines_.assign(head_.begin(), head_.end());
    base_ = 0;
  }
  marks_.clear();
  collected_.bytes.clear();
  pass_->ResumeAt(place.pass);
  spoken_.GoBack(place.spoken);
  underlining_ = place.underlining;
  unitsTaken_ = place.unitsTaken;
  unitBytes_ = unitLength_ = 0;
  scene_ = place.scene;
  anyTimed_ = place.anyTimed;
  lastStart_ = place.lastStart;
  ended_ = false;
}

void LiveScript::ReachFurthest() {
  if (made_ >= furthest_ || places_.empty()) return;
  const Place& last = places_.back();
  if (made_ < last.line || last.line > base_) ResumeAt(last);
  while (made_ < furthest_ && !ended_)
    Advance(16);
}

bool LiveScript::WantsMoreAfter(std::size_t index) const {
  return !ended_ && made_ < index + kReadyAhead;
}

// A scene's number stands in the margin of the line that opens it.
void LiveScript::ReadSceneMargin(std::string_view raw, LiveLine& line) {
  line.scene = scene_;
  const std::string_view margin = raw.substr(0, std::min<std::size_t>(raw.size(), kNumberMargin));
  const std::size_t digit = margin.find_first_of("0123456789");
  if (digit == std::string_view::npos) return;
  int number = 0;
  for (std::size_t i = digit; i < margin.size() && margin[i] >= '0' && margin[i] <= '9'; ++i)
    number = number * 10 + (margin[i] - '0');
  scene_ = line.scene = number;
  line.opensScene = true;
}

// Blanks between underlined characters are underlined with them, as on
// paper.
void LiveScript::UnderlineBetween(LiveLine& line, std::string underlined) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < underlined.size(); ++i) {
    if (formatter::IsBlank(line.text[i])) continue;
    if (underlined[i] && last != std::string::npos && underlined[last])
      std::fill(underlined.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                underlined.begin() + static_cast<std::ptrdiff_t>(i), '\1');
    last = i;
  }
  line.underlined = std::move(underlined);
}

// The line made takes its place; the first time it is made, the scene it
// opens and the places to wrap again from learn of it.
void LiveScript::KeepLine(LiveLine line) {
  const std::size_t index = made_++;
  if (index == furthest_) {
    ++furthest_;
    if (line.opensScene) sceneLines_.emplace_back(line.scene, index);
    if (line.timed) {
      if (!firstTimedLine_) firstTimedLine_ = index;
      for (auto place = places_.rbegin(); place != places_.rend() && place->firstStart < 0; ++place)
        place->firstStart = line.start;
    }
  }
  lines_.push_back(std::move(line));
}

void LiveScript::AddLine(std::string_view raw) {
  LiveLine line;
  ReadSceneMargin(raw, line);
  if (raw.size() > kNumberMargin) line.text.assign(raw.substr(kNumberMargin));
  line.firstUnit = unitsTaken_;
  // Each written byte is matched to the next mark; a "-" that matches none
  // is the wrap's own.
  bool continues = false;         // the line begins with the rest of a cut unit
  const std::uint64_t before = unitBytes_;
  const std::uint64_t length = unitLength_;
  bool anyUnderlined = false;
  std::string underlined(line.text.size(), '\0');
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const char c = line.text[i];
    if (formatter::IsBlank(c)) continue;
    std::uint8_t kind = 0;
    std::size_t at = 0;
    while (at < marks_.size() && at < kMatchAhead && marks_[at].byte != c) ++at;
    if (at < marks_.size() && at < kMatchAhead && (at == 0 || c != '-')) {
      for (std::size_t skipped = 0; skipped < at; ++skipped)
        if (marks_[skipped].kind == 1) ++unitsTaken_;
      kind = marks_[at].kind;
      if (marks_[at].underlined) {
        underlined[i] = 1;
        anyUnderlined = true;
      }
      marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    if (kind == 1) {
      if (!line.timed) {
        line.timed = true;
        line.start = UnitTime(unitsTaken_);
      }
      ++unitsTaken_;
      ++line.units;
      unitBytes_ = 1;
      unitLength_ = 1;
      for (const Mark& rest : marks_) {
        if (rest.kind != 2) break;
        ++unitLength_;
      }
    } else if (kind == 2) {
      if (!line.timed && unitsTaken_ > 0) {
        line.timed = continues = true;
      }
      ++unitBytes_;
    }
  }
  if (anyUnderlined) UnderlineBetween(line, std::move(underlined));
  if (continues) {
    // The rest of a unit cut over rows: each row gets its share of the
    // unit's time, by its bytes.
    const ModelTime from = UnitTime(unitsTaken_ - line.units - 1);
    const ModelTime to = UnitTime(unitsTaken_ - line.units);
    line.start = from + (to - from) * static_cast<double>(before) / static_cast<double>(std::max(length, before + 1));
  }
  if (line.timed) {
    line.start = std::max(line.start, lastStart_);
    lastStart_ = line.start;
    anyTimed_ = true;
  } else {
    line.start = lastStart_;
  }
  KeepLine(std::move(line));
}

void LiveScript::Advance(int sourceLines) {
  for (int i = 0; i < sourceLines && !ended_; ++i) {
    ended_ = !pass_->Step();
    TakeOutput();
    NotePlace();
  }
  if (ended_ && made_ == furthest_) complete_ = true;
}

bool LiveScript::Has(std::size_t index) {
  if (!places_.empty() && (index < base_ || (index >= made_ + kPlaceEvery && PlaceBefore(index).line > made_)))
    ResumeAt(PlaceBefore(index));
  while (made_ <= index && !ended_)
    Advance(16);
  return index < made_;
}

void LiveScript::Finish() {
  ReachFurthest();
  while (!ended_)
    Advance(4096);
}

DurationPace PaceForDuration(double words, int seconds) {
  DurationPace pace;
  if (seconds <= 0) return pace;
  const double exact = words * 60.0 / seconds;
  pace.wordsPerMinute = std::clamp(exact, double{kLiveMinSpeed}, double{kLiveMaxSpeed});
  pace.needed = std::lround(exact);
  pace.held = exact < kLiveMinSpeed || exact > kLiveMaxSpeed;
  return pace;
}

namespace {
// 4200 as "4,200".
std::string Grouped(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, 1, ',');
  return n < 0 ? "-" + digits : digits;
}
} // namespace

std::string PaceHeldNotice(int seconds, const DurationPace& pace) {
  if (!pace.held) return {};
  std::string time = std::to_string(seconds / 60) + ":";
  if (seconds % 60 < 10) time += '0';
  time += std::to_string(seconds % 60);
  return time + " needs " + Grouped(pace.needed) + (pace.needed == 1 ? " word" : " words") +
         " a minute: running at " + std::to_string(std::lround(pace.wordsPerMinute));
}

std::optional<std::size_t> LiveScript::SceneStart(int scene) {
  for (std::size_t i = 0;;) {
    for (; i < sceneLines_.size(); ++i) {
      if (sceneLines_[i].first == scene) return sceneLines_[i].second;
      if (sceneLines_[i].first > scene) return std::nullopt;
    }
    if (complete_) return std::nullopt;
    ReachFurthest();
    Advance(64);
  }
}

std::optional<std::size_t> LiveScript::SceneFrom(int scene) {
  for (std::size_t i = 0;;) {
    for (; i < sceneLines_.size(); ++i)
      if (sceneLines_[i].first >= scene) return sceneLines_[i].second;
    if (complete_) return std::nullopt;
    ReachFurthest();
    Advance(64);
  }
}

std::optional<std::size_t> LiveScript::SceneBefore(int scene) {
  // The lines before the first scene belong to scene 0.
  if (scene <= 0) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0;;) {
    for (; i < sceneLines_.size(); ++i) {
      if (sceneLines_[i].first >= scene) return found;
      found = sceneLines_[i].second;
    }
    if (complete_) return found;
    ReachFurthest();
    Advance(64);
  }
}

std::size_t LiveScript::LineOfUnit(std::uint64_t unit) {
  if (!places_.empty()) {
    auto after = std::upper_bound(places_.begin(), places_.end(), unit,
                                  [](std::uint64_t u, const Place& place) { return u < place.unitsTaken; });
    const Place& from = after == places_.begin() ? places_.front() : *(after - 1);
    const bool before = base_ > from.line || (!lines_.empty() && lines_.front().firstUnit > unit);
    if (before || made_ < from.line) ResumeAt(from);
  }
  while (!ended_ && unitsTaken_ <= unit)
    Advance(64);
  // The last line whose first unit is at or before `unit`, among lines that
  // hold units.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), unit,
                                [](std::uint64_t u, const LiveLine& line) { return u < line.firstUnit; });
  std::size_t index = base_ + static_cast<std::size_t>(after - lines_.begin());
  while (index > 0) {
    --index;
    if (Has(index) && Line(index).units > 0) return index;
  }
  return 0;
}

std::size_t LiveScript::TextLineAtOrBefore(std::size_t index) {
  if (!Has(index)) {
    if (made_ == 0) return index;
    index = made_ - 1;
  }
  for (std::size_t i = index + 1; i > 0; --i)
    if (Has(i - 1) && !Line(i - 1).text.empty()) return i - 1;
  return index;
}

std::size_t LiveScript::UntimedLinesAfter(std::size_t index) {
  std::size_t count = 0;
  while (Has(index + 1 + count) && !Line(index + 1 + count).timed)
    ++count;
  return count;
}

ModelTime LiveScript::NextStart(std::size_t index) {
  const std::size_t next = index + 1 + UntimedLinesAfter(index);
  return Has(next) ? Line(next).start : TotalTime();
}

std::optional<std::size_t> LiveScript::TimedAtOrBefore(std::size_t index) {
  for (std::size_t i = index + 1; i > 0; --i)
    if (Has(i - 1) && Line(i - 1).timed) return i - 1;
  return std::nullopt;
}

std::size_t LiveScript::CueLineAt(ModelTime time) {
  if (furthest_ == 0 && !Has(0)) return 0;
  if (!places_.empty()) {
    // The lines about `time` are made from the last place whose first timed
    // line starts at or before it, unless those kept already reach back so
    // far.
    auto after = std::upper_bound(places_.begin(), places_.end(), time, [](ModelTime t, const Place& place) {
      return place.firstStart < 0 || t < place.firstStart;
    });
    const Place& from = after == places_.begin() ? places_.front() : *(after - 1);
    bool reaches = base_ == 0;
    for (const LiveLine& line : lines_) {
      if (!line.timed) continue;
      reaches = reaches || line.start <= time;
      break;
    }
    if (!reaches || made_ < from.line) ResumeAt(from);
  }
  // Made as far as the first line that starts after `time`.
  while (!ended_ && (lines_.empty() || lines_.back().start <= time))
    Advance(64);
  if (!anyTimed_) return 0; // a script without spoken words
  auto after = std::upper_bound(lines_.begin(), lines_.end(), time,
                                [](ModelTime t, const LiveLine& line) { return t < line.start; });
  const std::size_t index = base_ + static_cast<std::size_t>(after - lines_.begin());
  // The timed line at or before it; before the first one, the first one
  // (a fixed time at the start holds the first words at the cue).
  const std::optional<std::size_t> timed = index > 0 ? TimedAtOrBefore(index - 1) : std::nullopt;
  if (!timed) return firstTimedLine_.value_or(0);
  const ModelTime start = Line(*timed).start;
  const ModelTime end = NextStart(*timed);
  const std::size_t untimed = UntimedLinesAfter(*timed);
  if (end <= start) return *timed;
  const double share = (time - start) / (end - start);
  // The small allowance keeps a position made by PositionOfLine on its own
  // line despite rounding.
  const double step = share * static_cast<double>(untimed + 1) + 1e-9;
  const std::size_t offset = step <= 0 ? 0 : std::min(static_cast<std::size_t>(step), untimed);
  return *timed + offset;
}

ModelTime LiveScript::PositionOfLine(std::size_t index) {
  if (!Has(index)) {
    if (made_ == 0) return 0;
    index = made_ - 1;
  }
  const std::optional<std::size_t> timed = TimedAtOrBefore(index);
  if (!timed) return 0; // before the first timed line
  const ModelTime start = Line(*timed).start;
  const ModelTime end = NextStart(*timed);
  const std::size_t untimed = UntimedLinesAfter(*timed);
  return start + (end - start) * static_cast<double>(index - *timed) / static_cast<double>(untimed + 1);
}

} // namespace prompter
