// The UTF-8 sequences as the text room reads them: which bytes lead and
// continue them, the full check of one, and its decoding with the common
// forms inline. Shared by the classifying, the measuring and the fitting of
// text; not for use outside platform/text/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/byte_scan.h"
#include "platform/text/text_width.h"

namespace platform::text_detail {

inline bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length a sequence led by `lead` must have, or 0 for a byte that leads
// none.
inline std::size_t LeadLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Checks the bytes text[i + 1 ...] present after a lead; `valid` false on a
// fault, `truncated` true when the text ends before the sequence does.
inline std::size_t CheckSequence(std::string_view text, std::size_t i, bool& truncated) {
  truncated = false;
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = LeadLength(lead);
  if (n <= 1) return n;
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= text.size()) {
      truncated = true;
      return 0;
    }
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(b)) return 0;
    if (k == 1) {
      // No overlong forms, no surrogates, nothing above U+10FFFF.
      if (lead == 0xE0 && b < 0xA0) return 0;
      if (lead == 0xED && b > 0x9F) return 0;
      if (lead == 0xF0 && b < 0x90) return 0;
      if (lead == 0xF4 && b > 0x8F) return 0;
    }
  }
  return n;
}

// The offset of the first byte above 127 in p[i, size), or size.
inline std::size_t SkipAscii(const unsigned char* p, std::size_t i, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(p);
  for (; i + scan::kBytes <= size; i += scan::kBytes) {
    const unsigned high = scan::High(bytes + i);
    if (high != 0) return i + scan::First(high);
  }
  while (i < size && p[i] < 0x80)
    ++i;
  return i;
}

// The code point of the sequence at text[i] and its length (1 for an
// invalid byte, whose value is then returned as the code point).
__attribute__((always_inline)) inline char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = p[i];
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // The common forms inline; anything else is checked in full.
  if (lead >= 0xC2 && lead <= 0xDF && i + 1 < text.size() && (p[i + 1] & 0xC0) == 0x80) {
    length = 2;
    return static_cast<char32_t>(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
  }
  if (lead >= 0xE1 && lead <= 0xEC && i + 2 < text.size() && (p[i + 1] & 0xC0) == 0x80 &&
      (p[i + 2] & 0xC0) == 0x80) {
    length = 3;
    return static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
  }
  length = SequenceLength(text, i);
  if (length == 0) {
    length = 1;
    return lead;
  }
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (p[i + k] & 0x3F);
  return c;
}

} // namespace platform::text_detail
