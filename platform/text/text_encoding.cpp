// UTF-8 sequences, code points and the conversions between code page 437
// and UTF-8.
#include <string>
#include <utf8proc.h>

#include "platform/text/cp437.h"
#include "platform/text/text_width.h"
#include "platform/text/utf8_decode.h"

namespace platform {

using namespace text_detail;

// Gives 0 where no valid sequence starts; one cut off by the end of the text is not told apart
// from an invalid one.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  bool truncated = false;
  return CheckSequence(text, i, truncated);
}

char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  return Decode(text, i, length);
}

// A value above U+10FFFF has no encoding: utf8proc returns 0 and nothing is appended.
void AppendUtf8(std::string& out, char32_t c) {
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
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

// `replaced` is added to and not reset, so a caller can sum it over several texts but must set it
// to zero first.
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
    // A length of 1 at 0x80 or above marks an invalid byte, which must not be looked up as a
    // character. It becomes one question mark and counts as replaced, like a character the code
    // page lacks.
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
