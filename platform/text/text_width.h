// Text measured as a terminal shows it.
//
// A single-byte text (code page 437) takes one cell a byte. A UTF-8 text is
// made of grapheme clusters: a cluster takes the cells of its widest
// character (a combining mark none, an East Asian wide character two, any
// other one). The widths and the case mapping come from the Unicode tables of
// utf8proc. The functions take any bytes: an invalid sequence counts as one
// character of one cell per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TextEncoding : std::uint8_t {
  ascii, // no byte above 127: either of the other two
  utf8,  // valid UTF-8 holding at least one multi-byte sequence
  cp437, // single-byte text in code page 437
};

// A byte of a UTF-8 file that is no part of a valid sequence.
struct TextFault {
  std::string file;       // the file's name, without its folder
  std::uint64_t line = 0; // counted from 1
  unsigned char byte = 0;
};

// The encoding of a run: that of the first file it reads that is not plain
// ASCII. A file of the other kind read into it is converted; `replaced`
// counts the characters of UTF-8 files that had no code-page-437 form.
struct RunEncoding {
  TextEncoding encoding = TextEncoding::ascii;
  std::uint64_t replaced = 0;
  bool Utf8() const { return encoding == TextEncoding::utf8; }
  // The bytes of UTF-8 files that were not UTF-8 and were read as "?": the
  // first kListedFaults places, and how many more there were.
  static constexpr std::size_t kListedFaults = 20;
  std::vector<TextFault> faults;
  std::uint64_t moreFaults = 0;
  std::vector<std::string> faultyFiles; // each file's places are taken once
};

// ASCII, UTF-8 or code page 437, as described above. The text may end inside
// a sequence when `complete` is false: the start of that sequence is judged
// valid if it could still be.
TextEncoding ClassifyText(std::string_view text, bool complete = true);
// The same for a file's bytes, a UTF-8 byte-order mark skipped. A large
// file is read in parts of about `partSize` bytes at once.
TextEncoding ClassifyFile(const std::string& path);
TextEncoding ClassifyFile(const std::string& path, std::uint64_t partSize);
// The same, a file of UTF-8 with some bytes that are not (fewer than its
// multi-byte characters) judged UTF-8 too: `faults` counts those bytes (0
// for every other file).
TextEncoding ClassifyFile(const std::string& path, std::uint64_t partSize, std::uint64_t& faults);
// The first `limit` bytes of a file that belong to no valid UTF-8 sequence,
// with their lines, up to the end of its text (a byte 26); `total` counts
// them all.
std::vector<TextFault> FindFaults(const std::string& path, std::size_t limit, std::uint64_t& total);
// Makes every byte of data[0, size) that belongs to no valid UTF-8 sequence
// a "?". With `complete` false the text may go on after `size`: the length
// of a sequence it may have cut at the end is left out of the result, which
// is the count of bytes settled.
std::size_t RepairUtf8(char* data, std::size_t size, bool complete);

// The length of the UTF-8 byte-order mark at the start of `text` (0 or 3).
std::size_t ByteOrderMarkLength(std::string_view text);

inline bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The length of the valid UTF-8 sequence at text[i], or 0 if none starts
// there.
std::size_t SequenceLength(std::string_view text, std::size_t i);
// The code point of the sequence at text[i] and its length (1 for an
// invalid byte, whose value is then returned as the code point).
char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& length);
void AppendUtf8(std::string& out, char32_t c);

// The end of the grapheme cluster that starts at text[i].
std::size_t NextClusterEnd(std::string_view text, std::size_t i);
// The same, with the cells of the cluster in `cells`.
std::size_t NextCharacter(std::string_view text, std::size_t i, std::size_t& cells);
// The characters at the start of a UTF-8 text that fit in a width of cells.
struct CellFit {
  std::size_t count = 0;     // the characters that fit
  std::size_t cells = 0;     // their cells
  std::size_t next = 0;      // where the measuring stopped
  bool full = false;         // the width is filled, or the character at `next` would not fit
  std::size_t lastBegin = 0; // the last character that fits
  std::size_t lastEnd = 0;
  bool lastWide = false;
  bool canBreak = false; // the line may break after one of them: at breakAt
  std::size_t breakAt = 0;
};
// The ASCII bytes after which a line may break.
struct BreakSet {
  static constexpr std::size_t kListed = 8;
  explicit BreakSet(std::string_view bytes);
  bool after[128] = {};
  std::size_t listed = 0; // how many; none or more than kListed: the table alone is used
  // Each of the first kListed 16 times (the first again in the rows left),
  // for measuring 16 bytes at once.
  alignas(16) unsigned char splat[kListed][16] = {};
};
// Measures the characters at the start of a UTF-8 text as long as they fit
// in `width` cells, underscores passed over (they take no room). The line may
// break after a character whose last byte is one of `breaks`, and between
// two wide characters; breakAt is the last such place. Characters are
// counted as NextCharacter counts them, except that an ASCII byte followed by
// ASCII or by the end is one character of one cell.
CellFit FitCells(std::string_view text, std::size_t width, const BreakSet& breaks);
// FitCells and Utf8Cells as they run on a processor without a bit-count
// instruction (FitCells chooses at its first call).
CellFit FitCellsPortable(std::string_view text, std::size_t width, const BreakSet& breaks);
std::size_t Utf8CellsPortable(std::string_view text);
// The cells of one code point (0, 1 or 2; a control character 0).
int CodePointCells(char32_t c);
// True when `c` is an East Asian wide or full-width character.
inline bool IsWideCodePoint(char32_t c) {
  return CodePointCells(c) == 2;
}
// The cells of the cluster text[begin, end).
std::size_t ClusterCells(std::string_view text, std::size_t begin, std::size_t end);
// The cells of a UTF-8 text.
std::size_t Utf8Cells(std::string_view text);
// The cells of a text in the given encoding (bytes for single-byte text).
inline std::size_t TextCells(std::string_view text, bool utf8) {
  return utf8 ? Utf8Cells(text) : text.size();
}

// The upper case of a UTF-8 text by the Unicode simple case mapping.
std::string Utf8UpperCase(std::string_view text);

// A code-page-437 text as UTF-8 (bytes below 32 and 127 stay as they are).
std::string Cp437ToUtf8(std::string_view text);
// A UTF-8 text as code page 437; adds to `replaced` for each character that
// has no byte there and became "?".
std::string Utf8ToCp437(std::string_view text, std::uint64_t& replaced);

} // namespace platform
