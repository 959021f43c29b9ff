#include "platform/text/text_width.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utf8proc.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/cp437.h"

namespace platform {

namespace {

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length a sequence led by `lead` must have, or 0 for a byte that leads
// none.
std::size_t LeadLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Checks the bytes text[i + 1 ...] present after a lead; `valid` false on a
// fault, `truncated` true when the text ends before the sequence does.
std::size_t CheckSequence(std::string_view text, std::size_t i, bool& truncated) {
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

} // namespace

std::size_t SequenceLength(std::string_view text, std::size_t i) {
  bool truncated = false;
  return CheckSequence(text, i, truncated);
}

namespace {

// The offset of the first byte above 127 in p[i, size), or size.
std::size_t SkipAscii(const unsigned char* p, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int high = _mm_movemask_epi8(v);
    if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#else
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
#endif
  while (i < size && p[i] < 0x80)
    ++i;
  return i;
}

} // namespace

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

// The bytes [begin, end) of an open file, read in blocks, classified as one
// text: a sequence cut by a block is carried to the next, one cut by `end`
// makes the text code page 437.
TextEncoding ClassifyRange(int fd, std::uint64_t begin, std::uint64_t end) {
  constexpr std::size_t kBlock = 1 << 16;
  std::unique_ptr<char[]> block(new char[kBlock + 4]);
  bool multiByte = false;
  std::size_t kept = 0; // bytes of an unfinished sequence carried over
  for (std::uint64_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - at));
    const ssize_t got = ::pread(fd, block.get() + kept, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += static_cast<std::uint64_t>(got);
    std::string_view text(block.get(), kept + static_cast<std::size_t>(got));
    const TextEncoding part = ClassifyText(text, false);
    if (part == TextEncoding::cp437) return part;
    if (part == TextEncoding::utf8) multiByte = true;
    // Carry the bytes of a sequence the block cut.
    std::size_t tail = 0;
    while (tail < text.size() && tail < 3 &&
           IsContinuation(static_cast<unsigned char>(text[text.size() - 1 - tail])))
      ++tail;
    if (tail < text.size() && LeadLength(static_cast<unsigned char>(text[text.size() - 1 - tail])) > tail + 1)
      kept = tail + 1;
    else
      kept = 0;
    if (kept > 0) std::memmove(block.get(), text.data() + text.size() - kept, kept);
  }
  if (kept > 0) return TextEncoding::cp437; // ends inside a sequence
  return multiByte ? TextEncoding::utf8 : TextEncoding::ascii;
}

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

// Reads [begin, end) of an open file in blocks, handing each to `take` with
// the bytes a block cut kept at its front; `take` returns how many bytes at
// its end it leaves for the next block (they are handed again, complete
// false), and is called a last time with complete true.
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
    kept = std::min<std::size_t>(take(text, false), 3);
    if (kept > 0) std::memmove(block.get(), text.data() + text.size() - kept, kept);
  }
  if (kept > 0) take(std::string_view(block.get(), kept), true);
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

__attribute__((always_inline)) inline char32_t Decode(std::string_view text, std::size_t i,
                                                      std::size_t& length);

char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  return Decode(text, i, length);
}

inline char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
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

void AppendUtf8(std::string& out, char32_t c) {
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

int CodePointCells(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 0 : (w > 2 ? 2 : w);
}

namespace {

// What the measuring needs of a code point, from the Unicode tables: its
// cells, and whether it is an ordinary character, which a cluster boundary
// always separates from the next ordinary one. Kept for the code points
// below U+10000 as they are met: 1 + cells * 2 + ordinary * 8 (+ 16, see
// ComputeInfo).
std::atomic<std::uint8_t> infoCache[0x10000];

std::uint8_t ComputeInfo(char32_t c) {
  const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  const bool ordinary = property->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
  const int cells = CodePointCells(c);
  // 16: ordinary and taking one or two cells, the characters measured in
  // blocks.
  return static_cast<std::uint8_t>(1 + cells * 2 + (ordinary ? 8 : 0) + (ordinary && cells > 0 ? 16 : 0));
}

__attribute__((noinline)) std::uint8_t FillInfo(char32_t c) {
  const std::uint8_t info = ComputeInfo(c);
  if (c < 0x10000) infoCache[c].store(info, std::memory_order_relaxed);
  return info;
}

__attribute__((always_inline)) inline std::uint8_t InfoOf(char32_t c) {
  if (c >= 0x10000) return FillInfo(c);
  const std::uint8_t info = infoCache[c].load(std::memory_order_relaxed);
  return info != 0 ? info : FillInfo(c);
}

int CellsOf(std::uint8_t info) {
  return (info >> 1) & 3;
}
bool Ordinary(std::uint8_t info) {
  return (info & 8) != 0;
}

} // namespace

namespace {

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

namespace {

// The length of the sequences the block measuring decodes itself, by their
// lead: ASCII, two bytes led by C2-DF, three led by E1-EC or EE-EF (none of
// those can start an overlong form or a surrogate). 0 for every other lead.
constexpr std::array<std::uint8_t, 256> kQuickLength = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 0x80; ++b)
    t[static_cast<std::size_t>(b)] = 1;
  for (int b = 0xC2; b <= 0xDF; ++b)
    t[static_cast<std::size_t>(b)] = 2;
  for (int b = 0xE1; b <= 0xEF; ++b)
    if (b != 0xED) t[static_cast<std::size_t>(b)] = 3;
  return t;
}();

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

// A block is three times 16 bytes: most lines of a column fit in one.
constexpr unsigned kChunks = 3;
constexpr unsigned kBlockBytes = 16 * kChunks;
// The bytes a block may read from its start: its own, a character of three
// bytes begun in the last of them and the one after it.
constexpr std::size_t kBlockReach = kBlockBytes + 5;

// A bit for each byte of a block.
using Mask = std::uint64_t;
constexpr Mask kAllBytes = (Mask{1} << kBlockBytes) - 1;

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

  // The chunk where the width is reached, if any, and in it the character
  // from the cells summed byte by byte.
  const std::size_t room = width - s.cells;
  Mask fit = kAllBytes; // the bytes whose characters fit
  std::size_t end = block.end;
  BlockResult result = BlockResult::measured;
  std::size_t before = 0;
  for (unsigned c = 0; c < kChunks; ++c) {
    const unsigned chunkStarts = Chunk(starts, c);
    const unsigned chunkWide = Chunk(wide, c);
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
    result = BlockResult::full;
    break;
  }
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

std::string Utf8UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length) {
    const char32_t c = DecodeAt(text, i, length);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else if (length == 1) {
      out += text[i]; // an invalid byte stays as it is
    } else {
      AppendUtf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out += ch;
    else
      out += Cp437Utf8(b);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view text, std::uint64_t& replaced) {
  std::string out;
  out.reserve(text.size());
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length) {
    const char32_t c = DecodeAt(text, i, length);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const int b = length == 1 ? -1 : UnicodeToCp437(c);
    if (b < 0) {
      out += '?';
      ++replaced;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

} // namespace platform
