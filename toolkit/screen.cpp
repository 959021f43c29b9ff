/*
 * Draws text, frames and boxes as pairs of bytes, a character and its colour attribute, into the
 * buffer that ScreenTarget points at, which is the display itself or a screen in memory. Boxes are
 * first built as an image in memory, then placed and copied row by row through MoveVideo, which
 * keeps the mouse cursor out of the copy. One byte fills one cell, so UTF-8 text is first written
 * as question marks of the same width, and its real characters are laid over them afterwards, on
 * the display only. InitToolkit records the terminal's starting state, which ToolkitExitHook puts
 * back.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text/text_width.h"
#include "toolkit/keyboard.h"
#include "toolkit/messages.h"

namespace toolkit {

// The rows follow the order of FrameStyle, which DrawFrame uses as the index. The last row is only
// a placeholder: DrawFrame overwrites it whenever a custom frame is drawn.
FrameTable BuiltInFrames() {
  return FrameTable{{
      {' ', ' ', ' ', ' ', ' ', ' '},       // frameNone: not drawn
      {0xC4, 0xDA, 0xC0, 0xBF, 0xD9, 0xB3}, // frameSingle
      {0xCD, 0xC9, 0xC8, 0xBB, 0xBC, 0xBA}, // frameDouble
      {0xC4, 0xD6, 0xD3, 0xB7, 0xBD, 0xBA}, // frameDoubleSides
      {0xCD, 0xD5, 0xD4, 0xB8, 0xBE, 0xB3}, // frameDoubleTops
      {' ', ' ', ' ', ' ', ' ', ' '},       // frameCustom: the last custom character
  }};
}

// The table starts zeroed, so a palette entry that is not set here has attribute 0.
PaletteTable BuiltInPalette() {
  PaletteTable p{};
  p[palTimedNoteFrame] = 0x20;
  p[palTimedNoteText] = 0x2F;
  p[palNoticeFrame] = 0x47;
  p[palNoticeText] = 0x4F;
  p[palNoticeTitle] = 0x4E;
  p[palNoticeHighlight] = 0xCE;
  p[palVerifyFrame] = 0x57;
  p[palVerifyText] = 0x5F;
  p[palVerifyTitle] = 0x5E;
  p[palVerifyHighlight] = 0xDE;
  p[palFieldFrame] = 0x07;
  p[palFieldText] = 0x0A;
  p[palFieldTitle] = 0x0F;
  p[palPickerFrame] = 0x78;
  p[palPickerText] = 0x75;
  p[palPickerTitle] = 0x7F;
  p[palPickerBar] = 0x5F;
  p[palStatusText] = 0x0E;
  p[palStatusHighlight] = 0x0A;
  return p;
}

// Drawing goes straight to the display until ScreenTarget is pointed at another buffer. The state
// keeps the address of the device, which must therefore outlive it.
ToolkitState::ToolkitState(platform::TextDevice& textDevice)
    : device(&textDevice), ScreenTarget(textDevice.Display().Bytes()) {}

namespace {

// Byte offset of (row, col) in a buffer of `width` cells a row, or -1 when
// the cell lies outside it.
long CellOffset(std::size_t size, int width, int row, int col) {
  // Rows and columns count from 1: in a buffer 80 wide, row 2, column 3 gives (1 * 80 + 2) * 2 =
  // 164. A column beyond the width is not refused here, and its offset falls in the next row.
  if (width < 1 || row < 1 || col < 1) return -1;
  long offset = ((static_cast<long>(row) - 1) * width + (col - 1)) * 2;
  // Both bytes of the cell, character and attribute, have to lie inside the buffer.
  return offset + 1 < static_cast<long>(size) ? offset : -1;
}

// Writes a coloured string as one run of at most `maxCells` cells.
void WriteRun(ToolkitState& tk, std::span<std::uint8_t> buf, int bufWidth, int row, int col, int padWidth,
              std::string_view s, int maxCells) {
  long at = CellOffset(buf.size(), bufWidth, row, col);
  if (at < 0 || maxCells <= 0) return;
  // Text in front of the first escape takes the colour already in the buffer at the starting cell,
  // so callers that fill the buffer first need no escape in the text.
  std::uint8_t attr = buf[static_cast<std::size_t>(at) + 1];
  std::uint8_t cells[2 * platform::kScreenCols];
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      // The byte after a NUL is always an attribute, even a NUL itself.
      if (i + 1 < s.size()) attr = static_cast<std::uint8_t>(s[++i]);
      continue;
    }
    if (n < maxCells) {
      cells[2 * n] = static_cast<std::uint8_t>(s[i]);
      cells[2 * n + 1] = attr;
      ++n;
    }
  }
  // padWidth counts from the start of the run: "abc" with padWidth 5 gets two blanks. They take
  // the last attribute the text set, so a coloured bar runs on to its full width.
  while (n < padWidth && n < maxCells) {
    cells[2 * n] = ' ';
    cells[2 * n + 1] = attr;
    ++n;
  }
  MoveVideo(tk, std::span<const std::uint8_t>(cells, static_cast<std::size_t>(2 * n)),
            buf.subspan(static_cast<std::size_t>(at)), static_cast<std::size_t>(2 * n));
}

void PutCell(std::span<std::uint8_t> buf, int bufWidth, int row, int col, std::uint8_t ch,
             std::uint8_t attr) {
  // CellOffset would turn column 81 of an 80-column row into column 1 of the next row, and a
  // frame's right side would show up at the left edge.
  if (col > bufWidth) return;
  long at = CellOffset(buf.size(), bufWidth, row, col);
  if (at < 0) return;
  buf[static_cast<std::size_t>(at)] = ch;
  buf[static_cast<std::size_t>(at) + 1] = attr;
}

// True while the toolkit draws straight onto the display.
bool OnDisplay(const ToolkitState& tk) {
  // Compares where the buffers start, so it turns false as soon as ScreenTarget is pointed at a
  // buffer in memory.
  return tk.ScreenTarget.data() == tk.device->Display().Bytes().data();
}

// The program asks for no particular text mode: the one it starts in decides.
constexpr std::uint8_t kNoPreferredMode = 0xFF;

} // namespace

// The preference only decides between modes 2 and 3: start mode 2 gives 3 when 3 is preferred and
// otherwise stays 2. Modes 0 and 1 count as 2 and 3, while mode 7 is kept whatever is preferred.
std::uint8_t ChooseTextMode(std::uint16_t startMode, std::uint8_t preferredMode) {
  switch (startMode) {
  case 0:
  case 2:
    return preferredMode == 3 ? 3 : 2;
  case 1:
  case 3:
    return preferredMode == 2 ? 2 : 3;
  case 7:
    return 7;
  default: // graphics modes and modes of more than 25 lines
    return 3;
  }
}

void InitToolkit(ToolkitState& tk, platform::ExitChain* chain) {
  // The hook holds a reference to tk, so tk must still exist when the exit chain runs.
  if (chain) chain->Install([&tk] { ToolkitExitHook(tk); });
  platform::TextDevice& device = *tk.device;
  // Read before the cursor is hidden further down; read later, it would give the exit hook the
  // hidden shape to restore.
  tk.StartCursor = device.CursorShape();
  tk.StartAttr = platform::kNormalAttr; // a terminal starts in its plain colours
  tk.TextAttr = tk.StartAttr;
  tk.StartMode = device.Info().monochrome ? 7 : 3;
  tk.TextModeUsed = ChooseTextMode(tk.StartMode, kNoPreferredMode);
  if (tk.TextModeUsed == 7) {
    tk.NormalCursor = 0x0C0D;
    tk.BlockCursor = 0x000D;
  } else {
    tk.NormalCursor = 0x0607;
    tk.BlockCursor = 0x0007;
  }
  tk.ScreenTarget = device.Display().Bytes();
  if (tk.TextModeUsed != tk.StartMode)
    device.Display().Fill(' ', platform::kNormalAttr); // a mode switch clears
  SetCursorShape(tk, kHiddenCursor);
  // The window colours start as the status line's colours, and ShowCentredStatus uses them in
  // place of the palette's.
  tk.window.WindowTextAttr = tk.Palette[palStatusText];
  tk.window.WindowHiliteAttr = tk.Palette[palStatusHighlight];
  MouseInit(tk);
}

// The mouse is reset before the screen is cleared, and the device is closed last because the steps
// before it still draw on it and set its cursor.
void ToolkitExitHook(ToolkitState& tk) {
  if (tk.MousePresent) MouseReset(tk);
  tk.TextAttr = tk.StartAttr;
  tk.device->Display().Fill(' ', tk.StartAttr);
  SetCursorShape(tk, tk.StartCursor);
  tk.device->Close();
}

// CursorShape mirrors what the device was last told, so that callers can save it, hide the cursor
// and restore it. A shape set on the device directly would leave the saved value stale.
void SetCursorShape(ToolkitState& tk, std::uint16_t shape) {
  tk.device->SetCursorShape(shape);
  tk.CursorShape = shape;
}

// The normal cursor stands for insert mode, the block cursor for overwriting.
void SetEditCursor(ToolkitState& tk) {
  SetCursorShape(tk, tk.InsertMode ? tk.NormalCursor : tk.BlockCursor);
}

void MoveVideo(ToolkitState& tk, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst,
               std::size_t count) {
  // The mouse driver's cursor must never be caught in a copy.
  bool shown = tk.MouseShown;
  // The cursor is hidden and shown again only if it was visible, so a copy never switches on a
  // mouse cursor that a caller has hidden.
  if (shown) MouseHide(tk);
  // Cutting the count to both spans lets callers ask for a full run near the end of a buffer: 160
  // bytes asked with 100 left copies 100. memmove allows source and target to overlap.
  count = std::min({count, src.size(), dst.size()});
  if (count > 0) std::memmove(dst.data(), src.data(), count);
  if (shown) MouseShow(tk);
}

// Each row is located by itself in both buffers, whose widths may differ. A row that starts
// outside either one is skipped and the others are still copied, so a box hanging over the bottom
// of the screen shows its upper rows.
void CopyCells(ToolkitState& tk, std::span<const std::uint8_t> src, int srcWidth, int srcRow, int srcCol,
               int rows, int cols, std::span<std::uint8_t> dst, int dstWidth, int dstRow, int dstCol) {
  if (cols <= 0) return;
  for (int r = 0; r < rows; ++r) {
    long from = CellOffset(src.size(), srcWidth, srcRow + r, srcCol);
    long to = CellOffset(dst.size(), dstWidth, dstRow + r, dstCol);
    if (from < 0 || to < 0) continue;
    MoveVideo(tk, src.subspan(static_cast<std::size_t>(from)), dst.subspan(static_cast<std::size_t>(to)),
              static_cast<std::size_t>(2 * cols));
  }
}

// Reads the cells out, replaces every second byte and writes them back, which leaves the
// characters alone: a count of 3 moves 6 bytes and changes bytes 1, 3 and 5. The run may go on
// into the next row but stops at the end of the screen.
void ColourCells(ToolkitState& tk, int row, int col, int count, std::uint8_t attr) {
  long at = CellOffset(tk.ScreenTarget.size(), platform::kScreenCols, row, col);
  if (at < 0 || count <= 0) return;
  std::uint8_t cells[platform::kScreenBytes];
  std::size_t bytes =
      std::min(static_cast<std::size_t>(2 * count), tk.ScreenTarget.size() - static_cast<std::size_t>(at));
  auto target = tk.ScreenTarget.subspan(static_cast<std::size_t>(at));
  MoveVideo(tk, target, std::span<std::uint8_t>(cells, bytes), bytes);
  for (std::size_t i = 1; i < bytes; i += 2)
    cells[i] = attr;
  MoveVideo(tk, std::span<const std::uint8_t>(cells, bytes), target, bytes);
}

// Counts bytes outside escapes, not characters, so UTF-8 text has to go through Utf8StandIn before
// it is measured. A NUL at the very end counts nothing.
int VisibleLength(std::string_view s) {
  int visible = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      ++i; // skip the attribute byte, whatever its value
      continue;
    }
    ++visible;
  }
  return visible;
}

// A padWidth of 0 adds no blanks. At most one screen row of cells is written.
void WriteColoured(ToolkitState& tk, std::span<std::uint8_t> buf, int bufWidth, int row, int col,
                   int padWidth, std::string_view s) {
  WriteRun(tk, buf, bufWidth, row, col, padWidth, s, platform::kScreenCols);
}

void WriteText(ToolkitState& tk, int row, int col, std::string_view s) {
  // The device cursor goes to the start of the text, even when the position turns out to be off
  // the screen, and is not moved past the text afterwards.
  tk.device->SetCursorPosition(row, col);
  long at = CellOffset(tk.ScreenTarget.size(), platform::kScreenCols, row, col);
  if (at < 0) return;
  std::uint8_t cells[2 * platform::kScreenCols];
  std::size_t n = std::min<std::size_t>(s.size(), platform::kScreenCols);
  // Escapes are not interpreted here: each byte, a NUL included, fills a cell in TextAttr.
  for (std::size_t i = 0; i < n; ++i) {
    cells[2 * i] = static_cast<std::uint8_t>(s[i]);
    cells[2 * i + 1] = tk.TextAttr;
  }
  MoveVideo(tk, std::span<const std::uint8_t>(cells, 2 * n),
            tk.ScreenTarget.subspan(static_cast<std::size_t>(at)), 2 * n);
}

// True only when the text has at least one multi-byte character and no byte that breaks the
// encoding. Plain ASCII gives false, since it can be written byte by byte as it is.
bool IsUtf8Text(std::string_view coloured) {
  bool wide = false;
  for (std::size_t i = 0; i < coloured.size();) {
    if (coloured[i] == '\0') {
      // The attribute is skipped unread: a value such as 0xDE would otherwise be taken for the
      // start of a character.
      i += 2;
      continue;
    }
    if (static_cast<unsigned char>(coloured[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = platform::SequenceLength(coloured, i);
    // One invalid byte makes the whole text count as single-byte characters, so a text is never
    // shown half one way and half the other.
    if (n == 0) return false;
    wide = true;
    i += n;
  }
  return wide;
}

std::string Utf8StandIn(std::string_view coloured, std::vector<TextGlyph>& glyphs) {
  if (!IsUtf8Text(coloured)) return std::string(coloured);
  std::string out;
  int column = 0;
  for (std::size_t i = 0; i < coloured.size();) {
    const char c = coloured[i];
    if (c == '\0') {
      out.append(coloured.substr(i, 2));
      i += 2;
      continue;
    }
    std::size_t cells = 0;
    const std::size_t end = platform::NextCharacter(coloured, i, cells);
    // An ASCII letter that comes back with further bytes attached, such as a combining mark, is
    // not copied as a plain byte but kept whole as a glyph.
    if (end - i == 1 && static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
      ++column;
    } else {
      // A mark with nothing to sit on still shows, in one cell.
      const int n = std::clamp(static_cast<int>(cells), 1, 2);
      glyphs.push_back({column, n, std::string(coloured.substr(i, end - i))});
      out.append(static_cast<std::size_t>(n), '?');
      column += n;
    }
    i = end;
  }
  return out;
}

void ShowGlyphs(ToolkitState& tk, int row, int col, int columns, std::span<const TextGlyph> glyphs) {
  platform::CellBuffer& display = tk.device->Display();
  // A buffer in memory holds only byte cells, so there the question marks stay.
  if (tk.ScreenTarget.data() != display.Bytes().data()) return;
  for (const TextGlyph& g : glyphs) {
    // Glyphs come in rising column order, so the first that does not fit ends the loop. With 10
    // columns, a two-cell glyph at column 9 would end at 11 and is left out.
    if (g.column + g.cells > columns) break;
    const int at = col + g.column;
    if (!platform::CellBuffer::OnScreen(row, at)) continue;
    display.SetText(row, at, g.cluster, g.cells, display.Attr(row, at));
  }
}

// Text that is not UTF-8 is measured by its bytes, so escapes in it would count as columns.
int TextColumns(std::string_view s) {
  return IsUtf8Text(s) ? static_cast<int>(platform::Utf8Cells(s)) : static_cast<int>(s.size());
}

std::string_view CutToColumns(std::string_view s, int columns) {
  if (!IsUtf8Text(s)) return s.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
  int used = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t cells = 0;
    const std::size_t end = platform::NextCharacter(s, i, cells);
    // Uses the same one-to-two-cell range as Utf8StandIn, so the cut agrees with the cells the
    // text will fill. A wide character that does not fit is dropped whole: two wide characters cut
    // to 3 columns leave one, 2 columns wide.
    used += std::clamp(static_cast<int>(cells), 1, 2);
    if (used > columns) break;
    i = end;
  }
  return s.substr(0, i);
}

int WriteUtf8Text(ToolkitState& tk, int row, int col, std::string_view s) {
  std::vector<TextGlyph> glyphs;
  const std::string standIn = Utf8StandIn(s, glyphs);
  WriteText(tk, row, col, standIn);
  const int columns = std::min(static_cast<int>(standIn.size()), platform::kScreenCols);
  ShowGlyphs(tk, row, col, columns, glyphs);
  return columns;
}

// For measuring and framing only: the glyphs are dropped here, and ShowTitleGlyphs works them out
// again from the original title.
std::string TitleStandIn(std::string_view title) {
  std::vector<TextGlyph> glyphs;
  return Utf8StandIn(title, glyphs);
}

void ShowTitleGlyphs(ToolkitState& tk, int top, int left, int height, int width, std::string_view topTitle,
                     std::string_view bottomTitle) {
  // Where DrawFrame puts a title: centred, after the blank in front of it.
  auto show = [&](int row, std::string_view title) {
    std::vector<TextGlyph> glyphs;
    const std::string standIn = Utf8StandIn(title, glyphs);
    const int v = VisibleLength(standIn);
    // The same limit as in DrawFrame. The two must stay in step, or glyphs would appear over a
    // frame that has no title.
    if (glyphs.empty() || v < 1 || v > width - 4) return;
    ShowGlyphs(tk, row, left + (width - v) / 2, v, glyphs);
  };
  show(top, topTitle);
  show(top + height - 1, bottomTitle);
}

void DrawFrame(ToolkitState& tk, std::span<std::uint8_t> buf, int bufWidth, const CellRect& rect,
               const BoxSpec& box) {
  const auto [top, left, height, width] = rect;
  const FrameStyle style = box.style;
  const std::uint8_t customChar = box.customChar, frameAttr = box.frameAttr;
  if (style == frameNone || style > frameCustom || height < 1 || width < 1) return;
  // The custom character is stored in the shared table and stays there after the call.
  if (style == frameCustom)
    tk.Frames[frameCustom] = {customChar, customChar, customChar, customChar, customChar, customChar};
  const FrameChars& f = tk.Frames[style];
  const int bottom = top + height - 1, right = left + width - 1;
  PutCell(buf, bufWidth, top, left, f.topLeft, frameAttr);
  PutCell(buf, bufWidth, top, right, f.topRight, frameAttr);
  PutCell(buf, bufWidth, bottom, left, f.bottomLeft, frameAttr);
  PutCell(buf, bufWidth, bottom, right, f.bottomRight, frameAttr);
  // One loop draws all four sides and runs as long as the longer pair needs: in a box 20 wide and
  // 5 high, k goes to 18, and the vertical sides stop at 3.
  for (int k = 1; k <= width - 2 || k <= height - 2; ++k) {
    if (k <= width - 2) {
      PutCell(buf, bufWidth, top, left + k, f.horizontal, frameAttr);
      PutCell(buf, bufWidth, bottom, left + k, f.horizontal, frameAttr);
    }
    if (k <= height - 2) {
      PutCell(buf, bufWidth, top + k, left, f.vertical, frameAttr);
      PutCell(buf, bufWidth, top + k, right, f.vertical, frameAttr);
    }
  }
  // A title that does not fit is left out, never cut.
  auto title = [&](int row, std::string_view text, std::uint8_t attr) {
    int v = VisibleLength(text);
    // Four columns are kept for the two corners and the blank on either side of the title, so a
    // box 20 wide takes a title of up to 16.
    if (v < 1 || v > width - 4) return;
    std::string s;
    s.push_back('\0');
    s.push_back(static_cast<char>(attr));
    s.push_back(' ');
    s.append(text);
    s.push_back(' ');
    // Starts one column early for the leading blank: with width 20 and a title of 5, the blank
    // goes to left + 6 and the title to left + 7.
    WriteColoured(tk, buf, bufWidth, row, left + (width - v) / 2 - 1, 0, s);
  };
  title(top, box.topTitle, box.topTitleAttr);
  title(bottom, box.bottomTitle, box.bottomTitleAttr);
}

// A width of 0 or less asks for the width to be measured and returned. bufBytes lets callers work
// out the height: three framed lines, the longest of 10 columns, with short titles give width 14,
// 5 rows and 140 bytes.
void BuildBox(ToolkitState& tk, const BoxSpec& box, int& width, int& bufBytes,
              std::vector<std::uint8_t>& buf) {
  const bool framed = box.style != frameNone;
  const int m = framed ? 2 : 0;
  const int nLines = static_cast<int>(box.lines.size());
  const std::string topTitle = box.utf8Titles ? TitleStandIn(box.topTitle) : std::string(box.topTitle);
  const std::string bottomTitle =
      box.utf8Titles ? TitleStandIn(box.bottomTitle) : std::string(box.bottomTitle);
  if (width <= 0) {
    int w = 1;
    for (const auto& line : box.lines)
      w = std::max(w, VisibleLength(line));
    // A title needs its two blanks as well, so that it passes the fit test in DrawFrame.
    w = std::max(w, VisibleLength(topTitle) + 2);
    w = std::max(w, VisibleLength(bottomTitle) + 2);
    width = w + 2 * m;
  }
  const int rows = nLines + m;
  bufBytes = rows * width * 2;
  buf.assign(static_cast<std::size_t>(bufBytes), 0);
  // The fill comes before the lines because WriteRun takes its first colour from the buffer.
  for (std::size_t i = 0; i < buf.size(); i += 2) {
    buf[i] = ' ';
    buf[i + 1] = box.textAttr;
  }
  if (framed) {
    // The copy refers to the local title strings, so it must not be used after they are gone.
    BoxSpec frame = box;
    frame.topTitle = topTitle;
    frame.bottomTitle = bottomTitle;
    DrawFrame(tk, buf, width, {1, 1, nLines + 2, width}, frame);
  }
  for (int i = 1; i <= nLines; ++i) {
    const std::string& line = box.lines[static_cast<std::size_t>(i - 1)];
    if (framed) {
      // The blank comes before any escape in the line and so keeps textAttr. With width 14 the run
      // fills columns 2 to 13, leaving both frame columns untouched.
      std::string text = " " + line;
      WriteRun(tk, buf, width, i + 1, 2, width - m, text, width - 2);
    } else {
      WriteRun(tk, buf, width, i, 1, width, line, width);
    }
  }
}

void ShowBox(ToolkitState& tk, const BoxSpec& box, bool centred, int width, int& row, int& col) {
  std::vector<std::string> standIns;
  std::vector<std::vector<TextGlyph>> glyphs(box.utf8 ? box.lines.size() : 0);
  BoxSpec shown = box;
  shown.utf8Titles = box.utf8 || box.utf8Titles;
  if (box.utf8) {
    for (std::size_t i = 0; i < box.lines.size(); ++i)
      standIns.push_back(Utf8StandIn(box.lines[i], glyphs[i]));
    // shown.lines only refers to standIns, so it is set once the vector has stopped growing.
    shown.lines = standIns;
  }
  std::vector<std::uint8_t> image;
  int bytes = 0;
  BuildBox(tk, shown, width, bytes, image);
  int height = bytes / (2 * width);
  if (row == 0 || centred)
    PlaceBox({.centred = centred,
              .height = height,
              .width = width,
              .curRow = tk.device->CursorRow(),
              .curCol = tk.device->CursorCol()},
             row, col);
  // The cells go first, since the glyphs drawn below take their colours from them.
  CopyCells(tk, image, width, 1, 1, height, width, tk.ScreenTarget, platform::kScreenCols, row, col);
  // A framed line starts after the frame and a blank, as BuildBox writes it.
  const bool framed = box.style != frameNone;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    ShowGlyphs(tk, row + static_cast<int>(i) + (framed ? 1 : 0), col + (framed ? 2 : 0),
               framed ? width - 3 : width, glyphs[i]);
  if (framed && shown.utf8Titles) ShowTitleGlyphs(tk, row, col, height, width, box.topTitle, box.bottomTitle);
}

// Shows the first line only, so the box is at most three rows high. The full screen rows it covers
// are saved before it is drawn, and RestoreRows takes them back with the same saveOffset.
void ShowMessageBox(ToolkitState& tk, const BoxSpec& message, bool centred, int width, int& row, int& col,
                    RowSave& saveBuf, int& saveOffset, std::span<const TextGlyph> glyphs) {
  const std::string line =
      message.lines.empty() ? std::string() : message.lines.front().substr(0, kMessageTextMax);
  BoxSpec box = message;
  box.lines = std::span<const std::string>(&line, 1);
  std::vector<std::uint8_t> image;
  int bytes = 0;
  BuildBox(tk, box, width, bytes, image);
  int height = bytes / (2 * width);
  if (row == 0 || centred)
    PlaceBox({.centred = centred,
              .height = height,
              .width = width,
              .area = {1, 1, platform::kScreenRows, platform::kScreenCols},
              .curRow = tk.device->CursorRow(),
              .curCol = tk.device->CursorCol()},
             row, col);
  // The offset of the row's first column: on an 80-column screen, row 5 gives 4 * 160 = 640.
  saveOffset = (row - 1) * 2 * platform::kScreenCols;
  saveBuf.cells.fill(0);
  if (saveOffset >= 0 && static_cast<std::size_t>(saveOffset) < tk.ScreenTarget.size())
    MoveVideo(tk, tk.ScreenTarget.subspan(static_cast<std::size_t>(saveOffset)), saveBuf.cells,
              saveBuf.cells.size());
  saveBuf.fromDisplay = OnDisplay(tk);
  // The byte cells cannot hold UTF-8 characters, so the display's text is saved beside them;
  // without it, names under the box would come back as question marks.
  if (saveBuf.fromDisplay) saveBuf.shown.CopyText(tk.device->Display(), row, 3);
  CopyCells(tk, image, width, 1, 1, height, width, tk.ScreenTarget, platform::kScreenCols, row, col);
  const bool framed = box.style != frameNone;
  ShowGlyphs(tk, row + (framed ? 1 : 0), col + (framed ? 2 : 0), framed ? width - 3 : width, glyphs);
}

void RestoreRows(ToolkitState& tk, const RowSave& saveBuf, int saveOffset) {
  if (saveOffset < 0 || static_cast<std::size_t>(saveOffset) >= tk.ScreenTarget.size()) return;
  MoveVideo(tk, saveBuf.cells, tk.ScreenTarget.subspan(static_cast<std::size_t>(saveOffset)),
            saveBuf.cells.size());
  const int row = saveOffset / (2 * platform::kScreenCols) + 1;
  if (saveBuf.fromDisplay && OnDisplay(tk)) tk.device->Display().CopyText(saveBuf.shown, row, 3);
}

// An uncentred box goes below the cursor row if it fits, else above it, else beside the cursor, so
// that the row stays in view where possible. With the cursor on row 10, a box 4 high takes rows 11
// to 14 below or 6 to 9 above.
void PlaceBox(const BoxPlacement& place, int& row, int& col) {
  const auto [centred, height, width, area, curRow, curCol, gap] = place;
  const int areaRows = area.height, areaCols = area.width, areaTop = area.top, areaLeft = area.left;
  constexpr int rows = kBoxAreaRows, cols = platform::kScreenCols;
  enum { centre, below, above, beside } mode;
  if (centred)
    mode = centre;
  else if (curRow + height <= rows)
    mode = below;
  else if (height < curRow)
    mode = above;
  else
    mode = beside;

  // The row for a centred box or one beside the cursor: centred in the given area if the box is
  // lower than it, else on the screen, else at the top. An area of 20 rows from row 3 puts a box 6
  // high at row 10.
  int v;
  if (height < areaRows)
    v = (areaRows - height) / 2 + areaTop;
  else if (height < rows - 1)
    v = (rows - height) / 2 + 1;
  else
    v = 1;

  if (mode == centre) {
    row = v;
    if (width < areaCols)
      col = (areaCols - width) / 2 + areaLeft;
    else if (width < cols - 1)
      col = (cols - width) / 2 + 1;
    else
      col = 1;
    return;
  }
  // A box that would pass the right edge is moved left to end on it: on 80 columns, width 30 at
  // column 60 starts at 51.
  col = curCol + width <= cols + 1 ? curCol : cols + 1 - width;
  switch (mode) {
  case below:
    row = curRow + 1;
    break;
  case above:
    row = curRow - height;
    break;
  default:
    row = v;
    // The right side is tried first, with the gap. On the left the box ends just before the cursor
    // column: width 30 at column 60 takes 30 to 59. If neither side has room, the column chosen
    // above stays.
    if (curCol + gap + width <= cols + 1)
      col = curCol + gap;
    else if (curCol > width)
      col = curCol - width;
    break;
  }
  if (col < 1) col = 1; // a box wider than the screen starts at its left edge
}

// Changes only the ASCII letters, so bytes of UTF-8 characters pass through unharmed.
std::string UpperCaseString(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void SaveScreen(ToolkitState& tk, SavedScreen& saved, bool warn) {
  // The earlier copy is given up first, so after a failed save the pointer is empty and does not
  // hold an older screen.
  saved.reset();
  if (tk.MaxAvail > static_cast<std::size_t>(kScreenBytes)) saved.reset(new (std::nothrow) ScreenCopy);
  if (saved) {
    MoveVideo(tk, tk.ScreenTarget, saved->cells, kScreenBytes);
    saved->fromDisplay = OnDisplay(tk);
    if (saved->fromDisplay) saved->shown.CopyText(tk.device->Display(), 1, platform::kScreenRows);
    return;
  }
  if (warn) {
    // Replaces the caller's MessageText, and the notice waits until the user closes it.
    tk.MessageText = "Not enough memory to save current screen.";
    ShowMessage(tk, msgNotice);
  }
}

void RestoreScreen(ToolkitState& tk, SavedScreen& saved, bool release) {
  // After a failed save there is nothing to put back, so callers need not test for it. With
  // release false the copy is kept and can be restored again.
  if (!saved) return;
  MoveVideo(tk, saved->cells, tk.ScreenTarget, kScreenBytes);
  if (saved->fromDisplay && OnDisplay(tk))
    tk.device->Display().CopyText(saved->shown, 1, platform::kScreenRows);
  if (release) saved.reset();
}

} // namespace toolkit
