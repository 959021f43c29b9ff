// The block reader of the measuring: kBlockBytes bytes of UTF-8 text taken
// in at once with SSE2 when all their characters are of the common kind.
// Shared by the measuring (Utf8Cells) and the fitting (FitCells) of text;
// not for use outside platform/text/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/text/cell_info.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::text_detail {

// The length of the sequences the block measuring decodes itself, by their
// lead: ASCII, two bytes led by C2-DF, three led by E1-EC or EE-EF (none of
// those can start an overlong form or a surrogate). 0 for every other lead.
inline constexpr std::array<std::uint8_t, 256> kQuickLength = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 0x80; ++b)
    t[static_cast<std::size_t>(b)] = 1;
  for (int b = 0xC2; b <= 0xDF; ++b)
    t[static_cast<std::size_t>(b)] = 2;
  for (int b = 0xE1; b <= 0xEF; ++b)
    if (b != 0xED) t[static_cast<std::size_t>(b)] = 3;
  return t;
}();

#if defined(__SSE2__)
// A block is three times 16 bytes: most lines of a column fit in one.
inline constexpr unsigned kChunks = 3;
inline constexpr unsigned kBlockBytes = 16 * kChunks;
// The bytes a block may read from its start: its own, a character of three
// bytes begun in the last of them and the one after it.
inline constexpr std::size_t kBlockReach = kBlockBytes + 5;

// A bit for each byte of a block.
using Mask = std::uint64_t;
inline constexpr Mask kAllBytes = (Mask{1} << kBlockBytes) - 1;

// The bytes of a block at a place in a text: the text itself, or near its
// end a copy that zeros follow, so that no block reads past the text.
class BlockSource {
public:
  explicit BlockSource(std::string_view text)
      : bytes_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size()) {}
  // `present` marks the bytes of the block that are in the text.
  const unsigned char* At(std::size_t i, Mask& present) {
    const std::size_t left = size_ - i;
    present = kAllBytes;
    if (left >= kBlockReach) return bytes_ + i;
    std::memset(tail_, 0, sizeof tail_);
    std::memcpy(tail_, bytes_ + i, left);
    if (left < kBlockBytes) present = (Mask{1} << left) - 1;
    return tail_;
  }

private:
  const unsigned char* bytes_;
  std::size_t size_;
  alignas(16) unsigned char tail_[kBlockReach + 11];
};

inline unsigned Highest(Mask mask) {
  return 63u - static_cast<unsigned>(__builtin_clzll(mask));
}

// The bits set in a mask: with the processor's instruction when the code is
// built for it (kCount), else by halves.
template <bool kCount>
__attribute__((always_inline)) inline unsigned Bits(Mask mask) {
  if constexpr (kCount) return static_cast<unsigned>(__builtin_popcountll(mask));
  mask = mask - ((mask >> 1) & 0x5555555555555555ULL);
  mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((mask * 0x0101010101010101ULL) >> 56);
}

inline unsigned Chunk(Mask mask, unsigned c) {
  return static_cast<unsigned>(mask >> (16 * c)) & 0xFFFF;
}

// The characters that start in the kBlockBytes bytes at p, when they are of
// the common kind: every multi-byte character valid, below U+10000, taking
// one or two cells and a cluster of its own, and so is the character after
// them. kBlockReach bytes can be read at p; `present` marks those of the
// block that are in the text (the rest are zeros after its end). p[0] must
// start a character.
struct Block {
  __m128i bytes[kChunks];
  Mask leads = 0;          // the multi-byte characters
  Mask starts = 0;         // every character
  Mask wide = 0;           // those of two cells
  unsigned end = 0;        // the end of the last one
  Mask beforeNonAscii = 0; // the bytes a multi-byte character follows
};

inline bool ReadBlock(const unsigned char* p, Mask present, Block& block) {
  Mask nonAscii = 0;
  Mask cont = 0;
  Mask rare = 0;  // leads the quick decoding leaves alone: C0, C1, E0, ED, F0-FF
  Mask three = 0; // bytes E0 and above: leads of three bytes, when they lead
  for (unsigned c = 0; c < kChunks; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * c));
    block.bytes[c] = v;
    const auto shift = 16 * c;
    nonAscii |= static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
    const __m128i top = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0)));
    cont |= static_cast<Mask>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0x80))))))
            << shift;
    const auto atLeast = [&](int b) {
      const __m128i bound = _mm_set1_epi8(static_cast<char>(b));
      return _mm_cmpeq_epi8(_mm_max_epu8(v, bound), v);
    };
    const __m128i odd = _mm_or_si128(
        _mm_or_si128(atLeast(0xF0), _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                                                   _mm_set1_epi8(static_cast<char>(0xC0)))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)))));
    rare |= static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(odd))) << shift;
    three |= static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(atLeast(0xE0)))) << shift;
  }
  const Mask leads = nonAscii & ~cont;
  if (rare != 0) return false;
  three &= leads;
  // Each lead's character must be of the common kind; the wide ones are
  // noted. The bytes after a lead are its own: one, two for a lead of three.
  Mask wide = 0;
  unsigned bad = 0;
  for (Mask rest = leads; rest != 0; rest &= rest - 1) {
    const auto k = static_cast<unsigned>(__builtin_ctzll(rest));
    std::uint32_t w = 0;
    std::memcpy(&w, p + k, sizeof w);
    // Both lengths at once: the bits of three bytes, shifted down by six
    // for two. Whether the bytes after the lead continue it is seen below,
    // for all of them together.
    const std::uint32_t bits = ((w & 0xFF) << 12) | ((w >> 2) & 0xFC0) | ((w >> 16) & 0x3F);
    const std::uint32_t cp = (three >> k & 1) != 0 ? bits & 0xFFFF : (bits >> 6) & 0x7FF;
    const std::uint8_t info = InfoOf(cp);
    bad |= ~info & 16u;
    wide |= static_cast<Mask>((info >> 2) & 1u) << k;
  }
  // The continuation bytes the leads claim must be all there are; those past
  // the block must continue their sequences too.
  const Mask claimed = (leads << 1) | (three << 2);
  const Mask contAfter = static_cast<Mask>((p[kBlockBytes] & 0xC0) == 0x80) << kBlockBytes |
                         static_cast<Mask>((p[kBlockBytes + 1] & 0xC0) == 0x80) << (kBlockBytes + 1);
  if ((bad != 0) | (claimed != (cont | (claimed & contAfter)))) return false;
  const Mask starts = ((~nonAscii & kAllBytes) | leads) & present;
  const unsigned highest = Highest(starts);
  const unsigned end = highest + kQuickLength[p[highest]];
  // The character after the block must not join the last one.
  Mask beforeNonAscii = leads >> 1;
  if (p[end] >= 0x80) {
    const std::uint32_t b0 = p[end];
    const std::uint32_t length = kQuickLength[b0];
    if (length < 2 || (p[end + 1] & 0xC0) != 0x80) return false;
    if (length == 3) {
      if ((p[end + 2] & 0xC0) != 0x80) return false;
      if (!Ordinary(InfoOf(((b0 & 0x0F) << 12) | ((p[end + 1] & 0x3Fu) << 6) | (p[end + 2] & 0x3Fu)))) return false;
    } else if (!Ordinary(InfoOf(((b0 & 0x1F) << 6) | (p[end + 1] & 0x3Fu)))) {
      return false;
    }
    beforeNonAscii |= Mask{1} << (end - 1);
  }
  block.leads = leads;
  block.starts = starts;
  block.wide = wide;
  block.end = end;
  block.beforeNonAscii = beforeNonAscii;
  return true;
}

// The ASCII bytes below 32 and 127.
inline Mask ControlBytes(const Block& block) {
  Mask controls = 0;
  for (unsigned c = 0; c < kChunks; ++c) {
    const __m128i v = block.bytes[c];
    const __m128i ascii = _mm_cmpgt_epi8(v, _mm_set1_epi8(-1));
    const __m128i control = _mm_and_si128(
        ascii, _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))));
    controls |= static_cast<Mask>(static_cast<unsigned>(_mm_movemask_epi8(control))) << (16 * c);
  }
  return controls;
}
#endif

} // namespace platform::text_detail
