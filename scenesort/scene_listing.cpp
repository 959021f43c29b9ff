#include "scenesort/scene_listing.h"

#include <algorithm>

#include "formatter/output_layer.h"
#include "formatter/page_text.h"
#include "formatter/script_text.h"
#include "formatter/timing.h"

namespace scenesort {

formatter::OutputResult ResultOf(ListingResult result) {
  using formatter::OutputEnd;
  switch (result) {
  case ListingResult::done:
    break;
  case ListingResult::abandoned:
    return {OutputEnd::abandoned};
  case ListingResult::stopBeforeStart:
  case ListingResult::notPrepared:
    return {OutputEnd::optionsAgain};
  case ListingResult::endedBeforeStartPage:
    return {OutputEnd::nothingToPrint, formatter::kSortListEndsBeforeStartPage};
  }
  return {OutputEnd::made};
}

namespace {

constexpr char kFullWidthMark = '\xFD'; // 253 in column 6: a full-width line
constexpr char kUnderlineMark = '\xFB'; // 251 in column 1: the underline line of the line before

bool IsBlankLine(std::string_view line) {
  return formatter::TrimBlanks(line).empty();
}

// The margin of a listed line: the ten columns before the VIDEO text, the
// scene number at the sixth.
constexpr std::size_t kMarginWidth = 10;
constexpr std::size_t kNumberColumn = 5;

// Whether the first `width` columns of `line` are blank (a line may be
// shorter).
bool BlankUpTo(std::string_view line, std::size_t width) {
  return IsBlankLine(line.substr(0, std::min(width, line.size())));
}

// `text` written into `line` to end a blank short of column `end`, as the
// two-column margin sets its times.
void PutBefore(std::string& line, std::size_t end, const std::string& text) {
  if (line.size() < end) line.resize(end, ' ');
  line.replace(end - 1 - text.size(), text.size(), text);
}

class SortedListing {
public:
  SortedListing(ListingContext& c, SceneSortData& data, platform::TextWriter& out)
      : s_(c.settings), outputSettings_(c.output), events_(c.events), data_(data), out_(out),
        text_(out, c.events, c.output.abandonRequested) {}

  ListingResult Run();

private:
  using CopyEnd = formatter::CopyEnd;
  // Why the lines of a copy stop before its last scene.
  enum class Stop { none, stopPage, noMoreScenes };

  CopyEnd Copy();
  void FirstPage();
  void PrintScene(std::size_t entry);
  void PlaceLength(const formatter::SceneEntry& scene);
  void CloseScene(std::size_t entry);
  void PageBreak();
  void PageCheck() {
    if (text_.lineOnPage >= s_.linesPerPage) PageBreak();
  }
  bool Halted() const { return stop_ != Stop::none || text_.Abandoned(); }

  // One counted line of the listing: `line` and a line end.
  void Line(std::string_view line);
  void EmptyLine() { Line({}); }
  void MarkScene(int number);
  void Separator() { Line(SeparatorLine()); }
  void Counted() {
    ++outputSettings_.progressCount;
    events_.ShowProgress(outputSettings_.progressCount);
  }

  bool NextIsSceneLine() {
    if (next_ >= data_.records.Count()) return false;
    data_.records.Read(next_, peek_);
    return IsSceneLine(peek_);
  }
  // The scene has no more lines to print: the next is another scene's, the
  // records have ended, or enough lines were printed.
  bool SceneComplete() {
    return next_ >= data_.records.Count() || NextIsSceneLine() || linesDone_ >= linesPerScene_;
  }

  formatter::ScriptSettings& s_;
  formatter::OutputSettings& outputSettings_;
  formatter::RunEvents& events_;
  SceneSortData& data_;
  platform::TextWriter& out_;
  formatter::PageTextOutput text_;
  bool printer_ = false;
  bool screen_ = false;
  std::int64_t linesPerScene_ = 5;

  // Per copy.
  int pageNumber_ = 1;
  bool skipping_ = false;
  bool topOfPage_ = false;
  bool separatorWritten_ = false;
  bool continued_ = false;
  bool lastLineNotBlank_ = false;
  Stop stop_ = Stop::none;
  std::int64_t linesDone_ = 0;
  std::string groupKey_;
  int sceneNumber_ = 0;
  std::size_t entry_ = 0; // the entry being printed
  std::int64_t next_ = 0; // the next record of its scene
  std::string lengthUnder_; // the scene's length, for the margin of the line under its number
  std::string line_, under_, peek_;
};

void SortedListing::Line(std::string_view line) {
  text_.Write(line);
  text_.EndLine();
  ++text_.lineOnPage;
  lastLineNotBlank_ = !IsBlankLine(line);
  Counted();
}

ListingResult SortedListing::Run() {
  if (outputSettings_.stopPage < outputSettings_.startPage) {
    events_.Notice(formatter::NoticeKind::stopBeforeStart, formatter::kStopBeforeStart);
    return ListingResult::stopBeforeStart;
  }
  if (!data_.prepared) return ListingResult::notPrepared;
  printer_ = formatter::PrinterForm(outputSettings_.printTo);
  screen_ = outputSettings_.printTo == formatter::Destination::screen;
  text_.printer = printer_;
  text_.marks = printer_;
  text_.utf8 = data_.utf8;
  linesPerScene_ = std::max(outputSettings_.linesPerScene, 1);
  skipping_ = outputSettings_.startPage != 1;
  outputSettings_.skipping = skipping_;
  // The composer set the page aside while composing without page breaks.
  s_.pageLength = outputSettings_.savedPageLength;
  s_.linesPerPage = outputSettings_.savedLinesPerPage;
  if (!data_.indexed) {
    outputSettings_.progressCount = 0;
    events_.ClearProgress();
    IndexScenes(data_, outputSettings_, events_);
    SortScenes(data_.scenes, outputSettings_, events_);
  }
  if (!printer_ && !screen_) events_.DiskOutputStarted(outputSettings_.outputName);
  if (printer_ && !s_.printerStartCodes.empty()) formatter::SendPrinterCodes(s_.printerStartCodes, out_);

  const CopyEnd end = formatter::MakeCopies(
      printer_ ? std::max(outputSettings_.sortCopies, 1) : 1, printer_ && outputSettings_.pauseBetweenPages,
      events_, out_,
      [&] {
        text_.Poll();
        return outputSettings_.abandonRequested;
      },
      [&] { return Copy(); });
  const ListingResult result = end == CopyEnd::abandoned         ? ListingResult::abandoned
                               : end == CopyEnd::startNotReached ? ListingResult::endedBeforeStartPage
                                                                 : ListingResult::done;
  // A page just begun needs no form feed of its own.
  if (printer_) formatter::FinishPrinterOutput(s_, result == ListingResult::abandoned && !topOfPage_, out_);
  return result;
}

SortedListing::CopyEnd SortedListing::Copy() {
  pageNumber_ = 1;
  text_.lineOnPage = 0;
  text_.printingOn = !skipping_;
  topOfPage_ = separatorWritten_ = continued_ = false;
  lastLineNotBlank_ = false;
  stop_ = Stop::none;
  linesDone_ = 0;
  sceneNumber_ = 0;
  const auto& entries = data_.scenes.entries;
  groupKey_ = entries.empty() ? std::string() : entries.front().description;
  events_.CopyStarted(text_.printingOn, "page", outputSettings_.startPage, pageNumber_);
  events_.ClearProgress();
  FirstPage();
  for (entry_ = 0; entry_ < entries.size() && !Halted(); ++entry_) {
    PrintScene(entry_);
    if (!Halted()) CloseScene(entry_);
  }
  if (text_.Abandoned()) return CopyEnd::abandoned;
  // After the last page break found no more scenes, the page it would have
  // begun does not exist.
  const int lastPage = stop_ == Stop::noMoreScenes ? pageNumber_ - 1 : pageNumber_;
  if (skipping_ && lastPage < outputSettings_.startPage) {
    outputSettings_.startPage = 1;
    return CopyEnd::startNotReached;
  }
  if (stop_ == Stop::none && !screen_) {
    if (printer_) {
      text_.Write("\r\f");
    } else {
      text_.FillPage(s_.pageLength);
    }
  }
  return CopyEnd::done;
}

void SortedListing::FirstPage() {
  const bool spaced = s_.doubleSpacing || s_.audioDoubleSpacing;
  text_.MarkPage(pageNumber_);
  if (text_.printingOn) events_.TitleStarted();
  if (!s_.heading.empty()) {
    text_.WriteFirstPageHeading(data_.page);
    text_.Poll();
    text_.Overprint();
    text_.CountedEmptyLine();
    text_.CountedEmptyLine();
    if (spaced) text_.CountedEmptyLine();
  }
  bool anyTitle = false;
  for (const std::string& title : data_.page.titles) {
    if (title.empty()) continue;
    anyTitle = true;
    text_.WriteTitleLine(s_, outputSettings_.titleDoubleSpacing, title);
  }
  if (anyTitle) text_.CountedEmptyLine();
  if (!data_.page.columnHeadingLine.empty()) text_.WriteColumnHeadings(s_, data_.page);
  Separator();
  EmptyLine();
  if (text_.printingOn) events_.TitleFinished();
}

void SortedListing::PrintScene(std::size_t entry) {
  const formatter::SceneEntry& scene = data_.scenes.entries[entry];
  lastLineNotBlank_ = true;
  if (topOfPage_) {
    Separator();
    EmptyLine();
    topOfPage_ = false;
  }
  linesDone_ = 0;
  sceneNumber_ = scene.number;
  next_ = scene.firstRecord;
  const std::int64_t records = data_.records.Count();
  if (next_ >= records) return;
  lengthUnder_.clear();
  do {
    data_.records.Read(next_++, line_);
    under_.clear();
    if (next_ < records) {
      data_.records.Read(next_, under_);
      if (!under_.empty() && under_[0] == kUnderlineMark) {
        ++next_; // the underline line goes with its line and is not counted
      } else {
        under_.clear();
      }
    }
    // A length in the margin does not make a blank line one with text.
    const bool blank = IsBlankLine(line_);
    if (linesDone_ == 0) {
      PlaceLength(scene);
    } else if (!lengthUnder_.empty()) {
      PutBefore(line_, kMarginWidth, lengthUnder_);
      lengthUnder_.clear();
    }
    const bool fullWidth = line_.size() >= 6 && line_[5] == kFullWidthMark;
    if (fullWidth) line_.erase(5, 1);
    if (linesDone_ == 0) MarkScene(scene.number);
    text_.MarkColumns(fullWidth ? 0 : 10 + s_.leftWidth + 5);
    text_.Write(line_);
    if (printer_ && !under_.empty()) {
      // Without the 251 in front, the marks of the composer's underline line
      // fall under their characters, for column lines and (their 253 gone)
      // full-width lines alike. The margin carries no marks: a 253 met while
      // underlining was on got one.
      under_.erase(0, 1);
      if (fullWidth) std::fill_n(under_.begin(), std::min<std::size_t>(5, under_.size()), ' ');
      text_.Put('\r');
      text_.Write(under_);
    }
    text_.EndLine();
    text_.MarkColumns(0);
    ++text_.lineOnPage;
    Counted();
    ++linesDone_;
    topOfPage_ = false;
    separatorWritten_ = false;
    lastLineNotBlank_ = !blank;
    if (blank && linesDone_ == linesPerScene_ - 1) {
      // A blank line before the last allowed one ends the scene when only a
      // blank line or the next scene would follow.
      if (next_ >= records || NextIsSceneLine() || IsBlankLine(peek_)) linesDone_ = linesPerScene_;
    }
    text_.Poll();
    if (text_.Abandoned()) return;
    PageCheck();
    if (Halted()) return;
  } while (next_ < records && !NextIsSceneLine() && linesDone_ < linesPerScene_);
}

// A timed scene's length stands under its number, in the margin of the
// scene's next line, when that line is listed on the same page and its
// margin is blank; else before the number on the scene line, where a time
// of four characters fits; else it is not shown.
void SortedListing::PlaceLength(const formatter::SceneEntry& scene) {
  if (!scene.length) return;
  std::string length = formatter::FormatRunningTime(*scene.length);
  const bool lineUnder = length.size() < kMarginWidth && linesPerScene_ >= 2 && text_.lineOnPage + 1 < s_.linesPerPage &&
                         next_ < data_.records.Count() && !NextIsSceneLine() &&
                         BlankUpTo(peek_, kMarginWidth - 1);
  if (lineUnder) {
    lengthUnder_ = std::move(length);
  } else if (length.size() < kNumberColumn && BlankUpTo(line_, kNumberColumn)) {
    PutBefore(line_, kNumberColumn, length);
  }
}

// The scene whose first line is line_, named by its number and the VIDEO
// text of that line (its AUDIO text where it has no VIDEO).
void SortedListing::MarkScene(int number) {
  if (!text_.Writing()) return;
  std::size_t video = 0;
  std::size_t cells = 0;
  std::size_t at = 0;
  while (at < line_.size() && cells < 10) {
    std::size_t n = 0;
    at = formatter::NextCharacter(line_, at, data_.utf8, n);
    cells += n;
  }
  video = at;
  const std::size_t audio = static_cast<std::size_t>(10 + s_.leftWidth);
  while (at < line_.size() && cells < audio) {
    std::size_t n = 0;
    at = formatter::NextCharacter(line_, at, data_.utf8, n);
    cells += n;
  }
  std::string_view words = formatter::TrimBlanks(std::string_view(line_).substr(video, at - video));
  if (words.empty()) words = formatter::TrimBlanks(std::string_view(line_).substr(at));
  text_.MarkScene(std::to_string(number), words);
}

void SortedListing::CloseScene(std::size_t entry) {
  // The lines close the scene on its page; a page break in between takes
  // over what is left of them.
  if (!topOfPage_ && lastLineNotBlank_) {
    EmptyLine();
    PageCheck();
  }
  if (!topOfPage_ && !Halted()) {
    Separator();
    separatorWritten_ = true;
    PageCheck();
  }
  if (!topOfPage_ && !Halted()) {
    EmptyLine();
    PageCheck();
  }
  // No scene starts in the last two lines of a page.
  if (!topOfPage_ && !Halted() && text_.lineOnPage >= s_.linesPerPage - 2) PageBreak();
  if (Halted()) return;
  const auto& entries = data_.scenes.entries;
  if (outputSettings_.separateGroupPages && entry + 1 < entries.size() &&
      entries[entry + 1].description != groupKey_) {
    // The key follows the groups also where a page break came first.
    groupKey_ = entries[entry + 1].description;
    if (!topOfPage_) PageBreak();
  }
}

void SortedListing::PageBreak() {
  topOfPage_ = true;
  const std::int64_t records = data_.records.Count();
  if (!separatorWritten_ && linesDone_ < linesPerScene_) {
    // Blank lines of the scene do not carry over to the next page.
    while (next_ < records && linesDone_ < linesPerScene_) {
      data_.records.Read(next_, peek_);
      if (IsSceneLine(peek_)) {
        linesDone_ = linesPerScene_;
        break;
      }
      if (!IsBlankLine(peek_)) break;
      ++next_;
      ++linesDone_;
    }
  }
  if (!separatorWritten_ && SceneComplete()) {
    if (lastLineNotBlank_) EmptyLine();
    Separator();
    separatorWritten_ = true;
  }
  continued_ = !separatorWritten_ && linesDone_ < linesPerScene_;
  if (continued_) {
    if (lastLineNotBlank_) EmptyLine();
    text_.WriteContinuedFoot(s_);
  }
  if (printer_ && text_.printingOn) {
    text_.Write("\r\f");
  } else {
    if (continued_) {
      text_.EndLine();
      ++text_.lineOnPage;
      Counted();
    }
    if (outputSettings_.separateGroupPages) {
      if (screen_) {
        EmptyLine();
        EmptyLine();
      }
    } else {
      while (text_.lineOnPage < s_.pageLength)
        EmptyLine();
    }
  }
  if (!text_.NextPage(pageNumber_, outputSettings_, skipping_)) {
    stop_ = Stop::stopPage; // the copy ends with the stop page; further copies follow
    return;
  }
  if (!continued_ && entry_ + 1 >= data_.scenes.entries.size()) {
    stop_ = Stop::noMoreScenes;
    return;
  }
  // The pause is for the page that follows: after the last one none is made.
  text_.PauseBeforePage(pageNumber_, outputSettings_);
  text_.MarkPage(pageNumber_);
  text_.WritePageTop(s_, data_.page, pageNumber_);
  if (!data_.page.columnHeadingLine.empty()) text_.WriteColumnHeadings(s_, data_.page);
  if (continued_) {
    text_.WriteContinuedHead(std::to_string(sceneNumber_));
    text_.CountedEmptyLine();
    lastLineNotBlank_ = false;
    continued_ = false;
  }
}

} // namespace

std::string SeparatorLine() {
  return std::string(5, ' ') + std::string(70, '=');
}

ListingResult RunSceneSortOutput(ListingContext& context, SceneSortData& data, platform::TextWriter& out) {
  return SortedListing(context, data, out).Run();
}

} // namespace scenesort
