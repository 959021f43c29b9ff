#include "formatter/compose.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "formatter/output_layer.h"
#include "formatter/script_text.h"
#include "formatter/work_files.h"

namespace formatter {

OutputResult ResultOf(ComposeResult result) {
  switch (result) {
  case ComposeResult::done:
    break;
  case ComposeResult::abandoned:
    return {OutputEnd::abandoned};
  case ComposeResult::pageLengthWarning:
    return {OutputEnd::failed};
  case ComposeResult::stopBeforeFirstPage:
    return {OutputEnd::optionsAgain};
  case ComposeResult::endedBeforeStartPage:
    return {OutputEnd::nothingToPrint, kScriptEndsBeforeStartPage};
  }
  return {OutputEnd::made};
}

namespace {

constexpr char kUnderlineMark = '\xFB'; // 251: starts an underline line of the composed text

// One left line and its partner.
struct Pair {
  std::string left;
  WorkLine kind = WorkLine::column;
  std::string right;
  bool revised = false; // either line holds revised text
  bool Blank() const { return kind == WorkLine::column && left.empty() && right.empty(); }
};

class PageComposer {
public:
  PageComposer(ComposeContext& c, platform::TextWriter& out)
      : s_(c.settings), outputSettings_(c.output), st_(c.state), events_(c.events), out_(out),
        text_(out, c.events, c.output.abandonRequested), growingLeft_(c.growingLeft),
        growingRight_(c.growingRight), clock_(c.output.sceneSortMode ? nullptr : c.clock) {}

  ComposeResult Run(const std::string& leftPath, const std::string& rightPath);

private:
  enum class Flow { next, endOfText };

  // Output, written only while printingOn and not abandoned.
  void Put(char c) { text_.Put(c); }
  void Write(std::string_view text) { text_.Write(text); }
  void WriteBlanks(long count) { text_.WriteBlanks(count); }
  void EndLine() { text_.EndLine(); }
  void CountedEmptyLine() { text_.CountedEmptyLine(); }
  void Poll() { text_.Poll(); }
  std::size_t WriteMarked(std::string& text, bool& underlineOn, bool measure = true) {
    return text_.WriteMarked(text, underlineOn, measure);
  }
  void Overprint() { text_.Overprint(); }
  // The cell where the AUDIO column of a row begins.
  int AudioColumn() const { return 10 + s_.leftWidth + 5; }
  // The scene just opened, named by its number and its first VIDEO line (its
  // first AUDIO words where it has no picture).
  void MarkScene();
  void WriteRevisionMark(std::size_t column) { text_.WriteRevisionMark(column); }

  CopyEnd Copy();
  void TopOfPageOne();
  void WriteColumnHeadings();

  // Reading the work files.
  void ReadLeft(Pair& pair);
  bool ReadRight(Pair& pair);
  void ReadPairCounted(Pair& pair);
  void UndoLookAhead();
  void SkipBlankPairs();

  Flow Pass();
  Flow HeadingMarker(bool& handled);
  Flow NewPageMarker();
  Flow KeepRules();
  bool WithinLastLines(std::int64_t lines) const;
  std::optional<Flow> KeepParagraphStartTogether();
  bool OneLineParagraphAhead();
  void KeepSpacedParagraphEndTogether();
  void KeepParagraphEndTogether();
  Flow ResumeAtHeadingMarker();
  Flow PageBreak();
  void PrintPair();
  bool EndOfText();
  // The timing margin.
  void TimeScene();
  void WriteMargin();
  void FlushMargin();
  void WriteRunningTime();

  ScriptSettings& s_;
  OutputSettings& outputSettings_;
  ComposerState& st_;
  RunEvents& events_;
  platform::TextWriter& out_;
  PageTextOutput text_;
  platform::TextReader left_;
  platform::TextReader right_;
  platform::GrowingFile* growingLeft_;
  platform::GrowingFile* growingRight_;
  SceneClock* clock_;
  bool printer_ = false;
  bool screen_ = false;
  bool sceneSort_ = false;

  // Per copy.
  int pageNumber_ = 1;
  bool topOfPage_ = true;
  bool headingSeen_ = false;
  bool prevHeadingSeen_ = false;
  bool blankBefore_ = true;
  bool previousPairBlank_ = true;
  bool continuedDue_ = false;
  bool breakNow_ = false;
  bool sceneShown_ = false;
  std::string sceneText_;
  bool leftUnderline_ = false;
  bool rightUnderline_ = false;
  bool fullUnderline_ = false;
  bool endedBeforeStart_ = false;
  std::size_t scenesTimed_ = 0;
  std::vector<std::string> margin_; // the times still to write under a scene number, the next first

  Pair pair_;
  std::uint64_t lookLeft_ = 0; // lines read by the running look-ahead
  std::uint64_t lookRight_ = 0;
};

ComposeResult PageComposer::Run(const std::string& leftPath, const std::string& rightPath) {
  printer_ = PrinterForm(outputSettings_.printTo);
  screen_ = outputSettings_.printTo == Destination::screen;
  sceneSort_ = outputSettings_.sceneSortMode;
  text_.printer = printer_;
  text_.marks = printer_ || sceneSort_;
  text_.utf8 = s_.encoding.Utf8();
  text_.revisionLabel = sceneSort_ || !outputSettings_.revisedLines ? std::string() : outputSettings_.revisionLabel;
  if (s_.doubleSpacing && s_.audioDoubleSpacing) s_.doubleSpacing = false;
  if (s_.pageLength - 8 < s_.linesPerPage) {
    events_.PageLengthWarning(s_.linesPerPage, s_.pageLength);
    return ComposeResult::pageLengthWarning;
  }
  if (sceneSort_) {
    outputSettings_.savedPageLength = s_.pageLength;
    outputSettings_.savedLinesPerPage = s_.linesPerPage;
    s_.pageLength = 32766;
    s_.linesPerPage = 32760;
  }
  PreparePageText(s_, st_);
  // The listing of a scene sort has page numbers of its own.
  if (!sceneSort_ && outputSettings_.stopPage < s_.firstPageNumber) {
    events_.Notice(NoticeKind::stopBeforeFirstPage,
                   "You're set to STOP printing before your first page number!");
    outputSettings_.anotherRun = true;
    return ComposeResult::stopBeforeFirstPage;
  }
  if (!printer_ && !screen_ && !sceneSort_) events_.DiskOutputStarted(outputSettings_.outputName);
  if (printer_ && !s_.printerStartCodes.empty()) SendPrinterCodes(s_.printerStartCodes, out_);
  if (!left_.Open(leftPath)) platform::RaiseIoError(errno, false, platform::place::openLeftColumn, leftPath);
  if (!right_.Open(rightPath))
    platform::RaiseIoError(errno, false, platform::place::openRightColumn, rightPath);
  left_.Follow(growingLeft_);
  right_.Follow(growingRight_);
  const CopyEnd end = MakeCopies(
      printer_ ? std::max(outputSettings_.copies, 1) : 1, printer_ && outputSettings_.pauseBetweenPages,
      events_, out_,
      [&] {
        Poll();
        return outputSettings_.abandonRequested;
      },
      [&] { return Copy(); });
  return end == CopyEnd::abandoned         ? ComposeResult::abandoned
         : end == CopyEnd::startNotReached ? ComposeResult::endedBeforeStartPage
                                           : ComposeResult::done;
}

CopyEnd PageComposer::Copy() {
  left_.Rewind();
  right_.Rewind();
  headingSeen_ = sceneShown_ = continuedDue_ = breakNow_ = false;
  topOfPage_ = true;
  leftUnderline_ = rightUnderline_ = fullUnderline_ = false;
  sceneText_.clear();
  scenesTimed_ = 0;
  margin_.clear();
  pageNumber_ = s_.firstPageNumber;
  text_.lineOnPage = 0;
  if (outputSettings_.startPage <= s_.firstPageNumber) outputSettings_.skipping = false;
  text_.printingOn = sceneSort_ || !outputSettings_.skipping;
  events_.CopyStarted(text_.printingOn, "page", outputSettings_.startPage, pageNumber_);
  if (!sceneSort_) TopOfPageOne();
  breakNow_ = false;
  previousPairBlank_ = true; // the first pass of a copy starts as after a blank pair
  endedBeforeStart_ = false;
  for (;;) {
    if (outputSettings_.abandonRequested) return CopyEnd::abandoned;
    if (left_.AtEnd() || Pass() == Flow::endOfText) {
      if (outputSettings_.abandonRequested) return CopyEnd::abandoned;
      if (!EndOfText()) return CopyEnd::startNotReached;
      break;
    }
  }
  return CopyEnd::done;
}

void PageComposer::TopOfPageOne() {
  text_.underlineLine.clear();
  text_.underlineUsed = false;
  text_.MarkPage(pageNumber_);
  if (text_.printingOn) events_.TitleStarted();
  if (s_.numberFirstPage) {
    text_.WritePageHeader(s_, st_, pageNumber_);
  } else if (!s_.heading.empty()) {
    text_.WriteFirstPageHeading(st_);
  }
  Poll();
  Overprint();
  const bool spaced = s_.doubleSpacing || s_.audioDoubleSpacing;
  if (!s_.heading.empty() || s_.numberFirstPage) {
    CountedEmptyLine();
    CountedEmptyLine();
    if (spaced) CountedEmptyLine();
  }
  bool anyTitle = false;
  for (const std::string& title : st_.titles) {
    if (title.empty()) continue;
    anyTitle = true;
    text_.WriteTitleLine(s_, outputSettings_.titleDoubleSpacing, title);
  }
  if (anyTitle) CountedEmptyLine();
  if (text_.printingOn) events_.TitleFinished();
}

void PageComposer::WriteColumnHeadings() {
  text_.WriteColumnHeadings(s_, st_);
  blankBefore_ = true;
}

void PageComposer::ReadLeft(Pair& pair) {
  left_.ReadLine(pair.left, 4096);
  pair.kind = ClassifyWorkLine(pair.left, &pair.revised);
  pair.right.clear();
}

// Reads the partner of a column line; returns whether a line was read.
bool PageComposer::ReadRight(Pair& pair) {
  pair.right.clear();
  if (pair.kind != WorkLine::column || right_.AtEnd()) return false;
  right_.ReadLine(pair.right, 4096);
  bool revised = false;
  ClassifyWorkLine(pair.right, &revised);
  pair.revised = pair.revised || revised;
  return true;
}

// A look-ahead read. At the end of the left file nothing is read and nothing
// counted: the end of the text reads as a blank pair.
void PageComposer::ReadPairCounted(Pair& pair) {
  if (left_.AtEnd()) {
    pair = Pair{};
    return;
  }
  ReadLeft(pair);
  ++lookLeft_;
  if (ReadRight(pair)) ++lookRight_;
}

void PageComposer::UndoLookAhead() {
  left_.StepBackLines(lookLeft_);
  right_.StepBackLines(lookRight_);
  lookLeft_ = lookRight_ = 0;
}

void PageComposer::SkipBlankPairs() {
  if (left_.AtEnd()) return;
  do {
    ReadLeft(pair_);
    ReadRight(pair_);
    if (pair_.kind == WorkLine::newPage) pair_ = Pair{}; // counts as a blank pair
  } while (pair_.Blank() && !left_.AtEnd());
}

PageComposer::Flow PageComposer::Pass() {
  prevHeadingSeen_ = headingSeen_;
  blankBefore_ = previousPairBlank_ || s_.doubleSpacing;
  ReadLeft(pair_);
  ++outputSettings_.progressCount;
  events_.ShowProgress(outputSettings_.progressCount);
  if (pair_.kind != WorkLine::fullWidth) fullUnderline_ = false;
  bool handled = false;
  Flow flow = HeadingMarker(handled);
  if (handled) return flow;
  if (pair_.kind == WorkLine::newPage && !sceneSort_) return NewPageMarker();
  ReadRight(pair_);
  return KeepRules();
}

// The column-heading marker: the script body begins. `handled` tells whether
// the marker was dealt with here; it may instead have become a new-page
// marker, so that the headings open the next page.
PageComposer::Flow PageComposer::HeadingMarker(bool& handled) {
  handled = false;
  if (pair_.kind != WorkLine::headingMarker || headingSeen_ || sceneSort_) return Flow::next;
  headingSeen_ = true;
  continuedDue_ = false;
  prevHeadingSeen_ = false;
  topOfPage_ = true;
  pair_ = Pair{};
  previousPairBlank_ = true;
  if (!st_.columnHeadingLine.empty()) {
    if (text_.lineOnPage < s_.linesPerPage - 8) {
      if (!blankBefore_) CountedEmptyLine();
      WriteColumnHeadings();
      Poll();
      blankBefore_ = true;
    } else {
      pair_.left = std::string(1, kNewPageMarker);
      pair_.kind = WorkLine::newPage;
      return Flow::next;
    }
  }
  handled = true;
  return Flow::next;
}

PageComposer::Flow PageComposer::NewPageMarker() {
  if (left_.AtEnd()) return Flow::endOfText;
  ReadLeft(pair_);
  ReadRight(pair_);
  return PageBreak();
}

// The keep rules decide whether the page breaks before the current pair;
// each looks ahead at most four pairs and steps the work files back. They
// keep nothing in scene-sort mode, nor at the end of the text.
PageComposer::Flow PageComposer::KeepRules() {
  if (auto flow = KeepParagraphStartTogether()) return *flow;
  if (s_.audioDoubleSpacing) {
    KeepSpacedParagraphEndTogether();
  } else {
    KeepParagraphEndTogether();
  }
  if (!left_.AtEnd() && !sceneSort_ && (text_.lineOnPage >= s_.linesPerPage || breakNow_)) return PageBreak();
  PrintPair();
  return Flow::next;
}

bool PageComposer::WithinLastLines(std::int64_t lines) const {
  return text_.lineOnPage >= s_.linesPerPage - lines && text_.lineOnPage < s_.linesPerPage;
}

// Keep rule 1: a paragraph or a scene does not start in the last lines of a
// page (three, four under either double spacing), unless the paragraph is of
// one line and fits. Returns how the pass goes on when the rule settles it.
std::optional<PageComposer::Flow> PageComposer::KeepParagraphStartTogether() {
  const bool spaced = s_.doubleSpacing || s_.audioDoubleSpacing;
  const std::int64_t footLines = spaced ? 4 : 3;
  if (left_.AtEnd() || sceneSort_ || !WithinLastLines(footLines)) return std::nullopt;
  if (!pair_.Blank() && pair_.kind != WorkLine::scene) return std::nullopt;
  breakNow_ = true;
  if (pair_.kind == WorkLine::scene) {
    // A scene number never stays at the foot of a page apart from its
    // first line: the scene starts on the next page.
    return PageBreak();
  }
  if (spaced && !blankBefore_) {
    breakNow_ = false; // spacing inside a paragraph
    return std::nullopt;
  }
  if (text_.lineOnPage == s_.linesPerPage - 1) return std::nullopt; // the page breaks before the pair
  SkipBlankPairs();
  if (pair_.Blank() && left_.AtEnd()) return Flow::endOfText;
  if (pair_.kind == WorkLine::fullWidth || pair_.kind == WorkLine::scene) return PageBreak();
  if (pair_.kind == WorkLine::headingMarker) return ResumeAtHeadingMarker();
  if (OneLineParagraphAhead()) {
    breakNow_ = false;
    CountedEmptyLine(); // the gap at the foot shrinks to one line
  }
  return std::nullopt;
}

// Whether the paragraph whose first line is the current pair ends after that
// line (and, under audio double spacing, after its empty spacing line).
bool PageComposer::OneLineParagraphAhead() {
  Pair ahead;
  ReadPairCounted(ahead);
  bool ends = ahead.Blank();
  if (ends && s_.audioDoubleSpacing) {
    ReadPairCounted(ahead);
    ends = ahead.Blank();
  }
  UndoLookAhead();
  return ends;
}

// Keep rule 2, under audio double spacing: the last two lines of a page do
// not hold the end of a paragraph on their own. The page breaks before the
// current pair when it and the next hold VIDEO text only and a blank pair
// follows them, or when the paragraph's last line stands two pairs ahead:
// the third pair ahead ends the paragraph (blank, a scene, a new page) and
// the fourth is blank or a marker. "(CONTINUED)" marks the break.
void PageComposer::KeepSpacedParagraphEndTogether() {
  if (left_.AtEnd() || breakNow_ || sceneSort_ || !WithinLastLines(2)) return;
  if (pair_.Blank() || pair_.kind == WorkLine::newPage || pair_.kind == WorkLine::scene ||
      pair_.kind == WorkLine::headingMarker)
    return;
  if (pair_.kind == WorkLine::fullWidth) pair_.right.clear();
  auto leftOnly = [](const Pair& p) { return !p.left.empty() && p.right.empty(); };
  Pair next, second;
  ReadPairCounted(next);
  const bool videoNote = leftOnly(pair_) && leftOnly(next);
  if (!left_.AtEnd()) {
    ReadPairCounted(second);
    const bool secondLast = left_.AtEnd();
    if (videoNote && second.Blank() && !secondLast) {
      continuedDue_ = breakNow_ = true;
    } else if (!videoNote && !second.Blank() && second.kind == WorkLine::column && !secondLast) {
      Pair third, fourth;
      ReadPairCounted(third);
      const bool thirdLast = left_.AtEnd();
      if (!thirdLast && (third.Blank() || third.kind == WorkLine::scene || third.kind == WorkLine::newPage)) {
        ReadPairCounted(fourth);
        if (!left_.AtEnd() && (fourth.Blank() || fourth.kind != WorkLine::column))
          continuedDue_ = breakNow_ = true;
      }
    }
  }
  UndoLookAhead();
}

// Keep rule 3, without audio double spacing: the last line of a page (the
// last two under double spacing) does not end the page alone when the next
// line ends its paragraph; both go to the next page.
void PageComposer::KeepParagraphEndTogether() {
  const std::int64_t lastLines = s_.doubleSpacing ? 2 : 1;
  if (left_.AtEnd() || breakNow_ || sceneSort_ || !WithinLastLines(lastLines)) return;
  if (pair_.kind == WorkLine::fullWidth) pair_.right.clear();
  auto endsParagraph = [](const Pair& p) {
    return p.Blank() || p.kind == WorkLine::scene || p.kind == WorkLine::newPage;
  };
  Pair next, second;
  ReadPairCounted(next);
  if (!endsParagraph(next) && !left_.AtEnd()) {
    ReadPairCounted(second);
    if (endsParagraph(second) && !left_.AtEnd()) continuedDue_ = breakNow_ = true;
  }
  UndoLookAhead();
}

// Handles the column-heading marker in the current pair, where the line loop
// would; when the marker becomes a new-page marker, that one is handled too.
PageComposer::Flow PageComposer::ResumeAtHeadingMarker() {
  bool handled = false;
  HeadingMarker(handled);
  if (handled) return Flow::next;
  return NewPageMarker();
}

PageComposer::Flow PageComposer::PageBreak() {
  FlushMargin();
  if (!breakNow_) {
    if (pair_.kind == WorkLine::newPage) pair_ = Pair{};
    if (pair_.Blank()) {
      SkipBlankPairs();
      if (pair_.Blank() && left_.AtEnd()) return Flow::endOfText;
    }
    continuedDue_ = pair_.kind != WorkLine::scene && !left_.AtEnd();
  }
  if (!prevHeadingSeen_ || pair_.kind == WorkLine::headingMarker) {
    continuedDue_ = false;
    prevHeadingSeen_ = false;
  }
  if (continuedDue_) {
    text_.MarkColumns(0);
    if (!blankBefore_) {
      Write(" ");
      CountedEmptyLine();
    }
    text_.WriteContinuedFoot(s_);
    Poll();
  }
  if (printer_) {
    if (text_.printingOn) {
      Write("\r\f");
      Poll();
    }
  } else {
    if (continuedDue_) CountedEmptyLine();
    text_.FillPage(s_.pageLength);
  }
  if (!text_.NextPage(pageNumber_, outputSettings_, !sceneSort_ && outputSettings_.skipping))
    return Flow::endOfText;
  text_.PauseBeforePage(pageNumber_, outputSettings_);
  text_.MarkPage(pageNumber_);
  text_.MarkColumns(0);
  text_.WritePageTop(s_, st_, pageNumber_);
  if (pair_.kind == WorkLine::headingMarker) return ResumeAtHeadingMarker();
  if (headingSeen_ && !st_.columnHeadingLine.empty()) WriteColumnHeadings();
  if (continuedDue_) {
    text_.WriteContinuedHead(sceneText_);
    if (!pair_.left.empty()) {
      Write(" ");
      CountedEmptyLine();
    }
    continuedDue_ = false;
  }
  breakNow_ = false;
  topOfPage_ = true;
  PrintPair();
  return Flow::next;
}

void PageComposer::PrintPair() {
  previousPairBlank_ = pair_.Blank();
  switch (pair_.kind) {
  case WorkLine::scene:
    // A scene of one line leaves its length for the lines it did not have.
    FlushMargin();
    topOfPage_ = false;
    sceneShown_ = true;
    sceneText_ = pair_.left.substr(1);
    text_.MarkColumns(AudioColumn());
    text_.WriteSceneNumber(sceneText_);
    TimeScene();
    return;
  case WorkLine::fullWidth: {
    FlushMargin();
    topOfPage_ = false;
    text_.MarkColumns(0);
    text_.underlineUsed = false;
    std::string text = sceneSort_ ? pair_.left : pair_.left.substr(1);
    WriteBlanks(5);
    text_.underlineLine = Blanks(5);
    WriteMarked(text, fullUnderline_);
    if (pair_.revised && !sceneSort_) WriteRevisionMark(5 + VisibleLength(text, text_.utf8));
    if (sceneSort_ && text_.underlineUsed) {
      EndLine();
      Put(kUnderlineMark);
      Write(std::string_view(text_.underlineLine).substr(1));
    }
    Overprint();
    CountedEmptyLine();
    if (s_.doubleSpacing) CountedEmptyLine();
    return;
  }
  default:
    break;
  }
  if (pair_.Blank() && topOfPage_) return; // pages never start with blank lines
  topOfPage_ = false;
  text_.underlineUsed = false;
  if (text_.marks) text_.underlineLine.assign(10, ' ');
  text_.MarkColumns(AudioColumn());
  if (sceneShown_) {
    sceneShown_ = false;
    MarkScene();
  } else if (!margin_.empty()) {
    WriteMargin();
  } else {
    WriteBlanks(10);
  }
  const std::size_t hidden = WriteMarked(pair_.left, leftUnderline_);
  const long gap = s_.leftWidth + 5 - static_cast<long>(pair_.left.size() - hidden);
  WriteBlanks(gap);
  if (printer_ || sceneSort_) text_.underlineLine += Blanks(gap);
  WriteMarked(pair_.right, rightUnderline_, false);
  if (pair_.revised && !sceneSort_)
    WriteRevisionMark(static_cast<std::size_t>(10 + static_cast<long>(pair_.left.size() - hidden) + std::max(gap, 0L)) +
                      VisibleLength(pair_.right, text_.utf8));
  if (sceneSort_ && text_.underlineUsed) {
    EndLine();
    Put(kUnderlineMark);
    Write(text_.underlineLine);
  }
  Overprint();
  CountedEmptyLine();
  if (s_.doubleSpacing && (!pair_.left.empty() || !pair_.right.empty())) CountedEmptyLine();
}

void PageComposer::MarkScene() {
  if (!text_.Marking()) return;
  std::string words = pair_.left.empty() ? pair_.right : pair_.left;
  words.erase(std::remove(words.begin(), words.end(), '_'), words.end());
  text_.MarkScene(TrimBlanks(sceneText_), TrimBlanks(words));
}

// Finishes the copy. Returns false when the whole text ended before the
// start page: then nothing was written and the start page goes back to 1.
bool PageComposer::EndOfText() {
  if (!sceneSort_ && outputSettings_.skipping && pageNumber_ < outputSettings_.startPage) {
    outputSettings_.startPage = 1;
    return false;
  }
  if (text_.printingOn && !sceneSort_) {
    WriteRunningTime();
    if (printer_) {
      Write("\r\f");
    } else if (screen_) {
      Put('\r');
    } else {
      text_.FillPage(s_.pageLength);
    }
  }
  return true;
}

// The scene whose number was just written: its start and length go on the
// margin of the lines under the number.
void PageComposer::TimeScene() {
  margin_.clear();
  if (!clock_) return;
  if (const std::optional<SceneSpan> span = clock_->Scene(scenesTimed_++)) {
    std::string length(1, '+');
    length += FormatRunningTime(span->length);
    margin_.push_back(std::move(length));
    margin_.push_back(FormatRunningTime(span->start));
  }
}

// The next time of the margin in the ten columns before the text, ending a
// blank short of the text: "0:38" stands under the scene number.
void PageComposer::WriteMargin() {
  const std::string time = std::move(margin_.back());
  margin_.pop_back();
  const long size = static_cast<long>(time.size());
  const long before = std::max(0L, 9 - size);
  WriteBlanks(before);
  Write(time);
  WriteBlanks(10 - before - size);
}

// Times the lines under a scene number had no room for (the page ends, a
// full-width line or the next scene comes first) stand on lines of their own. A scene never
// opens in the last three lines of a page, so they stay on its page.
void PageComposer::FlushMargin() {
  while (!margin_.empty()) {
    text_.underlineUsed = false;
    WriteMargin();
    CountedEmptyLine();
  }
}

// After the last line: the running time against the target, in the text
// column, an empty line before it.
void PageComposer::WriteRunningTime() {
  FlushMargin();
  if (!clock_) return;
  text_.underlineUsed = false;
  CountedEmptyLine();
  WriteBlanks(10);
  Write(clock_->Sentence());
  CountedEmptyLine();
}

} // namespace

ComposeResult ComposePages(ComposeContext& context, const std::string& leftPath, const std::string& rightPath,
                           platform::TextWriter& out) {
  PageComposer composer(context, out);
  return composer.Run(leftPath, rightPath);
}

} // namespace formatter
