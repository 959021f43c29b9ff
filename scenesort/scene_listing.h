// The sorted scene listing: for each scene in sorted order, its first lines as
// the composer laid them out (VIDEO and AUDIO side by side, the scene number
// in the margin), scenes closed by separator lines, on pages with the
// script's heading, page numbers and column headings, "(CONTINUED)" at the
// foot of a page that breaks a scene and "CONTINUED: " under the next header.
//
// The caller owns the destination: it sets the output's printTo, opens the
// output, calls RunSceneSortOutput for each listing the user
// asks for, and closes or discards the output according to the result. The
// first call indexes and sorts the scenes; later ones reuse the record file.
#pragma once

#include "formatter/output_result.h"
#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"
#include "scenesort/scene_index.h"

namespace scenesort {

struct ListingContext {
  formatter::ScriptSettings& settings; // the script's values, as the preparation left them
  formatter::OutputSettings& output;   // the scene-sort options and the destination flags
  formatter::RunEvents& events;
};

enum class ListingResult {
  done,
  abandoned,            // the user abandoned printing
  stopBeforeStart,      // the stop page lies before the start page; nothing written
  endedBeforeStartPage, // the listing ends before the start page; startPage is 1 again
  notPrepared,          // the preparation did not complete: there is nothing to list
};

// The listing's result as every output's.
formatter::OutputResult ResultOf(ListingResult result);

// The separator line: five blanks and 70 "=".
std::string SeparatorLine();

// One output of the sorted listing into `out`, every copy of it. A printer
// gets the start and end codes, form feeds and underline overprints; a screen
// file and a disk file the text alone.
ListingResult RunSceneSortOutput(ListingContext& context, SceneSortData& data, platform::TextWriter& out);

} // namespace scenesort
