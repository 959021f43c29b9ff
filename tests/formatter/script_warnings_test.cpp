// The warnings the split collects about a script, as --check and the batch
// runs tell them: one line each, FILE:LINE: message.
#include "formatter/script_warnings.h"

#include <gtest/gtest.h>

#include "formatter/split.h"
#include "support/expected_text.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// The script's warnings as they are told, the line of the dropped ones last.
std::vector<std::string> Warnings(const std::string& bytes, double printableHeight = formatter::kLetterPrintableHeight,
                                  formatter::SplitResult expected = formatter::SplitResult::completed) {
  // The expected messages begin with this name, and the test of a script chaining to itself relies
  // on it too.
  WriteFile("S.ASC", bytes);
  platform::TextReader source;
  EXPECT_TRUE(source.Open("S.ASC"));
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  split.sourcePath = "S.ASC";
  // The height decides which .PL values bring a warning, so it is set before the script is read.
  split.warnings.pdfPrintableHeight = printableHeight;
  EXPECT_EQ(formatter::CheckScript(settings, split, source), expected);
  std::vector<std::string> told;
  for (const formatter::ScriptWarning& warning : split.warnings.List())
    told.push_back(formatter::DescribeWarning(warning));
  // Warnings past the cap add one closing line here, so the result can be one longer than the
  // stored list.
  if (const std::string more = formatter::DroppedWarningsLine(split.warnings); !more.empty())
    told.push_back(more);
  return told;
}

using Told = std::vector<std::string>;

TEST(ScriptWarnings, EachKindAtItsLine) {
  // These fill the .HE limit and the column heading limit exactly. The first .HE line has 65
  // letters and two underscores and passes, and .RH with 80 characters passes too, while .LH with
  // two more is cut.
  const std::string sixtyFive(65, 'h');
  const std::string eighty(80, 'c');
  // The byte counts after a Ctrl-Z include line ends: " three" and its CR LF make 8, "lost" and
  // its CR LF make 6. On Letter paper 120 lines are still accepted and 121 are not, so the two .PL
  // cases stand on either side of the limit.
  const struct {
    const char* name;
    std::string script;
    Told told;
  } cases[] = {
      {"a clean script", Script({".HE Heading", ".V# Pic", ".A Words", "", ".PL 120"}), {}},
      {"an unknown command, and dots that begin plain text",
       Script({".V x", ".XX unknown", ". aside", "...and then", ".5 million", ".Q"}),
       {"S.ASC:2: unknown dot command .XX, printed as text", "S.ASC:6: unknown dot command .Q, printed as text"}},
      {"headings and titles cut at their limits, underscores not counted",
       Script({".HE _" + sixtyFive + "_", ".HE " + sixtyFive + " lost words", ".TL2 " + std::string(75, 't') + "TAIL",
               ".HD4 " + std::string(44, 'd') + "x", ".LH " + eighty + "ZZ", ".RH " + eighty}),
       {"S.ASC:2: .HE heading cut at its limit of 65 characters, leaving out \" lost words\"",
        "S.ASC:3: .TL2 title cut at its limit of 75 characters, leaving out \"TAIL\"",
        "S.ASC:4: .HD heading cut at its limit of 44 characters, leaving out \"x\"",
        "S.ASC:5: .LH column heading cut at its limit of 80 characters, leaving out \"ZZ\""}},
      {"control bytes in text; tab, form feed and printer codes are meant",
       Script({".V bell \a here", "tab\there and \f feed", ".PR1 \x1b" "E", ".pr2 \x1b\x12", "del \x7f", ".CO",
               "hidden \x01", "", ".A \x02\x03 twice on a line"}),
       {"S.ASC:1: control byte 7 (Ctrl-G) in the text", "S.ASC:5: control byte 127 (DEL) in the text",
        "S.ASC:9: control byte 2 (Ctrl-B) in the text"}},
      {"a long line's control byte far into it is told once",
       ".V " + std::string(100000, 'w') + "\x05 x\x06\r\nnext\r\n", {"S.ASC:1: control byte 5 (Ctrl-E) in the text"}},
      {"a byte that is not UTF-8 in a UTF-8 script, at its line",
       Script({".V caf\xC3\xA9 \xC3\xA9t\xC3\xA9", ".A a stray \xEF", "and \xFF"}),
       {"S.ASC:2: byte 0xEF is not UTF-8, printed as ?", "S.ASC:3: byte 0xFF is not UTF-8, printed as ?"}},
      {"a Ctrl-Z that ends a DOS file is no warning", Script({".V x", "y"}) + "\x1a", {}},
      {"nor one with only line ends after it", Script({".V x"}) + "\x1a\r\n \x1a", {}},
      {"a Ctrl-Z on a line of its own with text after it", Script({".V x", "y"}) + "\x1a" "lost\r\n",
       {"S.ASC:3: a Ctrl-Z ends the text here; the 6 bytes after it are not read"}},
      {"a Ctrl-Z inside a line", "one\r\ntwo\x1a three\r\n",
       {"S.ASC:2: a Ctrl-Z ends the text here; the 8 bytes after it are not read"}},
      {"a page whose PDF type is below 6 pt on Letter", Script({".PL 120", ".PL 121", ".PL 500"}),
       {"S.ASC:2: .PL 121 makes the PDF's type 5.9 pt on Letter paper, smaller than 6 pt",
        "S.ASC:3: .PL 500 makes the PDF's type 1.4 pt on Letter paper, smaller than 6 pt"}},
  };
  for (const auto& c : cases) {
    // The trace puts the case's name on failures inside Warnings as well as on the comparison
    // below.
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    EXPECT_EQ(Warnings(c.script), c.told);
  }
}

TEST(ScriptWarnings, TheTypeSizeIsThePdfsForThePaper) {
  ScratchDir dir;
  // 297 mm is about 841.9 pt, and 72 less leaves 769.9. Shared among 128 lines that is 6.01 pt a
  // line, among 129 it is 5.97, just under the 6 pt limit.
  const double a4 = 297 / 25.4 * 72 - 72;
  EXPECT_EQ(Warnings(Script({".PL 128"}), a4), Told{});
  EXPECT_EQ(Warnings(Script({".PL 129"}), a4).size(), 1u);
}

TEST(ScriptWarnings, ChainsNameTheirFileAndALostChainEndsTheCheck) {
  ScratchDir dir;
  WriteFile("PART2.ASC", Script({"fine", ".ZZ in part two"}));
  EXPECT_EQ(Warnings(Script({".V x", ".CH part2.asc", "never read"})),
            (Told{"PART2.ASC:2: unknown dot command .ZZ, printed as text"}));
  // The unknown command after the lost chain brings no warning, which shows that reading stopped
  // at the chain.
  EXPECT_EQ(Warnings(Script({".V x", ".CH gone.asc", ".XX never read"}), formatter::kLetterPrintableHeight,
                     formatter::SplitResult::abandoned),
            (Told{"S.ASC:2: I can't find GONE.ASC to chain."}));
  // The script is recognised as its own target although the command writes the name in small
  // letters.
  EXPECT_EQ(Warnings(Script({".CH s.asc"}), formatter::kLetterPrintableHeight, formatter::SplitResult::abandoned),
            (Told{"S.ASC:1: Can't chain from AND to S.ASC!"}));
}

TEST(ScriptWarnings, AFileThatIsNoScriptKeepsAHundredOfAKind) {
  ScratchDir dir;
  std::string bytes;
  // Each round adds two lines with one warning each, 300 in all. A hundred of each kind are kept,
  // which makes 200, and the closing line for the other 100 makes 201.
  for (int i = 0; i < 150; ++i)
    bytes += ".QQ\r\n\a\r\n";
  const Told told = Warnings(bytes);
  ASSERT_EQ(told.size(), 201u);
  // The two kinds alternate in the list as they do in the script; they are not grouped by kind.
  EXPECT_EQ(told[0], "S.ASC:1: unknown dot command .QQ, printed as text");
  EXPECT_EQ(told[1], "S.ASC:2: control byte 7 (Ctrl-G) in the text");
  EXPECT_EQ(told.back(), "and 100 warnings more, not listed");
}

TEST(ScriptWarnings, QuotedTextIsOneShortLineATerminalShows) {
  // The three dots count towards the cells: ten letters in 8 cells leave five and the dots. The
  // limit is in cells, not bytes, so in 4 cells one é of two bytes still fits before them. An
  // escape byte becomes "?", which leaves the "[2J" after it as plain text.
  const struct {
    std::string text;
    bool utf8;
    std::size_t cells;
    std::string quoted;
  } cases[] = {
      {"plain", false, 40, "plain"},
      {"tab\tand\x1b[2J", false, 40, "tab?and?[2J"},
      {"caf\x82", false, 40, "caf\xC3\xA9"}, // code page 437 shown as UTF-8
      {"caf\xC3\xA9 \xFF", true, 40, "caf\xC3\xA9 ?"},
      {"abcdefghij", false, 8, "abcde..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, 4, "\xC3\xA9..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatter::QuoteScriptText(c.text, c.utf8, c.cells), c.quoted);
  }
}

} // namespace
