// What the measuring knows of a code point, kept as it is met: its cells and
// whether it is an ordinary character. Shared by the measuring and the
// fitting of text; not for use outside platform/text/.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::text_detail {

// What the measuring needs of a code point, from the Unicode tables: its
// cells, and whether it is an ordinary character, which a cluster boundary
// always separates from the next ordinary one. Kept for the code points
// below U+10000 as they are met: 1 + cells * 2 + ordinary * 8 (+ 16, see
// ComputeInfo).
extern std::atomic<std::uint8_t> infoCache[0x10000];

// Looks a code point up in the Unicode tables, and keeps the answer for one
// below U+10000.
__attribute__((noinline)) std::uint8_t FillInfo(char32_t c);

__attribute__((always_inline)) inline std::uint8_t InfoOf(char32_t c) {
  if (c >= 0x10000) return FillInfo(c);
  const std::uint8_t info = infoCache[c].load(std::memory_order_relaxed);
  return info != 0 ? info : FillInfo(c);
}

inline int CellsOf(std::uint8_t info) {
  return (info >> 1) & 3;
}
inline bool Ordinary(std::uint8_t info) {
  return (info & 8) != 0;
}

// The cluster at text[i] measured in full: the code points it joins by the
// Unicode boundary rules, its cells those of the widest.
std::size_t MeasureCluster(std::string_view text, std::size_t i, std::size_t& cells);

// Where the processor can count the bits of a word at once, the measuring
// is built a second time for it and chosen once.
#if defined(__x86_64__) || defined(__i386__)
#define FF_BIT_COUNT_TARGET __attribute__((target("popcnt")))
inline bool HasBitCount() {
  return __builtin_cpu_supports("popcnt");
}
#else
#define FF_BIT_COUNT_TARGET
inline bool HasBitCount() {
  return false;
}
#endif

} // namespace platform::text_detail
