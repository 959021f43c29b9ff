// Screen, colours and boxes: the bottom layer of the toolkit.
//
// Cell buffers are spans of bytes laid out as display memory is, with a
// width in cells: the cell at (row r, column c) of a buffer of width w starts
// at byte (r - 1) * 2w + (c - 1) * 2. Every copy into or out of a buffer is
// held to the buffer's bounds: a run that passes the right edge continues on
// the next row, as in display memory, and one that passes the end stops there.
//
// Coloured strings: the byte 0 followed by an attribute byte switches the
// attribute for the characters after it and takes no column.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/exit_chain.h"
#include "toolkit/toolkit_state.h"

namespace toolkit {

// Start-up: records the terminal's starting mode, attribute and cursor, picks
// the text mode, hides the cursor, copies palette entries 77 and 78 into the
// window colours and sets up the mouse. With an exit chain, the toolkit's exit
// hook is installed in it, in front of what is there.
void InitToolkit(ToolkitState& tk, platform::ExitChain* chain = nullptr);
// The exit hook: resets the mouse, clears the screen in the starting
// attribute, restores the starting cursor and puts the terminal back.
void ToolkitExitHook(ToolkitState& tk);

// The text mode used for a starting mode and a preferred mode (2, 3 or 7).
std::uint8_t ChooseTextMode(std::uint16_t startMode, std::uint8_t preferredMode);

void SetCursorShape(ToolkitState& tk, std::uint16_t shape);
void SetEditCursor(ToolkitState& tk);

// Cell copies. MoveVideo copies `count` bytes (no more than either span holds).
void MoveVideo(ToolkitState& tk, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst,
               std::size_t count);
void CopyCells(ToolkitState& tk, std::span<const std::uint8_t> src, int srcWidth, int srcRow, int srcCol,
               int rows, int cols, std::span<std::uint8_t> dst, int dstWidth, int dstRow, int dstCol);
// Recolours `count` cells of ScreenTarget from (row, col); characters stay.
void ColourCells(ToolkitState& tk, int row, int col, int count, std::uint8_t attr);

// Columns a coloured string occupies.
int VisibleLength(std::string_view s);
// Writes a coloured string into a buffer from (row, col), padded with blanks
// to `padWidth` visible columns; it starts in the attribute already in the
// target cell. At most 80 cells.
void WriteColoured(ToolkitState& tk, std::span<std::uint8_t> buf, int bufWidth, int row, int col,
                   int padWidth, std::string_view s);
// Moves the text cursor to (row, col) and writes the plain string there in
// the current text attribute (at most 80 characters).
void WriteText(ToolkitState& tk, int row, int col, std::string_view s);

// UTF-8 text: names and the messages that carry them.
//
// The toolkit's buffers hold code-page-437 bytes, so a character outside
// ASCII goes onto the display itself. A UTF-8 text is written in two steps:
// its stand-in, with a "?" for every cell such a character takes, goes where
// the text goes, and the characters are then shown over it on the display. A
// text that is not UTF-8 as a whole (a name of other bytes) keeps its bytes,
// shown as code-page-437 characters.
struct TextGlyph {
  int column = 0; // visible column in the text, from 0
  int cells = 1;  // 1, or 2 for a wide character
  std::string cluster;
};

// True when a coloured string, its attribute escapes aside, holds UTF-8
// characters outside ASCII and no invalid byte.
bool IsUtf8Text(std::string_view coloured);
// The stand-in of a coloured string that IsUtf8Text, its characters outside
// ASCII appended to `glyphs`; any other string comes back as it is.
std::string Utf8StandIn(std::string_view coloured, std::vector<TextGlyph>& glyphs);
// Shows `glyphs` over a stand-in written on the display from (row, col),
// those that fit in `columns` columns, each in the attribute of its cell.
// Nothing while ScreenTarget is not the display.
void ShowGlyphs(ToolkitState& tk, int row, int col, int columns, std::span<const TextGlyph> glyphs);
// The columns a plain text takes as it shows, and its longest start of whole
// characters that takes at most `columns` columns.
int TextColumns(std::string_view s);
std::string_view CutToColumns(std::string_view s, int columns);
// WriteText for a text that may be UTF-8; returns the columns it took.
int WriteUtf8Text(ToolkitState& tk, int row, int col, std::string_view s);

// The title a frame draws for a title that may be UTF-8: its stand-in.
std::string TitleStandIn(std::string_view title);
// Shows the characters of the titles that are UTF-8 as a whole over their
// stand-ins, on a frame of height x width drawn at (top, left) of the display
// with the TitleStandIn titles.
void ShowTitleGlyphs(ToolkitState& tk, int top, int left, int height, int width, std::string_view topTitle,
                     std::string_view bottomTitle);

// What a box shows: its lines (coloured strings) and its frame and titles.
struct BoxSpec {
  std::span<const std::string> lines{};
  FrameStyle style = frameSingle;
  std::uint8_t customChar = ' ';
  std::uint8_t frameAttr = 0x07;
  std::uint8_t textAttr = 0x07;
  std::string_view topTitle{};
  std::string_view bottomTitle{};
  std::uint8_t topTitleAttr = 0x07;
  std::uint8_t bottomTitleAttr = 0x07;
  bool utf8 = false;       // a line that is UTF-8 as a whole shows its characters (see TextGlyph)
  bool utf8Titles = false; // so does a title (ShowBox sets it with `utf8`)
};

// A rectangle of cells: its top-left corner and its size.
struct CellRect {
  int top = 1;
  int left = 1;
  int height = 0;
  int width = 0;
};

// Boxes are centred in the rows above the bottom one, which the status line
// keeps; a message box, three rows high, may take that row too.
inline constexpr int kBoxAreaRows = platform::kScreenRows - 1;

// Draws the frame of `box` (its style, custom character, frame attribute and
// titles) around `rect` of a buffer `bufWidth` cells wide; the lines are not
// drawn. A title that does not fit is left out.
void DrawFrame(ToolkitState& tk, std::span<std::uint8_t> buf, int bufWidth, const CellRect& rect,
               const BoxSpec& box);

// Renders the box image into `buf` (a cell buffer of width `width`). Width 0
// asks for the width to be computed; the width used is returned. A line longer
// than the inner width of a box whose width the caller fixed is cut.
void BuildBox(ToolkitState& tk, const BoxSpec& box, int& width, int& bufBytes,
              std::vector<std::uint8_t>& buf);
// Builds the box and copies it onto ScreenTarget at (row, col); row 0 or
// centred places it with PlaceBox next to the text cursor. Saves nothing.
void ShowBox(ToolkitState& tk, const BoxSpec& box, bool centred, int width, int& row, int& col);

// Three saved screen rows: their 480 bytes of cells and the characters their
// text cells showed on the display.
struct RowSave {
  std::array<std::uint8_t, 480> cells{};
  platform::CellBuffer shown;
  bool fromDisplay = false;
};
// A one-line box of three rows: `box.lines` holds its one line (cut at
// kMessageTextMax characters). Saves the three screen rows it covers into
// `saveBuf` (from byte `saveOffset` of ScreenTarget), then shows the box.
// The caller puts the rows back with RestoreRows. `glyphs` are shown over the
// text, which is their stand-in.
void ShowMessageBox(ToolkitState& tk, const BoxSpec& box, bool centred, int width, int& row, int& col,
                    RowSave& saveBuf, int& saveOffset, std::span<const TextGlyph> glyphs = {});
void RestoreRows(ToolkitState& tk, const RowSave& saveBuf, int saveOffset);

// Where a box of height x width goes: centred in the area, or below, above or
// beside the cursor position (`gap` columns from it).
struct BoxPlacement {
  bool centred = false;
  int height = 0;
  int width = 0;
  CellRect area{1, 1, kBoxAreaRows, platform::kScreenCols};
  int curRow = 1;
  int curCol = 1;
  int gap = 1;
};
void PlaceBox(const BoxPlacement& place, int& row, int& col);

std::string UpperCaseString(std::string_view s);

// Copies the screen into a new 4000-byte block, and beside it the characters
// the display showed; without memory, `saved` is empty and, if `warn`, a
// Notice says so.
void SaveScreen(ToolkitState& tk, SavedScreen& saved, bool warn);
// Copies a saved screen back, a saved display with the characters it showed
// (nothing if `saved` is empty), and frees it if `release`.
void RestoreScreen(ToolkitState& tk, SavedScreen& saved, bool release);

} // namespace toolkit
