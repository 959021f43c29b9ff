// The sixteen-byte masks against a byte-by-byte reading: every byte value at
// every place, among fillers on either side of each test's bound. The
// portable build runs this too, so both ways of making the masks agree.
#include <gtest/gtest.h>

#include "platform/text/byte_scan.h"

namespace {

namespace scan = platform::scan;

unsigned Expected(const unsigned char* bytes, bool (*test)(unsigned char)) {
  unsigned mask = 0;
  for (std::size_t k = 0; k < scan::kBytes; ++k)
    mask |= static_cast<unsigned>(test(bytes[k])) << k;
  return mask;
}

TEST(ByteScan, MasksMarkExactlyTheBytesThatPass) {
  for (const int filler : {0x00, 0x1A, 0x1B, 0x5F, 0x7F, 0x80, 0xFF}) {
    for (unsigned value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < scan::kBytes; ++at) {
        // One byte past the sixteen, which no mask may see.
        unsigned char bytes[scan::kBytes + 1];
        for (unsigned char& b : bytes)
          b = static_cast<unsigned char>(filler);
        bytes[at] = static_cast<unsigned char>(value);
        bytes[scan::kBytes] = static_cast<unsigned char>(value);
        const auto* p = reinterpret_cast<const char*>(bytes);
        ASSERT_EQ(scan::Equal(p, '_'), Expected(bytes, [](unsigned char b) { return b == '_'; }))
            << value << " at " << at;
        ASSERT_EQ(scan::AtMost(p, 26), Expected(bytes, [](unsigned char b) { return b <= 26; }))
            << value << " at " << at;
        ASSERT_EQ(scan::AtMost(p, 0xFF), 0xFFFFu);
        ASSERT_EQ(scan::High(p), Expected(bytes, [](unsigned char b) { return b >= 0x80; }))
            << value << " at " << at;
      }
    }
  }
}

TEST(ByteScan, FirstAndCountReadTheMask) {
  EXPECT_EQ(scan::First(0x8000u), 15u);
  EXPECT_EQ(scan::First(0x0006u), 1u);
  EXPECT_EQ(scan::Count(0xFFFFu), 16u);
  EXPECT_EQ(scan::Count(0x0101u), 2u);
}

} // namespace
