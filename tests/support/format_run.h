// Runs the two-column formatter on a script held in a string and returns what
// it wrote: the work files and the output bytes.
#pragma once

#include <string>
#include <vector>

#include "formatter/column_work_files.h"
#include "formatter/compose.h"
#include "formatter/output_layer.h"
#include "formatter/split.h"
#include "support/expected_text.h"
#include "support/recording_events.h"
#include "test_dir.h"

namespace testing_support {

// With neither flag set the output goes to disk. If both are set, DestinationOf lets the printer
// win over the screen.
struct FormatOptions {
  bool printer = false;
  bool screen = false;
  bool sceneSort = false;
  int copies = 1;
  int startPage = 1;
  int stopPage = 999;
};

// Look at `split` before `compose` and `output`: unless the split completed, the composer never
// runs, and those two keep their initial values, `done` and an empty string.
struct FormatRun {
  std::string left; // the work files as the split left them
  std::string right;
  std::string output; // what the composer wrote
  formatter::SplitResult split = formatter::SplitResult::completed;
  formatter::ComposeResult compose = formatter::ComposeResult::done;
  formatter::ScriptSettings settings;
  formatter::OutputSettings output_settings;
  formatter::SceneTable scenes;
  std::vector<std::string> notices;
};

// Runs in the current directory, which must be a scratch directory.
inline FormatRun Format(const std::string& script, const FormatOptions& options = {},
                        const std::string& name = "SCRIPT.ASC") {
  FormatRun run;
  WriteFile(name, script);
  formatter::SplitState split;
  formatter::ComposerState composer;
  RecordingEvents events;
  run.output_settings.printTo = DestinationOf(options.printer, options.screen);
  run.output_settings.sceneSortMode = options.sceneSort;
  run.output_settings.copies = options.copies;
  run.output_settings.startPage = options.startPage;
  run.output_settings.stopPage = options.stopPage;
  // Derived from the start page: 1 gives false, 3 gives true.
  run.output_settings.skipping = options.startPage != 1;
  run.output_settings.titleDoubleSpacing = true;
  split.sourcePath = name;
  split.sourceName = name;
  platform::TextReader source;
  source.Open(name);
  {
    formatter::ColumnWorkFiles work;
    work.Create("");
    formatter::SplitContext sc{run.settings, split, run.output_settings, run.scenes, events};
    run.split = formatter::SplitColumns(sc, source, work.Left(), work.Right());
    // Comes before the two reads, which open the work files anew by path and see only what has
    // reached them.
    work.FinishWriting();
    run.left = ReadFile(work.LeftPath());
    run.right = ReadFile(work.RightPath());
    if (run.split == formatter::SplitResult::completed) {
      platform::TextWriter out;
      out.Create("OUT.TWO");
      // The composer gets the same settings objects that were handed to the split, so the split
      // has to run first.
      formatter::ComposeContext cc{run.settings, run.output_settings, composer, events};
      run.compose = formatter::ComposePages(cc, work.LeftPath(), work.RightPath(), out);
      formatter::FinishPrinterOutput(run.settings, run.output_settings, out);
      // ReadFile opens OUT.TWO through a stream of its own, so the writer is closed first, after
      // FinishPrinterOutput has had its turn with it.
      out.Close();
      run.output = ReadFile("OUT.TWO");
    }
  }
  // Page-length warnings stand among the notices in order of arrival, as "page length 60/66" for
  // 60 and 66; the count of print pauses is not passed on.
  run.notices = events.notices;
  return run;
}

} // namespace testing_support
