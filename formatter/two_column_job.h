// One two-column run of a script: the split into work files once, then any
// number of outputs composed from them.
//
// The interactive driver and the batch mode both work through this: they
// choose the destination and open the output; the job splits, composes and
// finishes the bytes, and owns the work files until the run ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formatter/column_work_files.h"
#include "formatter/compose.h"
#include "formatter/run_events.h"
#include "formatter/scene_clock.h"
#include "formatter/script_settings.h"
#include "formatter/split.h"
#include "platform/text/text_file.h"

namespace formatter {

class TwoColumnJob {
public:
  TwoColumnJob(ScriptSettings& settings, SplitState& split, OutputSettings& output, SceneTable& scenes,
               RunEvents& events)
      : settings_(settings), split_(split), output_(output), scenes_(scenes), events_(events) {}

  // Creates fresh work files in the current directory and splits the open
  // source into them. After a chain error the work files are gone already.
  SplitResult Split(platform::TextReader& source);
  bool HasWorkFiles() const { return work_.Exist(); }

  // Composes one output (every copy) into `out`, then sends what ends it: the
  // printer's end codes and, if printing was abandoned, a form feed.
  ComposeResult Compose(platform::TextWriter& out);

  void RemoveWorkFiles() { work_.Remove(); }

  // From the next split on, the script is also timed with `options` as it
  // is split: for the timing margin of the outputs whose settings ask for it
  // (OutputSettings::timingMargin), and for RunningTime.
  void KeepTime(const TimingOptions& options) { timed_ = options; }
  // "Running time 0:38, target 0:30: 0:08 over" once the script is timed;
  // empty when it is not, or could not be.
  std::string RunningTime();

  // Split and Compose at once, for one output to a file that can start over
  // (TextWriter::CanRestart) in a run whose events are notices only (the
  // batch mode). The split runs in a thread of its own and the pages are
  // composed from the work files as they grow, with the script's settings
  // as they stand where its body begins: the dot commands that shape pages
  // come before it. Should one after it change them, the file is composed
  // again from the complete work files once the split is done, so the bytes
  // are always those of Split and then Compose. `prepare` fits the output
  // settings to the script's before each composing. The composer's notices
  // are told after the split's.
  struct Overlapped {
    SplitResult split = SplitResult::completed;
    ComposeResult compose = ComposeResult::done;
  };
  using Prepare = std::function<void(const ScriptSettings&, OutputSettings&)>;
  Overlapped SplitAndCompose(platform::TextReader& source, platform::TextWriter& out, const Prepare& prepare);

private:
  void StartClock(const platform::TextReader& source);
  SceneClock* MarginClock(const OutputSettings& output) const {
    return output.timingMargin ? clock_.get() : nullptr;
  }
  ComposeResult FinishCompose(ComposeResult result, platform::TextWriter& out);

  ScriptSettings& settings_;
  SplitState& split_;
  OutputSettings& output_;
  SceneTable& scenes_;
  RunEvents& events_;
  ComposerState composer_;
  ColumnWorkFiles work_;
  std::optional<TimingOptions> timed_;
  std::unique_ptr<SceneClock> clock_;
};

} // namespace formatter
