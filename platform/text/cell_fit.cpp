// The characters at the start of a line that fit in a width: FitCells, with
// the common characters measured a block at a time.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/cell_info.h"
#include "platform/text/text_block.h"
#include "platform/text/text_width.h"
#include "platform/text/utf8_decode.h"

namespace platform {

using namespace text_detail;

namespace {

// What the measuring of one line has found so far.
struct FitState {
  std::size_t count = 0;
  std::size_t cells = 0;
  std::size_t lastBegin = 0;
  std::size_t lastEnd = 0;
  bool lastWide = false;
  std::size_t breakAt = 0; // 0: no place to break yet
  std::size_t i = 0;
  bool full = false;
};

#if defined(__SSE2__)
// A mask of 16 bits as 16 bytes, each 0xFF where its bit is set.
inline __m128i ExpandMask(unsigned mask) {
  const __m128i low = _mm_set1_epi8(static_cast<char>(mask & 0xFF));
  const __m128i high = _mm_set1_epi8(static_cast<char>((mask >> 8) & 0xFF));
  const __m128i bytes = _mm_unpacklo_epi64(low, high);
  const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  return _mm_cmpeq_epi8(_mm_and_si128(bytes, bit), bit);
}

enum class BlockResult { measured, full, other };

// Where the width is reached in a block (ReadBlock) with `room` cells left:
// the chunk, if any, and in it the character from the cells summed byte by
// byte. Narrows `fit` (the bytes whose characters fit) and `end` (the end of
// the last of them) when the line is full there.
template <bool kCount>
__attribute__((always_inline)) inline BlockResult FitInBlock(const unsigned char* p, const Block& block,
                                                             std::size_t room, Mask& fit, std::size_t& end) {
  std::size_t before = 0;
  for (unsigned c = 0; c < kChunks; ++c) {
    const unsigned chunkStarts = Chunk(block.starts, c);
    const unsigned chunkWide = Chunk(block.wide, c);
    const std::size_t total = Bits<kCount>(chunkStarts) + Bits<kCount>(chunkWide);
    if (before + total < room) {
      before += total;
      continue;
    }
    const __m128i one = _mm_set1_epi8(1);
    __m128i sums = _mm_add_epi8(_mm_and_si128(ExpandMask(chunkStarts), one), _mm_and_si128(ExpandMask(chunkWide), one));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 1));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 2));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 4));
    sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 8));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(room - before));
    const auto reached = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(sums, _mm_sub_epi8(limit, one))));
    const auto over = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(sums, limit)));
    const auto k = static_cast<unsigned>(__builtin_ctz(reached));
    const unsigned at = 16 * c + k;
    if ((over >> k & 1) != 0) {
      // A wide character with one cell left: it does not fit.
      fit = (Mask{1} << at) - 1;
      end = at;
    } else {
      fit = (Mask{2} << at) - 1;
      end = at + kQuickLength[p[at]];
    }
    return BlockResult::full;
  }
  return BlockResult::measured;
}

// Measures the characters of a block (ReadBlock) at s.i for the line, all at
// once; they must also hold no underscore and no control before a multi-byte
// character. Anything else is left to the measuring character by character
// (other). s.cells must be below the width.
template <bool kCount>
__attribute__((always_inline)) inline BlockResult MeasureBlock(const unsigned char* p, Mask present,
                                                               std::size_t width, const __m128i* breakBytes,
                                                               FitState& s) {
  Block block;
  if (!ReadBlock(p, present, block)) return BlockResult::other;
  __m128i underscores = _mm_setzero_si128();
  Mask breakMask = 0;
  for (unsigned c = 0; c < kChunks; ++c) {
    const __m128i v = block.bytes[c];
    underscores = _mm_or_si128(underscores, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    __m128i breakHits = _mm_setzero_si128();
    for (std::size_t b = 0; b < BreakSet::kListed; ++b)
      breakHits = _mm_or_si128(breakHits, _mm_cmpeq_epi8(v, breakBytes[b]));
    breakMask |= static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(breakHits))) << (16 * c);
  }
  if (_mm_movemask_epi8(underscores) != 0) return BlockResult::other;
  // A control before a multi-byte character is measured with it.
  if ((ControlBytes(block) & block.beforeNonAscii) != 0) return BlockResult::other;
  breakMask &= present;
  const Mask starts = block.starts;
  const Mask wide = block.wide;

  Mask fit = kAllBytes; // the bytes whose characters fit
  std::size_t end = block.end;
  const BlockResult result = FitInBlock<kCount>(p, block, width - s.cells, fit, end);
  const Mask fitting = starts & fit;
  const Mask fittingWide = wide & fit;
  if (fitting != 0) {
    // Break places: after a break byte, and between two wide characters
    // (three bytes each), here and across the start of the block. Each place
    // is chosen by a mask: which one is last varies too much for a branch.
    const auto choose = [](bool take, std::size_t place, std::size_t other) {
      const std::size_t mask = 0 - static_cast<std::size_t>(take);
      return (place & mask) | (other & ~mask);
    };
    std::size_t breakAt = choose((fittingWide & 1) != 0 && s.lastWide, s.lastEnd, s.breakAt);
    const Mask pairs = wide & (fittingWide >> 3);
    breakAt = choose(pairs != 0, s.i + Highest(pairs | 1) + 3, breakAt);
    const Mask breakFit = breakMask & fit;
    const std::size_t afterBreak = s.i + Highest(breakFit | 1) + 1;
    s.breakAt = choose(breakFit != 0 && afterBreak > breakAt, afterBreak, breakAt);
    const unsigned last = Highest(fitting);
    const unsigned counted = Bits<kCount>(fitting);
    s.count += counted;
    s.cells += counted + Bits<kCount>(fittingWide);
    s.lastBegin = s.i + last;
    s.lastEnd = s.i + last + kQuickLength[p[last]];
    s.lastWide = (wide >> last & 1) != 0;
  }
  s.i += end;
  if (result == BlockResult::full) s.full = true;
  return result;
}
#endif

// The bytes from s.i up to `limit` (or until the line is full), character
// by character. Returns true when the line is full.
bool MeasureCharacters(std::string_view text, std::size_t width, const BreakSet& breaks, std::size_t limit,
                       FitState& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // The character after an ordinary one, decoded to see whether it joins it,
  // is kept for the next round: its code point, length * 2^21 and info *
  // 2^24, or 0.
  std::uint64_t carried = 0;
  std::size_t i = s.i;
  while (i < limit) {
    const unsigned char b = p[i];
    std::size_t end = 0;
    std::size_t w = 0;
    if (b < 0x80 && (i + 1 == size || p[i + 1] < 0x80)) {
      carried = 0;
      if (b == '_') {
        ++i;
        continue;
      }
      end = i + 1;
      w = 1;
    } else if (b == '_') {
      carried = 0;
      ++i;
      continue;
    } else {
      char32_t c = 0;
      std::size_t length = 0;
      std::uint8_t info = 0;
      if (carried != 0) {
        c = static_cast<char32_t>(carried & 0x1FFFFF);
        length = (carried >> 21) & 7;
        info = static_cast<std::uint8_t>(carried >> 24);
        carried = 0;
      } else {
        c = Decode(text, i, length);
        info = InfoOf(c);
      }
      bool alone = false;
      if (Ordinary(info)) {
        end = i + length;
        alone = end == size || p[end] < 0x80;
        if (!alone) {
          std::size_t nextLength = 0;
          const char32_t next = Decode(text, end, nextLength);
          const std::uint8_t nextInfo = InfoOf(next);
          alone = Ordinary(nextInfo);
          if (alone)
            carried = next | static_cast<std::uint64_t>(nextLength) << 21 |
                      static_cast<std::uint64_t>(nextInfo) << 24;
        }
      }
      if (alone)
        w = length == 1 && c >= 0x80 ? 1 : static_cast<std::size_t>(CellsOf(info));
      else
        end = MeasureCluster(text, i, w);
    }
    if (s.cells + w > width) {
      s.full = true;
      break;
    }
    const bool wide = w == 2;
    if (wide && s.lastWide && s.count > 0) s.breakAt = s.lastEnd; // between two wide characters
    const unsigned char final = p[end - 1];
    if (final < 0x80 && breaks.after[final]) s.breakAt = end;
    ++s.count;
    s.lastBegin = i;
    s.lastEnd = end;
    s.lastWide = wide;
    s.cells += w;
    i = end;
    if (s.cells == width) {
      s.full = true;
      break;
    }
  }
  s.i = i;
  return s.full;
}

} // namespace

BreakSet::BreakSet(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || after[b]) continue;
    after[b] = true;
    if (listed < kListed) std::memset(splat[listed], b, sizeof splat[listed]);
    ++listed;
  }
  for (std::size_t k = listed; k < kListed; ++k)
    std::memcpy(splat[k], splat[0], sizeof splat[k]);
}

namespace {

// Where the processor can count the bits of a word at once, the measuring
// is built a second time for it and chosen once.
template <bool kCount>
__attribute__((always_inline)) inline CellFit FitCellsWith(std::string_view text, std::size_t width,
                                                           const BreakSet& breaks) {
  const std::size_t size = text.size();
  FitState s;
#if defined(__SSE2__)
  // The common characters are measured a block at a time; any block of
  // other characters, one by one. The last bytes are measured in a copy
  // that zeros follow.
  const bool blocks = breaks.listed > 0 && breaks.listed <= BreakSet::kListed;
  const auto* breakBytes = reinterpret_cast<const __m128i*>(breaks.splat);
  BlockSource source(text);
  while (blocks && s.cells < width && s.i < size) {
    Mask present = 0;
    const unsigned char* p = source.At(s.i, present);
    const BlockResult result = MeasureBlock<kCount>(p, present, width, breakBytes, s);
    if (result == BlockResult::full) break;
    if (result == BlockResult::other &&
        MeasureCharacters(text, width, breaks, std::min(size, s.i + kBlockBytes), s))
      break;
  }
#endif
  if (!s.full) MeasureCharacters(text, width, breaks, size, s);
  return {.count = s.count,
          .cells = s.cells,
          .next = s.i,
          .full = s.full,
          .lastBegin = s.lastBegin,
          .lastEnd = s.lastEnd,
          .lastWide = s.lastWide,
          .canBreak = s.breakAt != 0,
          .breakAt = s.breakAt};
}

FF_BIT_COUNT_TARGET CellFit FitCellsCounting(std::string_view text, std::size_t width, const BreakSet& breaks) {
  return FitCellsWith<true>(text, width, breaks);
}

} // namespace

CellFit FitCellsPortable(std::string_view text, std::size_t width, const BreakSet& breaks) {
  return FitCellsWith<false>(text, width, breaks);
}

CellFit FitCells(std::string_view text, std::size_t width, const BreakSet& breaks) {
  // Chosen at the first call; the call then goes straight to it.
  static const auto fit = HasBitCount() ? &FitCellsCounting : &FitCellsPortable;
  return fit(text, width, breaks);
}

} // namespace platform
