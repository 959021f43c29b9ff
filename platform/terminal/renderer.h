// The renderer: a pure function from the frame the terminal shows, the next
// frame and the terminal's capabilities to the bytes that turn one into the
// other. It sends only the cells that changed, moves the cursor only across
// gaps, emits an SGR only where the attribute changes, and never lets a byte
// of the displayed text act as a control: every character goes out as the
// UTF-8 of its code page 437 glyph.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/cell_buffer.h"

namespace platform {

enum class ColourTier : std::uint8_t {
  colour16, // intense foreground as SGR 90-97
  colour8,  // intense foreground as bold (the Linux console, TERMs known to have 8)
  mono,     // like a monochrome adapter: bold, underline (foreground 1), reverse (background 7)
};

// Terminals whose cursor-shape sequences differ.
enum class TerminalFamily : std::uint8_t { xterm, linuxConsole };

// The bytes that shape the cursor on a terminal of the xterm family: a bar
// shows the insert mode (the PC's underline cursor), a block the overtype
// mode, blinking as the PC's cursor does; `reset` gives the terminal its own
// shape back at the end. All empty for a terminal that takes no shapes: its
// cursor keeps the look it has.
struct CursorShapeCodes {
  std::string bar = "\x1b[5 q";
  std::string block = "\x1b[1 q";
  std::string reset = "\x1b[0 q";

  bool operator==(const CursorShapeCodes&) const = default;
};

struct TerminalCaps {
  ColourTier tier = ColourTier::colour16;
  bool blinkAsBright = false; // attribute bit 7 as a bright background, not SGR 5
  TerminalFamily family = TerminalFamily::xterm;
  CursorShapeCodes shapes; // not used on the Linux console, which sizes its cursor itself
};

// The terminal's graphic rendition as the renderer set it.
struct Pen {
  bool known = false;
  std::uint8_t fg = 39; // SGR colour code: 30-37, 90-97, 39 the terminal's default
  std::uint8_t bg = 49; // 40-47, 100-107, 49 the default
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;

  bool operator==(const Pen&) const = default;
};

// What the terminal shows after a frame went out: the frame itself and the
// state the renderer left it in, so the next frame can build on it.
struct ShownFrame {
  Frame frame;
  Pen pen;
  int row = 0; // cursor position as the terminal holds it, 0 when unknown
  int col = 0;
  CursorStyle shapeSet = CursorStyle::hidden; // last DECSCUSR sent; hidden = none yet
};

// The bytes that show `next`. With `last` null the whole screen is drawn
// afresh (the start, after a resize, after a return from suspension): the
// terminal is cleared first, so the area beyond 80 x 25 is blank. `shown`
// receives the terminal's state afterwards (it may alias `*last`). Only the
// first `rows` rows are drawn (a terminal of 24 rows); the cursor is kept
// within them.
std::string RenderFrame(const ShownFrame* last, const Frame& next, const TerminalCaps& caps,
                        ShownFrame& shown, int rows = kScreenRows);

// The pen a PC attribute is drawn with on a terminal of these capabilities.
Pen PenForAttr(std::uint8_t attr, const TerminalCaps& caps);

// True when the attribute shows no character on this terminal (a monochrome
// adapter shows nothing when foreground and background are the same).
bool AttrHidesText(std::uint8_t attr, const TerminalCaps& caps);

} // namespace platform

namespace platform {

// Appends the SGR that takes the terminal from `pen` to `want` (nothing when
// they are the same) and records `want` in `pen`. For screens drawn outside
// the cell buffer (the live prompter's grid).
void AppendPen(std::string& out, Pen& pen, const Pen& want);

} // namespace platform
