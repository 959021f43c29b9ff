#include "prompter/live_script.h"

#include <algorithm>
#include <cmath>

#include "formatter/script_text.h"

namespace prompter {

namespace {

// The layout writes a numbered margin of this many columns: five blanks and
// a scene number of up to five digits always leave a blank before the text,
// so that the number and the text are told apart by position alone.
constexpr int kNumberMargin = 11;

bool IsWordBreak(char c) {
  return c == '-' || c == '/';
}

} // namespace

bool LiveSource::Load(const std::string& sourcePath, formatter::RunEvents& events) {
  path = sourcePath;
  script = formatter::ScriptSettings{};
  header = PrompterHeader{};
  return ReadHeaderPass(script, header, sourcePath, events) == HeaderPassResult::completed;
}

LiveScript::LiveScript(const LiveSource& source, int width)
    : width_(std::max(width, 1)), script_(source.script), header_(source.header) {
  options_.printTo = formatter::Destination::screen;
  options_.lineSpacing = source.lineSpacing;
  PrompterGeometry geometry = GeometryOf(options_);
  geometry.columnWidth = width_;
  geometry.margin = kNumberMargin;
  geometry.numberedMargin = true;
  context_ = std::make_unique<PrompterContext>(
      PrompterContext{script_, options_, header_, "", formatter::SilentEvents()});
  out_.AttachSink(collected_, source.path);
  pass_ = std::make_unique<PrompterPass>(*context_, geometry, source.path, out_);
  TakeOutput();
}

LiveScript::~LiveScript() = default;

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
}

void LiveScript::AddLine(std::string_view raw) {
  LiveLine line;
  line.firstWord = words_;
  line.scene = scene_;
  const std::string_view margin = raw.substr(0, std::min<std::size_t>(raw.size(), kNumberMargin));
  const std::size_t digit = margin.find_first_of("0123456789");
  if (digit != std::string_view::npos) {
    int number = 0;
    for (std::size_t i = digit; i < margin.size() && margin[i] >= '0' && margin[i] <= '9'; ++i)
      number = number * 10 + (margin[i] - '0');
    scene_ = line.scene = number;
    line.opensScene = true;
    continuesWord_ = false;
  }
  if (raw.size() > kNumberMargin) line.text.assign(raw.substr(kNumberMargin));
  if (!line.text.empty()) {
    // A word begins at every non-blank character after a blank, and at the
    // start of the line unless the line before broke inside a word (after
    // a "-" or "/" within it, or with the "-" the wrap adds).
    bool inWord = continuesWord_;
    for (char c : line.text) {
      const bool blank = formatter::IsBlank(c);
      if (!blank && !inWord) ++line.words;
      inWord = !blank;
    }
    const std::size_t n = line.text.size();
    continuesWord_ = IsWordBreak(line.text[n - 1]) && n >= 2 && !formatter::IsBlank(line.text[n - 2]);
    words_ += line.words;
  }
  lines_.push_back(std::move(line));
}

void LiveScript::Advance(int sourceLines) {
  for (int i = 0; i < sourceLines && !ended_; ++i)
    ended_ = !pass_->Step();
  TakeOutput();
}

bool LiveScript::Has(std::size_t index) {
  while (lines_.size() <= index && !ended_)
    Advance(16);
  return index < lines_.size();
}

void LiveScript::Finish() {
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

std::uint64_t LiveScript::TotalWords() {
  Finish();
  return words_;
}

std::optional<std::size_t> LiveScript::SceneStart(int scene) {
  std::size_t i = 0;
  for (;;) {
    for (; i < lines_.size(); ++i) {
      if (lines_[i].opensScene && lines_[i].scene == scene) return i;
      if (lines_[i].scene > scene) return std::nullopt;
    }
    if (ended_) return std::nullopt;
    Advance(64);
  }
}

std::optional<std::size_t> LiveScript::SceneFrom(int scene) {
  std::size_t i = 0;
  for (;;) {
    for (; i < lines_.size(); ++i)
      if (lines_[i].opensScene && lines_[i].scene >= scene) return i;
    if (ended_) return std::nullopt;
    Advance(64);
  }
}

std::optional<std::size_t> LiveScript::SceneBefore(int scene) {
  std::optional<std::size_t> found;
  std::size_t i = 0;
  for (;;) {
    for (; i < lines_.size(); ++i) {
      if (lines_[i].scene >= scene) return found;
      if (lines_[i].opensScene) found = i;
    }
    if (ended_) return found;
    Advance(64);
  }
}

std::size_t LiveScript::LineOfWord(std::uint64_t word) {
  while (!ended_ && words_ <= word)
    Advance(64);
  // The last line whose first word is at or before `word`, among lines that
  // hold words.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), word,
                                [](std::uint64_t w, const LiveLine& line) { return w < line.firstWord; });
  std::size_t index = static_cast<std::size_t>(after - lines_.begin());
  while (index > 0) {
    --index;
    if (lines_[index].words > 0) return index;
  }
  return 0;
}

std::size_t LiveScript::TextLineAtOrBefore(std::size_t index) const {
  for (std::size_t i = std::min(index + 1, lines_.size()); i > 0; --i)
    if (!lines_[i - 1].text.empty()) return i - 1;
  return index;
}

std::size_t LiveScript::EmptyLinesAfter(std::size_t index) {
  std::size_t count = 0;
  while (Has(index + 1 + count) && lines_[index + 1 + count].text.empty())
    ++count;
  return count;
}

std::size_t LiveScript::CueLineAt(double words) {
  if (!Has(0)) return 0;
  if (words < 0) words = 0;
  const std::size_t text = LineOfWord(static_cast<std::uint64_t>(words));
  // Copied, not referred to: counting the empty lines after it may make
  // more lines, and the vector of lines may move.
  const std::uint64_t firstWord = lines_[text].firstWord;
  const std::uint32_t lineWords = lines_[text].words;
  if (lineWords == 0) return text; // a script without words
  const std::size_t empties = EmptyLinesAfter(text);
  const double share = (words - static_cast<double>(firstWord)) / lineWords;
  // The small allowance keeps a position made by PositionOfLine on its own
  // line despite rounding.
  const double step = share * static_cast<double>(empties + 1) + 1e-9;
  const std::size_t offset = step <= 0 ? 0 : std::min(static_cast<std::size_t>(step), empties);
  return text + offset;
}

double LiveScript::PositionOfLine(std::size_t index) {
  Has(index);
  if (lines_.empty()) return 0;
  index = std::min(index, lines_.size() - 1);
  std::size_t text = TextLineAtOrBefore(index);
  if (lines_[text].text.empty()) return 0; // before the first text line
  const std::size_t empties = EmptyLinesAfter(text);
  const LiveLine& line = lines_[text];
  return static_cast<double>(line.firstWord) + static_cast<double>(line.words) *
                                                   static_cast<double>(index - text) /
                                                   static_cast<double>(empties + 1);
}

} // namespace prompter
