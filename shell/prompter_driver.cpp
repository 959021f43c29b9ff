#include "shell/prompter_driver.h"

#include "prompter/live_script.h"
#include "prompter/prompter_run.h"
#include "screens/live_prompter.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "shell/script_check.h"
#include "toolkit/console.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

constexpr int kBoxRow = 14;

class PrompterRun final : public OutputDriver {
public:
  explicit PrompterRun(ProgramState& state)
      : OutputDriver(kBoxRow, "prompter"), state_(state), ui_(state.ui), output_(state.output),
        events_(state.ui, state.output) {}

  void Run();

private:
  bool RunOptions() override;
  bool AcceptOptions() override;
  DestinationRequest Destination() override;
  formatter::OutputResult Make(platform::TextWriter& out) override;
  std::function<void()> ViewerAction() override {
    return [this] { RunLive(); };
  }
  // The live prompter on the script and options of the screen file shown.
  void RunLive();
  const formatter::ScriptWarnings* Warnings() override { return checked_ ? &check_.warnings : nullptr; }
  void Remember(formatter::Destination printTo) override;
  void DiskPdf(bool on) override;
  // Every output reads the script from its name; only its check is made
  // again.
  bool TakesChangedSource() const override { return true; }
  void SourceChanged() override {
    check_ = formatter::SplitState{};
    checked_ = false;
  }

  ProgramState& state_;
  ScreenContext& ui_;
  formatter::OutputSettings& output_; // the run flags; the options are options_
  ScreenRunEvents events_;
  prompter::PrompterSettings options_; // the defaults, for this entry only
  prompter::PrompterHeader header_;    // the header pass is made once per entry
  // The prompter reads the script in passes of its own: a check pass of the
  // first output finds what the split would warn of.
  formatter::SplitState check_;
  bool checked_ = false;
  int keptCopies_ = 1; // the copies chosen, while a disk PDF is made of one
};

void PrompterRun::Run() {
  if (const auto& kept = state_.remembered.prompter; kept.options) {
    const int start = options_.startScene, stop = options_.stopScene;
    options_ = *kept.options;
    if (kept.sourcePath != state_.files.sourcePath) {
      options_.startScene = start;
      options_.stopScene = stop;
    }
  }
  RunOutputs(state_, *this);
}

void PrompterRun::Remember(formatter::Destination printTo) {
  auto& kept = state_.remembered.prompter;
  kept.options = options_;
  kept.options->printTo = printTo;
  kept.sourcePath = state_.files.sourcePath;
}

void PrompterRun::DiskPdf(bool on) {
  if (on) {
    keptCopies_ = options_.copies;
    options_.copies = 1;
    options_.printTo = formatter::Destination::pdf;
  } else {
    options_.copies = keptCopies_;
    options_.printTo = formatter::Destination::disk;
  }
}

bool PrompterRun::RunOptions() {
  // The offset comes from the header, so option screens shown after an output can use what that
  // output's header pass found.
  const int offset = header_.firstSceneOffset;
  RunPrompterOptions(ui_, state_.options, options_, offset,
                     {.row = 3, .col = 15, .pass = OptionPass::refresh});
  // Only this pass reports whether the user acted; the result of the refresh pass is dropped.
  return RunPrompterOptions(ui_, state_.options, options_, offset,
                            {.row = 3, .col = 15, .pass = OptionPass::user});
}

bool PrompterRun::AcceptOptions() {
  if (options_.stopScene < options_.startScene) {
    RingBell(ui_.tk);
    events_.Notice(formatter::NoticeKind::stopBeforeStart, formatter::kStopBeforeStart);
    return false;
  }
  // The output pass names the script's first file by the path it reads.
  return ReadRevisionMarks(state_, options_.revisedFrom, state_.files.sourceDiskPath, options_.revisedLines,
                           options_.revisionLabel);
}

DestinationRequest PrompterRun::Destination() {
  // The PDF outputs of the run carry the screen's watermark.
  state_.output.watermark = options_.watermark;
  return {.printTo = options_.printTo,
          .port = options_.printerPort,
          .kind = output::Kind::prompter,
          .prompt = "Prompter file to be created from " + state_.files.sourceName + ":",
          .chosen = &options_.printTo,
          .chained = &header_.chainedFiles};
}

formatter::OutputResult PrompterRun::Make(platform::TextWriter& out) {
  const bool screen = output_.printTo == formatter::Destination::screen;
  ShowStatusBox(state_,
                screen ? kPreparingScreenFile : "Folioframe is now processing " + state_.files.sourceName);
  ShowLinesBox(ui_, output_);
  if (!checked_) {
    check_.sourcePath = state_.files.sourcePath;
    check_.sourceName = state_.files.sourceName;
    checked_ = CheckScriptSource(state_.files.sourceDiskPath, pdf::DefaultPaper(), check_);
  }
  prompter::PrompterContext context{state_.settings, options_, header_, output_.outputName, events_,
                                    DiskOutputPath(state_)};
  const formatter::OutputResult result =
      prompter::ResultOf(prompter::RunPrompterOutput(context, state_.files.sourceDiskPath, out));
  // Back to the option screen with nothing written: the header pass is made.
  if (result.end == formatter::OutputEnd::optionsAgain) output_.anotherRun = true;
  return result;
}

void PrompterRun::RunLive() {
  prompter::LiveSource source;
  source.lineSpacing = options_.lineSpacing;
  // The output just shown read the same source, chains and all.
  if (!source.Load(state_.files.sourceDiskPath, formatter::SilentEvents())) return;
  screens::LivePrompterOptions live;
  // Scene 1, the plain beginning, is passed as 0, so no start scene is asked for; 3 stays 3.
  live.startScene = options_.startScene > 1 ? options_.startScene : 0;
  platform::TextDevice& device = *ui_.tk.device;
  screens::RunLivePrompter(device.Port(), source, live, [&device](int signo) { device.Terminate(signo); });
}

} // namespace

void RunPrompter(ProgramState& state) {
  PrompterRun(state).Run();
}

} // namespace shell
