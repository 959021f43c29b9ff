#include "screens/live_prompter.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>

#include "formatter/timing.h"
#include "platform/terminal/grid_screen.h"
#include "platform/terminal/key_decoder.h"

namespace screens {

namespace {

using platform::BiosKey;
namespace scan = platform::scan;

constexpr int kMargin = 2;                       // columns left and right of the text
constexpr std::int64_t kNoteMs = 2000;           // how long a speed change is shown
constexpr std::int64_t kQuitMs = 2000;           // the second Q must come within this
constexpr int kIdleSourceLines = 256;            // wrapped ahead per idle wait
constexpr std::string_view kCueArrow = "\u25BA"; // the PC's right-pointing triangle
constexpr std::uint8_t kBlack = 0x00;
constexpr double kShortOfNext = 0.5;              // model ms: where a range stops

std::string Clock(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t minutes = seconds / 60;
  std::string s = std::to_string(minutes) + ":";
  const std::int64_t rest = seconds % 60;
  if (rest < 10) s += '0';
  return s + std::to_string(rest);
}

// What a key does. Remotes, clickers and pedals send PgUp/PgDn, Left/Right
// or Up/Down, B or ".", and from one button F5 and Esc in turn: Esc only
// pauses, so that such a button can never end the prompter on air.
enum class LiveKey {
  none,
  pauseResume, // Space, F5 (Enter too, unless a scene number is typed)
  pause,       // Esc
  faster,      // Up, Right, +
  slower,      // Down, Left, -
  nextScene,   // PgDn
  previousScene,
  start, // Home
  digit, // a scene number being typed
  backspace,
  enter,
  blank,   // B, "."
  reverse, // R
  quit,    // Q, Ctrl-C
  keys,    // ?
};

// What the keys do, as the "?" overlay lists them.
struct KeyHelp {
  std::string_view keys;
  std::string_view does;
};
constexpr KeyHelp kKeyHelp[] = {
    {"Space  Enter  F5", "start, pause"},
    {"Esc", "pause"},
    {"Up  Right  +", "faster"},
    {"Down  Left  -", "slower"},
    {"PgDn  PgUp", "next, previous scene"},
    {"Backspace", "this scene again"},
    {"Home", "the start"},
    {"number Enter", "go to that scene"},
    {"B  .", "blank the screen"},
    {"R", "reverse the colours"},
    {"mouse wheel", "move the text"},
    {"Q  Ctrl-C", "leave (twice while running)"},
    {"?", "these keys"},
};

// The help line while paused, the first that fits the width.
constexpr std::string_view kPausedHelp[] = {
    "Space start  Up/Down speed  PgUp/PgDn scene  Q leave  ? keys",
    "Space start  Up/Down speed  PgUp/PgDn scene  Q leave",
    "Space start  Up/Dn speed  PgUp/Dn scene  Q leave",
    "Space start  Up/Dn speed  Q leave  ? keys",
    "Space start  Q leave  ? keys",
    "Space start  Q leave",
    "Spc go  Q quit",
};

constexpr std::uint8_t kF5 = platform::scan::f1 + 4;

LiveKey LiveKeyFor(const BiosKey& key) {
  const std::uint8_t ch = key.ch;
  if (ch == 0) {
    switch (key.scan) {
    case kF5:
      return LiveKey::pauseResume;
    case scan::up:
    case scan::right:
      return LiveKey::faster;
    case scan::down:
    case scan::left:
      return LiveKey::slower;
    case scan::pgDn:
      return LiveKey::nextScene;
    case scan::pgUp:
      return LiveKey::previousScene;
    case scan::home:
      return LiveKey::start;
    default:
      return LiveKey::none;
    }
  }
  if (ch >= '0' && ch <= '9') return LiveKey::digit;
  switch (ch) {
  case ' ':
    return LiveKey::pauseResume;
  case 13:
    return LiveKey::enter;
  case 8:
    return LiveKey::backspace;
  case 27:
    return LiveKey::pause;
  case '+': // the keypad's too
    return LiveKey::faster;
  case '-':
    return LiveKey::slower;
  case 'b':
  case 'B':
  case '.':
    return LiveKey::blank;
  case 'r':
  case 'R':
    return LiveKey::reverse;
  case 'q':
  case 'Q':
  case 3: // Ctrl-C: the terminal sends it as a key
    return LiveKey::quit;
  case '?':
    return LiveKey::keys;
  default:
    return LiveKey::none;
  }
}

// The big digits of the countdown, five rows of three cells.
constexpr std::string_view kBigDigits[10][5] = {
    {"███", "█ █", "█ █", "█ █", "███"},
    {" █ ", "██ ", " █ ", " █ ", "███"},
    {"███", "  █", "███", "█  ", "███"},
    {"███", "  █", " ██", "  █", "███"},
    {"█ █", "█ █", "███", "  █", "  █"},
    {"███", "█  ", "███", "  █", "███"},
    {"███", "█  ", "███", "█ █", "███"},
    {"███", "  █", "  █", "  █", "  █"},
    {"███", "█ █", "███", "█ █", "███"},
    {"███", "█ █", "███", "  █", "███"},
};
constexpr int kBigRows = 5;
constexpr int kBigCols = 3;

class LiveView {
public:
  LiveView(platform::TerminalPort& port, const prompter::LiveSource& source,
           const LivePrompterOptions& options, const std::function<void(int)>& terminate)
      : port_(port), clock_(port.Clock()), source_(source), options_(options), terminate_(terminate),
        decoder_(port.Info().escDelayMs) {
    decoder_.ReportWheel(true);
    base_ = std::max(source.WordsPerMinute(), 1);
    wpm_ = std::clamp(options.wordsPerMinute > 0 ? options.wordsPerMinute : source.WordsPerMinute(),
                      prompter::kLiveMinSpeed, prompter::kLiveMaxSpeed);
    countdownMs_ = std::clamp(options.countdownSeconds, 0, kLiveLongestCountdown) * std::int64_t{1000};
    end_ = prompter::RangeEnd(source, options.stopScene);
    Measure(0);
  }

  void Run();

private:
  // The model's milliseconds a millisecond of the clock reads.
  double Factor() const { return wpm_ / base_; }
  // Takes on the shared reading, after telling it this view's.
  void Share(bool changed, std::int64_t now) {
    if (!options_.shared) return;
    const LiveReading reading = options_.shared({running_, wpm_, Position(now)}, changed);
    Reanchor(now);
    running_ = reading.running;
    wpm_ = std::clamp(reading.wordsPerMinute, static_cast<double>(prompter::kLiveMinSpeed),
                      static_cast<double>(prompter::kLiveMaxSpeed));
    position_ = std::max(reading.position, 0.0);
  }
  // The reading position (model time) at `now`.
  double Position(std::int64_t now) const {
    if (!running_) return position_;
    return position_ + static_cast<double>(now - anchorMs_) * Factor();
  }
  std::int64_t Elapsed(std::int64_t now) const { return runMs_ + (running_ ? now - anchorMs_ : 0); }
  void Reanchor(std::int64_t now) {
    if (running_) {
      position_ = Position(now);
      runMs_ += now - anchorMs_;
    }
    anchorMs_ = now;
  }
  void SetRunning(bool on, std::int64_t now) {
    Reanchor(now);
    running_ = on;
  }
  // Space and its kin: a start from paused counts down first when asked.
  void StartOrPause(std::int64_t now) {
    if (running_ || counting()) {
      countdownUntil_ = 0;
      SetRunning(false, now);
    } else if (countdownMs_ > 0) {
      countdownUntil_ = now + countdownMs_;
    } else {
      SetRunning(true, now);
    }
  }
  bool counting() const { return countdownUntil_ > 0; }
  double Total() const { return static_cast<double>(source_.timing.total); }
  // Where the running text stops: the end of the range, or of the script
  // once the reader has gone past the range.
  double StopAt() const { return position_ < end_ ? end_ : Total(); }
  void MoveTo(double position, std::int64_t now) {
    Reanchor(now);
    position_ = std::max(position, 0.0);
  }

  // White on black, as prompters are; reversed, black on white.
  std::uint8_t TextAttr() const { return reverse_ ? 0x70 : 0x0F; }
  bool Big() const { return rows_ >= kLiveMinRows && cols_ >= kLiveMinCols; }
  int TextRows() const { return rows_ - 1; }
  int CueRow() const { return 1 + TextRows() / 3; }
  // The scene of line `index`; 0 for a script without lines.
  int SceneOf(std::size_t index) { return script_->Has(index) ? script_->Line(index).scene : 0; }

  void Measure(std::int64_t now);
  bool Key(const BiosKey& key, std::int64_t now);
  void Act(LiveKey action, const BiosKey& key, std::int64_t now);
  void ChangeSpeed(int by, std::int64_t now); // false: leave
  void Wheel(bool down, std::int64_t now);
  void JumpToScene(int scene, std::int64_t now);
  void RestartScene(std::int64_t now);
  void Update(std::int64_t now);
  void Compose(std::size_t cue, std::int64_t now);
  void ComposeCountdown(std::int64_t now);
  void ComposeHelp();
  void ComposeKeys();
  // The line whose row the arrow points at: with double or triple spacing
  // the text line at or before the cue, so that the arrow never stands on a
  // spacing line (the text then moves on by the lines of a spacing at once).
  std::size_t ArrowLine(std::size_t cue) {
    return source_.lineSpacing == "Single" ? cue : script_->TextLineAtOrBefore(cue);
  }
  std::string StatusText(std::size_t cue, std::int64_t now);
  std::int64_t NextWake(std::int64_t now);

  platform::TerminalPort& port_;
  platform::TimeSource& clock_;
  const prompter::LiveSource& source_;
  const LivePrompterOptions options_;
  const std::function<void(int)>& terminate_;
  platform::KeyDecoder decoder_;
  std::unique_ptr<prompter::LiveScript> script_;
  int rows_ = 0, cols_ = 0;

  double base_ = 150; // the script's words rate: the speed at which the model's time is the clock's
  double wpm_ = 150;
  double position_ = 0; // the position at anchorMs_
  double end_ = 0;      // where the text stops: the end of the script or of the range
  std::int64_t anchorMs_ = 0;
  std::int64_t runMs_ = 0; // time run before anchorMs_
  bool running_ = false;
  bool heldSmall_ = false; // running when the terminal became too small
  std::int64_t countdownMs_ = 0;
  std::int64_t countdownUntil_ = 0; // above 0: counting down to this time
  bool blank_ = false;
  bool reverse_ = false;
  std::string typed_; // a scene number being typed
  std::int64_t noteUntil_ = 0;
  std::int64_t quitUntil_ = 0;
  std::string notice_; // a word for the bottom line, e.g. a scene not found
  std::string paceNote_; // a --duration whose pace is held to the limits
  bool keysShown_ = false; // the "?" overlay: any key closes it

  platform::GridFrame next_;
  platform::ShownGrid shown_;
  std::size_t shownCue_ = 0;
  bool shownText_ = false; // the shown frame holds the text at shownCue_
};

void LiveView::Measure(std::int64_t now) {
  const platform::TerminalSize size = port_.Size();
  rows_ = size.rows;
  cols_ = size.cols;
  shown_.valid = false;
  if (!Big()) {
    // Nobody can read it: the text holds until the terminal grows.
    if (running_ || counting()) {
      heldSmall_ = true;
      countdownUntil_ = 0;
      SetRunning(false, now);
    }
    return;
  }
  if (heldSmall_) {
    heldSmall_ = false;
    SetRunning(true, now);
  }
  const int width = cols_ - 2 * kMargin;
  if (script_ && script_->Width() == width) return;
  // Wrapped afresh at the new width; the position in the model's time keeps
  // the word being read at the cue.
  const bool first = !script_;
  // The old wrap goes before the new one is made, so that a resize never
  // holds the text at two widths.
  script_.reset();
  script_ = std::make_unique<prompter::LiveScript>(source_, width);
  if (!first) return;
  // The pace and the place asked for, once there is text to measure them on
  // (a terminal too small at the start has none yet).
  if (options_.startScene > 0) {
    if (auto line = script_->SceneFrom(options_.startScene)) position_ = script_->PositionOfLine(*line);
  }
  if (options_.durationSeconds > 0) {
    // The range from the place it starts at to its end, in that time.
    const double words = std::max(end_ - position_, 0.0) * base_ / 60000.0;
    const prompter::DurationPace pace = prompter::PaceForDuration(words, options_.durationSeconds);
    wpm_ = pace.wordsPerMinute;
    // Told until the first key: the time asked for cannot be kept.
    paceNote_ = prompter::PaceHeldNotice(options_.durationSeconds, pace);
  }
}

void LiveView::JumpToScene(int scene, std::int64_t now) {
  if (auto line = script_->SceneStart(scene)) {
    MoveTo(script_->PositionOfLine(*line), now);
    notice_.clear();
  } else {
    notice_ = "No scene " + std::to_string(scene);
    noteUntil_ = now + kNoteMs;
  }
}

void LiveView::RestartScene(std::int64_t now) {
  const int scene = SceneOf(script_->CueLineAt(Position(now)));
  const std::optional<std::size_t> line = scene > 0 ? script_->SceneStart(scene) : std::nullopt;
  MoveTo(line ? script_->PositionOfLine(*line) : 0.0, now);
}

void LiveView::Wheel(bool down, std::int64_t now) {
  // A line of text a notch: with spacing, its spacing lines go with it.
  const std::size_t cue = ArrowLine(script_->CueLineAt(Position(now)));
  if (down) {
    std::size_t next = cue + 1;
    while (ArrowLine(next) == cue && script_->Has(next + 1))
      ++next;
    if (script_->Has(next)) MoveTo(script_->PositionOfLine(next), now);
  } else if (cue > 0) {
    MoveTo(script_->PositionOfLine(ArrowLine(cue - 1)), now);
  }
}

bool LiveView::Key(const BiosKey& key, std::int64_t now) {
  const LiveKey action = LiveKeyFor(key);
  if (keysShown_) {
    // The overlay takes the key that closes it.
    keysShown_ = false;
    return true;
  }
  if (action == LiveKey::keys) {
    countdownUntil_ = 0;
    SetRunning(false, now);
    keysShown_ = true;
    typed_.clear();
    return true;
  }
  if (action == LiveKey::quit) {
    if (!(running_ || counting()) || now < quitUntil_) return false;
    quitUntil_ = now + kQuitMs;
    return true;
  }
  quitUntil_ = 0;
  paceNote_.clear();
  if (action != LiveKey::digit && action != LiveKey::backspace && action != LiveKey::enter) typed_.clear();
  Act(action, key, now);
  return true;
}

void LiveView::ChangeSpeed(int by, std::int64_t now) {
  const double stepped = std::round(wpm_ / prompter::kLiveSpeedStep) * prompter::kLiveSpeedStep + by;
  Reanchor(now);
  wpm_ = std::clamp(stepped, double{prompter::kLiveMinSpeed}, double{prompter::kLiveMaxSpeed});
  noteUntil_ = now + kNoteMs;
  notice_.clear();
}

// What a key of the prompter's own does, once the overlay and Q have had
// theirs.
void LiveView::Act(LiveKey action, const BiosKey& key, std::int64_t now) {
  auto speed = [&](int by) { ChangeSpeed(by, now); };
  auto sceneAtCue = [&] { return SceneOf(script_->CueLineAt(Position(now))); };
  switch (action) {
  case LiveKey::digit:
    if (typed_.size() < 5) typed_ += static_cast<char>(key.ch);
    break;
  case LiveKey::backspace:
    if (!typed_.empty())
      typed_.pop_back();
    else
      RestartScene(now);
    break;
  case LiveKey::enter:
    if (typed_.empty()) {
      StartOrPause(now);
    } else {
      JumpToScene(std::stoi(typed_), now);
      typed_.clear();
    }
    break;
  case LiveKey::pauseResume:
    StartOrPause(now);
    break;
  case LiveKey::pause:
    countdownUntil_ = 0;
    SetRunning(false, now);
    break;
  case LiveKey::faster:
    speed(prompter::kLiveSpeedStep);
    break;
  case LiveKey::slower:
    speed(-prompter::kLiveSpeedStep);
    break;
  case LiveKey::nextScene:
    if (auto line = script_->SceneFrom(std::max(sceneAtCue() + 1, source_.FirstScene())))
      MoveTo(script_->PositionOfLine(*line), now);
    break;
  case LiveKey::previousScene: {
    auto line = script_->SceneBefore(sceneAtCue());
    MoveTo(line ? script_->PositionOfLine(*line) : 0.0, now);
    break;
  }
  case LiveKey::start:
    MoveTo(0, now);
    break;
  case LiveKey::blank:
    blank_ = !blank_;
    break;
  case LiveKey::reverse:
    reverse_ = !reverse_;
    break;
  case LiveKey::quit:
  case LiveKey::keys:
  case LiveKey::none:
    break;
  }
}

std::string LiveView::StatusText(std::size_t cue, std::int64_t now) {
  const int scene = SceneOf(cue);
  const std::string sceneText = scene > 0 ? std::to_string(scene) : "-";
  const double position = Position(now);
  // Times at the pace set: the model's time divided by the pace factor, and
  // rounded as every output rounds.
  auto atPace = [&](double model) {
    return formatter::FormatRunningTime(static_cast<formatter::Milliseconds>(std::max(model, 0.0) / Factor()));
  };
  const std::string left = atPace(end_ - position);
  std::string inScene;
  if (auto span = source_.SceneSpan(scene))
    inScene = atPace(std::min(span->second, end_) - std::max(position, span->first));
  const std::string elapsed = Clock(Elapsed(now) / 1000);
  const std::string speed = std::to_string(static_cast<int>(std::lround(wpm_)));
  const bool wide = cols_ >= 60;
  std::string s = wide ? " Scene " + sceneText + "  " + elapsed + " run  " + left + " left"
                       : " S" + sceneText + " " + elapsed + " -" + left;
  if (wide && !inScene.empty()) s += "  " + inScene + " in scene";
  s += wide ? "  " + speed + " wpm" : " " + speed + "wpm";
  if (!running_ && !counting()) s += wide ? "  PAUSED" : " PAUSED";
  if (!typed_.empty()) {
    s += (wide ? "  Go to scene " : " >") + typed_ + "_";
  } else if (now < quitUntil_) {
    s += wide ? "" : " Q again";
  } else if (now < noteUntil_ && !notice_.empty()) {
    s += (wide ? "  " : " ") + notice_;
  }
  // Leaving is asked alone, where it cannot be missed.
  if (now < quitUntil_ && typed_.empty() && wide) s = " Scene " + sceneText + "  Press Q or Ctrl-C again to leave";
  // Before the first key the line is the pace's: it does not fit beside
  // the rest.
  if (!paceNote_.empty()) s = " " + paceNote_ + (running_ ? "" : (wide ? "   PAUSED" : " PAUSED"));
  return s;
}

void LiveView::ComposeCountdown(std::int64_t now) {
  const std::uint8_t text = TextAttr();
  next_.Reset(rows_, cols_, text);
  const std::int64_t rest = countdownUntil_ - now;
  const int digit = static_cast<int>(std::clamp<std::int64_t>((rest + 999) / 1000, 1, kLiveLongestCountdown));
  // "10" is two digits side by side.
  const std::string number = std::to_string(digit);
  const int width = static_cast<int>(number.size()) * (kBigCols + 1) - 1;
  const int top = std::max(1, (TextRows() - kBigRows) / 2 + 1);
  const int left = std::max(1, (cols_ - width) / 2 + 1);
  for (std::size_t d = 0; d < number.size(); ++d)
    for (int row = 0; row < kBigRows && top + row <= TextRows(); ++row)
      next_.Write(top + row, left + static_cast<int>(d) * (kBigCols + 1),
                  kBigDigits[number[d] - '0'][row], text, true);
}

void LiveView::Compose(std::size_t cue, std::int64_t now) {
  const std::uint8_t text = TextAttr();
  next_.Reset(rows_, cols_, blank_ ? kBlack : text);
  if (blank_) return;
  for (int row = 1; row <= TextRows(); ++row) {
    const long long index = static_cast<long long>(cue) - CueRow() + row;
    if (index < 0 || !script_->Has(static_cast<std::size_t>(index))) continue;
    const auto i = static_cast<std::size_t>(index);
    const prompter::LiveLine& line = script_->Line(i);
    if (line.underlined.empty()) {
      next_.Write(row, 1 + kMargin, line.text, text, source_.Utf8());
    } else {
      // Written in runs, underlined or not, each from where the last ended.
      int col = 1 + kMargin;
      for (std::size_t at = 0; at < line.text.size();) {
        std::size_t end = at;
        while (end < line.text.size() && line.underlined[end] == line.underlined[at])
          ++end;
        const int from = col;
        col = next_.Write(row, col, std::string_view(line.text).substr(at, end - at), text, source_.Utf8());
        if (line.underlined[at]) next_.Underline(row, from, col - 1);
        at = end;
      }
    }
    // The empty line that opens a scene carries its number, where it can
    // never cover a word. (Has may make lines: no reference is kept across.)
    if (script_->Line(i).text.empty() && script_->Has(i + 1) && script_->Line(i + 1).opensScene)
      next_.Write(row, 1 + kMargin, std::to_string(script_->Line(i + 1).scene), text);
  }
  next_.Set(CueRow(), 1, kCueArrow, text);
  const std::uint8_t status = reverse_ ? 0x70 : 0x07;
  next_.ClearRow(rows_, status);
  next_.Write(rows_, 1, StatusText(cue, now), status);
  if (keysShown_)
    ComposeKeys();
  else if (!running_ && !counting())
    ComposeHelp();
}

void LiveView::ComposeHelp() {
  const std::uint8_t attr = reverse_ ? 0x70 : 0x07;
  for (std::string_view help : kPausedHelp) {
    if (static_cast<int>(help.size()) + 2 > cols_ && help != kPausedHelp[std::size(kPausedHelp) - 1]) continue;
    // Above the status line, over the text's last row: nobody reads there.
    next_.ClearRow(rows_ - 1, attr);
    next_.Write(rows_ - 1, 2, help, attr);
    return;
  }
}

void LiveView::ComposeKeys() {
  const std::uint8_t attr = reverse_ ? 0x0F : 0x70;
  std::size_t keysWidth = 0, width = 0;
  for (const KeyHelp& help : kKeyHelp)
    keysWidth = std::max(keysWidth, help.keys.size());
  for (const KeyHelp& help : kKeyHelp)
    width = std::max(width, keysWidth + 2 + help.does.size());
  const std::string_view title = "Keys of the live prompter";
  const std::string_view close = "Any key closes this";
  const int boxCols = std::min(cols_, static_cast<int>(width) + 4);
  const int boxRows = std::min(TextRows(), static_cast<int>(std::size(kKeyHelp)) + 4);
  const int top = std::max(1, (TextRows() - boxRows) / 2 + 1);
  const int left = std::max(1, (cols_ - boxCols) / 2 + 1);
  for (int row = top; row < top + boxRows; ++row)
    for (int col = left; col < left + boxCols; ++col)
      next_.Set(row, col, " ", attr);
  next_.Write(top, left + 2, title, attr);
  // The keys as far as the box holds them, the way to close it last.
  int row = top + 1;
  for (const KeyHelp& help : kKeyHelp) {
    if (row >= top + boxRows - 1) break;
    std::string line(help.keys);
    line.resize(keysWidth + 2, ' ');
    line += help.does;
    next_.Write(row++, left + 2, line.substr(0, static_cast<std::size_t>(std::max(boxCols - 3, 0))), attr);
  }
  if (boxRows >= 3) next_.Write(top + boxRows - 1, left + 2, close, attr);
}

void LiveView::Update(std::int64_t now) {
  std::string bytes;
  if (!Big()) {
    // Too small to prompt: say so, fitted to the width, until it grows.
    next_.Reset(std::max(rows_, 1), std::max(cols_, 1), 0x07);
    // The words of the request, as many a row as fit.
    const std::string ask =
        "Enlarge to " + std::to_string(kLiveMinCols) + " x " + std::to_string(kLiveMinRows);
    int row = 1, col = 1;
    for (std::size_t at = 0; at < ask.size();) {
      const std::size_t end = std::min(ask.find(' ', at), ask.size());
      const int length = static_cast<int>(end - at);
      if (col > 1 && col + length - 1 > cols_) {
        ++row;
        col = 1;
      }
      next_.Write(row, col, ask.substr(at, end - at), 0x07);
      col += length + 1;
      at = end + 1;
    }
    bytes = RenderGrid(shown_, next_, port_.Info().caps);
    shownText_ = false;
    if (!bytes.empty()) port_.Write(bytes);
    return;
  }
  if (counting()) {
    if (now < countdownUntil_) {
      ComposeCountdown(now);
      bytes = RenderGrid(shown_, next_, port_.Info().caps);
      shownText_ = false;
      if (!bytes.empty()) port_.Write(bytes);
      return;
    }
    // The text moves from the moment the countdown ends, however late the
    // wake came.
    SetRunning(false, countdownUntil_);
    running_ = true;
    countdownUntil_ = 0;
  }
  if (running_ && Position(now) >= StopAt()) {
    // The end of the script or of the range: the text stands still, at the
    // end of a range on its last line, short of the next scene's words.
    const double stop = StopAt();
    const double at = stop < Total() ? stop - kShortOfNext : std::max(stop, position_);
    SetRunning(false, now);
    position_ = at;
  }
  const std::size_t cue = ArrowLine(script_->CueLineAt(Position(now)));
  Compose(cue, now);
  const std::uint8_t ground = TextAttr();
  if (shown_.valid && shownText_ && !blank_ && shown_.frame.Rows() == rows_ && shown_.frame.Cols() == cols_) {
    // A line or a spacing's lines on or back: the terminal moves the text
    // itself.
    constexpr std::size_t kMostScrolled = 3;
    if (cue > shownCue_ && cue - shownCue_ <= kMostScrolled)
      for (std::size_t n = cue - shownCue_; n > 0; --n)
        bytes += ScrollUpBytes(shown_, 1, TextRows(), ground, port_.Info().caps);
    else if (cue < shownCue_ && shownCue_ - cue <= kMostScrolled)
      for (std::size_t n = shownCue_ - cue; n > 0; --n)
        bytes += ScrollDownBytes(shown_, 1, TextRows(), ground, port_.Info().caps);
  }
  bytes += RenderGrid(shown_, next_, port_.Info().caps);
  shownCue_ = cue;
  shownText_ = !blank_;
  if (!bytes.empty()) port_.Write(bytes);
}

std::int64_t LiveView::NextWake(std::int64_t now) {
  std::int64_t wake = -1;
  auto consider = [&](std::int64_t at) {
    if (at > now && (wake < 0 || at < wake)) wake = at;
  };
  if (Big() && counting()) consider(now + (countdownUntil_ - now - 1) % 1000 + 1);
  if (Big() && running_) {
    auto at = [&](double target) {
      const double ms = (std::min(target, StopAt()) - position_) / Factor();
      consider(std::max(anchorMs_ + static_cast<std::int64_t>(std::ceil(ms)), now + 1));
    };
    const std::size_t cue = script_->CueLineAt(Position(now));
    if (script_->Has(cue + 1)) at(script_->PositionOfLine(cue + 1));
    at(StopAt());
    consider(now + 1000 - Elapsed(now) % 1000); // the time run, shown by the second
    // The times left, shown by the second of the model's time at the pace.
    // (rounded half up: "0:05 left" turns to "0:04" at 4.5 s).
    const double left = (end_ - Position(now)) / Factor();
    if (left > 500) {
      const double turn = std::floor((left - 500.0) / 1000.0) * 1000.0 + 500.0;
      const double wait = left - turn > 0 ? left - turn : 1000.0;
      consider(now + std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(wait))));
    }
  }
  consider(noteUntil_);
  consider(quitUntil_);
  if (options_.shared) consider(now + kLiveSharedWakeMs);
  const std::int64_t esc = decoder_.Deadline();
  if (esc >= 0) consider(std::max(esc, now + 1));
  return wake;
}

void LiveView::Run() {
  anchorMs_ = clock_.NowMs();
  std::string input;
  bool changed = false;
  for (;;) {
    std::int64_t now = clock_.NowMs();
    Share(changed, now);
    changed = false;
    Update(now);
    std::int64_t wake = NextWake(now);
    // Idle time wraps the text a little ahead of the cue (the times left
    // come from the timing model); never when a step is due within a few
    // milliseconds.
    if (script_ && Big() && script_->WantsMoreAfter(shownCue_) && (wake < 0 || wake - now > 5)) {
      script_->Advance(kIdleSourceLines);
      now = clock_.NowMs();
      wake = 0;
    }
    input.clear();
    const std::int64_t waitFrom = now;
    const platform::WaitResult result =
        port_.Wait(wake < 0 ? -1 : std::max<std::int64_t>(wake - now, 0), input);
    now = clock_.NowMs();
    switch (result) {
    case platform::WaitResult::terminate:
      terminate_(port_.TerminationSignal());
      return;
    case platform::WaitResult::hangup:
      terminate_(SIGHUP);
      return;
    case platform::WaitResult::resized:
      Measure(now);
      continue;
    case platform::WaitResult::repaint:
      // Back from a stop: nothing was drawn while the program waited, so
      // the reader last saw the text as it stood when the wait began; the
      // clock goes on from there, and a countdown begins again.
      if (running_) {
        position_ = Position(waitFrom);
        runMs_ += waitFrom - anchorMs_;
        anchorMs_ = now;
      }
      if (counting()) countdownUntil_ = now + countdownMs_;
      quitUntil_ = 0;
      shown_.valid = false;
      continue;
    case platform::WaitResult::input:
      decoder_.Push(input, now);
      break;
    case platform::WaitResult::timeout:
    case platform::WaitResult::ready: // watches nothing but the terminal
      decoder_.Tick(now);
      break;
    }
    platform::InputEvent event;
    while (decoder_.Next(event)) {
      if (!Big()) {
        if (event.kind == platform::InputEvent::Kind::key && LiveKeyFor(event.key) == LiveKey::quit) return;
        continue;
      }
      changed = true;
      if (event.kind == platform::InputEvent::Kind::mousePress) {
        if (event.button == platform::MouseButton::wheelDown) Wheel(true, now);
        if (event.button == platform::MouseButton::wheelUp) Wheel(false, now);
        continue;
      }
      if (!Key(event.key, now)) return;
    }
  }
}

} // namespace

void RunLivePrompter(platform::TerminalPort& port, const prompter::LiveSource& source,
                     const LivePrompterOptions& options, const std::function<void(int)>& terminate) {
  LiveView view(port, source, options, terminate);
  view.Run();
}

} // namespace screens
