#include "wsconvert/convert.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace wsconvert {

namespace {

// What one input byte becomes, packed in 32 bits: the output bytes in the
// low 16 (first byte lowest) and how many of them count in bits 16-17. The
// slow path always stores both bytes and advances by the count, so it has no
// branch per byte whatever the input.
constexpr std::uint32_t Entry(unsigned first, unsigned second, unsigned length) {
  return first | (second << 8) | (length << 16);
}

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned low = b & 0x7F;
    if (low >= 32 && low <= 126)
      table[b] = Entry(low, 0, 1);
    else if (low == 13)
      table[b] = Entry(13, 10, 2);
    else
      table[b] = 0;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

static_assert(kTable[72] == Entry('H', 0, 1) && kTable[233] == Entry('i', 0, 1));
static_assert(kTable[141] == Entry(13, 10, 2) && kTable[160] == Entry(' ', 0, 1));
static_assert(kTable[9] == 0 && kTable[127] == 0 && kTable[154] == 0 && kTable[255] == 0);

// Eight bytes at once: with the high bits cleared every byte v is 0-127, so
// adding 0x60 sets bit 7 exactly when v >= 32, adding 0x01 sets it exactly
// when v == 127, and no sum carries into the next byte. Most of a WordStar
// text is runs of such printable bytes, copied here as one word.
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
constexpr std::uint64_t kAdd32 = 0x6060606060606060ULL;
constexpr std::uint64_t kAdd1 = 0x0101010101010101ULL;

inline unsigned char* ConvertByte(unsigned char b, unsigned char* o) {
  const std::uint32_t entry = kTable[b];
  o[0] = static_cast<unsigned char>(entry);
  o[1] = static_cast<unsigned char>(entry >> 8);
  return o + (entry >> 16);
}

constexpr std::size_t kBlock = 256 * 1024;

// Writes all of `n` bytes; 0 or the errno value.
int WriteAll(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return 0;
}

} // namespace

std::size_t ConvertBlock(const unsigned char* in, std::size_t n, unsigned char* out) {
  unsigned char* o = out;
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    const std::uint64_t low = word & kLow7;
    if (((low + kAdd32) & kHigh) == kHigh && ((low + kAdd1) & kHigh) == 0) {
      std::memcpy(o, &low, 8);
      o += 8;
      i += 8;
      continue;
    }
    for (const std::size_t end = i + 8; i < end; ++i)
      o = ConvertByte(in[i], o);
  }
  for (; i < n; ++i)
    o = ConvertByte(in[i], o);
  return static_cast<std::size_t>(o - out);
}

std::string ConvertWordStar(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  if (const void* end = std::memchr(in, kEndOfText, n))
    n = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - in);
  std::string out(2 * n, '\0');
  out.resize(ConvertBlock(in, n, reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

CopyResult CopyWordStar(int inFd, int outFd) {
  CopyResult result;
  auto in = std::make_unique<unsigned char[]>(kBlock);
  auto out = std::make_unique<unsigned char[]>(2 * kBlock);
  ::posix_fadvise(inFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  for (;;) {
    ssize_t got = ::read(inFd, in.get(), kBlock);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      result.reading = true;
      return result;
    }
    if (got == 0) return result;
    auto n = static_cast<std::size_t>(got);
    result.bytesRead += n;
    const void* end = std::memchr(in.get(), kEndOfText, n);
    if (end != nullptr) n = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - in.get());
    std::size_t produced = ConvertBlock(in.get(), n, out.get());
    if (int err = WriteAll(outFd, out.get(), produced)) {
      result.error = err;
      return result;
    }
    result.bytesWritten += produced;
    if (end != nullptr) return result;
  }
}

} // namespace wsconvert
