// Which encoding a text or a file is in, the bytes of a UTF-8 file that are
// not UTF-8, and their repair.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/text_width.h"
#include "platform/text/utf8_decode.h"

namespace platform {

using namespace text_detail;

TextEncoding ClassifyText(std::string_view text, bool complete) {
  bool multiByte = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (;;) {
#if defined(__SSE2__)
    // 16 bytes at a time while they hold only ASCII and the common forms
    // (two bytes led by C2-DF, three led by E1-EC or EE-EF), each lead's
    // continuation bytes all there are; anything else is checked below.
    while (i + 18 <= size) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(v));
      if (nonAscii == 0) {
        i += 16;
        continue;
      }
      const auto atLeast = [&](int b) {
        const __m128i bound = _mm_set1_epi8(static_cast<char>(b));
        return _mm_cmpeq_epi8(_mm_max_epu8(v, bound), v);
      };
      const __m128i top = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0)));
      const auto cont =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0x80)))));
      const auto two = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(atLeast(0xE0), atLeast(0xC2))));
      const __m128i threeBytes = _mm_andnot_si128(
          _mm_or_si128(atLeast(0xF0), _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)))), atLeast(0xE1));
      const auto three = static_cast<unsigned>(_mm_movemask_epi8(threeBytes));
      if ((nonAscii & ~cont & ~(two | three)) != 0) break;
      const unsigned claimed = (two << 1) | (three << 1) | (three << 2);
      const unsigned after = static_cast<unsigned>((p[i + 16] & 0xC0) == 0x80) << 16 |
                             static_cast<unsigned>((p[i + 17] & 0xC0) == 0x80) << 17;
      if (claimed != (cont | (claimed & after))) break;
      multiByte = true;
      i += 16 + ((claimed >> 17) != 0 ? 2 : (claimed >> 16));
    }
#endif
    i = SkipAscii(p, i, size);
    if (i == size) break;
    // A run of sequences, the common two- and three-byte forms inline.
    const std::size_t run = i;
    while (i < size && p[i] >= 0x80) {
      const unsigned char lead = p[i];
      if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
        i += 2;
        continue;
      }
      if (lead >= 0xE1 && lead <= 0xEC && i + 2 < size && (p[i + 1] & 0xC0) == 0x80 &&
          (p[i + 2] & 0xC0) == 0x80) {
        i += 3;
        continue;
      }
      bool truncated = false;
      const std::size_t n = CheckSequence(text, i, truncated);
      if (n == 0) {
        if (truncated && !complete) return multiByte || i > run ? TextEncoding::utf8 : TextEncoding::ascii;
        return TextEncoding::cp437;
      }
      i += n;
    }
    multiByte = true;
  }
  return multiByte ? TextEncoding::utf8 : TextEncoding::ascii;
}

std::size_t ByteOrderMarkLength(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

namespace {

// The first offset at or after `at` that no sequence begun before `at`
// reaches: a sequence across `at` belongs to the part before it.
std::uint64_t PartStart(int fd, std::uint64_t at, std::uint64_t size) {
  unsigned char before[3] = {};
  const std::uint64_t from = at >= 3 ? at - 3 : 0;
  const auto count = static_cast<std::size_t>(at - from);
  if (::pread(fd, before, count, static_cast<off_t>(from)) != static_cast<ssize_t>(count)) return at;
  for (std::size_t k = count; k > 0; --k) {
    const unsigned char b = before[k - 1];
    if (IsContinuation(b)) continue;
    const std::uint64_t reach = from + (k - 1) + LeadLength(b);
    return std::min(std::max(reach, at), size);
  }
  return at;
}

} // namespace

namespace {

// Counts the multi-byte sequences of `text` and the bytes that belong to
// none. With `complete` false the text may go on: a sequence it cuts at its
// end is not counted, and its length returned (0 otherwise).
std::size_t CountSequences(std::string_view text, bool complete, std::uint64_t& sequences,
                           std::uint64_t& faults) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0;;) {
    i = SkipAscii(p, i, size);
    if (i == size) return 0;
    bool truncated = false;
    const std::size_t n = CheckSequence(text, i, truncated);
    if (n == 0) {
      if (truncated && !complete) return size - i;
      ++faults;
      ++i;
    } else {
      ++sequences;
      i += n;
    }
  }
}

// What a block's reader returns to read no further.
constexpr std::size_t kStopReading = SIZE_MAX;

// Reads [begin, end) of an open file in blocks, handing each to `take` with
// the bytes a block cut kept at its front; `take` returns how many bytes at
// its end it leaves for the next block (they are handed again, complete
// false), or kStopReading, and is called a last time with complete true for
// what was left at the end.
template <typename Take>
void ReadBlocks(int fd, std::uint64_t begin, std::uint64_t end, Take take) {
  constexpr std::size_t kBlock = 1 << 16;
  std::unique_ptr<char[]> block(new char[kBlock + 4]);
  std::size_t kept = 0;
  for (std::uint64_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - at));
    const ssize_t got = ::pread(fd, block.get() + kept, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += static_cast<std::uint64_t>(got);
    const std::string_view text(block.get(), kept + static_cast<std::size_t>(got));
    const std::size_t left = take(text, false);
    if (left == kStopReading) return;
    kept = std::min<std::size_t>(left, 3);
    if (kept > 0) std::memmove(block.get(), text.data() + text.size() - kept, kept);
  }
  if (kept > 0) take(std::string_view(block.get(), kept), true);
}

// The bytes at the end of `text` that begin a sequence it cuts: 0 to 3.
std::size_t CutSequenceLength(std::string_view text) {
  std::size_t tail = 0;
  while (tail < text.size() && tail < 3 && IsContinuation(static_cast<unsigned char>(text[text.size() - 1 - tail])))
    ++tail;
  if (tail < text.size() && LeadLength(static_cast<unsigned char>(text[text.size() - 1 - tail])) > tail + 1)
    return tail + 1;
  return 0;
}

// The bytes [begin, end) of an open file, read in blocks, classified as one
// text: a sequence cut by a block is carried to the next, one cut by `end`
// makes the text code page 437.
TextEncoding ClassifyRange(int fd, std::uint64_t begin, std::uint64_t end) {
  TextEncoding result = TextEncoding::ascii;
  ReadBlocks(fd, begin, end, [&](std::string_view text, bool complete) -> std::size_t {
    if (complete) { // ends inside a sequence
      result = TextEncoding::cp437;
      return 0;
    }
    const TextEncoding part = ClassifyText(text, false);
    if (part == TextEncoding::cp437) {
      result = part;
      return kStopReading;
    }
    if (part == TextEncoding::utf8) result = part;
    return CutSequenceLength(text);
  });
  return result;
}

std::uint64_t FileTextStart(int fd) {
  char head[3] = {};
  const ssize_t headBytes = ::pread(fd, head, 3, 0);
  return headBytes == 3 && ByteOrderMarkLength(std::string_view(head, 3)) == 3 ? 3 : 0;
}

} // namespace

TextEncoding ClassifyFile(const std::string& path) {
  return ClassifyFile(path, 4 << 20);
}

TextEncoding ClassifyFile(const std::string& path, std::uint64_t partSize) {
  std::uint64_t faults = 0;
  return ClassifyFile(path, partSize, faults);
}

TextEncoding ClassifyFile(const std::string& path, std::uint64_t partSize, std::uint64_t& faults) {
  faults = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TextEncoding::ascii;
  struct stat st {};
  const std::uint64_t size =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  const std::uint64_t start = FileTextStart(fd);
  const std::uint64_t stop = S_ISREG(st.st_mode) ? size : UINT64_MAX;
  // A large file is read in parts at once, each from a sequence boundary:
  // it is valid UTF-8 when every part is.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto parts =
      static_cast<unsigned>(std::min<std::uint64_t>({size / std::max<std::uint64_t>(partSize, 1), cores, 8}));
  TextEncoding result = TextEncoding::ascii;
  if (parts <= 1) {
    result = ClassifyRange(fd, start, stop);
  } else {
    std::vector<std::uint64_t> bounds{start};
    for (unsigned k = 1; k < parts; ++k)
      bounds.push_back(std::max(bounds.back(), PartStart(fd, size / parts * k, size)));
    bounds.push_back(size);
    std::vector<TextEncoding> found(parts, TextEncoding::ascii);
    std::vector<std::thread> readers;
    for (unsigned k = 0; k < parts; ++k)
      readers.emplace_back([&, k] { found[k] = ClassifyRange(fd, bounds[k], bounds[k + 1]); });
    for (std::thread& reader : readers)
      reader.join();
    for (TextEncoding part : found) {
      if (part == TextEncoding::cp437) result = part;
      if (part == TextEncoding::utf8 && result == TextEncoding::ascii) result = part;
    }
  }
  if (result == TextEncoding::cp437) {
    // Off the fast path: UTF-8 with a few stray bytes (a Latin-1 letter
    // pasted in) is still UTF-8. Single-byte text rarely forms a valid
    // sequence at all, and far fewer of them than bytes that form none.
    std::uint64_t sequences = 0;
    std::uint64_t bad = 0;
    ReadBlocks(fd, start, stop, [&](std::string_view text, bool complete) {
      return CountSequences(text, complete, sequences, bad);
    });
    if (sequences > bad) {
      result = TextEncoding::utf8;
      faults = bad;
    }
  }
  ::close(fd);
  return result;
}

std::vector<TextFault> FindFaults(const std::string& path, std::size_t limit, std::uint64_t& total) {
  total = 0;
  std::vector<TextFault> found;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return found;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::uint64_t line = 1;
  bool afterCr = false;
  bool ended = false; // at a byte 26
  ReadBlocks(fd, FileTextStart(fd), UINT64_MAX, [&](std::string_view text, bool complete) -> std::size_t {
    if (ended) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        if (b == 26) {
          ended = true;
          return 0;
        }
        if (b == '\n' && !afterCr) ++line;
        if (b == '\r') ++line;
        afterCr = b == '\r';
        ++i;
        continue;
      }
      afterCr = false;
      bool truncated = false;
      const std::size_t n = CheckSequence(text, i, truncated);
      if (n > 0) {
        i += n;
        continue;
      }
      if (truncated && !complete) return text.size() - i;
      if (found.size() < limit) found.push_back({name, line, b});
      ++total;
      ++i;
    }
    return 0;
  });
  ::close(fd);
  return found;
}

std::size_t RepairUtf8(char* data, std::size_t size, bool complete) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const std::string_view text(data, size);
  for (std::size_t i = 0;;) {
    i = SkipAscii(p, i, size);
    if (i == size) return size;
    bool truncated = false;
    const std::size_t n = CheckSequence(text, i, truncated);
    if (n > 0) {
      i += n;
    } else if (truncated && !complete) {
      return i;
    } else {
      data[i++] = '?';
    }
  }
}

} // namespace platform
