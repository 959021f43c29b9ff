/*
 * Drives the interactive listing of a script's scenes in sorted order. Run fills the options in
 * the program state and hands the object to RunOutputs, which works through the overridden
 * methods: options, their check, the destination, then Make. Make splits and composes the script
 * once into data_ and lists from that, so a further output skips the preparation while data_ stays
 * prepared. Options and run flags share state.output, which the option screen, the preparation and
 * the listing all use.
 */
#include "shell/scene_sort_driver.h"

#include "scenesort/scene_index.h"
#include "scenesort/scene_listing.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "shell/script_check.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

// The listing shows the "Lines" box for every copy and, on a disk, the
// "Printing" box, which the shared events leave out in scene-sort mode for
// the sake of the preparation's composer.
class ListingEvents : public ScreenRunEvents {
public:
  ListingEvents(ScreenContext& ui, formatter::OutputSettings& output)
      : ScreenRunEvents(ui, output), ui_(ui), output_(output) {}

  void CopyStarted(bool printingOn, const std::string& unit, int start, int current) override {
    ShowLinesBox(ui_, output_);
    ScreenRunEvents::CopyStarted(printingOn, unit, start, current);
    if (printingOn && output_.printTo == formatter::Destination::disk)
      ShowProgressBox(ui_, ui_.boxRow + 7, 14, "Printing");
  }

private:
  ScreenContext& ui_;
  formatter::OutputSettings& output_;
};

// The screen rows used below hang on this one: AcceptOptions clears rows 12 and 13, and Prepare
// writes its number on row 18.
constexpr int kBoxRow = 12;

// Lives for one entry from the main menu and holds references into the program state, which must
// outlive it. Notices and the preparation report through events_, the listing through
// listingEvents_.
class SceneSortRun final : public OutputDriver {
public:
  explicit SceneSortRun(ProgramState& state)
      : OutputDriver(kBoxRow, "sorted scene"), state_(state), ui_(state.ui), tk_(state.ui.tk),
        output_(state.output), events_(state.ui, state.output), listingEvents_(state.ui, state.output) {}

  void Run();

private:
  bool RunOptions() override;
  bool AcceptOptions() override;
  DestinationRequest Destination() override;
  formatter::OutputResult Make(platform::TextWriter& out) override;
  void Cleanup() override { data_.Reset(); }
  void Remember(formatter::Destination printTo) override;
  void DiskPdf(bool on) override;
  const formatter::ScriptWarnings* Warnings() override { return &state_.split.warnings; }
  bool Prepare();

  ProgramState& state_;
  ScreenContext& ui_;
  ToolkitState& tk_;
  formatter::OutputSettings& output_;
  ScreenRunEvents events_;
  ListingEvents listingEvents_;
  scenesort::SceneSortData data_; // owns the composed text and the record file
  int keptCopies_ = 1;            // the copies chosen, while a disk PDF is made of one
};

// Sets defaults first, then lays the remembered options over them field by field, because output_
// also carries flags of the run that must not come back from an earlier one. After pages 10 to 20
// of one script, another script starts with 1 to 999 but keeps the lines per scene and the copies.
void SceneSortRun::Run() {
  ClearScreen(tk_);
  output_.linesPerScene = 5;
  output_.printTo = formatter::Destination::printer;
  output_.sortCopies = 1;
  output_.printerPort = "LPT1";
  output_.pauseBetweenPages = false;
  output_.separateGroupPages = false;
  output_.startPage = 1;
  output_.stopPage = 999;
  if (const auto& kept = state_.remembered.sceneSort; kept.options) {
    const formatter::OutputSettings& k = *kept.options;
    output_.printTo = k.printTo;
    output_.linesPerScene = k.linesPerScene;
    output_.sortCopies = k.sortCopies;
    output_.printerPort = k.printerPort;
    output_.pauseBetweenPages = k.pauseBetweenPages;
    output_.separateGroupPages = k.separateGroupPages;
    if (kept.sourcePath == state_.files.sourcePath) {
      output_.startPage = k.startPage;
      output_.stopPage = k.stopPage;
    }
  }
  // The split state must know its source and the paper for its warnings before RunOutputs, since
  // Prepare passes it on as it stands.
  state_.split.sourcePath = state_.files.sourcePath;
  state_.split.sourceName = state_.files.sourceName;
  SetWarningPaper(state_.split.warnings, pdf::DefaultPaper());
  RunOutputs(state_, *this);
}

// Two passes over the same screen position: the first with the refresh pass, the second with the
// user's, whose result is the answer.
bool SceneSortRun::RunOptions() {
  output_.skipping = false;
  // The number the user chooses is in sortCopies; the general copies field is put back to 1 before
  // each showing.
  output_.copies = 1;
  RunSceneSortOptions(ui_, state_.options, output_, {.row = 3, .col = 17, .pass = OptionPass::refresh});
  return RunSceneSortOptions(ui_, state_.options, output_, {.row = 3, .col = 17, .pass = OptionPass::user});
}

// Equal pages are accepted: 5 to 5 lists one page, while 5 to 4 gives the notice and returns
// false. The bell rings only when this is a further output.
bool SceneSortRun::AcceptOptions() {
  if (output_.stopPage < output_.startPage) {
    if (output_.anotherRun) RingBell(tk_);
    events_.Notice(formatter::NoticeKind::stopBeforeStart, formatter::kStopBeforeStart);
    return false;
  }
  ClearArea(tk_, kBoxRow, kBoxRow + 1, 24, 62);
  return true;
}

// `chosen` and `chained` point into the program state, not at locals, so they stay valid after
// this returns.
DestinationRequest SceneSortRun::Destination() {
  // The box of a screen file is shown once the sort begins.
  return {.printTo = output_.printTo,
          .port = output_.printerPort,
          .kind = output::Kind::sceneSort,
          .prompt = "Sorted disk file to be created from " + state_.files.sourceName + ":",
          .preparingBox = false,
          .chosen = &output_.printTo,
          .chained = &state_.split.chainedFiles};
}

// Stores the whole settings, though Run takes back only the options. The destination comes from
// the argument, which may differ from the one in output_.
void SceneSortRun::Remember(formatter::Destination printTo) {
  auto& kept = state_.remembered.sceneSort;
  kept.options = output_;
  kept.options->printTo = printTo;
  kept.sourcePath = state_.files.sourcePath;
}

// Calls must come in pairs, on and then off: 3 copies become 1 and then 3 again. A second "on" in
// between would save the 1 as the user's choice.
void SceneSortRun::DiskPdf(bool on) {
  if (on) {
    keptCopies_ = output_.sortCopies;
    output_.sortCopies = 1;
  } else {
    output_.sortCopies = keptCopies_;
  }
}

// The script split and composed into the composed text, its scenes recorded.
bool SceneSortRun::Prepare() {
  state_.split.blockStart = true;
  output_.titleDoubleSpacing = true;
  ShowLinesBox(ui_, output_);
  WriteAt(tk_, kBoxRow + 6, 3, std::to_string(output_.progressCount + 1), 2);
  // Set here and not in Run, because the destination is chosen only after the options.
  state_.split.outputPath = DiskOutputPath(state_);
  scenesort::PrepareContext context{state_.settings, state_.split, output_, events_};
  // Reads the script from the open source and fills data_. A result other than completed makes
  // Make report a failed output.
  return scenesort::PrepareSceneSort(context, state_.source, data_) == scenesort::PrepareResult::completed;
}

// The first output prepares and lists; later ones go straight to the listing while data_ is
// prepared, so changed copies or pages need no new split.
formatter::OutputResult SceneSortRun::Make(platform::TextWriter& out) {
  if (output_.printTo == formatter::Destination::screen)
    ShowPreparingScreenFile(state_);
  else
    ShowStatusBox(state_, "Folioframe is now sorting " + state_.files.sourceName);
  // The notice or the warning of a failed preparation was given; nothing is
  // left to list.
  if (!data_.prepared && !Prepare()) return {formatter::OutputEnd::failed};
  // The listing gets its own events object so that its boxes appear, which events_ would leave
  // out.
  scenesort::ListingContext listing{state_.settings, output_, listingEvents_};
  return scenesort::ResultOf(scenesort::RunSceneSortOutput(listing, data_, out));
}

} // namespace

// The source must be open and the selected files set, as Run and Prepare use both. The temporary
// object lasts until Run returns and takes the composed text and the record file with it.
void RunSceneSort(ProgramState& state) {
  SceneSortRun(state).Run();
}

} // namespace shell
