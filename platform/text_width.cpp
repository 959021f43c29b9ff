#include "platform/text_width.h"

#include <algorithm>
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

#include "platform/cp437.h"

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

TextEncoding ClassifyFile(const std::string& path) {
  return ClassifyFile(path, 4 << 20);
}

TextEncoding ClassifyFile(const std::string& path, std::uint64_t partSize) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TextEncoding::ascii;
  struct stat st {};
  const std::uint64_t size =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  char head[3] = {};
  const ssize_t headBytes = ::pread(fd, head, 3, 0);
  const std::uint64_t start = headBytes == 3 && ByteOrderMarkLength(std::string_view(head, 3)) == 3 ? 3 : 0;
  // A large file is read in parts at once, each from a sequence boundary:
  // it is valid UTF-8 when every part is.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto parts =
      static_cast<unsigned>(std::min<std::uint64_t>({size / std::max<std::uint64_t>(partSize, 1), cores, 8}));
  TextEncoding result = TextEncoding::ascii;
  if (parts <= 1) {
    result = ClassifyRange(fd, start, S_ISREG(st.st_mode) ? size : UINT64_MAX);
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
  ::close(fd);
  return result;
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
// below U+10000 as they are met: 1 + cells * 2 + ordinary * 8.
std::atomic<std::uint8_t> infoCache[0x10000];

std::uint8_t ComputeInfo(char32_t c) {
  const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  const bool ordinary = property->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
  return static_cast<std::uint8_t>(1 + CodePointCells(c) * 2 + (ordinary ? 8 : 0));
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

CellFit FitCells(std::string_view text, std::size_t width, const bool* breaksAfter) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  bool full = false;
  std::size_t count = 0;
  std::size_t cells = 0;
  std::size_t lastBegin = 0;
  std::size_t lastEnd = 0;
  bool lastWide = false;
  std::size_t breakAt = 0; // 0: no place to break yet
  std::size_t i = 0;
  // The character after an ordinary one, decoded to see whether it joins it,
  // is kept for the next round: its code point, length * 2^21 and info *
  // 2^24, or 0.
  std::uint64_t carried = 0;
  while (i < size) {
    if (width > 0 && p[i] < 0x80) {
      // A run of ASCII bytes, each followed by ASCII: a cell each.
      const std::size_t run = SkipAscii(p, i, size);
      const std::size_t stop = run == size ? run : run - 1;
      const std::size_t counted = count;
      for (; i < stop; ++i) {
        const unsigned char b = p[i];
        if (b == '_') continue;
        if (breaksAfter[b]) breakAt = i + 1;
        ++count;
        lastBegin = i;
        if (++cells == width) {
          ++i;
          break;
        }
      }
      if (count != counted) {
        lastEnd = lastBegin + 1;
        lastWide = false;
      }
      if (cells == width) {
        full = true;
        break;
      }
      if (i == size) break;
    }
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
    if (cells + w > width) {
      full = true;
      break;
    }
    const bool wide = w == 2;
    if (wide && lastWide && count > 0) breakAt = lastEnd; // between two wide characters
    const unsigned char final = p[end - 1];
    if (final < 0x80 && breaksAfter[final]) breakAt = end;
    ++count;
    lastBegin = i;
    lastEnd = end;
    lastWide = wide;
    cells += w;
    i = end;
    if (cells == width) {
      full = true;
      break;
    }
  }
  return {.count = count,
          .cells = cells,
          .next = i,
          .full = full,
          .lastBegin = lastBegin,
          .lastEnd = lastEnd,
          .lastWide = lastWide,
          .canBreak = breakAt != 0,
          .breakAt = breakAt};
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

std::size_t Utf8Cells(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t cells = 0;
  std::size_t i = 0;
  while (i < size) {
    if (p[i] < 0x80) {
      // A run of ASCII counts byte by byte but for its last byte when more
      // follows: a mark after it would join it.
      const std::size_t run = SkipAscii(p, i, size);
      const std::size_t stop = run == size ? run : run - 1;
      cells += PrintableCount(p, i, stop);
      i = stop;
      if (i == size) break;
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
      c = next;
      length = nextLength;
      info = nextInfo;
    }
    if (measured) continue;
    std::size_t w = 0;
    i = MeasureCluster(text, i, w);
    cells += w;
  }
  return cells;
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
