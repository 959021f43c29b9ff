/*
 * Keeps two parallel arrays: display bytes, two a cell, and clusters, one entry a cell. A cluster
 * shows only while its cell's byte is kTextByte, so TextAt checks the byte before the entry.
 * SetText writes through Set, which drops the old cluster, and then stores the new one.
 */
#include "platform/terminal/cell_buffer.h"

#include <algorithm>

#include "platform/text/text_width.h"

namespace platform {

void CellBuffer::Set(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  int at = Offset(row, col);
  bytes_[at] = ch;
  bytes_[at + 1] = attr;
  // Drops the old cluster, so even writing kTextByte through here cannot bring it back; writing
  // through Bytes() leaves it in place.
  texts_[static_cast<std::size_t>(Index(row, col))].size = 0;
}

void CellBuffer::Fill(std::uint8_t ch, std::uint8_t attr) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    bytes_[i] = ch;
    bytes_[i + 1] = attr;
  }
  texts_.fill(Text{});
}

void CellBuffer::CopyRow(const CellBuffer& from, int fromRow, int toRow) {
  if (!OnScreen(fromRow, 1) || !OnScreen(toRow, 1)) return;
  std::copy_n(from.bytes_.begin() + Offset(fromRow, 1), kScreenCols * 2, bytes_.begin() + Offset(toRow, 1));
  std::copy_n(from.texts_.begin() + Index(fromRow, 1), kScreenCols, texts_.begin() + Index(toRow, 1));
}

void CellBuffer::CopyText(const CellBuffer& from, int firstRow, int rows) {
  // Clamps to the screen: firstRow 24 with 5 rows copies rows 24 and 25, and firstRow 0 with 3
  // rows copies rows 1 and 2.
  const int first = std::max(firstRow, 1), last = std::min(firstRow + rows - 1, kScreenRows);
  if (first > last) return;
  std::copy(from.texts_.begin() + Index(first, 1), from.texts_.begin() + Index(last, kScreenCols) + 1,
            texts_.begin() + Index(first, 1));
}

// Characters that must never reach the terminal: controls, and the
// formatting characters that reorder or hide text.
bool Unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void CellBuffer::SetText(int row, int col, std::string_view cluster, int cells, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  if (cells == 2 && col == kScreenCols) {
    Set(row, col, ' ', attr);
    return;
  }
  bool safe =
      !cluster.empty() && cluster.size() <= kMaxCluster && ClassifyText(cluster) != TextEncoding::cp437;
  std::size_t length = 0;
  for (std::size_t i = 0; safe && i < cluster.size(); i += length)
    safe = !Unprintable(DecodeAt(cluster, i, length));
  if (!safe) {
    Set(row, col, '?', attr);
    return;
  }
  // Must come before the cluster is stored, because Set resets the entry's size to 0.
  Set(row, col, kTextByte, attr);
  Text& text = texts_[static_cast<std::size_t>(Index(row, col))];
  std::copy(cluster.begin(), cluster.end(), text.bytes.begin());
  text.size = static_cast<std::uint8_t>(cluster.size());
  text.wide = cells == 2;
  if (cells == 2) {
    // Column col + 1 exists here, since a wide cluster in the last column has already become a
    // blank.
    Set(row, col + 1, kTextByte, attr);
    texts_[static_cast<std::size_t>(Index(row, col + 1))].size = kTail;
  }
}

// The view points into this buffer, so it holds only until the cell is rewritten. For a wide
// cluster at column 10, column 11 returns the same text with `tail` true; once column 10 is
// overwritten with a letter, column 11 returns empty.
std::string_view CellBuffer::TextAt(int row, int col, bool& tail) const {
  tail = false;
  if (!OnScreen(row, col) || bytes_[Offset(row, col)] != kTextByte) return {};
  const Text& text = texts_[static_cast<std::size_t>(Index(row, col))];
  if (text.size == 0) return {};
  if (text.size != kTail) return std::string_view(text.bytes.data(), text.size);
  // A right half shows only under its own left half.
  bool headTail = false;
  const std::string_view head = col > 1 ? TextAt(row, col - 1, headTail) : std::string_view();
  if (head.empty() || headTail || !texts_[static_cast<std::size_t>(Index(row, col - 1))].wide) return {};
  tail = true;
  return head;
}

CursorStyle CursorStyleForShape(std::uint16_t shape) {
  int start = (shape >> 8) & 0xFF;
  int end = shape & 0xFF;
  if (start & 0x20) return CursorStyle::hidden;
  start &= 0x1F;
  end &= 0x1F;
  // A start below the end wraps round the cell on the adapter: it looks full.
  if (start > end) return CursorStyle::block;
  // Compares the start with half the end line: 0x0607 gives 12 against 7, an underline, while
  // 0x0307 gives 6 against 7, a block.
  return start * 2 <= end ? CursorStyle::block : CursorStyle::underline;
}

} // namespace platform
