#include "platform/text_width.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utf8proc.h>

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

TextEncoding ClassifyText(std::string_view text, bool complete) {
  bool multiByte = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // Plain ASCII sixteen bytes at a time.
    while (i + 16 <= size) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, p + i, 8);
      std::memcpy(&b, p + i + 8, 8);
      if ((a | b) & 0x8080808080808080ULL) break;
      i += 16;
    }
    if (i == size) break;
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
      multiByte = true;
      i += 2;
      continue;
    }
    if (lead >= 0xE1 && lead <= 0xEC && i + 2 < size && (p[i + 1] & 0xC0) == 0x80 &&
        (p[i + 2] & 0xC0) == 0x80) {
      multiByte = true;
      i += 3;
      continue;
    }
    bool truncated = false;
    const std::size_t n = CheckSequence(text, i, truncated);
    if (n == 0) {
      if (truncated && !complete) break;
      return TextEncoding::cp437;
    }
    multiByte = true;
    i += n;
  }
  return multiByte ? TextEncoding::utf8 : TextEncoding::ascii;
}

std::size_t ByteOrderMarkLength(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

TextEncoding ClassifyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TextEncoding::ascii;
  constexpr std::size_t kBlock = 1 << 16;
  std::unique_ptr<char[]> block(new char[kBlock + 4]);
  bool multiByte = false;
  bool first = true;
  std::size_t kept = 0; // bytes of an unfinished sequence carried over
  TextEncoding result = TextEncoding::ascii;
  for (;;) {
    const ssize_t got = ::read(fd, block.get() + kept, kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (kept > 0) result = TextEncoding::cp437; // ends inside a sequence
      break;
    }
    std::string_view text(block.get(), kept + static_cast<std::size_t>(got));
    if (first) {
      text.remove_prefix(ByteOrderMarkLength(text));
      first = false;
    }
    const TextEncoding part = ClassifyText(text, false);
    if (part == TextEncoding::cp437) {
      result = part;
      break;
    }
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
  ::close(fd);
  if (result == TextEncoding::cp437) return result;
  return multiByte ? TextEncoding::utf8 : TextEncoding::ascii;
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

std::uint8_t InfoOf(char32_t c) {
  if (c >= 0x10000) return ComputeInfo(c);
  std::uint8_t info = infoCache[c].load(std::memory_order_relaxed);
  if (info == 0) {
    info = ComputeInfo(c);
    infoCache[c].store(info, std::memory_order_relaxed);
  }
  return info;
}

int CellsOf(std::uint8_t info) {
  return (info >> 1) & 3;
}
bool Ordinary(std::uint8_t info) {
  return (info & 8) != 0;
}

} // namespace

// The character decoded last as the one after a cluster: measuring goes on
// from there, so it is not decoded twice. Its bytes are kept as well: a
// buffer used again for other text (the next line read into the same
// string) may hold another character at the same address.
struct Lookahead {
  const char* at = nullptr;
  char32_t c = 0;
  std::size_t length = 0;
  std::uint8_t info = 0;
  std::uint32_t bytes = 0; // the character's bytes, in the order they stand

  static std::uint32_t Bytes(const char* p, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < n; ++k)
      v = v << 8 | static_cast<unsigned char>(p[k]);
    return v;
  }
  bool At(std::string_view text, std::size_t i) const {
    return at == text.data() + i && i < text.size() && text.size() - i >= length &&
           Bytes(text.data() + i, length) == bytes;
  }
};
thread_local Lookahead lookahead;

std::size_t NextCharacter(std::string_view text, std::size_t i, std::size_t& cells) {
  std::size_t length = 0;
  char32_t previous;
  std::uint8_t info;
  if (lookahead.At(text, i)) {
    previous = lookahead.c;
    length = lookahead.length;
    info = lookahead.info;
  } else {
    previous = Decode(text, i, length);
    info = InfoOf(previous);
  }
  // An invalid byte stands for itself in one cell.
  int widest = length == 1 && previous >= 0x80 ? 1 : CellsOf(info);
  std::size_t end = i + length;
  utf8proc_int32_t state = 0;
  while (end < text.size()) {
    // Plain ASCII after an ordinary character starts a new cluster.
    if (static_cast<unsigned char>(text[end]) < 0x80 && Ordinary(info)) break;
    const char32_t next = Decode(text, end, length);
    const std::uint8_t nextInfo = InfoOf(next);
    if (Ordinary(info) && Ordinary(nextInfo)) {
      lookahead = {text.data() + end, next, length, nextInfo, Lookahead::Bytes(text.data() + end, length)};
      break;
    }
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
  std::size_t cells = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80 &&
        (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
      cells += text[i] >= 0x20 && text[i] != 0x7F ? 1 : 0;
      ++i;
      continue;
    }
    std::size_t w = 0;
    i = NextCharacter(text, i, w);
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
