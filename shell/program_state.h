// The state of the interactive program: what the screens draw with, the
// files chosen, the settings of the run in progress, and the outputs the
// drivers write, in one struct that the main loop hands to every function of
// the main menu (and a test builds for one step).
//
// The outputs live here rather than with a driver so that the exit handler
// can reach them on every end of the program.
#pragma once

#include <optional>

#include "formatter/script_settings.h"
#include "output/output.h"
#include "platform/system/fatal_error.h"
#include "platform/text/text_file.h"
#include "platform/system/temp_files.h"
#include "prompter/prompter_settings.h"
#include "screens/file_selection.h"
#include "screens/option_screens.h"
#include "screens/printer_wait.h"
#include "screens/screen_context.h"
#include "screens/screen_file_viewer.h"

namespace shell {

// The options and destination an output of each kind was last started with
// in the session; the next output of that kind starts from them. The page
// and scene ranges belong to one script: they come back for the same one.
struct RememberedOptions {
  template <class Options>
  struct Kept {
    std::optional<Options> options;
    std::string sourcePath; // of the script they were chosen for
  };
  Kept<formatter::OutputSettings> twoColumn;
  Kept<formatter::OutputSettings> sceneSort;
  Kept<prompter::PrompterSettings> prompter;
  Kept<formatter::OutputSettings> printExisting; // copies, pause and port
};

struct ProgramState {
  explicit ProgramState(toolkit::ToolkitState& tk) : ui(tk) {}
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  screens::ScreenContext ui;
  screens::SelectedFiles files;
  screens::OptionScreenState options; // leaveToMenu is options.leaveToMenu
  screens::ScreenFileViewer viewer;
  int mainChoice = 1;
  RememberedOptions remembered; // for the whole session

  // Reset at the start of every pass of the main loop.
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  platform::TextReader source; // opened by SelectSourceFile

  // The output: the printer, a disk file or the screen file.
  output::Output out;
  screens::PrinterPortWait portWait{ui, output}; // while the port takes nothing
  toolkit::SavedScreen destinationScreen; // the screen under the destination questions and the viewer

  // Said on the main menu the first time it is shown: the files of earlier
  // runs that start-up removed.
  std::string leftoverNotice;

  // The manual is shown as help: its own F1 opens nothing more.
  bool showingManual = false;

  // Set when the program ends on a fatal error, before the exit chain runs.
  std::optional<platform::FatalError> fatalError;

  // Closes and deletes the screen file, if there is one.
  void DiscardScreenFile() {
    if (viewer.boundPath == out.ScreenFilePath()) viewer.file.Close();
    out.DiscardScreenFile();
  }
};

} // namespace shell
