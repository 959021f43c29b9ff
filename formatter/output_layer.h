// The output layer every printing function shares: printer control codes and
// the finishing of an output.
#pragma once

#include <string_view>

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"

namespace formatter {

// Sends a .PR code list: decimal numbers separated by single blanks. The
// first three characters of each part are read as a number and that
// character (modulo 256) is written; parts that are not numbers send nothing.
void SendPrinterCodes(std::string_view codes, platform::TextWriter& out);

// The print pause between two sheets. What was printed reaches the printer
// first, so that the paper is changed after it and not while it is still
// on its way.
void PrintPause(RunEvents& events, platform::TextWriter& out);

// How one copy of an output ended.
enum class CopyEnd {
  done,
  abandoned,       // the user abandoned printing
  startNotReached, // the text ended before the start page or scene; nothing was written
};

// The copies of one output (as many of them as `out` takes: a PDF file has
// one), each made by `copy` (returning its CopyEnd):
// before each copy `abandoned` polls and tells whether printing has been
// abandoned; between two copies comes the print pause when `pause`. Stops
// at the first copy that does not end as done and tells how it ended.
template <class Abandoned, class Copy>
CopyEnd MakeCopies(int copies, bool pause, RunEvents& events, platform::TextWriter& out,
                   Abandoned&& abandoned, Copy&& copy) {
  copies = out.CopiesToWrite(copies);
  for (int number = 1; number <= copies; ++number) {
    if (abandoned()) return CopyEnd::abandoned;
    const CopyEnd end = copy();
    if (end != CopyEnd::done) return end;
    if (pause && number < copies) PrintPause(events, out);
  }
  return CopyEnd::done;
}

// What the end of an output sends before the file is closed: the printer's end
// codes, and a carriage return and form feed when printing was abandoned.
void FinishPrinterOutput(const ScriptSettings& settings, const OutputSettings& output,
                         platform::TextWriter& out);
// The same for an output in the printer form: the end codes, and a carriage
// return and form feed when `formFeed`.
void FinishPrinterOutput(const ScriptSettings& settings, bool formFeed, platform::TextWriter& out);

} // namespace formatter
