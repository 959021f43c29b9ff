#include "prompter/prompter_run.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "formatter/dot_commands.h"
#include "formatter/output_layer.h"
#include "formatter/revision_diff.h"
#include "formatter/script_text.h"
#include "formatter/source_chain.h"
#include "platform/system/clock.h"
#include "prompter/prompter_layout.h"

namespace prompter {

formatter::OutputResult ResultOf(PrompterResult result) {
  using formatter::OutputEnd;
  switch (result) {
  case PrompterResult::done:
    break;
  case PrompterResult::abandoned:
    return {OutputEnd::abandoned};
  case PrompterResult::stopBeforeStart:
  case PrompterResult::stopBeforeFirstScene:
    return {OutputEnd::optionsAgain};
  case PrompterResult::chainError:
  case PrompterResult::pageLengthWarning:
    return {OutputEnd::failed};
  case PrompterResult::startSceneNotReached:
    return {OutputEnd::nothingToPrint, formatter::kScriptEndsBeforeStartScene};
  }
  return {OutputEnd::made};
}

namespace {

using formatter::DotCommand;
using formatter::NoticeKind;
using formatter::TrimBlanks;
using formatter::TrimLeading;
using formatter::TrimTrailing;

void OpenSource(platform::TextReader& source, const std::string& path) {
  if (!source.Open(path)) platform::RaiseIoError(errno, false, platform::place::openPrompterSource, path);
  source.ExpandTabs(true);
}

void ReadSourcePiece(platform::TextReader& source, std::string& piece) {
  source.ReadPiece(piece, platform::TextReader::kPieceSize, platform::TextReader::PieceEnd::beforeBlank);
}

void ChainNotice(formatter::RunEvents& events, const formatter::ChainStep& step) {
  events.Notice(formatter::ChainNoticeKind(step.result), step.message);
}

class OutputPass {
public:
  OutputPass(PrompterContext& c, PrompterLayout& layout) : c_(c), options_(c.options), layout_(layout) {}

  using CopyEnd = formatter::CopyEnd;
  CopyEnd Copy(const std::string& sourcePath);

  // The same copy a source line at a time: Begin, then Step until it gives
  // the end of the copy.
  std::optional<CopyEnd> Begin(const std::string& sourcePath);
  std::optional<CopyEnd> Step();
  void Watch(AudioWatcher* watcher) { watcher_ = watcher; }
  std::optional<PassPlace> Place() const;
  void ResumeAt(const PassPlace& place);

private:
  enum class Flow { next, stopScene, abandoned };
  Flow HandleLine(std::string& raw, formatter::SourceChain& chain);
  Flow ColumnSwitch(const formatter::DotLine& dot);
  void AudioText(std::string_view line, bool switchLine);
  Flow OpenScene();
  void StartPrinting();

  PrompterContext& c_;
  PrompterSettings& options_;
  PrompterLayout& layout_;
  platform::TextReader source_;
  std::optional<formatter::SourceChain> chain_;
  std::string raw_;
  char currentColumn_ = ' ';
  char previousColumn_ = ' ';
  bool blockStart_ = true;
  bool skipping_ = false;
  std::string joined_;
  std::string piece_;
  platform::RunEncoding encoding_;
  AudioWatcher* watcher_ = nullptr;
  // Revision marks: the source lines to mark (none: no marks), the file
  // being read as the table names it, and the marks of its line being
  // handled.
  const formatter::RevisedLines* revised_ = nullptr;
  std::string fileName_;
  std::uint64_t lineInFile_ = 0;
  std::uint8_t lineMarks_ = 0;
  void NextLineMarks(bool lineStart);
  void TellRemoval();
};

OutputPass::CopyEnd OutputPass::Copy(const std::string& sourcePath) {
  std::optional<CopyEnd> end = Begin(sourcePath);
  while (!end)
    end = Step();
  return *end;
}

std::optional<OutputPass::CopyEnd> OutputPass::Begin(const std::string& sourcePath) {
  // The output pass converts as the header pass did; the header pass has
  // reported what it replaced.
  encoding_ = {};
  source_.ShowControls(true);
  source_.DecodeInto(&encoding_);
  OpenSource(source_, sourcePath);
  chain_.emplace(sourcePath);
  chain_->FollowTo(c_.chainFiles);
  revised_ = options_.revisedLines.get();
  fileName_ = sourcePath;
  lineInFile_ = 0;
  lineMarks_ = 0;
  currentColumn_ = previousColumn_ = ' ';
  blockStart_ = true;
  skipping_ = options_.startScene > c_.header.firstSceneOffset + 1;
  layout_.StartCopy(c_.header.firstSceneOffset, !skipping_);
  c_.events.CopyStarted(!skipping_, "scene", options_.startScene, layout_.sceneNumber);
  c_.events.ClearProgress();
  if (!skipping_) {
    c_.events.TitleStarted();
    layout_.TitleBlock();
    c_.events.TitleFinished();
    if (layout_.Abandoned()) return CopyEnd::abandoned;
  }
  return std::nullopt;
}

std::optional<OutputPass::CopyEnd> OutputPass::Step() {
  if (!source_.AtEnd()) {
    const bool lineStart = !source_.LineContinues();
    ReadSourcePiece(source_, raw_);
    if (revised_ != nullptr) NextLineMarks(lineStart);
    const Flow flow = HandleLine(raw_, *chain_);
    if (flow == Flow::abandoned) return CopyEnd::abandoned;
    if (flow == Flow::stopScene) {
      layout_.EndOfCopy();
      return CopyEnd::done;
    }
    return std::nullopt;
  }
  if (!layout_.pendingText.empty()) layout_.Flush();
  if (layout_.Abandoned()) return CopyEnd::abandoned;
  if (skipping_ && layout_.sceneNumber < options_.startScene) {
    options_.startScene = 1;
    return CopyEnd::startNotReached;
  }
  layout_.EndOfCopy();
  return CopyEnd::done;
}

std::optional<PassPlace> OutputPass::Place() const {
  if (!chain_ || c_.chainFiles == nullptr || source_.LineContinues() || layout_.Holding() || skipping_)
    return std::nullopt;
  PassPlace place;
  place.file = chain_->FilesRead() - 1;
  place.offset = source_.Position();
  place.column = currentColumn_;
  place.previousColumn = previousColumn_;
  place.blockStart = blockStart_;
  place.encoding = encoding_;
  place.sceneNumber = layout_.sceneNumber;
  place.underlineOn = layout_.underlineOn;
  place.scenePending = layout_.scenePending;
  place.topOfPage = layout_.topOfPage;
  return place;
}

void OutputPass::ResumeAt(const PassPlace& place) {
  encoding_ = place.encoding;
  source_.ShowControls(true);
  source_.DecodeInto(&encoding_);
  const std::string& path = (*c_.chainFiles)[place.file];
  OpenSource(source_, path);
  source_.Seek(place.offset);
  chain_.emplace(path);
  chain_->FollowTo(c_.chainFiles);
  chain_->ResumeIn(place.file);
  currentColumn_ = place.column;
  previousColumn_ = place.previousColumn;
  blockStart_ = place.blockStart;
  skipping_ = false;
  layout_.DropHeld();
  layout_.sceneNumber = place.sceneNumber;
  layout_.underlineOn = place.underlineOn;
  layout_.scenePending = place.scenePending;
  layout_.topOfPage = place.topOfPage;
}

// The marks of the source line a piece read belongs to: a piece that goes
// on with a line has its marks, and tells no removal again.
void OutputPass::NextLineMarks(bool lineStart) {
  if (!lineStart) {
    lineMarks_ &= static_cast<std::uint8_t>(~formatter::kAfterSpokenRemoved);
    return;
  }
  lineMarks_ = revised_->Marks(fileName_, ++lineInFile_);
  layout_.lineRevised = (lineMarks_ & formatter::kChangedWords) != 0;
}

// A removal of spoken text before this line marks the next line printed:
// told once the text pending before it has been printed.
void OutputPass::TellRemoval() {
  if ((lineMarks_ & formatter::kAfterSpokenRemoved) == 0) return;
  layout_.MarkRemoval();
  lineMarks_ &= static_cast<std::uint8_t>(~formatter::kAfterSpokenRemoved);
}

OutputPass::Flow OutputPass::HandleLine(std::string& raw, formatter::SourceChain& chain) {
  if (layout_.printingOn) layout_.CountLine();
  previousColumn_ = currentColumn_;
  bool switchLine = false;
  std::string_view line = TrimBlanks(raw);
  if (line.empty()) {
    blockStart_ = true;
    if (watcher_) watcher_->ParagraphEnd();
  }
  // Switches and full-width commands are known by their first letter and
  // scene markers by the "#" in column 3, exactly as the column split knows
  // them, so that both count the same scenes.
  const formatter::DotLine dot = formatter::ReadDotLine(line, encoding_.Utf8());
  // A switch prints the text pending before its own.
  if (dot.command != DotCommand::columnSwitch) TellRemoval();
  switch (dot.command) {
  case DotCommand::none:
    break; // ordinary text of the current column, dot included
  case DotCommand::chain: {
    currentColumn_ = ' ';
    // The header pass has followed the same chains already: a chain that
    // fails now is a file gone in between.
    formatter::ChainStep step = chain.Follow(line, source_);
    if (step.result != formatter::ChainResult::followed)
      platform::RaiseIoError(ENOENT, false, platform::place::openPrompterChain, step.name);
    fileName_ = step.name;
    lineInFile_ = 0;
    return Flow::next;
  }
  case DotCommand::newPage:
    blockStart_ = true;
    if (watcher_) watcher_->ParagraphEnd();
    return Flow::next;
  case DotCommand::runningTime:
  case DotCommand::targetTime:
  case DotCommand::wordRate:
  case DotCommand::characterRate:
    return Flow::next; // for the timing alone: the AUDIO text goes on after them
  case DotCommand::columnSwitch: {
    switchLine = true;
    line = dot.SwitchText();
    const Flow flow = ColumnSwitch(dot);
    if (flow != Flow::next) return flow;
    TellRemoval();
    break;
  }
  default:
    // Lines after the command belong to no printed column until the next
    // switch. The command itself leaves blockStart as it was, as in the
    // column split.
    currentColumn_ = dot.letter;
    if (watcher_ && dot.command == DotCommand::fullWidth) watcher_->ParagraphEnd();
    return Flow::next;
  }
  if (!switchLine) line = TrimLeading(line);
  if (!line.empty()) {
    // Only text ends a block, in whatever column it stands.
    blockStart_ = false;
    if (currentColumn_ == 'A') AudioText(line, switchLine);
  } else if (!layout_.scenePending && currentColumn_ == 'A' && switchLine) {
    layout_.BareAudioLine();
  } else if (layout_.printingOn && !layout_.pendingText.empty()) {
    layout_.Flush(); // an empty source line ends an audio paragraph
  }
  return layout_.Abandoned() ? Flow::abandoned : Flow::next;
}

// A switch line (.A, .V, .A#, .V#): the text pending is printed, and a scene
// marker at the start of a block opens a scene.
OutputPass::Flow OutputPass::ColumnSwitch(const formatter::DotLine& dot) {
  currentColumn_ = dot.letter;
  if (previousColumn_ == 'C' || previousColumn_ == 'W') blockStart_ = true;
  if (!layout_.pendingText.empty()) {
    layout_.Flush();
    if (layout_.Abandoned()) return Flow::abandoned;
  }
  if (dot.SceneMarker() && blockStart_) return OpenScene();
  return Flow::next;
}

// Text of the AUDIO column: the text of a switch line on its own, any other
// joined to the text pending; a long source line follows piece by piece.
void OutputPass::AudioText(std::string_view line, bool switchLine) {
  layout_.topOfPage = false;
  if (watcher_) watcher_->AudioText(line, true);
  if (switchLine) {
    layout_.Wrap(line, source_.LineContinues());
  } else {
    joined_ = layout_.pendingText;
    if (line[0] == '-' && !joined_.empty() && formatter::IsBlank(joined_.back())) joined_.pop_back();
    joined_ += line;
    layout_.Wrap(joined_, source_.LineContinues());
  }
  // The rest of a long line, piece by piece.
  while (source_.LineContinues() && !layout_.Abandoned()) {
    ReadSourcePiece(source_, piece_);
    if (watcher_) watcher_->AudioText(piece_, false);
    const bool more = source_.LineContinues();
    joined_ = layout_.pendingText;
    joined_ += more ? std::string_view(piece_) : TrimTrailing(piece_);
    layout_.Wrap(joined_, more);
  }
}

OutputPass::Flow OutputPass::OpenScene() {
  layout_.scenePending = true;
  ++layout_.sceneNumber;
  if (skipping_) {
    if (layout_.sceneNumber == options_.startScene) {
      StartPrinting();
      if (layout_.Abandoned()) return Flow::abandoned;
    } else if (layout_.sceneNumber < options_.startScene &&
               c_.options.printTo != formatter::Destination::screen) {
      c_.events.SkippingAt(layout_.sceneNumber);
    }
  }
  if (options_.stopScene < kLastScene && layout_.sceneNumber == options_.stopScene + 1 && layout_.printingOn)
    return Flow::stopScene;
  return Flow::next;
}

void OutputPass::StartPrinting() {
  layout_.printingOn = true;
  layout_.pageNumber = 1;
  layout_.lineOnPage = 0;
  c_.events.PrintingReached();
  c_.events.TitleStarted();
  layout_.TitleBlock();
  c_.events.TitleFinished();
}

} // namespace

HeaderPassResult ReadHeaderPass(formatter::ScriptSettings& s, PrompterHeader& header,
                                const std::string& sourcePath, formatter::RunEvents& events,
                                const std::string& outputPath, ChainFiles files) {
  platform::TextReader source;
  s.encoding = {};
  source.ShowControls(true);
  source.DecodeInto(&s.encoding);
  OpenSource(source, sourcePath);
  formatter::SourceChain chain(sourcePath, outputPath);
  chain.RecordInto(files.record);
  chain.FollowTo(files.follow);
  header.firstSceneOffset = 0;
  header.chainedFiles.clear();
  const auto cut = [&](std::string_view text, std::size_t cells) {
    return formatter::CutCells(text, cells, s.encoding.Utf8());
  };
  std::uint64_t lines = 0;
  std::string raw;
  while (!source.AtEnd()) {
    ReadSourcePiece(source, raw);
    events.ShowProgress(++lines);
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line[0] != '.') continue;
    // The prompter's own limits, meant to differ from the column split's
    // (see ColumnSplit::RunCommand): a page may be as short as 12 lines (14
    // there), and the .HE, .HD and .TL texts keep 68, 44 and 77 characters,
    // underscores counted, the .HD text without its trailing blanks (65, 44
    // and 75 visible characters there). Each is what its output has always
    // printed.
    const formatter::DotLine dot = formatter::ReadDotLine(line, s.encoding.Utf8());
    switch (dot.command) {
    case DotCommand::printerCodes:
      formatter::SetPrinterCodes(dot, s);
      break;
    case DotCommand::chain: {
      formatter::ChainStep step = chain.Follow(line, source);
      if (step.result != formatter::ChainResult::followed) {
        ChainNotice(events, step);
        return HeaderPassResult::chainError;
      }
      header.chainedFiles.push_back({step.name, source.Path()});
      events.Chaining(step.name);
      break;
    }
    case DotCommand::heading:
      s.heading = std::string(cut(dot.Argument(5), 68));
      break;
    case DotCommand::datedHeading:
      if (auto heading =
              formatter::DatedHeading(dot, TrimTrailing(cut(dot.Argument(6), 44)), s.encoding.Utf8()))
        s.heading = *heading;
      break;
    case DotCommand::titleLine:
      if (auto index = formatter::TitleIndex(dot))
        s.titleLines[*index] = std::string(TrimTrailing(cut(dot.Argument(6), 77)));
      break;
    case DotCommand::pageLength:
      formatter::SetPageLength(dot, s, 12);
      break;
    case DotCommand::linesPerPage:
      formatter::SetLinesPerPage(dot, s);
      break;
    case DotCommand::sceneNumber:
      header.firstSceneOffset = formatter::SceneNumberBefore(dot);
      break;
    default:
      break; // the output pass and the layout need nothing else
    }
  }
  if (s.encoding.replaced > 0)
    events.Notice(NoticeKind::charactersReplaced, formatter::ReplacedCharactersNotice(s.encoding.replaced));
  if (!s.encoding.faults.empty()) events.NotUtf8(formatter::NotUtf8Lines(s.encoding));
  header.encoding = s.encoding;
  header.savedHeading = s.heading;
  header.savedTitles = s.titleLines;
  header.done = true;
  return HeaderPassResult::completed;
}

PrompterResult RunPrompterOutput(PrompterContext& c, const std::string& sourcePath,
                                 platform::TextWriter& out) {
  PrompterSettings& o = c.options;
  formatter::ScriptSettings& s = c.script;
  if (o.stopScene < o.startScene) {
    c.events.Notice(NoticeKind::stopBeforeStart, formatter::kStopBeforeStart);
    return PrompterResult::stopBeforeStart;
  }
  if (!c.header.done &&
      ReadHeaderPass(s, c.header, sourcePath, c.events, c.outputPath) != HeaderPassResult::completed)
    return PrompterResult::chainError;
  if (!o.acrossPerfs && s.pageLength - 8 < s.linesPerPage) {
    c.events.PageLengthWarning(s.linesPerPage, s.pageLength);
    return PrompterResult::pageLengthWarning;
  }
  s.encoding = c.header.encoding;
  s.heading = c.header.savedHeading;
  s.titleLines = c.header.savedTitles;
  if (o.stopScene < kLastScene && c.header.firstSceneOffset + 1 > o.stopScene) {
    c.events.Notice(NoticeKind::stopBeforeFirstScene,
                    "You're set to STOP printing before your first scene number!");
    return PrompterResult::stopBeforeFirstScene;
  }
  const bool printer = formatter::PrinterForm(c.options.printTo);
  if (c.options.printTo == formatter::Destination::disk) c.events.DiskOutputStarted(c.outputName);
  const bool utf8 = s.encoding.Utf8();
  const PrompterPageText text = AlignPageText(s.heading, s.titleLines, o, utf8);
  const PrompterPage page{s.pageLength, s.linesPerPage, o.acrossPerfs, o.pauseBetweenPages, utf8};
  PrompterLayout layout(out, c.events, c.options.printTo, GeometryOf(o), text, page);
  if (printer && !s.printerStartCodes.empty()) formatter::SendPrinterCodes(s.printerStartCodes, out);

  OutputPass pass(c, layout);
  const formatter::CopyEnd end = formatter::MakeCopies(
      printer ? std::max(o.copies, 1) : 1, printer && o.pauseBetweenPages, c.events, out,
      [&] {
        if (printer) layout.Poll();
        return layout.Abandoned();
      },
      [&] { return pass.Copy(sourcePath); });
  const PrompterResult result = end == formatter::CopyEnd::abandoned ? PrompterResult::abandoned
                                : end == formatter::CopyEnd::startNotReached
                                    ? PrompterResult::startSceneNotReached
                                    : PrompterResult::done;
  if (printer) formatter::FinishPrinterOutput(s, result == PrompterResult::abandoned, out);
  return result;
}

struct PrompterPass::Impl {
  Impl(PrompterContext& context, const PrompterGeometry& g, platform::TextWriter& out)
      : geometry(g), layout(out, context.events, formatter::Destination::screen, geometry, text,
                            PrompterPage{context.script.pageLength, context.script.linesPerPage, true, false,
                                         context.header.encoding.Utf8()}),
        pass(context, layout) {}

  PrompterGeometry geometry;
  const PrompterPageText text; // no heading and no titles
  PrompterLayout layout;
  OutputPass pass;
  bool ended = false;
};

PrompterPass::PrompterPass(PrompterContext& context, const PrompterGeometry& geometry,
                           const std::string& sourcePath, platform::TextWriter& out, AudioWatcher* watcher)
    : impl_(std::make_unique<Impl>(context, geometry, out)) {
  impl_->pass.Watch(watcher);
  context.options.startScene = 1;
  context.options.stopScene = kLastScene;
  context.options.acrossPerfs = true;
  impl_->ended = impl_->pass.Begin(sourcePath).has_value();
}

PrompterPass::~PrompterPass() = default;

std::optional<PassPlace> PrompterPass::Place() const {
  if (impl_->ended) return std::nullopt;
  return impl_->pass.Place();
}

void PrompterPass::ResumeAt(const PassPlace& place) {
  impl_->pass.ResumeAt(place);
  impl_->ended = false;
}

bool PrompterPass::Step() {
  if (impl_->ended) return false;
  impl_->ended = impl_->pass.Step().has_value();
  return !impl_->ended;
}

} // namespace prompter
