#include "wsconvert/convert.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

#include "test_dir.h"
#include "wsconvert/names.h"

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using wsconvert::ConvertWordStar;

namespace {

std::string Printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 32 && c <= 126 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      text += buf;
    }
  }
  return text;
}

} // namespace

TEST(Convert, CopyRules) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"H\xE9\r\n", "Hi\r\n"}, // high bit removed; the LF after a CR dropped
      {"ab\x1A"
       "cd",
       "ab"}, // Ctrl-Z ends the text
      {"ab\x9A"
       "cd",
       "abcd"},                               // 154 does not end it and is dropped
      {"one line", "one line"},               // no CR, no line end
      {"a\tb\t\tc", "abc"},                   // tabs vanish
      {"", ""},                               // empty in, empty out
      {"soft\x8Dhard\r", "soft\r\nhard\r\n"}, // soft and hard returns both end lines
      {"x\xA0y", "x y"},                      // soft space becomes a blank
      {"\x1A", ""},                           // nothing before the end
      {"a\nb\x8A"
       "c\x0C"
       "d",
       "abcd"},                                               // line feeds, soft page break, form feed
      {std::string("\0\x01\x1B\x1F\x7F\x80\x9F\xFF", 8), ""}, // other controls, with or without high bit
      {" ~\xA0\xFE", " ~ ~"},                                 // the printable range's edges
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertWordStar(c.in), c.out) << Printable(c.in);
}

// Every byte value on its own: the table must agree with the rule.
TEST(Convert, EveryByteValue) {
  for (int b = 0; b < 256; ++b) {
    std::string out = ConvertWordStar(std::string(1, static_cast<char>(b)));
    int low = b & 0x7F;
    std::string expected;
    if (low >= 32 && low <= 126) expected = std::string(1, static_cast<char>(low));
    if (low == 13) expected = "\r\n";
    EXPECT_EQ(out, expected) << "byte " << b;
  }
}

// Files larger than one block: the stream copy gives what the whole-text
// conversion gives, and stops at a Ctrl-Z found in a later block.
TEST(Convert, FileCopyAcrossBlocks) {
  ScratchDir dir;
  std::mt19937 random(7);
  std::string text(1'500'000, '\0');
  for (char& c : text) {
    c = static_cast<char>(random() % 256);
    if (c == '\x1A') c = 'z';
  }
  for (std::size_t end : {text.size(), std::size_t{700'001}}) {
    std::string input = text;
    if (end < input.size()) input[end] = '\x1A';
    WriteFile("in", input);
    int inFd = ::open("in", O_RDONLY);
    int outFd = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(inFd, 0);
    ASSERT_GE(outFd, 0);
    wsconvert::CopyResult result = wsconvert::CopyWordStar(inFd, outFd);
    ::close(inFd);
    ::close(outFd);
    EXPECT_EQ(result.error, 0);
    std::string expected = ConvertWordStar(input);
    EXPECT_EQ(expected.size(), result.bytesWritten);
    EXPECT_TRUE(ReadFile("out") == expected) << "Ctrl-Z at " << end;
  }
}

TEST(Convert, ReadAndWriteFailuresAreTold) {
  ScratchDir dir;
  WriteFile("in", "text\r\n");
  int inFd = ::open("in", O_RDONLY);
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  wsconvert::CopyResult result = wsconvert::CopyWordStar(inFd, full);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_FALSE(result.reading);
  ::close(full);
  ::close(inFd);

  int dirFd = ::open(".", O_RDONLY | O_DIRECTORY);
  int outFd = ::open("out", O_WRONLY | O_CREAT, 0644);
  result = wsconvert::CopyWordStar(dirFd, outFd);
  EXPECT_EQ(result.error, EISDIR);
  EXPECT_TRUE(result.reading);
  ::close(dirFd);
  ::close(outFd);
}

TEST(Names, UpperCaseAndLookup) {
  EXPECT_EQ(wsconvert::UpperCaseName("a.ws \xE9z"), "A.WS \xE9Z");
  ScratchDir dir;
  std::filesystem::create_directories("Letters/old");
  WriteFile("Letters/old/note.ws", "x");
  WriteFile("both.ws", "x");
  WriteFile("BOTH.WS", "x");
  const struct {
    const char* typed;
    const char* resolved;
  } cases[] = {
      {"LETTERS/OLD/NOTE.WS", "Letters/old/note.ws"},
      {"C:LETTERS\\OLD\\NOTE.WS", "Letters/old/note.ws"},
      {"BOTH.WS", "BOTH.WS"},                 // an exact match wins
      {"Both.ws", "BOTH.WS"},                 // else the first in name order
      {"LETTERS/NEW.ASC", "Letters/NEW.ASC"}, // a new file keeps its typed name
      {"NOPE/OLD/NOTE.WS", "NOPE/OLD/NOTE.WS"},
      {"LETTERS/", "Letters/"}, // still says "directory"
  };
  for (const auto& c : cases)
    EXPECT_EQ(wsconvert::ResolveName(c.typed), c.resolved) << c.typed;

  EXPECT_TRUE(wsconvert::UsableName("NOTE.WS"));
  EXPECT_FALSE(wsconvert::UsableName(std::string("NOTE.WS\0X", 9)));
  EXPECT_FALSE(wsconvert::UsableName(std::string(5000, 'A')));
}
