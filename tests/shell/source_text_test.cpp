// What the text of a script may hold, through the batch mode in every output:
// tabs, lines of any length.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "test_dir.h"

using namespace testing_support;

namespace {

// Formats `source` with the batch options `mode` and returns the output.
std::string Format(const std::string& mode, const std::string& source) {
  WriteFile("in.asc", source);
  const std::string command =
      std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe " + mode + " in.asc -o out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << mode << ": " << ReadFile("err.txt");
  std::string out = ReadFile("out.txt");
  std::remove("out.txt");
  return out;
}

const char* const kModes[] = {
    "--two-column",
    "--two-column --printer",
    "--prompter",
    "--prompter --printer --width 60 --spacing single",
    "--scene-sort --lines all",
};

// `count` numbered words joined by blanks, with a hyphen and a slash now and
// then so that every break rule is met.
std::string Words(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += i % 13 == 0 ? "-" : i % 17 == 0 ? "/" : " ";
    text += "w" + std::to_string(i);
  }
  return text;
}

// The same words on lines of about `width` characters, cut at blanks.
std::string Lines(const std::string& words, std::size_t width) {
  std::string out;
  std::size_t from = 0;
  while (from < words.size()) {
    std::size_t cut = words.find(' ', from + width);
    if (cut == std::string::npos) cut = words.size();
    out += words.substr(from, cut - from) + "\r\n";
    from = cut + 1;
  }
  return out;
}

// A paragraph typed as one line of 100,000 characters comes out as the same
// paragraph typed on many lines: every word is kept, wrapped the same way,
// in the columns, the prompter, the scene sort and full-width blocks.
TEST(SourceText, ALineOfAnyLengthIsReadWhole) {
  ScratchDir dir;
  const std::string words = Words(16000);
  ASSERT_GT(words.size(), 100000u);
  const std::string head = ".V# A scene\r\n";
  for (const char* column : {".A ", ".V ", ".W "}) {
    const std::string oneLine = head + column + words + "\r\n\r\n.A end\r\n";
    const std::string manyLines = head + column + Lines(words, 200) + "\r\n.A end\r\n";
    for (const char* mode : kModes) {
      const std::string expected = Format(mode, manyLines);
      const bool printed =
          std::string(column) == ".A " || std::string(mode).find("prompter") == std::string::npos;
      EXPECT_EQ(expected.find("w15999") != std::string::npos, printed) << column << mode;
      EXPECT_TRUE(Format(mode, oneLine) == expected) << column << mode;
    }
  }
}

// The printing of an existing file keeps every character of a long line.
TEST(SourceText, PrintingAFileKeepsALongLineWhole) {
  ScratchDir dir;
  const std::string words = Words(16000);
  std::string rows;
  for (std::size_t from = 0; from < words.size(); from += 80)
    rows += words.substr(from, 80) + "\r\n";
  EXPECT_EQ(Format("--print-file", words + "\r\n"), Format("--print-file", rows));
  EXPECT_EQ(Format("--print-file --formatted", words + "\r\nnext\r\n"), words + "\r\nnext\r\n\r\f");
}

// A tab stands for the blanks up to the next multiple of 8 columns, counted
// from the start of its source line, in every output and in dot commands.
TEST(SourceText, TabsAreTheBlanksAnEditorShows) {
  ScratchDir dir;
  const std::string tabbed = "\t.PL 30\r\n.V# Shot\tone\r\n.A\tWords\tafter\ta tab\r\n"
                             "ab\tc\t\td\r\n.TL1 \tTitle\r\n.W wide\ttext\r\n";
  const std::string blanks = "        .PL 30\r\n.V# Shot        one\r\n.A      Words   after   a tab\r\n"
                             "ab      c               d\r\n.TL1    Title\r\n.W wide text\r\n";
  for (const char* mode : kModes)
    EXPECT_EQ(Format(mode, tabbed), Format(mode, blanks)) << mode;
  EXPECT_EQ(Format("--print-file --formatted", "a\tb\r\n12345678\tc\r\n"),
            "a       b\r\n12345678        c\r\n\r\f");
}

} // namespace
