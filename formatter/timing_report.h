// The --times report of a script's timing: one line per scene, the total
// and the target, as text for people, CSV for spreadsheets (RFC 4180) and
// JSON for tools.
#pragma once

#include <string>
#include <string_view>

#include "formatter/timing.h"

namespace formatter {

enum class TimingFormat { text, csv, json };

// Text and JSON lines end in a line feed, CSV records in CR LF. All three
// are UTF-8; `sourceName` is the script as the user named it.
std::string TimingReport(const ScriptTiming& timing, TimingFormat format, std::string_view sourceName);

// "0:08 over", "0:05 under" or "on time": the total against the target.
std::string TargetDifference(Milliseconds total, Milliseconds target);

} // namespace formatter
