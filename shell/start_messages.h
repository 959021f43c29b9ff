// The words that tell a run ended before its start page or start scene, so
// that the interactive program's notice and the batch mode's message agree:
// what ended, then kNothingPrinted.
#pragma once

#include <string_view>

namespace shell {

inline constexpr std::string_view kScriptEndsBeforeStartPage = "The script ends before the start page";
inline constexpr std::string_view kScriptEndsBeforeStartScene = "The script ends before the start scene";
inline constexpr std::string_view kSortListEndsBeforeStartPage = "The sort list ends before the start page";
inline constexpr std::string_view kNothingPrinted = ": nothing was printed.";

} // namespace shell
