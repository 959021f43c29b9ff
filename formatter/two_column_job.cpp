#include "formatter/two_column_job.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "formatter/output_layer.h"

namespace formatter {

void TwoColumnJob::StartClock(const platform::TextReader& source) {
  clock_.reset();
  if (timed_) clock_ = std::make_unique<SceneClock>(source.Path(), *timed_);
}

std::string TwoColumnJob::RunningTime() {
  if (!clock_ || !clock_->Completed()) return {};
  return clock_->Sentence();
}

SplitResult TwoColumnJob::Split(platform::TextReader& source) {
  StartClock(source);
  work_.Create(output_.outputFolder);
  SplitContext context{settings_, split_, output_, scenes_, events_};
  if (clock_) context.timing = &clock_->Feed();
  SplitResult result = SplitResult::abandoned;
  try {
    result = SplitColumns(context, source, work_.Left(), work_.Right());
  } catch (...) {
    if (clock_) clock_->SplitEnded(false);
    throw;
  }
  if (clock_) clock_->SplitEnded(result == SplitResult::completed);
  if (result == SplitResult::abandoned) {
    work_.Remove();
    return result;
  }
  work_.FinishWriting();
  composer_ = ComposerState{};
  return result;
}

ComposeResult TwoColumnJob::Compose(platform::TextWriter& out) {
  ComposeContext context{settings_, output_, composer_, events_};
  context.clock = MarginClock(output_);
  return FinishCompose(ComposePages(context, work_.LeftPath(), work_.RightPath(), out), out);
}

ComposeResult TwoColumnJob::FinishCompose(ComposeResult result, platform::TextWriter& out) {
  if (result == ComposeResult::done || result == ComposeResult::abandoned ||
      result == ComposeResult::endedBeforeStartPage)
    FinishPrinterOutput(settings_, output_, out);
  return result;
}

namespace {

// Whether pages composed with `a` are those composed with `b`: every setting
// but the scene count and the count of replaced characters.
bool SameLayout(const ScriptSettings& a, const ScriptSettings& b) {
  return a.encoding.encoding == b.encoding.encoding && a.doubleSpacing == b.doubleSpacing &&
         a.audioDoubleSpacing == b.audioDoubleSpacing && a.leftWidth == b.leftWidth &&
         a.rightWidth == b.rightWidth && a.printerStartCodes == b.printerStartCodes &&
         a.printerEndCodes == b.printerEndCodes && a.heading == b.heading && a.titleLines == b.titleLines &&
         a.pageLength == b.pageLength && a.linesPerPage == b.linesPerPage &&
         a.numberFirstPage == b.numberFirstPage && a.firstPageNumber == b.firstPageNumber &&
         a.leftHeading == b.leftHeading && a.rightHeading == b.rightHeading;
}

// The composer's notices, kept until it is known that its pages stand.
class HeldNotices : public RunEvents {
public:
  void Notice(NoticeKind kind, const std::string& message) override {
    held_.push_back([kind, message](RunEvents& to) { to.Notice(kind, message); });
  }
  void PageLengthWarning(int linesPerPage, int pageLength) override {
    held_.push_back([=](RunEvents& to) { to.PageLengthWarning(linesPerPage, pageLength); });
  }
  void TellTo(RunEvents& to) const {
    for (const auto& notice : held_)
      notice(to);
  }

private:
  std::vector<std::function<void(RunEvents&)>> held_;
};

// The split of a script in a thread of its own. It hands over the settings
// as they stand where the body begins, and tells the growing work files and
// the clock when it is done, also when it fails.
class SplitInThread {
public:
  SplitInThread(SplitContext& context, platform::TextReader& source, ColumnWorkFiles& work,
                platform::GrowingFile& left, platform::GrowingFile& right, SceneClock* clock)
      : settings_(context.settings) {
    context.bodyStarted = [this] { Hand(); };
    if (clock != nullptr) context.timing = &clock->Feed();
    thread_ = std::thread([&, this, clock] {
      try {
        result_ = SplitColumns(context, source, work.Left(), work.Right());
        if (result_ == SplitResult::completed) work.FinishWriting();
      } catch (...) {
        failure_ = std::current_exception();
      }
      if (clock != nullptr) clock->SplitEnded(!failure_ && result_ == SplitResult::completed);
      left.Finished();
      right.Finished();
      Hand();
    });
  }
  ~SplitInThread() {
    if (thread_.joinable()) thread_.join();
  }
  SplitInThread(const SplitInThread&) = delete;
  SplitInThread& operator=(const SplitInThread&) = delete;

  // The settings where the body begins (the final ones if it has none).
  const ScriptSettings& AtBody() {
    std::unique_lock<std::mutex> lock(mutex_);
    handed_.wait(lock, [this] { return known_; });
    return atBody_;
  }
  // Waits for the end of the split; raises its failure.
  SplitResult Join() {
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return result_;
  }

private:
  void Hand() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (known_) return; // the body began before the split ended
    atBody_ = settings_;
    known_ = true;
    handed_.notify_all();
  }

  const ScriptSettings& settings_;
  std::mutex mutex_;
  std::condition_variable handed_;
  bool known_ = false;
  ScriptSettings atBody_;
  SplitResult result_ = SplitResult::completed;
  std::exception_ptr failure_;
  std::thread thread_;
};

} // namespace

TwoColumnJob::Overlapped TwoColumnJob::SplitAndCompose(platform::TextReader& source,
                                                       platform::TextWriter& out, const Prepare& prepare) {
  StartClock(source);
  work_.Create(output_.outputFolder);
  platform::GrowingFile left;
  platform::GrowingFile right;
  work_.PublishTo(&left, &right);
  // However this ends, the writers forget the two before they go.
  struct Unpublish {
    ColumnWorkFiles& work;
    ~Unpublish() { work.PublishTo(nullptr, nullptr); }
  } unpublish{work_};
  const OutputSettings asChosen = output_;
  Overlapped result;

  // The split thread keeps the settings and output settings of the run; the
  // composer works on copies of them.
  SplitContext context{settings_, split_, output_, scenes_, events_};
  SplitInThread splitter(context, source, work_, left, right, clock_.get());
  ScriptSettings composed = splitter.AtBody();
  OutputSettings output = asChosen;
  prepare(composed, output);
  ComposerState composer;
  HeldNotices notices;
  ComposeContext composing{composed, output, composer, notices, &left, &right, MarginClock(output)};
  std::exception_ptr composeFailure;
  try {
    result.compose = ComposePages(composing, work_.LeftPath(), work_.RightPath(), out);
  } catch (...) {
    composeFailure = std::current_exception();
  }
  result.split = splitter.Join();
  if (result.split == SplitResult::abandoned) {
    work_.Remove();
    return result;
  }
  composer_ = ComposerState{};
  if (!SameLayout(splitter.AtBody(), settings_)) {
    // A dot command in the body changed the pages: compose them again.
    out.Restart();
    output_ = asChosen;
    prepare(settings_, output_);
    result.compose = Compose(out);
    return result;
  }
  if (composeFailure) std::rethrow_exception(composeFailure);
  notices.TellTo(events_);
  // The settings as Compose leaves them: the composer's copy, with what
  // only the split counts.
  composed.encoding = settings_.encoding;
  composed.sceneNumber = settings_.sceneNumber;
  settings_ = composed;
  const std::uint64_t splitLines = output_.progressCount - asChosen.progressCount;
  output_ = output;
  output_.progressCount += splitLines;
  composer_ = composer;
  result.compose = FinishCompose(result.compose, out);
  return result;
}

} // namespace formatter
