// The cells of code points, clusters and whole UTF-8 texts.
#include "platform/text/text_width.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utf8proc.h>

#include "platform/text/cell_info.h"
#include "platform/text/text_block.h"
#include "platform/text/utf8_decode.h"

namespace platform {

namespace text_detail {

std::atomic<std::uint8_t> infoCache[0x10000];

namespace {

std::uint8_t ComputeInfo(char32_t c) {
  const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  const bool ordinary = property->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
  const int cells = CodePointCells(c);
  // 16: ordinary and taking one or two cells, the characters measured in
  // blocks.
  return static_cast<std::uint8_t>(1 + cells * 2 + (ordinary ? 8 : 0) + (ordinary && cells > 0 ? 16 : 0));
}

} // namespace

std::uint8_t FillInfo(char32_t c) {
  const std::uint8_t info = ComputeInfo(c);
  if (c < 0x10000) infoCache[c].store(info, std::memory_order_relaxed);
  return info;
}

// The cluster at text[i] measured in full: the code points it joins by the
// Unicode boundary rules, its cells those of the widest.
std::size_t MeasureCluster(std::string_view text, std::size_t i, std::size_t& cells) {
  std::size_t length = 0;
  char32_t previous = Decode(text, i, length);
  std::uint8_t info = InfoOf(previous);
  // An invalid byte stands for itself in one cell.
  int widest = length == 1 && previous >= 0x80 ? 1 : CellsOf(info);
  std::size_t end = i + length;
  utf8proc_int32_t state = 0;
  while (end < text.size()) {
    // Plain ASCII after an ordinary character starts a new cluster.
    if (static_cast<unsigned char>(text[end]) < 0x80 && Ordinary(info)) break;
    const char32_t next = Decode(text, end, length);
    const std::uint8_t nextInfo = InfoOf(next);
    if (Ordinary(info) && Ordinary(nextInfo)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next), &state))
      break;
    widest = std::max(widest, CellsOf(nextInfo));
    previous = next;
    info = nextInfo;
    end += length;
  }
  cells = static_cast<std::size_t>(widest);
  return end;
}

} // namespace text_detail

using namespace text_detail;

int CodePointCells(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 0 : (w > 2 ? 2 : w);
}

namespace {

// The common case at once: an ordinary character followed by the end, by
// plain ASCII or by another ordinary character is a cluster of its own.
// Anything else is measured in full.
__attribute__((always_inline)) inline std::size_t QuickCluster(std::string_view text, std::size_t i,
                                                               std::size_t& cells) {
  std::size_t length = 0;
  const char32_t c = Decode(text, i, length);
  const std::uint8_t info = InfoOf(c);
  if (Ordinary(info)) {
    const std::size_t end = i + length;
    bool alone = end == text.size() || static_cast<unsigned char>(text[end]) < 0x80;
    if (!alone) {
      std::size_t nextLength = 0;
      alone = Ordinary(InfoOf(Decode(text, end, nextLength)));
    }
    if (alone) {
      cells = length == 1 && c >= 0x80 ? 1 : static_cast<std::size_t>(CellsOf(info));
      return end;
    }
  }
  return MeasureCluster(text, i, cells);
}

// True when none of the eight ASCII bytes of `word` is a control character
// or DEL, so that each takes one cell.
inline bool AllPrintable(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;
  const std::uint64_t del = word ^ (kOnes * 0x7F);
  const std::uint64_t isDel = (del - kOnes) & ~del & kHigh;
  return (below | isDel) == 0;
}

// The ASCII bytes of p[begin, end) that take a cell.
std::size_t PrintableCount(const unsigned char* p, std::size_t begin, std::size_t end) {
  std::size_t count = 0;
  std::size_t i = begin;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (AllPrintable(word)) {
      count += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k)
      count += p[k] >= 0x20 && p[k] != 0x7F ? 1 : 0;
  }
  for (; i < end; ++i)
    count += p[i] >= 0x20 && p[i] != 0x7F ? 1 : 0;
  return count;
}

} // namespace

std::size_t NextCharacter(std::string_view text, std::size_t i, std::size_t& cells) {
  return QuickCluster(text, i, cells);
}

std::size_t NextClusterEnd(std::string_view text, std::size_t i) {
  std::size_t cells = 0;
  return NextCharacter(text, i, cells);
}

std::size_t ClusterCells(std::string_view text, std::size_t begin, std::size_t end) {
  int widest = 0;
  std::size_t length = 0;
  for (std::size_t i = begin; i < end; i += length) {
    const char32_t c = DecodeAt(text, i, length);
    const int w = length == 1 && c >= 0x80 ? 1 : CodePointCells(c);
    if (w > widest) widest = w;
  }
  return static_cast<std::size_t>(widest);
}

namespace {

// The cells of text[i, ...) character by character, added to `cells`, until
// `limit` is reached; returns where it stopped, at the start of a character.
std::size_t CountCells(std::string_view text, std::size_t i, std::size_t limit, std::size_t& cells) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  while (i < limit) {
    if (p[i] < 0x80) {
      // A run of ASCII counts byte by byte but for its last byte when more
      // follows: a mark after it would join it.
      const std::size_t run = SkipAscii(p, i, size);
      const std::size_t stop = run == size ? run : std::min(run - 1, std::max(limit, i));
      cells += PrintableCount(p, i, stop);
      i = stop;
      if (i == size || i >= limit) break;
    }
    // A run of ordinary characters, each a cluster of its own while the next
    // is plain ASCII or ordinary too; each decoded once.
    std::size_t length = 0;
    char32_t c = Decode(text, i, length);
    std::uint8_t info = InfoOf(c);
    bool measured = false;
    while (Ordinary(info)) {
      const std::size_t end = i + length;
      const std::size_t w = length == 1 && c >= 0x80 ? 1 : static_cast<std::size_t>(CellsOf(info));
      if (end == size || p[end] < 0x80) {
        cells += w;
        i = end;
        measured = true;
        break;
      }
      std::size_t nextLength = 0;
      const char32_t next = Decode(text, end, nextLength);
      const std::uint8_t nextInfo = InfoOf(next);
      if (!Ordinary(nextInfo)) break; // it may join this one
      cells += w;
      i = end;
      if (i >= limit) {
        measured = true;
        break;
      }
      c = next;
      length = nextLength;
      info = nextInfo;
    }
    if (measured) continue;
    std::size_t w = 0;
    i = MeasureCluster(text, i, w);
    cells += w;
  }
  return i;
}

} // namespace

namespace {

template <bool kCount>
__attribute__((always_inline)) inline std::size_t Utf8CellsWith(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t cells = 0;
#if defined(__SSE2__)
  // The common characters a block at a time, the last ones in a copy that
  // zeros follow; any block of other characters one by one.
  BlockSource source(text);
  std::size_t i = 0;
  while (i < size) {
    Mask present = 0;
    const unsigned char* p = source.At(i, present);
    Block block;
    if (ReadBlock(p, present, block)) {
      // Controls take no cell.
      const Mask printable = block.starts & ~block.leads & ~ControlBytes(block);
      cells += Bits<kCount>(printable) + Bits<kCount>(block.leads) + Bits<kCount>(block.wide);
      i += block.end;
    } else {
      i = CountCells(text, i, std::min(size, i + kBlockBytes), cells);
    }
  }
#else
  CountCells(text, 0, size, cells);
#endif
  return cells;
}

FF_BIT_COUNT_TARGET std::size_t Utf8CellsCounting(std::string_view text) {
  return Utf8CellsWith<true>(text);
}

} // namespace

std::size_t Utf8CellsPortable(std::string_view text) {
  return Utf8CellsWith<false>(text);
}

std::size_t Utf8Cells(std::string_view text) {
  static const auto cells = HasBitCount() ? &Utf8CellsCounting : &Utf8CellsPortable;
  return cells(text);
}

} // namespace platform
