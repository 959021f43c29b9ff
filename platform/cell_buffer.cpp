#include "platform/cell_buffer.h"

namespace platform {

void CellBuffer::Set(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  int at = Offset(row, col);
  bytes_[at] = ch;
  bytes_[at + 1] = attr;
}

void CellBuffer::Fill(std::uint8_t ch, std::uint8_t attr) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    bytes_[i] = ch;
    bytes_[i + 1] = attr;
  }
}

CursorStyle CursorStyleForShape(std::uint16_t shape) {
  int start = (shape >> 8) & 0xFF;
  int end = shape & 0xFF;
  if (start & 0x20) return CursorStyle::hidden;
  start &= 0x1F;
  end &= 0x1F;
  // A start below the end wraps round the cell on the adapter: it looks full.
  if (start > end) return CursorStyle::block;
  // Shape 0x0307 gives 6 <= 7, a block; 0x0607 gives 12 > 7, an underline.
  return start * 2 <= end ? CursorStyle::block : CursorStyle::underline;
}

} // namespace platform
