// The small fixed boxes a run puts on the screen while it works: the one-line
// progress box, the "Lines" counter, the "Printing to start at" box, the "To
// stop printing" notice, the page-length warning and the manual notice.
//
// They are drawn straight onto the screen; none saves what it covers and none
// reads a key (the callers read keys where they need one). Most are placed
// relative to the driver's boxRow (10 two-column, 12 scene sort, 14 prompter,
// 7 printing an existing file).
#pragma once

#include <cstdint>
#include <string>

#include "formatter/script_settings.h"
#include "screens/screen_context.h"

namespace screens {

// A one-line box with a single frame at (row, col), as wide as its text needs.
void ShowProgressBox(toolkit::ToolkitState& tk, int row, int col, const std::string& text,
                     const std::string& topTitle, const std::string& bottomTitle, std::uint8_t frameAttr,
                     std::uint8_t textAttr, std::uint8_t topTitleAttr, std::uint8_t bottomTitleAttr);
// The same in the progress colours (frame and text ProgressTextColor, titles
// ProgressTitleColor), without titles.
void ShowProgressBox(ScreenContext& ui, int row, int col, const std::string& text);

// The "Lines" box at row boxRow + 5, column 1, into which the running line
// count is written; progressCount starts again from 0.
void ShowLinesBox(ScreenContext& ui, formatter::OutputSettings& output);

// "Printing to start at " unit start / "Now processing " unit current.
void ShowStartBox(ScreenContext& ui, int row, int col, const std::string& unit, int start, int current);

// The "To stop printing, press any key" notice and, while output lines are
// being written, the "Printing" box.
void ShowPrintingNotice(ScreenContext& ui, bool printingOn);

// The warning for a page less than 8 lines longer than its lines per page
// (with the bell).
void ShowPageLengthWarning(ScreenContext& ui, int linesPerPage, int pageLength);

// The notice shown before the mini-manual is printed (the screen is cleared).
void ShowManualNotice(ScreenContext& ui);

// Where "print the FFR mini-manual" sends the manual: the printer, or the
// viewer for a user without one.
enum class ManualDestination : std::uint8_t { none, printer, screen };

// A small box "Printer" / "Screen" (letters P and S, or the bar and Enter);
// none for Esc.
ManualDestination ChooseManualDestination(ScreenContext& ui);

// The console bell.
void RingBell(toolkit::ToolkitState& tk);

} // namespace screens
