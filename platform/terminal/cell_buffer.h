// The text screen's memory: 80 x 25 cells of two bytes each, a code page 437
// character and a PC attribute (low nibble foreground with bit 3 intensity,
// bits 4-6 background, bit 7 blink), laid out as display memory is: the cell
// at (row r, column c), counted from 1, starts at byte (r - 1) * 160 + (c - 1) * 2.
//
// A cell can also show any other character: SetText puts a UTF-8 grapheme
// cluster there (a wide one over two cells), and the cell's byte becomes
// kTextByte. The cluster shows while that byte stays; writing the cell by its
// bytes hides it, and writing kTextByte back shows it again. A saved screen
// carries its clusters beside its bytes and puts them back with CopyText. Only printable characters are held:
// a control or bidirectional formatting character becomes "?".
//
// A Frame is what one screenful shows: the cells plus the text cursor. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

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
  // Row `toRow` shows what row `fromRow` of `from` shows: bytes, attributes
  // and the clusters of its text cells.
  void CopyRow(const CellBuffer& from, int fromRow, int toRow);
  // Rows `firstRow` to `firstRow + rows - 1` hold the clusters those rows of
  // `from` hold; their bytes stay as they are. A saved screen carries its
  // clusters this way, so that its text cells show again what they showed.
  void CopyText(const CellBuffer& from, int firstRow, int rows);

  static constexpr std::uint8_t kTextByte = 0;
  static constexpr std::size_t kMaxCluster = 15;
  // Shows `cluster` (a UTF-8 grapheme cluster of `cells` cells, 1 or 2) at
  // (row, col); a wide one also takes the cell to its right, and one that
  // would not fit on the row shows as a blank.
  void SetText(int row, int col, std::string_view cluster, int cells, std::uint8_t attr);
  // The cluster shown at (row, col), or empty when the cell shows its byte.
  // `tail` tells the right half of a wide character (the cluster is then
  // that of the cell to the left).
  std::string_view TextAt(int row, int col, bool& tail) const;

  std::span<std::uint8_t, kScreenBytes> Bytes() { return bytes_; }
  std::span<const std::uint8_t, kScreenBytes> Bytes() const { return bytes_; }

  static bool OnScreen(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
  }
  static int Offset(int row, int col) { return ((row - 1) * kScreenCols + (col - 1)) * 2; }

  bool operator==(const CellBuffer&) const = default;

private:
  struct Text {
    std::array<char, kMaxCluster> bytes{};
    std::uint8_t size = 0; // 0: none; kTail: the right half of a wide one
    bool wide = false;
  };
  static constexpr std::uint8_t kTail = 0xFF;
  static int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

  std::array<std::uint8_t, kScreenBytes> bytes_{};
  std::array<Text, kScreenRows * kScreenCols> texts_{};
};

// A character a screen never shows: a control or a bidirectional formatting
// character, which would act on the terminal instead of showing.
bool Unprintable(char32_t c);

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
