#include "formatter/split.h"

#include <utility>

#include "formatter/column_wrap.h"
#include "formatter/script_text.h"
#include "formatter/source_chain.h"

namespace formatter {

namespace {

// Cuts `text` so that at most `visible` characters besides underscores are
// kept; the underscores of the whole text extend the cut.
std::string CutHeadingText(std::string_view text, std::size_t visible) {
  return std::string(text.substr(0, visible + CountUnderscores(text)));
}

class ColumnSplit {
public:
  ColumnSplit(SplitContext& c, platform::TextReader& source, WorkFileWriter& left, WorkFileWriter& right)
      : s_(c.settings), st_(c.split), out_(c.output), scenes_(c.scenes), events_(c.events), source_(source),
        left_(left), right_(right), chain_(source.Path()) {}

  SplitResult Run();

private:
  enum class Next { read, again, endOfSource, abandon };

  void ReadSourceLine(std::string& line);
  Next ProcessLine(std::string& line);
  void ColumnSwitch(std::string& line, const std::string& command);
  void HandleText(std::string_view text);
  void ContinueText();
  Next RunCommand(std::string& line, const std::string& command);
  Next FullWidthBlock(std::string& line);
  Next CommentBlock(std::string& line);
  Next NewPage(std::string& line);
  Next Chain(const std::string& line);

  void WrapIntoColumn(const std::string& text, bool more);
  void FlushPending();
  void BalanceColumns();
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
};

SplitResult ColumnSplit::Run() {
  st_.spacingBalanced = true;
  std::string line;
  Next next = Next::read;
  for (;;) {
    if (next != Next::again) {
      if (source_.AtEnd()) break;
      ReadSourceLine(line);
    }
    next = ProcessLine(line);
    if (next == Next::endOfSource) break;
    if (next == Next::abandon) return SplitResult::abandoned;
  }
  if (!st_.pendingText.empty()) FlushPending();
  BalanceColumns();
  source_.Close();
  return SplitResult::completed;
}

void ColumnSplit::ReadSourceLine(std::string& line) {
  source_.ReadPiece(line, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
  ++out_.progressCount;
  events_.ShowProgress(out_.progressCount);
}

ColumnSplit::Next ColumnSplit::ProcessLine(std::string& raw) {
  st_.switchLine = false;
  st_.previousColumn = st_.currentColumn;
  const std::string_view trimmed = TrimBlanks(raw);
  if (trimmed.empty() || trimmed[0] != '.') {
    HandleText(trimmed);
    return Next::read;
  }
  std::string line(trimmed);
  const std::string command = UpperCase(Columns(line, 2, 2));
  const char first = command.empty() ? '\0' : command[0];
  if (first == 'V' && out_.sceneSortMode && st_.descriptionPending) {
    scenes_.entries.back().description = SceneDescription(Columns(line, 4));
    st_.descriptionPending = false;
  }
  if (first == 'A' || first == 'V') {
    ColumnSwitch(line, command);
    HandleText(line);
    return Next::read;
  }
  Next next = RunCommand(line, command);
  if (next == Next::again) raw = line;
  return next;
}

void ColumnSplit::ColumnSwitch(std::string& line, const std::string& command) {
  st_.switchLine = true;
  st_.currentColumn = command[0];
  if (!st_.headingMarkerWritten) {
    left_.HeadingMarker();
    st_.headingMarkerWritten = true;
  }
  if (!st_.pendingText.empty()) {
    const char column = st_.previousColumn == 'A' ? 'A' : 'V';
    FileOf(column).ColumnLine(st_.pendingText);
    ++CountOf(column);
    if (column == 'A' && s_.audioDoubleSpacing) {
      right_.EmptyLine();
      ++st_.rightCount;
      st_.spacingBalanced = false;
    }
    st_.pendingText.clear();
  }
  if (line.size() >= 3 && line[2] == '#') {
    line.erase(0, std::min<std::size_t>(4, line.size()));
    if (st_.blockStart) {
      BalanceColumns();
      ++s_.sceneNumber;
      left_.SceneLine(s_.sceneNumber);
      if (out_.sceneSortMode && scenes_.sceneCount() < SceneTable::kMaxScenes) {
        SceneEntry entry;
        entry.number = s_.sceneNumber;
        if (st_.currentColumn == 'V') {
          entry.description = SceneDescription(line);
          st_.descriptionPending = false;
        } else {
          st_.descriptionPending = true;
        }
        scenes_.entries.push_back(std::move(entry));
      }
    }
  } else {
    line.erase(0, std::min<std::size_t>(3, line.size()));
  }
}

void ColumnSplit::HandleText(std::string_view input) {
  if (s_.doubleSpacing && s_.audioDoubleSpacing) s_.doubleSpacing = false;
  std::string_view text = st_.switchLine ? input : TrimLeading(input);
  if (!text.empty()) {
    st_.blockStart = false;
    if (!st_.pendingText.empty() && IsBlank(st_.pendingText.back()) && text[0] == '-')
      st_.pendingText.pop_back();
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
  if (out_.sceneSortMode && st_.descriptionPending) {
    scenes_.entries.back().description = " ";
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
  st_.spacingBalanced = true;
}

// The rest of a long line, piece by piece, as if it had been read whole. A
// piece ends before a blank, so only the last one can end in blanks.
void ColumnSplit::ContinueText() {
  while (source_.LineContinues()) {
    source_.ReadPiece(piece_, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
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
  WrapText(
      text, width,
      [&](std::string_view piece) {
        file.ColumnLine(piece);
        ++count;
        if (column == 'A' && s_.audioDoubleSpacing) {
          right_.EmptyLine();
          ++count;
          st_.spacingBalanced = false;
        }
      },
      st_.pendingText, more);
  if (!more) AddCarryBlanks(st_.pendingText);
}

void ColumnSplit::FlushPending() {
  const char column = st_.currentColumn == 'A' ? 'A' : 'V';
  FileOf(column).ColumnLine(st_.pendingText);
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

ColumnSplit::Next ColumnSplit::RunCommand(std::string& line, const std::string& command) {
  auto value = [&](std::size_t column, std::size_t count) {
    return ParseValue(TrimTrailing(Columns(line, column, count)));
  };
  if (command == "DS") {
    s_.doubleSpacing = true;
  } else if (command == "SD") {
    s_.audioDoubleSpacing = true;
  } else if (command == "CW") {
    auto width = ParseValue(Columns(line, 5, 2));
    if (!width || *width < 20 || *width > 40) {
      s_.leftWidth = 30;
      s_.rightWidth = 30;
    } else {
      s_.leftWidth = *width;
      s_.rightWidth = 60 - *width;
    }
  } else if (command == "PR") {
    const std::string_view which = Columns(line, 4, 1);
    if (which == "1") s_.printerStartCodes = std::string(Columns(line, 6, 80));
    if (which == "2") s_.printerEndCodes = std::string(Columns(line, 6, 80));
  } else if (command == "CH") {
    return Chain(line);
  } else if (command == "HE") {
    s_.heading = CutHeadingText(Columns(line, 5), 65).substr(0, 100);
  } else if (command == "HD") {
    const std::string_view format = Columns(line, 4, 1);
    if (format.size() == 1 && format[0] >= '1' && format[0] <= '7') {
      std::string heading = CutHeadingText(Columns(line, 6), 44);
      if (line.size() > 4) heading += " - ";
      heading += DateText(format[0], platform::OutputDate());
      s_.heading = heading.substr(0, 100);
    }
  } else if (command == "TL") {
    const std::string_view which = Columns(line, 4, 1);
    if (which == "1" || which == "2" || which == "3")
      s_.titleLines[which[0] - '1'] =
          std::string(TrimTrailing(CutHeadingText(Columns(line, 6), 75))).substr(0, 100);
  } else if (command == "PL") {
    auto length = value(5, 4);
    s_.pageLength = (!length || *length < 14) ? 66 : *length;
    if (s_.pageLength != 66 && s_.linesPerPage == 58) s_.linesPerPage = s_.pageLength - 8;
  } else if (command == "NL") {
    auto lines = value(5, 4);
    s_.linesPerPage = (!lines || *lines < 6) ? 58 : *lines;
  } else if (command == "PN") {
    s_.numberFirstPage = true;
    auto first = value(5, 4);
    s_.firstPageNumber = (!first || *first < 1) ? 1 : std::min(*first, 999);
  } else if (command == "SN") {
    auto number = value(5, 4);
    s_.sceneNumber = (!number || *number < 1) ? 0 : *number - 1;
  } else if (command == "CO") {
    return CommentBlock(line);
  } else if (!command.empty() && command[0] == 'W') {
    return FullWidthBlock(line);
  } else if (command == "NP") {
    return NewPage(line);
  } else if (command == "SL") {
    s_.leftHeading = "-VISUAL-";
  } else if (command == "LH") {
    s_.leftHeading = std::string(TrimBlanks(Columns(line, 5, 80)));
  } else if (command == "RH") {
    s_.rightHeading = std::string(TrimBlanks(Columns(line, 5, 80)));
  } else {
    HandleText(line); // an unknown command is text, dot included
  }
  return Next::read;
}

ColumnSplit::Next ColumnSplit::FullWidthBlock(std::string& line) {
  line.erase(0, std::min<std::size_t>(3, line.size()));
  if (!st_.pendingText.empty()) FlushPending();
  BalanceColumns();
  std::string carry;
  Next next = Next::endOfSource;
  auto emit = [&](std::string_view piece) { left_.FullWidthLine(piece); };
  for (;;) {
    if (!line.empty() && line[0] == '-' && !carry.empty() && IsBlank(carry.back())) carry.pop_back();
    carry += line;
    while (source_.LineContinues()) {
      carry = std::string(WrapView(carry, 70, emit, true));
      source_.ReadPiece(piece_, platform::TextReader::kPieceSize,
                        platform::TextReader::PieceEnd::beforeBlank);
      carry += source_.LineContinues() ? std::string_view(piece_) : TrimTrailing(piece_);
    }
    carry = CarryRemainder(WrapText(carry, 70, emit));
    if (source_.AtEnd()) break;
    ReadSourceLine(line);
    line = std::string(TrimBlanks(line));
    if (line.empty() || line[0] == '.') {
      next = Next::again;
      break;
    }
  }
  if (!carry.empty()) left_.FullWidthLine(carry);
  st_.blockStart = true;
  return next;
}

ColumnSplit::Next ColumnSplit::CommentBlock(std::string& line) {
  for (;;) {
    if (source_.AtEnd()) return Next::endOfSource;
    ReadSourceLine(line);
    line = std::string(TrimBlanks(line));
    if (!line.empty() && line[0] != '.') continue;
    if (line.empty() && st_.blockStart) continue;
    st_.blockStart = true;
    return Next::again;
  }
}

ColumnSplit::Next ColumnSplit::NewPage(std::string& line) {
  st_.blockStart = true;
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

ColumnSplit::Next ColumnSplit::Chain(const std::string& line) {
  ChainStep step = chain_.Follow(line, source_);
  if (step.result != ChainResult::followed) {
    events_.Notice(step.result == ChainResult::refused ? NoticeKind::chainRefused : NoticeKind::chainMissing,
                   step.message);
    return Next::abandon;
  }
  events_.Chaining(step.name);
  st_.sourcePath = step.name;
  return Next::read;
}

} // namespace

SplitResult SplitColumns(SplitContext& context, platform::TextReader& source, WorkFileWriter& left,
                         WorkFileWriter& right) {
  source.ExpandTabs(true);
  return ColumnSplit(context, source, left, right).Run();
}

} // namespace formatter
