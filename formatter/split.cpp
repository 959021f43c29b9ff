#include "formatter/split.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "formatter/column_wrap.h"
#include "formatter/dot_commands.h"
#include "formatter/revision_diff.h"
#include "formatter/script_text.h"
#include "formatter/source_chain.h"
#include "formatter/source_lines.h"
#include "formatter/timing.h"
#include "platform/system/dos_path.h"
#include "platform/text/page_grid.h"

namespace formatter {

namespace {

// A full-width (.W) paragraph is wrapped at 70 columns, across both columns.
constexpr std::size_t kFullWidth = 70;

// Cuts `text` so that at most `visible` characters besides underscores are
// kept; the underscores of the whole text extend the cut. UTF-8 text is cut
// after whole characters of at most `visible` cells.
std::string CutHeadingText(std::string_view text, std::size_t visible, bool utf8) {
  if (utf8 && !platform::IsAscii(text)) return std::string(CutVisible(text, visible, true));
  return std::string(text.substr(0, visible + CountUnderscores(text)));
}

// A heading is kept to 100 bytes; UTF-8 headings are bounded by their cells.
std::string Stored(std::string text, bool utf8) {
  if (!utf8 && text.size() > 100) text.resize(100);
  return text;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The printer codes of .PR1 and .PR2 may hold any byte on purpose.
bool IsPrinterCodeLine(std::string_view line) {
  const std::string_view trimmed = TrimLeading(line);
  return trimmed.size() >= 3 && trimmed[0] == '.' && (trimmed[1] == 'P' || trimmed[1] == 'p') &&
         (trimmed[2] == 'R' || trimmed[2] == 'r');
}

class ColumnSplit {
public:
  ColumnSplit(SplitContext& c, platform::TextReader& source, WorkFileWriter& left, WorkFileWriter& right)
      : s_(c.settings), st_(c.split), out_(c.output), scenes_(c.scenes), events_(c.events), source_(source),
        left_(left), right_(right), chain_(source.Path(), c.split.outputPath), bodyStarted_(c.bodyStarted),
        warnings_(c.split.warnings), fileName_(c.split.sourcePath), revised_(c.output.revisedLines.get()),
        timing_(c.timing) {
    st_.chainedFiles.clear();
  }

  SplitResult Run();

private:
  using Next = LineNext;

  void ReadSourceLine(std::string& line);
  Next ProcessLine(std::string& raw);
  void ColumnSwitch(const DotLine& dot);
  void OpenScene(std::string_view text);
  void HandleText(std::string_view text);
  void ContinueText();
  // `raw` is the line buffer: a command that reads on leaves the line that
  // ended it there and returns Next::again.
  Next RunCommand(const DotLine& dot, std::string& raw);
  // The headings and titles of .HE, .HD, .TL, .LH, .RH and .SL.
  void SetHeading(const DotLine& dot);
  Next FullWidthBlock(const DotLine& dot, std::string& raw);
  Next CommentBlock(std::string& line);
  Next NewPage(std::string& line);
  Next Chain(std::string_view line);

  void WrapIntoColumn(const std::string& text, bool more);
  void FlushPending() { FlushPendingTo(st_.currentColumn); }
  // Writes pendingText to the right file for column 'A', else to the left.
  void FlushPendingTo(char letter);
  void BalanceColumns();
  bool Utf8() const { return s_.encoding.Utf8(); }
  // .LH and .RH: columns 5 to 84, or 80 cells of UTF-8 text.
  std::string_view ColumnHeading(const DotLine& dot) const {
    return Utf8() ? CutVisible(dot.Argument(5), 80, true) : dot.Argument(5, 80);
  }
  // Warnings: they change nothing that is written.
  void Warn(WarningKind kind, std::string part0 = {}, std::string part1 = {}, std::string part2 = {}) {
    warnings_.Add(kind, fileName_, lineInFile_, std::move(part0), std::move(part1), std::move(part2));
  }
  // After every read: the control bytes the reader showed in what it has
  // just read stand in the line being processed (`text`, a piece of it).
  // Most scripts have none, and pay one test a read.
  void CheckControlBytes(std::string_view text) {
    if (!controlPlaces_.empty()) TakeControlPlaces(text);
  }
  void TakeControlPlaces(std::string_view text);
  // `argument` as the script gives it, `kept` what the settings keep of it.
  void CheckCut(const char* what, std::size_t limit, std::string_view argument, std::string_view kept);
  void CheckPdfType();
  void CheckEarlyEnd();
  void FileRead();
  WorkFileWriter& FileOf(char column) { return column == 'A' ? right_ : left_; }
  std::int64_t& CountOf(char column) { return column == 'A' ? st_.rightCount : st_.leftCount; }

  ScriptSettings& s_;
  SplitState& st_;
  OutputSettings& out_;
  SceneTable& scenes_;
  RunEvents& events_;
  platform::TextReader& source_;
  WorkFileWriter& left_;
  WorkFileWriter& right_;
  std::string joined_; // pending text and the new line, kept to reuse its storage
  std::string piece_;  // the next piece of a long line
  SourceChain chain_;
  const std::function<void()>& bodyStarted_;
  ScriptWarnings& warnings_;
  std::string fileName_;          // the file being read, as the warnings name it
  std::uint64_t lineInFile_ = 0;  // its line being processed, from 1
  bool inComment_ = false;        // the lines of a .CO block are never printed
  bool controlBytesTold_ = false; // a warning a line at most
  std::vector<platform::TextReader::ControlPlace> controlPlaces_; // shown by the reader, not yet told
  unsigned char lineControl_ = 0; // the first control byte of the line being processed
  std::size_t faultsTold_ = 0;    // of the run's places of bytes that are not UTF-8
  // Revision marks: the lines to mark, whether the line being processed is
  // one, and whether the pending text holds some of one.
  const RevisedLines* revised_;
  bool lineRevised_ = false;
  bool pendingRevised_ = false;
  // The timing told of the text and the events it needs; most runs have
  // none, and pay a test of the pointer at each.
  TimingFeed* timing_;
};

SplitResult ColumnSplit::Run() {
  // The list is the split's: the reader may outlive it.
  struct Listing {
    platform::TextReader& reader;
    ~Listing() { reader.ListControls(nullptr); }
  } listing{source_};
  source_.ListControls(&controlPlaces_);
  st_.spacingBalanced = true;
  if (!ProcessSourceLines(
          source_, [this](std::string& line) { ReadSourceLine(line); },
          [this](std::string& line) { return ProcessLine(line); }))
    return SplitResult::abandoned;
  if (!st_.pendingText.empty()) FlushPending();
  BalanceColumns();
  CheckEarlyEnd();
  FileRead();
  source_.Close();
  if (s_.encoding.replaced > 0)
    events_.Notice(NoticeKind::charactersReplaced, ReplacedCharactersNotice(s_.encoding.replaced));
  if (!s_.encoding.faults.empty()) events_.NotUtf8(NotUtf8Lines(s_.encoding));
  return SplitResult::completed;
}

void ColumnSplit::ReadSourceLine(std::string& line) {
  source_.ReadPiece(line, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
  ++out_.progressCount;
  ++lineInFile_;
  lineRevised_ = revised_ != nullptr && revised_->Has(fileName_, lineInFile_);
  controlBytesTold_ = inComment_;
  lineControl_ = 0;
  CheckControlBytes(line);
  events_.ShowProgress(out_.progressCount);
}

void ColumnSplit::TakeControlPlaces(std::string_view text) {
  const std::uint64_t readTo = source_.Position();
  std::size_t taken = 0;
  unsigned char byte = 0;
  for (; taken < controlPlaces_.size() && controlPlaces_[taken].offset < readTo; ++taken)
    // A form feed counts as a blank in script text, and so is meant.
    if (byte == 0 && controlPlaces_[taken].byte != '\f') byte = controlPlaces_[taken].byte;
  controlPlaces_.erase(controlPlaces_.begin(), controlPlaces_.begin() + static_cast<std::ptrdiff_t>(taken));
  if (byte == 0) return;
  if (lineControl_ == 0) lineControl_ = byte;
  if (controlBytesTold_) return;
  controlBytesTold_ = true;
  // A long line's later pieces are not its start: only the first piece can
  // be a printer-code line.
  if (text.data() != piece_.data() && IsPrinterCodeLine(text)) return;
  Warn(WarningKind::controlByte, std::to_string(byte), ControlByteName(byte));
}

void ColumnSplit::CheckCut(const char* what, std::size_t limit, std::string_view argument,
                           std::string_view kept) {
  if (kept.size() >= argument.size()) return;
  Warn(WarningKind::textCut, what, std::to_string(limit), QuoteScriptText(argument.substr(kept.size()), Utf8(), 30));
}

// As the PDF draws the page: the page length's lines in 80 columns, as large
// as fits the paper's printable area.
void ColumnSplit::CheckPdfType() {
  const double size = platform::PageGridTypeSize(warnings_.pdfPrintableWidth, warnings_.pdfPrintableHeight,
                                                 s_.pageLength, platform::kMonospaceAdvance);
  if (size >= kSmallestPdfType) return;
  char points[16];
  std::snprintf(points, sizeof points, "%.1f", std::floor(size * 10) / 10);
  Warn(WarningKind::smallPdfType, std::to_string(s_.pageLength), points, warnings_.pdfPaperName);
}

void ColumnSplit::CheckEarlyEnd() {
  const platform::TextReader::TextAfterEnd after = source_.TextAfterCtrlZ();
  if (after.bytes == 0) return;
  const std::uint64_t line = lineInFile_ + (after.inLine ? 0 : 1);
  warnings_.Add(WarningKind::earlyEnd, fileName_, line, std::to_string(after.bytes));
}

// A file has been read to its end, or to the chain that leaves it. The
// reader listed the places of its bytes that are not UTF-8 when it opened
// it: they are the run's places since the last file.
void ColumnSplit::FileRead() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::vector<platform::TextFault>& faults = s_.encoding.faults;
  for (; faultsTold_ < faults.size(); ++faultsTold_) {
    const platform::TextFault& fault = faults[faultsTold_];
    warnings_.Add(WarningKind::invalidByte, fileName_, fault.line,
                  std::string("0x") + kHex[fault.byte >> 4] + kHex[fault.byte & 15]);
  }
}

ColumnSplit::Next ColumnSplit::ProcessLine(std::string& raw) {
  st_.switchLine = false;
  st_.previousColumn = st_.currentColumn;
  const std::string_view trimmed = TrimBlanks(raw);
  const DotLine dot = ReadDotLine(trimmed, Utf8());
  if (timing_ != nullptr) timing_->Line(lineInFile_, Utf8());
  if (dot.command == DotCommand::none) {
    if (trimmed.size() >= 2 && trimmed[0] == '.' && IsLetter(trimmed[1]))
      Warn(WarningKind::unknownCommand,
           QuoteScriptText(trimmed.substr(0, trimmed.size() >= 3 && !IsBlank(trimmed[2]) ? 3 : 2), Utf8()));
    HandleText(trimmed); // an unknown command is text, dot included
    return Next::read;
  }
  if (dot.command == DotCommand::columnSwitch) {
    if (dot.letter == 'V' && out_.sceneSortMode && st_.descriptionPending) {
      scenes_.entries.back().description = SceneDescription(dot.Argument(4), Utf8());
      st_.descriptionPending = false;
    }
    ColumnSwitch(dot);
    if (timing_ != nullptr) timing_->ColumnSwitched(dot);
    HandleText(dot.SwitchText());
    return Next::read;
  }
  return RunCommand(dot, raw);
}

void ColumnSplit::ColumnSwitch(const DotLine& dot) {
  st_.switchLine = true;
  st_.currentColumn = dot.letter;
  if (!st_.headingMarkerWritten) {
    left_.HeadingMarker();
    st_.headingMarkerWritten = true;
    if (bodyStarted_) bodyStarted_();
  }
  // The text pending belongs to the column before the switch.
  if (!st_.pendingText.empty()) FlushPendingTo(st_.previousColumn);
  if (dot.SceneMarker() && st_.blockStart) OpenScene(dot.SwitchText());
}

void ColumnSplit::OpenScene(std::string_view text) {
  BalanceColumns();
  ++s_.sceneNumber;
  left_.SceneLine(s_.sceneNumber);
  if (timing_ != nullptr) timing_->SceneOpened(s_.sceneNumber);
  if (!out_.sceneSortMode || scenes_.sceneCount() >= SceneTable::kMaxScenes) return;
  SceneEntry entry;
  entry.number = s_.sceneNumber;
  if (st_.currentColumn == 'V') {
    entry.description = SceneDescription(text, Utf8());
    st_.descriptionPending = false;
  } else {
    st_.descriptionPending = true;
  }
  scenes_.entries.push_back(std::move(entry));
}

void ColumnSplit::HandleText(std::string_view input) {
  if (s_.doubleSpacing && s_.audioDoubleSpacing) s_.doubleSpacing = false;
  std::string_view text = st_.switchLine ? input : TrimLeading(input);
  if (!text.empty()) {
    st_.blockStart = false;
    if (!st_.pendingText.empty() && IsBlank(st_.pendingText.back()) && text[0] == '-')
      st_.pendingText.pop_back();
    if (timing_ != nullptr && !st_.switchLine) timing_->Text(text);
    joined_.assign(st_.pendingText);
    joined_ += text;
    WrapIntoColumn(joined_, source_.LineContinues());
    ContinueText();
    return;
  }
  if (st_.switchLine) {
    const char column = st_.currentColumn == 'A' ? 'A' : 'V';
    FileOf(column).EmptyLine();
    ++CountOf(column);
    return;
  }
  // An empty line: a paragraph break.
  if (timing_ != nullptr) timing_->ParagraphEnded();
  if (out_.sceneSortMode && st_.descriptionPending) {
    scenes_.entries.back().description.assign(1, ' ');
    st_.descriptionPending = false;
  }
  st_.blockStart = true;
  if (!st_.pendingText.empty()) FlushPending();
  BalanceColumns();
  const int pairs = (s_.audioDoubleSpacing && st_.spacingBalanced) ? 2 : 1;
  for (int i = 0; i < pairs; ++i) {
    left_.EmptyLine();
    right_.EmptyLine();
    ++st_.leftCount;
    ++st_.rightCount;
  }
  st_.pendingText.clear();
  pendingRevised_ = false;
  st_.spacingBalanced = true;
}

// The rest of a long line, piece by piece, as if it had been read whole. A
// piece ends before a blank, so only the last one can end in blanks.
void ColumnSplit::ContinueText() {
  while (source_.LineContinues()) {
    source_.ReadPiece(piece_, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
    CheckControlBytes(piece_);
    if (timing_ != nullptr) timing_->MoreText(piece_);
    const bool more = source_.LineContinues();
    joined_.assign(st_.pendingText);
    joined_ += more ? std::string_view(piece_) : TrimTrailing(piece_);
    WrapIntoColumn(joined_, more);
  }
}

void ColumnSplit::WrapIntoColumn(const std::string& text, bool more) {
  const char column = st_.currentColumn == 'A' ? 'A' : 'V';
  const std::size_t width = static_cast<std::size_t>(column == 'A' ? s_.rightWidth : s_.leftWidth);
  WorkFileWriter& file = FileOf(column);
  std::int64_t& count = CountOf(column);
  // The first line written holds the pending text, the rest only this
  // line's.
  bool revised = pendingRevised_ || lineRevised_;
  pendingRevised_ = revised;
  WrapText(
      text, {.width = width, .more = more, .utf8 = Utf8()},
      [&](std::string_view piece) {
        file.ColumnLine(piece, revised);
        revised = pendingRevised_ = lineRevised_;
        ++count;
        if (column == 'A' && s_.audioDoubleSpacing) {
          right_.EmptyLine();
          ++count;
          st_.spacingBalanced = false;
        }
      },
      st_.pendingText);
  if (!more) AddCarryBlanks(st_.pendingText);
}

void ColumnSplit::FlushPendingTo(char letter) {
  const char column = letter == 'A' ? 'A' : 'V';
  FileOf(column).ColumnLine(st_.pendingText, pendingRevised_);
  pendingRevised_ = false;
  ++CountOf(column);
  if (column == 'A' && s_.audioDoubleSpacing) {
    right_.EmptyLine();
    ++st_.rightCount;
    st_.spacingBalanced = false;
  }
  st_.pendingText.clear();
}

void ColumnSplit::BalanceColumns() {
  if (st_.leftCount >= st_.rightCount) st_.spacingBalanced = true;
  for (; st_.leftCount < st_.rightCount; ++st_.leftCount)
    left_.EmptyLine();
  for (; st_.rightCount < st_.leftCount; ++st_.rightCount)
    right_.EmptyLine();
  st_.leftCount = 0;
  st_.rightCount = 0;
}

// The limits here are the two-column script's. The prompter's header pass
// (ReadHeaderPass) reads the same commands with other limits, and the
// difference is meant: here a page is at least 14 lines, and the .HE, .HD
// and .TL texts keep 65, 44 and 75 visible characters (underscores not
// counted) with the trailing blanks of .HD kept; there a page may be 12
// lines, and the texts keep 68, 44 and 77 characters, underscores counted.
// Each is what its output has always printed: do not bring one in line with
// the other.
ColumnSplit::Next ColumnSplit::RunCommand(const DotLine& dot, std::string& raw) {
  switch (dot.command) {
  case DotCommand::doubleSpacing:
    s_.doubleSpacing = true;
    break;
  case DotCommand::audioDoubleSpacing:
    s_.audioDoubleSpacing = true;
    break;
  case DotCommand::columnWidth: {
    auto width = ParseValue(dot.Argument(5, 2));
    if (!width || *width < 20 || *width > 40) {
      s_.leftWidth = 30;
      s_.rightWidth = 30;
    } else {
      s_.leftWidth = *width;
      s_.rightWidth = 60 - *width;
    }
    break;
  }
  case DotCommand::printerCodes:
    SetPrinterCodes(dot, s_);
    break;
  case DotCommand::chain:
    return Chain(dot.line);
  case DotCommand::heading:
  case DotCommand::datedHeading:
  case DotCommand::titleLine:
  case DotCommand::slideHeading:
  case DotCommand::leftHeading:
  case DotCommand::rightHeading:
    SetHeading(dot);
    break;
  case DotCommand::pageLength:
    SetPageLength(dot, s_, 14);
    CheckPdfType();
    break;
  case DotCommand::linesPerPage:
    SetLinesPerPage(dot, s_);
    break;
  case DotCommand::pageNumbering: {
    s_.numberFirstPage = true;
    auto first = dot.Value();
    s_.firstPageNumber = (!first || *first < 1) ? 1 : std::min(*first, 999);
    break;
  }
  case DotCommand::sceneNumber:
    s_.sceneNumber = SceneNumberBefore(dot);
    break;
  case DotCommand::comment:
    return CommentBlock(raw);
  case DotCommand::fullWidth:
    return FullWidthBlock(dot, raw);
  case DotCommand::newPage:
    return NewPage(raw);
  case DotCommand::runningTime:
  case DotCommand::targetTime:
  case DotCommand::wordRate:
  case DotCommand::characterRate:
    // For the timing alone: the column and the paragraph go on.
    if (timing_ != nullptr) timing_->Command(dot);
    break;
  case DotCommand::none:
  case DotCommand::columnSwitch:
    break; // dealt with by ProcessLine
  }
  return Next::read;
}

void ColumnSplit::SetHeading(const DotLine& dot) {
  switch (dot.command) {
  case DotCommand::heading:
    s_.heading = Stored(CutHeadingText(dot.Argument(5), 65, Utf8()), Utf8());
    CheckCut(".HE heading", 65, dot.Argument(5), s_.heading);
    break;
  case DotCommand::datedHeading: {
    const std::string text = CutHeadingText(dot.Argument(6), 44, Utf8());
    if (auto heading = DatedHeading(dot, text, Utf8())) {
      s_.heading = *heading;
      CheckCut(".HD heading", 44, dot.Argument(6), text);
    }
    break;
  }
  case DotCommand::titleLine:
    if (auto index = TitleIndex(dot)) {
      const std::string kept = Stored(CutHeadingText(dot.Argument(6), 75, Utf8()), Utf8());
      s_.titleLines[*index] = std::string(TrimTrailing(kept));
      static constexpr const char* kTitles[] = {".TL1 title", ".TL2 title", ".TL3 title"};
      CheckCut(kTitles[*index], 75, dot.Argument(6), kept);
    }
    break;
  case DotCommand::slideHeading:
    s_.leftHeading = "-VISUAL-";
    break;
  case DotCommand::leftHeading:
    s_.leftHeading = std::string(TrimBlanks(ColumnHeading(dot)));
    CheckCut(".LH column heading", 80, dot.Argument(5), ColumnHeading(dot));
    break;
  case DotCommand::rightHeading:
    s_.rightHeading = std::string(TrimBlanks(ColumnHeading(dot)));
    CheckCut(".RH column heading", 80, dot.Argument(5), ColumnHeading(dot));
    break;
  default:
    break;
  }
}

// The block's lines are read into `raw`; the line that ends it stays there
// to be processed next.
ColumnSplit::Next ColumnSplit::FullWidthBlock(const DotLine& dot, std::string& raw) {
  std::string line(dot.Argument(4));
  if (timing_ != nullptr) timing_->ParagraphEnded(); // full-width text is not read
  if (!st_.pendingText.empty()) FlushPending();
  BalanceColumns();
  std::string carry;
  Next next = Next::endOfSource;
  bool carryRevised = false; // the carry holds text of a revised line
  auto emit = [&](std::string_view piece) {
    left_.FullWidthLine(piece, carryRevised);
    carryRevised = lineRevised_;
  };
  for (;;) {
    carryRevised = carryRevised || lineRevised_;
    if (!line.empty() && line[0] == '-' && !carry.empty() && IsBlank(carry.back())) carry.pop_back();
    carry += line;
    while (source_.LineContinues()) {
      carry = std::string(WrapView(carry, {.width = kFullWidth, .more = true, .utf8 = Utf8()}, emit));
      source_.ReadPiece(piece_, platform::TextReader::kPieceSize,
                        platform::TextReader::PieceEnd::beforeBlank);
      CheckControlBytes(piece_);
      carry += source_.LineContinues() ? std::string_view(piece_) : TrimTrailing(piece_);
    }
    carry = CarryRemainder(WrapText(carry, {.width = kFullWidth, .utf8 = Utf8()}, emit));
    next = NextBlockLine(source_, [this](std::string& read) { ReadSourceLine(read); }, line);
    if (next != Next::read) break;
  }
  if (!carry.empty()) left_.FullWidthLine(carry, carryRevised);
  st_.blockStart = true;
  if (next == Next::again) raw = line;
  return next;
}

ColumnSplit::Next ColumnSplit::CommentBlock(std::string& line) {
  for (;;) {
    if (source_.AtEnd()) return Next::endOfSource;
    inComment_ = true;
    ReadSourceLine(line);
    inComment_ = false;
    line = std::string(TrimBlanks(line));
    if (!line.empty() && line[0] != '.') continue;
    if (!line.empty()) {
      // The line that ends the comment is read again as a command.
      if (lineControl_ != 0 && !IsPrinterCodeLine(line))
        Warn(WarningKind::controlByte, std::to_string(lineControl_), ControlByteName(lineControl_));
    }
    if (line.empty() && st_.blockStart) continue;
    st_.blockStart = true;
    return Next::again;
  }
}

ColumnSplit::Next ColumnSplit::NewPage(std::string& line) {
  st_.blockStart = true;
  if (timing_ != nullptr) timing_->ParagraphEnded();
  if (!out_.sceneSortMode) {
    if (!st_.pendingText.empty()) FlushPending();
    BalanceColumns();
    left_.NewPageMarker();
    return Next::read;
  }
  for (;;) {
    if (source_.AtEnd()) return Next::endOfSource;
    ReadSourceLine(line);
    if (!TrimBlanks(line).empty()) return Next::again;
  }
}

ColumnSplit::Next ColumnSplit::Chain(std::string_view line) {
  FileRead();
  ChainStep step = chain_.Follow(line, source_);
  if (step.result != ChainResult::followed) {
    if (step.result == ChainResult::refused)
      Warn(WarningKind::chainRefused, QuoteScriptText(platform::DosBaseName(step.name), Utf8()));
    else if (step.result == ChainResult::missing)
      Warn(WarningKind::chainMissing, QuoteScriptText(step.name, Utf8()));
    events_.Notice(ChainNoticeKind(step.result), step.message);
    return Next::abandon;
  }
  events_.Chaining(step.name);
  if (timing_ != nullptr) timing_->Chained(step.name);
  st_.chainedFiles.push_back({step.name, source_.Path()});
  st_.sourcePath = step.name;
  fileName_ = step.name;
  lineInFile_ = 0;
  return Next::read;
}

} // namespace

namespace {
class DiscardedBytes : public platform::ByteSink {
public:
  void Take(std::string_view) override {}
  void TakeCodes(std::string_view) override {}
};
} // namespace

SplitResult CheckScript(ScriptSettings& settings, SplitState& split, platform::TextReader& source) {
  DiscardedBytes nowhere;
  platform::TextWriter leftOut;
  platform::TextWriter rightOut;
  leftOut.AttachSink(nowhere, "");
  rightOut.AttachSink(nowhere, "");
  WorkFileWriter left(leftOut);
  WorkFileWriter right(rightOut);
  OutputSettings output;
  SceneTable scenes;
  SplitContext context{settings, split, output, scenes, SilentEvents()};
  const SplitResult result = SplitColumns(context, source, left, right);
  leftOut.Close();
  rightOut.Close();
  return result;
}

SplitResult SplitColumns(SplitContext& context, platform::TextReader& source, WorkFileWriter& left,
                         WorkFileWriter& right) {
  source.ShowControls(true);
  source.DecodeInto(&context.settings.encoding);
  source.ExpandTabs(true);
  const SplitResult result = ColumnSplit(context, source, left, right).Run();
  source.DecodeInto(nullptr); // the settings may end before the reader
  source.ShowControls(false);
  return result;
}

} // namespace formatter
