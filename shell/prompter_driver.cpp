#include "shell/prompter_driver.h"

#include "prompter/prompter_run.h"
#include "screens/progress_boxes.h"
#include "screens/run_screens.h"
#include "shell/output_steps.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace shell {

using namespace screens;
using namespace toolkit;
using prompter::PrompterResult;

namespace {

class PrompterRun {
public:
  explicit PrompterRun(ProgramState& state)
      : p_(state), ui_(state.ui), tk_(state.ui.tk), o_(state.output), events_(state.ui, state.output) {}

  void Run();

private:
  enum class Pass { again, done };

  Pass OptionsPass();
  bool OpenDestination(bool& showAgain);
  platform::TextWriter& Out();
  void DropOutput();
  void Cleanup();

  ProgramState& p_;
  ScreenContext& ui_;
  ToolkitState& tk_;
  formatter::OutputSettings& o_; // the run flags; the options are options_
  ScreenRunEvents events_;
  prompter::PrompterSettings options_; // the defaults, for this entry only
  prompter::PrompterHeader header_;    // the header pass is made once per entry
};

void PrompterRun::Run() {
  o_.boxRow = 14;
  o_.anotherRun = false;
  o_.screenFileReady = false;
  while (OptionsPass() == Pass::again) {
  }
  Cleanup();
}

platform::TextWriter& PrompterRun::Out() {
  if (o_.printTo == formatter::Destination::printer) return p_.printer;
  if (o_.printTo == formatter::Destination::screen) return p_.screenOut;
  return p_.disk.Writer();
}

void PrompterRun::DropOutput() {
  if (o_.printTo == formatter::Destination::printer) p_.printer.Close();
  if (o_.printTo == formatter::Destination::screen) {
    o_.screenFileReady = false;
    p_.DiscardScreenFile();
  }
  p_.disk.Discard();
}

void PrompterRun::Cleanup() {
  ClearScreen(tk_);
  p_.source.Close();
  p_.printer.Close();
  p_.disk.Discard();
  p_.DiscardScreenFile();
}

bool PrompterRun::OpenDestination(bool& showAgain) {
  return shell::OpenDestination(p_, options_.printTo, options_.printerPort, "PRM",
                                "Prompter file to be created from " + p_.files.sourceName + ":", true,
                                showAgain);
}

PrompterRun::Pass PrompterRun::OptionsPass() {
  o_.abandonRequested = false;
  const int boxRow = o_.boxRow;
  ClearScreen(tk_);
  ShowOptionHelp(ui_, p_.files.sourcePath, boxRow);
  bool chosen = false;
  RunPrompterOptions(ui_, p_.options, options_, header_.firstSceneOffset, chosen, 3, 15, true);
  RunPrompterOptions(ui_, p_.options, options_, header_.firstSceneOffset, chosen, 3, 15, false);
  if (chosen) {
    o_.screenFileReady = false;
    p_.DiscardScreenFile();
  }
  if (p_.options.leaveToMenu) return Pass::done;
  ClearArea(tk_, boxRow + 3, boxRow + 3, 1, 80);
  if (options_.stopScene < options_.startScene) {
    RingBell(tk_);
    events_.Notice(formatter::NoticeKind::stopBeforeStart, "You're set to STOP printing before you START!");
    return Pass::again;
  }
  SaveScreen(tk_, p_.destinationScreen, false);

  bool showAgain = false;
  if (!OpenDestination(showAgain)) return Pass::again;
  const bool screen = o_.printTo == formatter::Destination::screen;
  bool nothingWritten = false;
  if (!showAgain) {
    ShowStatusBox(p_, screen ? kPreparingScreenFile : "Folioframe is now processing " + p_.files.sourceName);
    ShowLinesBox(ui_, o_);
    prompter::PrompterContext context{p_.settings, options_, header_, o_.outputName, events_};
    const PrompterResult result = prompter::RunPrompterOutput(context, p_.files.sourceDiskPath, Out());
    switch (result) {
    case PrompterResult::stopBeforeStart:
    case PrompterResult::stopBeforeFirstScene:
      // Nothing was written: back to the option screen, the header pass made.
      DropOutput();
      o_.anotherRun = true;
      return Pass::again;
    case PrompterResult::chainError:
    case PrompterResult::pageLengthWarning:
      DropOutput();
      return Pass::done;
    case PrompterResult::startSceneNotReached:
      nothingWritten = true;
      break;
    default:
      break;
    }
    CloseOutput(p_, screen, nothingWritten);
  }
  if (screen) ShowOrDropScreenFile(p_, nothingWritten);
  if (AskAnother(p_, "prompter")) {
    o_.anotherRun = true;
    return Pass::again;
  }
  return Pass::done;
}

} // namespace

void RunPrompter(ProgramState& state) {
  PrompterRun(state).Run();
}

} // namespace shell
