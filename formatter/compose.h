// The page composer: the second pass of the two-column formatter.
//
// ComposePages reads the left and right work files side by side and writes
// the pages: page header and number, title lines, column headings, VIDEO text
// on the left and AUDIO text on the right, scene numbers in the margin,
// full-width lines, and "(CONTINUED)" marks where a scene runs over a page
// break. It decides where pages break by three keep rules, looking ahead at
// most four pairs and stepping the work files back afterwards; the work
// files are the only store of the text.
//
// In scene-sort mode the same pass writes, without pages, headers or keep
// rules, the composed text the scene sort indexes; every line with underlined
// characters is followed by a line of character 251 and the underline marks.
#pragma once

#include <string>

#include "formatter/output_result.h"
#include "formatter/page_text.h"
#include "formatter/run_events.h"
#include "formatter/scene_clock.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"

namespace formatter {

enum class ComposeResult {
  done,
  abandoned,            // the user abandoned printing
  pageLengthWarning,    // the page is not 8 lines longer than its lines; nothing written
  stopBeforeFirstPage,  // the stop page lies before the first page number; nothing written
  endedBeforeStartPage, // the text ended before the start page; startPage is 1 again
};

// The composer's result as every output's.
OutputResult ResultOf(ComposeResult result);

struct ComposeContext {
  ScriptSettings& settings;
  OutputSettings& output;
  ComposerState& state;
  RunEvents& events;
  // Work files the split is still writing, read as they grow.
  platform::GrowingFile* growingLeft = nullptr;
  platform::GrowingFile* growingRight = nullptr;
  // The timing margin: each scene's start and length under its number, and
  // the running time after the last line. None: the pages as ever.
  SceneClock* clock = nullptr;
};

// Composes every copy into `out` from the work files at `leftPath` and
// `rightPath`. The copies are `copies` for a printer and one otherwise.
ComposeResult ComposePages(ComposeContext& context, const std::string& leftPath, const std::string& rightPath,
                           platform::TextWriter& out);

} // namespace formatter
