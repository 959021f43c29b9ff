#include "platform/text/text_width.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utf8proc.h>
#include <vector>

#include "test_dir.h"

#if defined(FOLIOFRAME_PORTABLE) && defined(__SSE2__)
#error "the portable build must measure without the SSE2 paths"
#endif

using platform::TextEncoding;
using namespace testing_support;

namespace {

TEST(TextWidth, FilesAreClassifiedByTheirBytes) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"empty", "", TextEncoding::ascii},
      {"plain ASCII", ".V Shot\r\n.A Words\r\n", TextEncoding::ascii},
      {"valid UTF-8", "caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x8E\xAC\r\n", TextEncoding::utf8},
      {"a byte-order mark alone", "\xEF\xBB\xBF.V x\r\n", TextEncoding::ascii},
      {"a byte-order mark and UTF-8", "\xEF\xBB\xBF\xC3\xA9", TextEncoding::utf8},
      // Stray bytes among more multi-byte characters than they are: UTF-8.
      {"one invalid byte, one character", "caf\xC3\xA9 na\xEFve\r\n", TextEncoding::cp437},
      {"one invalid byte, two characters", "caf\xC3\xA9 \xE6\x9D\xB1 na\xEFve\r\n", TextEncoding::utf8},
      {"a cut sequence among characters", "\xC3\xA9\xC3\xA9\xC3\xA9 ok \xE6\x9D", TextEncoding::utf8},
      {"a code page 437 corner that reads as UTF-8", "\xDA\xC4\xBF\r\n", TextEncoding::cp437},
      {"code page 437 box characters", "\xC9\xCD\xCD\xBB\r\n\xBA  \xBA\r\n", TextEncoding::cp437},
      {"an overlong form", "\xC0\xAF", TextEncoding::cp437},
      {"a surrogate", "\xED\xA0\x80", TextEncoding::cp437},
      {"a sequence cut by the end", "ok \xE6\x9D", TextEncoding::cp437},
  };
  for (const auto& c : cases) {
    WriteFile("in.txt", c.bytes);
    EXPECT_EQ(platform::ClassifyFile("in.txt"), c.encoding) << c.name;
  }
  // A sequence across the reading blocks of a long file is still one.
  std::string big(65535, 'a');
  WriteFile("in.txt", big + "\xC3\xA9" + big);
  EXPECT_EQ(platform::ClassifyFile("in.txt"), TextEncoding::utf8);
}

// Read in parts at once, a file is classified as read whole: random files
// of ASCII, UTF-8 of every length, stray continuation bytes, cut sequences
// and code page 437 bytes, with and without a byte-order mark, cut into
// parts of every size.
TEST(TextWidth, FilesReadInPartsAreClassifiedAsWhole) {
  ScratchDir dir;
  const std::vector<std::string> pieces = {
      "a",    " ",    "\r\n",     "\xC3\xA9",    "\xE6\x9D\xB1", "\xF0\x9F\x8E\xAC",
      "\x80", "\xE6", "\xC9\xCD", "\xED\xA0\x80"};
  std::mt19937 random(11);
  int seen[3] = {};
  for (int run = 0; run < 300; ++run) {
    std::string bytes = random() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    const int length = static_cast<int>(random() % 3000);
    // Mostly valid text: the faults come now and then; every third file is
    // ASCII with faults often (more of them than sequences, mostly).
    const bool faulty = run % 3 == 0;
    for (int k = 0; k < length; ++k) {
      const std::size_t pick =
          random() % (faulty ? 3 : 400) == 0 ? random() % pieces.size() : random() % (faulty ? 3 : 6);
      bytes += pieces[pick];
    }
    // The bytes sequence by sequence: valid UTF-8 with a multi-byte
    // sequence, code page 437 at the first invalid one, or plain ASCII; as
    // a file, UTF-8 still while the invalid bytes are fewer than the
    // multi-byte sequences.
    TextEncoding expected = TextEncoding::ascii;
    std::uint64_t sequences = 0;
    std::uint64_t faults = 0;
    const std::size_t mark = platform::ByteOrderMarkLength(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t n = static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : platform::SequenceLength(bytes, i);
      if (n > 1 && expected == TextEncoding::ascii) expected = TextEncoding::utf8;
      if (n == 0) expected = TextEncoding::cp437;
      sequences += n > 1 && i >= mark;
      faults += n == 0;
      i += std::max<std::size_t>(n, 1);
    }
    ASSERT_EQ(platform::ClassifyText(bytes), expected) << run;
    const TextEncoding asFile = faults > 0 && sequences > faults ? TextEncoding::utf8 : expected;
    WriteFile("in.txt", bytes);
    std::uint64_t found = 0;
    const TextEncoding whole = platform::ClassifyFile("in.txt", UINT64_MAX, found);
    ASSERT_EQ(whole, asFile) << run;
    EXPECT_EQ(found, asFile == TextEncoding::utf8 ? faults : 0) << run;
    ++seen[static_cast<int>(whole)];
    for (std::uint64_t part : {1u, 2u, 3u, 5u, 64u, 1000u})
      ASSERT_EQ(platform::ClassifyFile("in.txt", part), whole) << run << " in parts of " << part;
  }
  // Each kind came up.
  EXPECT_GT(seen[static_cast<int>(TextEncoding::utf8)], 10);
  EXPECT_GT(seen[static_cast<int>(TextEncoding::cp437)], 10);
}

// Each sequence at every place of a longer text, which is read many bytes
// at a time: a fault is found wherever it stands, a valid one is taken.
TEST(TextWidth, SequencesAreClassifiedAtEveryPlace) {
  const char* const faults[] = {"\xE6", "\xE6\x9D", "\xC3", "\xC0\xAF", "\xC1\xBF", "\xED\xA0\x80",
                                "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                "\x80", "\xBF", "\xFF", "\xC3\xA9\xA9", "\xE6\x9D\xB1\x80"};
  const char* const valid[] = {"\xC3\xA9", "\xDF\xBF", "\xE6\x9D\xB1", "\xEF\xBF\xBD", "\xED\x9F\xBF",
                               "\xE0\xA0\x80", "\xF0\x9F\x8E\xAC", "\xF4\x8F\xBF\xBF"};
  for (std::size_t at = 0; at < 40; ++at) {
    for (const std::string& end : {std::string(), std::string("a"), std::string(40, 'a'), "\xC3\xA9" + std::string(40, 'b')}) {
      const std::string before(at, 'x');
      for (const char* fault : faults)
        EXPECT_EQ(platform::ClassifyText(before + fault + end), TextEncoding::cp437) << at << " " << fault;
      for (const char* sequence : valid)
        EXPECT_EQ(platform::ClassifyText(before + sequence + end), TextEncoding::utf8) << at << " " << sequence;
    }
  }
}

TEST(TextWidth, CellsOfClustersAndUpperCase) {
  const struct {
    const char* text;
    std::size_t cells;
  } cases[] = {
      {"abc", 3},
      {"caf\xC3\xA9", 4},                            // precomposed
      {"cafe\xCC\x81", 4},                           // e and a combining acute
      {"\xE6\x9D\xB1\xE4\xBA\xAC", 4},               // two wide characters
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94", 5}, // curly quotes, a dash
      {"\xDB\x80\xD9\x85", 2},                       // Arabic, U+06C0 first
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::Utf8Cells(c.text), c.cells) << c.text;
  EXPECT_EQ(platform::NextClusterEnd("e\xCC\x81x", 0), 3u);
  EXPECT_EQ(platform::Utf8UpperCase("caf\xC3\xA9 \xC3\xBC z"), "CAF\xC3\x89 \xC3\x9C Z");
  std::uint64_t replaced = 0;
  EXPECT_EQ(platform::Utf8ToCp437("\xC3\xA9\xE2\x95\x94\xE6\x9D\xB1", replaced), "\x82\xC9?");
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(platform::Cp437ToUtf8("\x82\xC9"), "\xC3\xA9\xE2\x95\x94");
}

// The end and cells of the cluster at text[i] by the Unicode boundary rules
// applied to every pair of code points, with no shortcut.
std::size_t ReferenceCluster(const std::string& text, std::size_t i, std::size_t& cells) {
  std::size_t length = 0;
  char32_t previous = platform::DecodeAt(text, i, length);
  int widest = length == 1 && previous >= 0x80 ? 1 : platform::CodePointCells(previous);
  std::size_t end = i + length;
  utf8proc_int32_t state = 0;
  while (end < text.size()) {
    const char32_t next = platform::DecodeAt(text, end, length);
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next), &state))
      break;
    widest = std::max(widest, platform::CodePointCells(next));
    previous = next;
    end += length;
  }
  cells = static_cast<std::size_t>(widest);
  return end;
}

TEST(TextWidth, QuickMeasuringAgreesWithTheFullRules) {
  const char* cases[] = {
      "plain words, longer than one eight-byte word",
      "abcdefgh\x01ijklmnop\x7Fqrstuvwxyz",                  // controls and DEL in a word
      "abcdefgh\xCC\x81 and abcdefg\xCC\x81",                // a mark after eight ASCII bytes
      "caf\xC3\xA9 na\xC3\xAFve cr\xC3\xA8me",               // precomposed accents
      "cafe\xCC\x81\xCC\xA7 o\xCC\x88\xCC\x81",              // stacked combining marks
      "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA4\x9C\xE6\x99\xAF ok", // wide characters in a run
      "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB x",      // emoji joined by ZWJ
      "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9",    // regional indicators
      "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 \xEA\xB0\x80",   // Hangul jamo and a syllable
      "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\x8E",           // Arabic with a vowel mark
      "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\x93", // quotes and dashes
      "bad \xC3 \xE6\x9D \xFF\xC3\xA9\x80 end\xE6",          // invalid and cut sequences
      "\r\n\xC3\xA9\r\n\x08\xCC\x81",                        // line ends, a mark after a control
  };
  for (const std::string text : cases) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t cells = 0;
      std::size_t expected = 0;
      const std::size_t end = platform::NextCharacter(text, i, cells);
      ASSERT_EQ(end, ReferenceCluster(text, i, expected)) << text << " at " << i;
      EXPECT_EQ(cells, expected) << text << " at " << i;
      total += cells;
      i = end;
    }
    EXPECT_EQ(platform::Utf8Cells(text), total) << text;
  }
}

// Long texts of mostly common characters, which are counted many bytes at a
// time, with now and then one that is not: their cells are those of their
// characters one by one.
TEST(TextWidth, LongTextsAddUpCharacterByCharacter) {
  const std::vector<std::string> common = {"a", "b", " ", "_", "-", "\xC3\xA9", "\xE6\x9D\xB1", "\xE2\x80\x9C"};
  const std::vector<std::string> rare = {"\x01", "\x7F", "\r", "e\xCC\x81", "\xCC\x81", "\xE2\x80\x8D",
                                         "\xF0\x9F\x91\x8D", "\xFF", "\x80", "\xC3", "\xE6\x9D",
                                         "\xE0\xA4\xBF", "\xED\x9F\xBF", "\xEF\xBC\x81", "\xC2\xAD",
                                         "\xC2\x80", "\x01\xC3\xA9"};
  std::mt19937 random(5);
  for (int run = 0; run < 20000; ++run) {
    std::string text;
    const int length = static_cast<int>(random() % 100);
    for (int k = 0; k < length; ++k)
      text += random() % 16 != 0 ? common[random() % common.size()] : rare[random() % rare.size()];
    std::size_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t cells = 0;
      i = platform::NextCharacter(text, i, cells);
      total += cells;
    }
    ASSERT_EQ(platform::Utf8Cells(text), total) << text;
    ASSERT_EQ(platform::Utf8CellsPortable(text), total) << text;
  }
}

// The places to break are those of the set given, however many bytes it
// lists; with none, a line has no place to break, not even at a zero byte.
TEST(TextWidth, LinesBreakAfterTheBytesOfTheirSetOnly) {
  const std::string text = std::string("ab\0cd;ef\0gh.ij", 14) + "kl;mn.op\xC3\xA9qr;st.uv\xC3\xA9wx;yz.01;23.45;67.89 and more";
  ASSERT_GT(text.size(), 60u); // measured in blocks
  const platform::BreakSet none("");
  const platform::CellFit plain = platform::FitCells(text, 40, none);
  EXPECT_TRUE(plain.full);
  EXPECT_FALSE(plain.canBreak);
  const platform::BreakSet many(";.-/ \b\n\f\r,:");
  const platform::CellFit fit = platform::FitCells(text, 40, many);
  ASSERT_TRUE(fit.canBreak);
  std::size_t expected = 0;
  for (std::size_t i = 0; i < fit.lastEnd; ++i)
    if (text[i] == ';' || text[i] == '.') expected = i + 1;
  EXPECT_EQ(fit.breakAt, expected);
  const platform::BreakSet two(";.");
  EXPECT_EQ(platform::FitCells(text, 40, two).breakAt, expected);
}

// A buffer used again for another line, as a reader does: the character
// measured after a cluster of the first text is not taken for what now
// stands at its place.
TEST(TextWidth, ABufferUsedAgainIsMeasuredByItsNewText) {
  std::string line = "a\xE2\x80\x93 dash"; // "a–" and more
  line.reserve(64);
  std::size_t cells = 0;
  ASSERT_EQ(platform::NextCharacter(line, 0, cells), 1u);
  const char* const before = line.data();
  line.assign("a still");
  ASSERT_EQ(line.data(), before);
  EXPECT_EQ(platform::NextCharacter(line, 1, cells), 2u); // the blank alone
  EXPECT_EQ(cells, 1u);
  EXPECT_EQ(platform::Utf8Cells(line), 7u);
}

} // namespace
