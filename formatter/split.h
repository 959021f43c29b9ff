// The column split: the first pass of the two-column formatter.
//
// SplitColumns reads the script once, line by line (following chains), obeys
// its dot commands, word-wraps the text of each column to that column's width
// and writes the two work files in step. In scene-sort mode it also records
// every scene it opens in the scene table.
#pragma once

#include <functional>

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "formatter/work_files.h"
#include "platform/text/text_file.h"

namespace formatter {

class TimingFeed;

struct SplitContext {
  ScriptSettings& settings;
  SplitState& split;
  OutputSettings& output;
  SceneTable& scenes;
  RunEvents& events;
  // Called once, as the body of the script begins (the column-heading
  // marker is written): the dot commands before it have all been read.
  std::function<void()> bodyStarted = nullptr;
  // Told what the timing needs of every line read, when the script is timed
  // as it is split.
  TimingFeed* timing = nullptr;
};

enum class SplitResult {
  completed, // the source is exhausted; both work files are complete and in step
  abandoned, // a chain failed; the caller discards the work files
};

// Precondition: `source` is open and split.sourcePath names it; the writers
// are attached to fresh work files. The source is closed on return.
SplitResult SplitColumns(SplitContext& context, platform::TextReader& source, WorkFileWriter& left,
                         WorkFileWriter& right);

// Reads the open `source` (and its chain) as SplitColumns does and writes
// nothing: what it finds is in split.warnings, a chain that fails among
// them. `split` starts as a run's does (sourcePath naming the source).
SplitResult CheckScript(ScriptSettings& settings, SplitState& split, platform::TextReader& source);

} // namespace formatter
