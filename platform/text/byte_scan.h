// Scanning text sixteen bytes at a time for the bytes that matter: the
// masks below have bit k set for the byte p[k] of the sixteen at p that
// passes the test. With SSE2 one instruction tests all sixteen; without it
// (a portable build) the same masks are made byte by byte.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::scan {

inline constexpr std::size_t kBytes = 16;

#if defined(__SSE2__)
inline __m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline unsigned MaskOf(__m128i hits) {
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The bytes equal to `b`.
inline unsigned Equal(const char* p, char b) {
#if defined(__SSE2__)
  return MaskOf(_mm_cmpeq_epi8(Load(p), _mm_set1_epi8(b)));
#else
  unsigned mask = 0;
  for (std::size_t k = 0; k < kBytes; ++k)
    mask |= static_cast<unsigned>(p[k] == b) << k;
  return mask;
#endif
}

// The bytes of at most `top` (as unsigned values).
inline unsigned AtMost(const char* p, unsigned char top) {
#if defined(__SSE2__)
  const __m128i chunk = Load(p);
  return MaskOf(_mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(static_cast<char>(top))), chunk));
#else
  unsigned mask = 0;
  for (std::size_t k = 0; k < kBytes; ++k)
    mask |= static_cast<unsigned>(static_cast<unsigned char>(p[k]) <= top) << k;
  return mask;
#endif
}

// The bytes above 127: those of UTF-8 sequences, or single-byte letters.
inline unsigned High(const char* p) {
#if defined(__SSE2__)
  return MaskOf(Load(p));
#else
  unsigned mask = 0;
  for (std::size_t k = 0; k < kBytes; ++k)
    mask |= static_cast<unsigned>(static_cast<unsigned char>(p[k]) >= 0x80) << k;
  return mask;
#endif
}

// The position of the lowest bit of a mask that is not 0.
inline std::size_t First(unsigned mask) {
  return static_cast<std::size_t>(__builtin_ctz(mask));
}

// How many bits of a mask are set.
inline std::size_t Count(unsigned mask) {
  return static_cast<std::size_t>(__builtin_popcount(mask));
}

} // namespace platform::scan
