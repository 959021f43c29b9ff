#include "platform/text_width.h"

#include <gtest/gtest.h>

#include "test_dir.h"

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
      {"one invalid byte among UTF-8", "caf\xC3\xA9 na\xEFve\r\n", TextEncoding::cp437},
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
