// The size of the type a printed page is drawn in when it is scaled as a
// whole: the PDF draws with it, and the script check warns with it before a
// page would be drawn too small to read.
#pragma once

namespace platform {

// The grid the pages are made for: 80 columns, 12-point type at 10
// characters and 6 lines an inch. It is never drawn larger.
inline constexpr int kPageGridColumns = 80;
inline constexpr double kPageGridFontSize = 12.0;
inline constexpr double kPageGridCellWidth = 72.0 / 10;
// The advance of a monospaced font as a share of its size (Courier's), for
// a size worked out before a font is at hand.
inline constexpr double kMonospaceAdvance = 0.6;

// The type size of a page of kPageGridColumns by `lines` cells in a font of
// `advance` drawn as large as fits `printableWidth` by `printableHeight`
// points, at most the grid's own size, on whole 256ths of a point (as cairo
// holds positions, so that every row stands the same distance below the one
// before it).
double PageGridTypeSize(double printableWidth, double printableHeight, int lines, double advance);

} // namespace platform
