// The text screen's memory: 80 x 25 cells of two bytes each, a code page 437
// character and a PC attribute (low nibble foreground with bit 3 intensity,
// bits 4-6 background, bit 7 blink), laid out as display memory is: the cell
// at (row r, column c), counted from 1, starts at byte (r - 1) * 160 + (c - 1) * 2.
//
// A Frame is what one screenful shows: the cells plus the text cursor. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr int kScreenBytes = kScreenRows * kScreenCols * 2;

// The attribute of a cleared screen: light grey on black.
inline constexpr std::uint8_t kNormalAttr = 0x07;

class CellBuffer {
public:
  CellBuffer() { Fill(' ', kNormalAttr); }

  std::uint8_t Char(int row, int col) const { return bytes_[Offset(row, col)]; }
  std::uint8_t Attr(int row, int col) const { return bytes_[Offset(row, col) + 1]; }
  // Rows and columns outside the screen are ignored.
  void Set(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void Fill(std::uint8_t ch, std::uint8_t attr);

  std::span<std::uint8_t, kScreenBytes> Bytes() { return bytes_; }
  std::span<const std::uint8_t, kScreenBytes> Bytes() const { return bytes_; }

  static bool OnScreen(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
  }
  static int Offset(int row, int col) { return ((row - 1) * kScreenCols + (col - 1)) * 2; }

  bool operator==(const CellBuffer&) const = default;

private:
  std::array<std::uint8_t, kScreenBytes> bytes_{};
};

enum class CursorStyle : std::uint8_t { hidden, underline, block };

// The style a BIOS cursor shape (high byte start scan line, low byte end scan
// line) looks like: bit 5 of the start byte hides it; a cursor starting in the
// upper half of the cell is a block, one in the lower half an underline.
CursorStyle CursorStyleForShape(std::uint16_t shape);

struct Frame {
  CellBuffer cells;
  int cursorRow = 1;
  int cursorCol = 1;
  CursorStyle cursor = CursorStyle::hidden;

  bool operator==(const Frame&) const = default;
};

} // namespace platform
