#include "shell/scene_sort_driver.h"

#include "scenesort/scene_index.h"
#include "scenesort/scene_listing.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;
using scenesort::ListingResult;

namespace {

// The listing shows the "Lines" box for every copy and, on a disk, the
// "Printing" box, which the shared events leave out in scene-sort mode for
// the sake of the preparation's composer.
class ListingEvents : public ScreenRunEvents {
public:
  ListingEvents(ScreenContext& ui, formatter::OutputSettings& output)
      : ScreenRunEvents(ui, output), ui_(ui), o_(output) {}

  void CopyStarted(bool printingOn, const std::string& unit, int start, int current) override {
    ShowLinesBox(ui_, o_);
    ScreenRunEvents::CopyStarted(printingOn, unit, start, current);
    if (printingOn && o_.printTo == formatter::Destination::disk)
      ShowProgressBox(ui_, o_.boxRow + 7, 14, "Printing");
  }

private:
  ScreenContext& ui_;
  formatter::OutputSettings& o_;
};

class SceneSortRun {
public:
  explicit SceneSortRun(ProgramState& state)
      : p_(state), ui_(state.ui), tk_(state.ui.tk), o_(state.output), events_(state.ui, state.output),
        listingEvents_(state.ui, state.output) {}

  void Run();

private:
  enum class Pass { again, done };

  Pass OptionsPass();
  bool OpenDestination(bool& showAgain);
  bool Prepare();
  platform::TextWriter& Out();
  void DropOutput();

  ProgramState& p_;
  ScreenContext& ui_;
  ToolkitState& tk_;
  formatter::OutputSettings& o_;
  ScreenRunEvents events_;
  ListingEvents listingEvents_;
  scenesort::SceneSortData data_; // owns the composed text and the record file
};

void SceneSortRun::Run() {
  ClearScreen(tk_);
  o_.linesPerScene = 5;
  o_.printTo = formatter::Destination::printer;
  o_.sortCopies = 1;
  o_.printerPort = "LPT1";
  o_.pauseBetweenPages = false;
  o_.separateGroupPages = false;
  o_.startPage = 1;
  o_.stopPage = 999;
  o_.anotherRun = false;
  o_.screenFileReady = false;
  p_.split.sourcePath = p_.files.sourcePath;
  p_.split.sourceName = p_.files.sourceName;
  while (OptionsPass() == Pass::again) {
  }
  ClearScreen(tk_);
  p_.printer.Close();
  p_.disk.Discard();
  p_.DiscardScreenFile();
  data_.Reset();
}

platform::TextWriter& SceneSortRun::Out() {
  if (o_.printTo == formatter::Destination::printer) return p_.printer;
  if (o_.printTo == formatter::Destination::screen) return p_.screenOut;
  return p_.disk.Writer();
}

void SceneSortRun::DropOutput() {
  if (o_.printTo == formatter::Destination::printer) p_.printer.Close();
  if (o_.printTo == formatter::Destination::screen) {
    o_.screenFileReady = false;
    p_.DiscardScreenFile();
  }
  p_.disk.Discard();
}

bool SceneSortRun::OpenDestination(bool& showAgain) {
  // The screen file of a listing is made only once the preparation is done.
  return shell::OpenDestination(p_, o_.printTo, o_.printerPort, "SRT",
                                "Sorted disk file to be created from " + p_.files.sourceName + ":", false,
                                showAgain);
}

// The script split and composed into the composed text, its scenes recorded.
bool SceneSortRun::Prepare() {
  p_.split.blockStart = true;
  o_.titleDoubleSpacing = true;
  ShowLinesBox(ui_, o_);
  WriteAt(tk_, o_.boxRow + 6, 3, std::to_string(o_.progressCount + 1), 2);
  scenesort::PrepareContext context{p_.settings, p_.split, o_, events_};
  return scenesort::PrepareSceneSort(context, p_.source, data_) == scenesort::PrepareResult::completed;
}

SceneSortRun::Pass SceneSortRun::OptionsPass() {
  o_.skipping = o_.abandonRequested = false;
  o_.copies = 1;
  o_.boxRow = 12;
  const int boxRow = o_.boxRow;
  ClearScreen(tk_);
  ShowOptionHelp(ui_, p_.files.sourcePath, boxRow);
  bool chosen = false;
  RunSceneSortOptions(ui_, p_.options, o_, chosen, 3, 17, true);
  RunSceneSortOptions(ui_, p_.options, o_, chosen, 3, 17, false);
  if (chosen) {
    o_.screenFileReady = false;
    p_.DiscardScreenFile();
  }
  if (p_.options.leaveToMenu) return Pass::done;
  ClearArea(tk_, boxRow + 3, boxRow + 3, 1, 80);
  if (o_.stopPage < o_.startPage) {
    if (o_.anotherRun) RingBell(tk_);
    events_.Notice(formatter::NoticeKind::stopBeforeStart, "You're set to STOP printing before you START!");
    return Pass::again;
  }
  ClearArea(tk_, boxRow, boxRow + 1, 24, 62);
  SaveScreen(tk_, p_.destinationScreen, false);

  bool showAgain = false;
  if (!OpenDestination(showAgain)) return Pass::again;
  const bool screen = o_.printTo == formatter::Destination::screen;
  bool nothingWritten = false;
  if (!showAgain) {
    const std::string sorting = "Folioframe is now sorting " + p_.files.sourceName;
    if (screen)
      CreateScreenFile(p_);
    else
      ShowStatusBox(p_, sorting);
    if (!data_.prepared && !Prepare()) {
      // The notice or the warning was given; nothing is left to list.
      DropOutput();
      return Pass::done;
    }
    scenesort::ListingContext listing{p_.settings, o_, listingEvents_};
    const ListingResult result = scenesort::RunSceneSortOutput(listing, data_, Out());
    if (result == ListingResult::stopBeforeStart || result == ListingResult::notPrepared) {
      DropOutput();
      return Pass::again;
    }
    nothingWritten = result == ListingResult::endedBeforeStartPage;
    CloseOutput(p_, screen, nothingWritten);
  }
  if (screen) ShowOrDropScreenFile(p_, nothingWritten);
  if (AskAnother(p_, "sorted scene")) {
    o_.anotherRun = true;
    return Pass::again;
  }
  return Pass::done;
}

} // namespace

void RunSceneSort(ProgramState& state) {
  SceneSortRun(state).Run();
}

} // namespace shell
