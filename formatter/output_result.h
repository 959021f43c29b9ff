// How an output ended, in one type for every kind of output (the two-column
// script, the prompter script, the scene sort), so that the batch mode and
// the interactive program each turn it into their ending in one place.
//
// The words that tell a run ended before its start page or start scene are
// here too, so that the interactive program's notice and the batch mode's
// message agree: what ended (the result's cause), then kNothingPrinted.
#pragma once

#include <string_view>

namespace formatter {

inline constexpr std::string_view kScriptEndsBeforeStartPage = "The script ends before the start page";
inline constexpr std::string_view kScriptEndsBeforeStartScene = "The script ends before the start scene";
inline constexpr std::string_view kSortListEndsBeforeStartPage = "The sort list ends before the start page";
inline constexpr std::string_view kNothingPrinted = ": nothing was printed.";

enum class OutputEnd {
  made,           // complete
  abandoned,      // the user abandoned printing; what went out stays out
  nothingToPrint, // the text ended before the start page or scene: the cause says which
  optionsAgain,   // the options cannot be kept with this script; nothing was written
  failed,         // a notice or a warning said why; nothing was written
};

struct OutputResult {
  constexpr OutputResult(OutputEnd how = OutputEnd::made, std::string_view why = {}) : end(how), cause(why) {}

  OutputEnd end;
  std::string_view cause; // with nothingToPrint: what ended before the start
};

} // namespace formatter
