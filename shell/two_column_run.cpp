#include "shell/two_column_run.h"

#include "formatter/two_column_job.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "toolkit/console.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;

namespace {

class TwoColumnRun {
public:
  explicit TwoColumnRun(ProgramState& state)
      : p_(state), ui_(state.ui), tk_(state.ui.tk), o_(state.output), events_(state.ui, state.output),
        job_(state.settings, state.split, state.output, state.scenes, events_) {}

  void Run();

private:
  enum class Pass { again, done };

  Pass OptionsPass();
  // Opens the destination; false sends the user back to the option screen.
  bool OpenDestination(bool& showAgain);
  platform::TextWriter& Out();
  void DropOutput();
  void Cleanup();

  ProgramState& p_;
  ScreenContext& ui_;
  ToolkitState& tk_;
  formatter::OutputSettings& o_;
  ScreenRunEvents events_;
  formatter::TwoColumnJob job_;
};

void TwoColumnRun::Run() {
  o_.titleDoubleSpacing = true;
  o_.copies = 1;
  o_.startPage = 1;
  o_.stopPage = 999;
  o_.pauseBetweenPages = false;
  o_.printTo = formatter::Destination::printer;
  o_.printerPort = "LPT1";
  o_.anotherRun = false;
  o_.screenFileReady = false;
  p_.split.sourcePath = p_.files.sourcePath;
  p_.split.sourceName = p_.files.sourceName;
  while (OptionsPass() == Pass::again) {
  }
}

platform::TextWriter& TwoColumnRun::Out() {
  if (o_.printTo == formatter::Destination::printer) return p_.printer;
  if (o_.printTo == formatter::Destination::screen) return p_.screenOut;
  return p_.disk.Writer();
}

// An output that is not to be kept: nothing of it remains.
void TwoColumnRun::DropOutput() {
  if (o_.printTo == formatter::Destination::printer) p_.printer.Close();
  if (o_.printTo == formatter::Destination::screen) p_.DiscardScreenFile();
  p_.disk.Discard();
}

void TwoColumnRun::Cleanup() {
  ClearScreen(tk_);
  p_.printer.Close();
  p_.disk.Discard();
  job_.RemoveWorkFiles();
  p_.DiscardScreenFile();
}

bool TwoColumnRun::OpenDestination(bool& showAgain) {
  return shell::OpenDestination(p_, o_.printTo, o_.printerPort, "TWO",
                                "Two-column file to be created from " + p_.files.sourceName + ":", true,
                                showAgain);
}

TwoColumnRun::Pass TwoColumnRun::OptionsPass() {
  p_.split.headingMarkerWritten = false;
  o_.skipping = o_.abandonRequested = false;
  p_.split.blockStart = true;
  o_.boxRow = 10;
  const int boxRow = o_.boxRow;
  ClearScreen(tk_);
  ShowOptionHelp(ui_, p_.files.sourcePath, boxRow);
  bool chosen = false;
  RunTwoColumnOptions(ui_, p_.options, o_, p_.settings.firstPageNumber, chosen, 3, 21, true);
  RunTwoColumnOptions(ui_, p_.options, o_, p_.settings.firstPageNumber, chosen, 3, 21, false);
  if (chosen) {
    o_.screenFileReady = false;
    p_.DiscardScreenFile();
  }
  if (p_.options.leaveToMenu) {
    if (o_.anotherRun) Cleanup();
    return Pass::done;
  }
  ClearArea(tk_, boxRow + 3, boxRow + 3, 1, 80);
  if (o_.stopPage < o_.startPage) {
    events_.Notice(formatter::NoticeKind::stopBeforeStart, "You're set to STOP printing before you START!");
    return Pass::again;
  }
  ClearArea(tk_, boxRow, boxRow + 1, 23, 60);
  SaveScreen(tk_, p_.destinationScreen, false);
  o_.skipping = o_.startPage != 1;

  bool showAgain = false;
  if (!OpenDestination(showAgain)) return Pass::again;
  const bool screen = o_.printTo == formatter::Destination::screen;
  bool nothingWritten = false;
  if (!showAgain) {
    if (!(screen && o_.anotherRun)) {
      ShowProgressBox(ui_, boxRow, 23,
                      screen ? kPreparingScreenFile : "Folioframe is now processing " + p_.files.sourceName);
      if (!o_.anotherRun) {
        ShowLinesBox(ui_, o_);
        o_.progressCount = 0;
        WriteAt(tk_, boxRow + 6, 3, std::to_string(o_.progressCount + 1), 2);
        if (job_.Split(p_.source) == formatter::SplitResult::abandoned) {
          DropOutput();
          Cleanup();
          return Pass::done;
        }
      }
    } else {
      ShowLinesBox(ui_, o_);
    }

    const formatter::ComposeResult result = job_.Compose(Out());
    switch (result) {
    case formatter::ComposeResult::stopBeforeFirstPage:
      DropOutput();
      return Pass::again;
    case formatter::ComposeResult::pageLengthWarning:
      DropOutput();
      Cleanup();
      return Pass::done;
    default:
      break;
    }
    nothingWritten = result == formatter::ComposeResult::endedBeforeStartPage;
    CloseOutput(p_, screen, nothingWritten);
  }
  if (screen) {
    if (nothingWritten) o_.startPage = 1;
    ShowOrDropScreenFile(p_, nothingWritten);
  }
  if (AskAnother(p_, "two-column")) {
    o_.anotherRun = true;
    return Pass::again;
  }
  Cleanup();
  return Pass::done;
}

} // namespace

void RunTwoColumnOutput(ProgramState& state) {
  TwoColumnRun(state).Run();
}

} // namespace shell
