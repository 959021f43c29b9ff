// The copy rule that turns WordStar text into plain ASCII.
//
// WordStar sets the high bit of some characters (soft spaces, soft carriage
// returns, the last letter of words) and puts control characters into the
// text. Each byte loses its high bit; the printable characters 32-126 are
// kept, a carriage return becomes carriage return and line feed, and every
// other byte is dropped. The text ends at the physical end of the input or
// at the first byte 26, whichever comes first; a 26 that had its high bit set
// (154) does not end it and is dropped like any control character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wsconvert {

// The byte that ends a WordStar text (Ctrl-Z).
inline constexpr unsigned char kEndOfText = 26;

// Converts `n` bytes that hold no end-of-text byte. `out` must have room
// for 2 * n bytes. Returns the number of bytes written to `out`.
std::size_t ConvertBlock(const unsigned char* in, std::size_t n, unsigned char* out);

// Converts a whole WordStar text held in memory, honouring its end.
std::string ConvertWordStar(std::string_view bytes);

// The outcome of a copy between two files: 0 in `error` for success,
// otherwise the errno value and which side failed.
struct CopyResult {
  int error = 0;
  bool reading = false; // the failure came from the input, not the output
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
};

// Copies the WordStar text read from `inFd` into `outFd`, converted, in
// large blocks. Stops at the end of the text; the input is not read past its
// end-of-text byte.
CopyResult CopyWordStar(int inFd, int outFd);

} // namespace wsconvert
