#include "formatter/two_column_job.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "formatter/output_layer.h"

namespace formatter {

SplitResult TwoColumnJob::Split(platform::TextReader& source) {
  work_.Create();
  SplitContext context{settings_, split_, output_, scenes_, events_};
  const SplitResult result = SplitColumns(context, source, work_.Left(), work_.Right());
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

} // namespace

TwoColumnJob::Overlapped TwoColumnJob::SplitAndCompose(platform::TextReader& source,
                                                       platform::TextWriter& out, const Prepare& prepare) {
  work_.Create();
  platform::GrowingFile left;
  platform::GrowingFile right;
  work_.PublishTo(&left, &right);
  // However this ends, the writers forget the two before they go.
  struct Unpublish {
    ColumnWorkFiles& work;
    ~Unpublish() { work.PublishTo(nullptr, nullptr); }
  } unpublish{work_};
  const OutputSettings asChosen = output_;

  std::mutex mutex;
  std::condition_variable bodyReady;
  bool bodyKnown = false;
  ScriptSettings atBody;
  Overlapped result;
  std::exception_ptr splitFailure;
  SplitContext context{settings_, split_, output_, scenes_, events_};
  context.bodyStarted = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    atBody = settings_;
    bodyKnown = true;
    bodyReady.notify_all();
  };
  std::thread splitter;
  struct Join {
    std::thread& thread;
    ~Join() {
      if (thread.joinable()) thread.join();
    }
  } join{splitter};
  splitter = std::thread([&] {
    try {
      result.split = SplitColumns(context, source, work_.Left(), work_.Right());
      if (result.split == SplitResult::completed) work_.FinishWriting();
    } catch (...) {
      splitFailure = std::current_exception();
    }
    left.Finished();
    right.Finished();
    std::lock_guard<std::mutex> lock(mutex);
    if (!bodyKnown) atBody = settings_; // no body: the settings are final
    bodyKnown = true;
    bodyReady.notify_all();
  });

  // The split thread keeps the settings and output settings of the run; the
  // composer works on copies of them.
  ScriptSettings composed;
  {
    std::unique_lock<std::mutex> lock(mutex);
    bodyReady.wait(lock, [&] { return bodyKnown; });
    composed = atBody;
  }
  OutputSettings output = asChosen;
  prepare(composed, output);
  ComposerState composer;
  HeldNotices notices;
  ComposeContext composing{composed, output, composer, notices, &left, &right};
  std::exception_ptr composeFailure;
  try {
    result.compose = ComposePages(composing, work_.LeftPath(), work_.RightPath(), out);
  } catch (...) {
    composeFailure = std::current_exception();
  }
  splitter.join();
  if (splitFailure) std::rethrow_exception(splitFailure);
  if (result.split == SplitResult::abandoned) {
    work_.Remove();
    return result;
  }
  composer_ = ComposerState{};
  if (!SameLayout(atBody, settings_)) {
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
