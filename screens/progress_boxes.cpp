/*
 * Draws the fixed boxes a run shows, each as a filled BoxSpec handed to toolkit::ShowBox. The
 * functions build their lines, mostly through Records, which pads and cuts them, and Show then
 * fills the spec and draws it. Colours come from the scheme in ScreenContext, and several rows are
 * offsets from ui.boxRow, so the driver must have set that first. ChooseManualDestination differs:
 * it runs a pick list, which reads keys, and puts the screen back afterwards.
 */
#include "screens/progress_boxes.h"

#include <vector>

#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

// Lines records of a box: strings of at most `record - 1` characters.
std::vector<std::string> Records(std::initializer_list<std::string> lines, std::size_t count,
                                 std::size_t record) {
  std::vector<std::string> out(lines);
  // A shorter list is filled up with empty lines and a longer one loses its end, so count alone
  // fixes the height of the box.
  out.resize(count);
  // The limit is one less than record and counts columns: 75 keeps 74 of them, 53 keeps 52.
  for (std::string& line : out)
    line = std::string(toolkit::CutToColumns(line, static_cast<int>(record) - 1));
  return out;
}

// Row and col are copies, so callers can pass sums such as ui.boxRow + 5. A width of 0 leaves the
// width to the text.
void Show(toolkit::ToolkitState& tk, const std::vector<std::string>& lines, toolkit::FrameStyle style,
          std::uint8_t frameAttr, std::uint8_t textAttr, const std::string& topTitle,
          const std::string& bottomTitle, std::uint8_t topTitleAttr, std::uint8_t bottomTitleAttr, int row,
          int col, int width = 0, bool utf8 = false) {
  toolkit::BoxSpec box;
  box.lines = lines;
  box.style = style;
  box.customChar = ' ';
  box.frameAttr = frameAttr;
  box.textAttr = textAttr;
  box.topTitle = topTitle;
  box.bottomTitle = bottomTitle;
  box.topTitleAttr = topTitleAttr;
  box.bottomTitleAttr = bottomTitleAttr;
  box.utf8 = utf8;
  toolkit::ShowBox(tk, box, false, width, row, col);
}

} // namespace

// Records cuts the text to 74 columns, which a message with a long file name can reach.
void ShowProgressBox(toolkit::ToolkitState& tk, int row, int col, const std::string& text,
                     const std::string& topTitle, const std::string& bottomTitle, std::uint8_t frameAttr,
                     std::uint8_t textAttr, std::uint8_t topTitleAttr, std::uint8_t bottomTitleAttr) {
  // A file name in the text shows as text: a UTF-8 one in its characters.
  Show(tk, Records({text}, 1, 75), toolkit::frameSingle, frameAttr, textAttr, topTitle, bottomTitle,
       topTitleAttr, bottomTitleAttr, row, col, 0, true);
}

void ShowProgressBox(ScreenContext& ui, int row, int col, const std::string& text) {
  const ColourScheme& s = ui.scheme;
  ShowProgressBox(ui.tk, row, col, text, "", "", s.ProgressTextColor, s.ProgressTextColor,
                  s.ProgressTitleColor, s.ProgressTitleColor);
}

void ShowLinesBox(ScreenContext& ui, formatter::OutputSettings& output) {
  output.progressCount = 0;
  const ColourScheme& s = ui.scheme;
  // The top edge is on boxRow + 5, the count's row on boxRow + 6 and the bottom edge on boxRow +
  // 7: 15, 16 and 17 for a boxRow of 10. ScreenRunEvents writes the count and the page by the same
  // offsets, so they must change together.
  Show(ui.tk, {" "}, toolkit::frameSingle, s.FrameColor, 0, "Lines", "", s.HighlightColor, s.ReverseColor,
       ui.boxRow + 5, 1, 10);
}

// CopyStarted puts this box at boxRow + 4, which brings the second line to boxRow + 6. SkippingAt
// later writes new values of current on that row at a fixed column, so a change of place or
// wording here affects it too.
void ShowStartBox(ScreenContext& ui, int row, int col, const std::string& unit, int start, int current) {
  const ColourScheme& s = ui.scheme;
  Show(ui.tk,
       Records({"Printing to start at " + unit + " " + std::to_string(start),
                "Now processing " + unit + " " + std::to_string(current)},
               2, 75),
       toolkit::frameSingle, s.ProgressTextColor, s.ProgressTextColor, "", "", s.ReverseColor, s.ReverseColor,
       row, col);
}

void ShowPrintingNotice(ScreenContext& ui, bool printingOn) {
  const ColourScheme& s = ui.scheme;
  ShowProgressBox(ui.tk, ui.boxRow + 9, 30, "To stop printing, press any key", "Notice", "",
                  s.AlertFrameColor, s.AlertTextColor, s.AlertTextColor, s.AlertTextColor);
  if (printingOn) ShowProgressBox(ui, ui.boxRow + 7, 14, "Printing");
}

void ShowPageLengthWarning(ScreenContext& ui, int linesPerPage, int pageLength) {
  RingBell(ui.tk);
  const ColourScheme& s = ui.scheme;
  // Ten lines and the frame take 12 rows. From the prompter's boxRow of 14 that is rows 14 to 25,
  // the last row of the screen, so there is no room for another line.
  Show(ui.tk,
       Records({"", "You're currently set for " + std::to_string(linesPerPage) + " lines per page",
                "and a page length of " + std::to_string(pageLength) + " lines.", "",
                "The page must be at least 8 lines longer", "than the number of lines per page.", "",
                "You'll have to change either or both of", "your .NL and .PL lines.", ""},
               10, 75),
       toolkit::frameDouble, s.AlertFrameColor, s.AlertTextColor, "Warning",
       "Press any key to exit to main menu.", s.AlertTextColor, s.AlertTextColor, ui.boxRow, 20);
}

void ShowManualNotice(ScreenContext& ui) {
  ClearScreen(ui.tk);
  const ColourScheme& s = ui.scheme;
  // The longest line, the one ending in "horizontal space.", is exactly the 52 columns that a
  // record of 53 keeps.
  Show(ui.tk,
       Records({"", "  1. Be sure your printer is set for the standard",
                "     11-inch (66 line) page or form length.", "",
                "  2. If your printer has selectable fonts, choose a",
                "     monospace font, such as Courier 10, in which",
                "     each letter occupies the same horizontal space.", "",
                "  3. The Folioframe mini-manual is 24 pages long.", ""},
               10, 53),
       toolkit::frameDouble, s.FrameColor, s.InfoTextColor, "To print the Folioframe mini-manual",
       "To continue, press any key.  To cancel, press <ESC>", s.ReverseColor, s.ReverseColor, 3, 13);
}

ManualDestination ChooseManualDestination(ScreenContext& ui) {
  toolkit::ToolkitState& tk = ui.tk;
  const ColourScheme& s = ui.scheme;
  static const std::string items[] = {"Printer", "Screen"};
  toolkit::PickListSpec spec;
  spec.items = items;
  spec.count = 2;
  spec.rows = 2;
  spec.minCellWidth = 12;
  spec.centred = true;
  spec.frameStyle = toolkit::frameDouble;
  spec.frameAttr = s.FrameColor;
  spec.textAttr = s.NormalTextColor;
  spec.barAttr = s.ReverseColor;
  spec.hotAttr = s.HighlightColor;
  spec.topTitle = "The manual to";
  spec.topTitleAttr = spec.bottomTitleAttr = s.HighlightColor;
  toolkit::SavedScreen under;
  toolkit::SaveScreen(tk, under, false);
  // The choice counts from 1, so the bar starts on "Printer".
  int boxRow = 0, boxCol = 0, pageTop = 0, sel = 1;
  toolkit::PickList(tk, spec, boxRow, boxCol, pageTop, sel);
  toolkit::RestoreScreen(tk, under, false);
  // Leaving the list by anything but Enter counts as no choice, whatever item the bar stood on.
  if (tk.Command != toolkit::cmdEnter) return ManualDestination::none;
  return sel == 2 ? ManualDestination::screen : ManualDestination::printer;
}

void RingBell(toolkit::ToolkitState& tk) {
  toolkit::Beep(tk);
}

} // namespace screens
