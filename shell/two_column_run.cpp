/*
 * Drives the two-column output as a set of steps that RunOutputs calls back: options, their
 * acceptance, the destination, then the making. The first output splits the script into work
 * files, and later ones compose from those files again. A changed script or other revision marks
 * discard them and force a new split. Settings, split state and scenes live in ProgramState and
 * are shared by reference with the job, so a reset made here is what the job sees next.
 */
#include "shell/two_column_run.h"

#include <cerrno>
#include <memory>

#include "formatter/revision_diff.h"
#include "formatter/two_column_job.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "shell/script_check.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

// Shared by the driver's base, the progress box and the area cleared after the options; the part
// counter in Make is placed from it too, at row 16.
constexpr int kBoxRow = 10;

class TwoColumnRun final : public OutputDriver {
public:
  explicit TwoColumnRun(ProgramState& state)
      : OutputDriver(kBoxRow, "two-column"), state_(state), ui_(state.ui), tk_(state.ui.tk),
        output_(state.output), events_(state.ui, state.output),
        job_(state.settings, state.split, state.output, state.scenes, events_) {
    // Timed beside the split, for the margin (F2) and the note at the end.
    job_.KeepTime({});
  }

  void Run();

private:
  bool RunOptions() override;
  bool AcceptOptions() override;
  DestinationRequest Destination() override;
  formatter::OutputResult Make(platform::TextWriter& out) override;
  void Cleanup() override { job_.RemoveWorkFiles(); }
  const formatter::ScriptWarnings* Warnings() override { return &state_.split.warnings; }
  std::string CompletedNote() override { return job_.RunningTime(); }
  void Remember(formatter::Destination printTo) override;
  void DiskPdf(bool on) override;
  bool TakesChangedSource() const override { return true; }
  // The changed script is split anew into fresh work files, from the
  // settings a script starts with.
  void SourceChanged() override { SplitAfresh(); }
  // Only the two source names survive; settings, scenes and everything else the earlier split
  // gathered go back to their defaults, so that nothing read from the old text leaks into the new
  // pass. The paper has to be set again because the fresh state replaces the warnings as well.
  void SplitAfresh() {
    formatter::SplitState fresh;
    fresh.sourcePath = state_.split.sourcePath;
    fresh.sourceName = state_.split.sourceName;
    state_.split = std::move(fresh);
    SetWarningPaper(state_.split.warnings, pdf::DefaultPaper());
    state_.settings = formatter::ScriptSettings{};
    state_.scenes.Clear();
    job_.RemoveWorkFiles();
    splitAgain_ = true;
  }

  // Two null pointers are equal, so two runs without marks need no new split; one null and one set
  // differ. Separately read marks count as the same when their files match.
  static bool SameMarks(const std::shared_ptr<const formatter::RevisedLines>& a,
                        const std::shared_ptr<const formatter::RevisedLines>& b) {
    return a == b || (a && b && a->files == b->files);
  }

  ProgramState& state_;
  ScreenContext& ui_;
  ToolkitState& tk_;
  formatter::OutputSettings& output_;
  // Must stay declared before job_, which is constructed with a reference to it.
  ScreenRunEvents events_;
  formatter::TwoColumnJob job_;
  int keptCopies_ = 1; // the copies chosen, while a disk PDF is made of one
  bool splitAgain_ = false; // the script changed since its work files were made
  bool splitMade_ = false;
  std::shared_ptr<const formatter::RevisedLines> splitMarks_; // the marks in the work files
};

// Sets the defaults first, then lays the remembered options over them, so that a first run and a
// later one both start from a fully defined state.
void TwoColumnRun::Run() {
  output_.titleDoubleSpacing = true;
  output_.copies = 1;
  output_.startPage = 1;
  output_.stopPage = 999;
  output_.pauseBetweenPages = false;
  output_.printTo = formatter::Destination::printer;
  output_.printerPort = "LPT1";
  output_.timingMargin = false;
  if (const auto& kept = state_.remembered.twoColumn; kept.options) {
    const formatter::OutputSettings& k = *kept.options;
    output_.printTo = k.printTo;
    output_.copies = k.copies;
    output_.pauseBetweenPages = k.pauseBetweenPages;
    output_.printerPort = k.printerPort;
    output_.timingMargin = k.timingMargin;
    output_.watermark = k.watermark;
    // A page range and an older script to compare with make sense only for the script they were
    // chosen for; with another source the range stays 1 to 999.
    if (kept.sourcePath == state_.files.sourcePath) {
      output_.startPage = k.startPage;
      output_.stopPage = k.stopPage;
      output_.revisedFrom = k.revisedFrom;
    }
  }
  state_.split.sourcePath = state_.files.sourcePath;
  state_.split.sourceName = state_.files.sourceName;
  SetWarningPaper(state_.split.warnings, pdf::DefaultPaper());
  RunOutputs(state_, *this);
}

// The destination comes from the caller and overrides the one in output_, which is copied whole
// just before.
void TwoColumnRun::Remember(formatter::Destination printTo) {
  auto& kept = state_.remembered.twoColumn;
  kept.options = output_;
  kept.options->printTo = printTo;
  kept.sourcePath = state_.files.sourcePath;
}

// Calls come in pairs: with 3 copies chosen, on saves 3 and sets 1, and off restores 3. A second
// on without an off between them would save the 1.
void TwoColumnRun::DiskPdf(bool on) {
  if (on) {
    keptCopies_ = output_.copies;
    output_.copies = 1;
  } else {
    output_.copies = keptCopies_;
  }
}

// The screen runs twice with the same values: a refresh pass whose result is ignored, then the
// pass for the user, whose result decides.
bool TwoColumnRun::RunOptions() {
  state_.split.headingMarkerWritten = false;
  state_.split.blockStart = true;
  output_.skipping = false;
  const int firstPage = state_.settings.firstPageNumber;
  RunTwoColumnOptions(ui_, state_.options, output_, firstPage,
                      {.row = 3, .col = 21, .pass = OptionPass::refresh});
  return RunTwoColumnOptions(ui_, state_.options, output_, firstPage,
                             {.row = 3, .col = 21, .pass = OptionPass::user});
}

bool TwoColumnRun::AcceptOptions() {
  // Equal pages are accepted: 5 to 5 is a range of one page, while 5 to 4 is refused with a
  // notice.
  if (output_.stopPage < output_.startPage) {
    events_.Notice(formatter::NoticeKind::stopBeforeStart, formatter::kStopBeforeStart);
    return false;
  }
  // The split names the script's first file by its path.
  if (!ReadRevisionMarks(state_, output_.revisedFrom, state_.files.sourcePath, output_.revisedLines,
                         output_.revisionLabel))
    return false;
  // The marks travel in the work files: other marks (another older script,
  // or one changed since) need the script split again, read from its name
  // as after an edit.
  if (splitMade_ && !SameMarks(output_.revisedLines, splitMarks_)) {
    // The reader was used by the earlier split, so it is closed and opened again to start from the
    // first line.
    state_.source.Close();
    if (!state_.source.Open(state_.files.sourceDiskPath))
      platform::RaiseIoError(errno, false, platform::place::openSource, state_.files.sourceDiskPath);
    SplitAfresh();
  }
  ClearArea(tk_, kBoxRow, kBoxRow + 1, 23, 60);
  output_.skipping = output_.startPage != 1;
  return true;
}

DestinationRequest TwoColumnRun::Destination() {
  return {.printTo = output_.printTo,
          .port = output_.printerPort,
          .kind = output::Kind::twoColumn,
          .prompt = "Two-column file to be created from " + state_.files.sourceName + ":",
          .chosen = &output_.printTo,
          .chained = &state_.split.chainedFiles};
}

formatter::OutputResult TwoColumnRun::Make(platform::TextWriter& out) {
  const bool screen = output_.printTo == formatter::Destination::screen;
  // A repeated output normally skips the split; splitAgain_ overrides that after SplitAfresh has
  // removed the work files.
  const bool split = !output_.anotherRun || splitAgain_;
  if (!(screen && !split)) {
    ShowProgressBox(ui_, kBoxRow, 23,
                    screen ? kPreparingScreenFile
                           : "Folioframe is now processing " + state_.files.sourceName);
    if (split) {
      splitAgain_ = false;
      splitMade_ = true;
      // Records which marks go into the work files, for AcceptOptions to compare with those of the
      // next output.
      splitMarks_ = output_.revisedLines;
      // The first output of the source splits it into the work files, which
      // the outputs after it reuse.
      ShowLinesBox(ui_, output_);
      output_.progressCount = 0;
      WriteAt(tk_, kBoxRow + 6, 3, std::to_string(output_.progressCount + 1), 2);
      state_.split.outputPath = DiskOutputPath(state_);
      if (job_.Split(state_.source) == formatter::SplitResult::abandoned) return {formatter::OutputEnd::failed};
    }
  } else {
    ShowLinesBox(ui_, output_);
  }
  const formatter::OutputResult result = formatter::ResultOf(job_.Compose(out));
  // The screen's next output starts from the first page again.
  if (screen && result.end == formatter::OutputEnd::nothingToPrint) output_.startPage = 1;
  return result;
}

} // namespace

// The run object lives for this one call, so its split flags and kept copies start anew each time,
// while the remembered options stay in state.
void RunTwoColumnOutput(ProgramState& state) {
  TwoColumnRun(state).Run();
}

} // namespace shell
