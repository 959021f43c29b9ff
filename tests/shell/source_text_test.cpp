#include <algorithm>
// What the text of a script may hold, through the batch mode in every output:
// tabs, lines of any length, UTF-8 and code page 437.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/text/text_width.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// Formats the file `path` with the batch options `mode` and returns the
// output; `err` gets what the run said on standard error.
std::string FormatFile(const std::string& mode, const std::string& path, std::string* err = nullptr) {
  const std::string command =
      std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe " + mode + " '" + path + "' -o out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << mode << ": " << ReadFile("err.txt");
  if (err != nullptr) *err = ReadFile("err.txt");
  std::string out = ReadFile("out.txt");
  std::remove("out.txt");
  return out;
}

// Formats `source` with the batch options `mode` and returns the output.
std::string Format(const std::string& mode, const std::string& source, std::string* err = nullptr) {
  WriteFile("in.asc", source);
  return FormatFile(mode, "in.asc", err);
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

// A paragraph of wide characters without a blank, typed as one line longer
// than a piece, breaks between wide characters only and keeps every one.
TEST(SourceText, ALongLineOfWideCharactersBreaksBetweenThem) {
  ScratchDir dir;
  const std::string chars[] = {"\xE6\x9D\xB1", "\xE4\xBA\xAC", "\xE3\x81\xAF", "\xE3\x80\x82"};
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += chars[i % 7 % 4];
  const std::string out = Format("--two-column", ".A " + text + "\r\n");
  std::string kept;
  for (std::size_t from = 0, end; (end = out.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = out.substr(from, end - from);
    if (line.size() <= 45 || line.compare(0, 45, std::string(45, ' ')) != 0) continue;
    // Page breaks: "(CONTINUED)", and the page number further right.
    if (line.substr(45) == "(CONTINUED)" || line[45] == ' ') continue;
    kept += line.substr(45);
    // A line never starts with the "。", whose character then moves down
    // with it.
    EXPECT_NE(line.compare(45, 3, "\xE3\x80\x82"), 0) << line;
    if (kept.size() < text.size()) {
      EXPECT_GE(platform::Utf8Cells(line.substr(45)), 28u) << line;
      EXPECT_LE(platform::Utf8Cells(line.substr(45)), 30u) << line;
    }
  }
  EXPECT_TRUE(kept == text);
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

// Rows of a printed UTF-8 file hold 80 cells, never part of a character,
// and a byte-order mark is not printed.
TEST(SourceText, PrintingAUtf8FileCountsCells) {
  ScratchDir dir;
  std::string wide;
  for (int i = 0; i < 50; ++i)
    wide += "\xE6\x9D\xB1"; // 100 cells
  std::string accents;
  for (int i = 0; i < 90; ++i)
    accents += "\xC3\xA9";
  const std::string out = Format("--print-file", "\xEF\xBB\xBF" + wide + "\r\n" + accents + "\r\n");
  EXPECT_EQ(out.find("\xEF\xBB\xBF"), std::string::npos);
  std::string wideRows, accentRows;
  for (int i = 0; i < 40; ++i)
    wideRows += "\xE6\x9D\xB1";
  for (int i = 0; i < 80; ++i)
    accentRows += "\xC3\xA9";
  EXPECT_NE(out.find("\r\n" + wideRows + "\r\n" + wide.substr(0, 30) + "\r\n" + accentRows + "\r\n" +
                     accents.substr(0, 20) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(platform::ClassifyText(out), platform::TextEncoding::utf8);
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

const std::string kUtf8Dir = std::string(FOLIOFRAME_TESTDATA_DIR) + "/utf8/";

// The UTF-8 script against its hand-checked outputs, disk and printer forms:
// every output is valid UTF-8, and on every two-column line that has AUDIO
// text it starts in the same terminal cell.
TEST(SourceText, AUtf8ScriptIsMeasuredInCells) {
  ScratchDir dir;
  const struct {
    const char* mode;
    const char* expected;
  } cases[] = {
      {"--two-column", "CAFE.TWO"}, {"--two-column --printer", "CAFE_PRINTER.TWO"},
      {"--prompter", "CAFE.PRM"},   {"--prompter --printer", "CAFE_PRINTER.PRM"},
      {"--scene-sort", "CAFE.SRT"}, {"--scene-sort --printer", "CAFE_PRINTER.SRT"},
  };
  for (const auto& c : cases) {
    const std::string out = FormatFile(c.mode, kUtf8Dir + "CAFE.ASC");
    EXPECT_EQ(platform::ClassifyText(out), platform::TextEncoding::utf8) << c.mode;
    EXPECT_TRUE(out == ReadFile(kUtf8Dir + c.expected)) << c.mode << " differs from " << c.expected;
  }
  const std::string two = ReadFile(kUtf8Dir + "CAFE.TWO");
  std::size_t lines = 0;
  bool inBody = false;
  for (std::size_t from = 0, end; (end = two.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = two.substr(from, end - from);
    // A column line: a scene number or blanks in the margin, VIDEO text
    // from cell 11, AUDIO text from cell 46.
    inBody = inBody || line.compare(0, 7, "     1 ") == 0; // past the headings
    if (!inBody || line.size() < 12 || line.compare(0, 5, "     ") != 0) continue;
    if (!(line[5] >= '0' && line[5] <= '9') && line.compare(5, 5, "     ") != 0) continue; // full width
    std::size_t cells = 0;
    std::size_t i = 0;
    while (i < line.size() && cells < 45) {
      const std::size_t next = platform::NextClusterEnd(line, i);
      cells += platform::ClusterCells(line, i, next);
      i = next;
    }
    if (i == line.size()) continue; // no AUDIO text
    EXPECT_EQ(cells, 45u) << line;
    EXPECT_TRUE(line[i - 1] == ' ' && line[i] != ' ') << line;
    ++lines;
  }
  EXPECT_GE(lines, 8u);
}

// Each file of a run is classified when it is opened; the run takes the
// encoding of the first file that is not plain ASCII and converts the others.
TEST(SourceText, ARunHasOneEncodingAndConvertsChainedFiles) {
  ScratchDir dir;
  const std::string cp437 = ".V box \xC9\xCD\xBB caf\x82\r\n"; // ╔═╗ café in code page 437
  const std::string utf8 = ".V box \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\r\n"; // the same in UTF-8
  const std::string chainTo = ".A chained\r\n.CH NEXT.ASC\r\n";
  auto run = [&](const std::string& first, const std::string& next, std::string* err) {
    WriteFile("NEXT.ASC", next);
    return Format("--two-column", first + chainTo, err);
  };
  std::string err;
  // Code page 437 into UTF-8: lossless.
  const std::string toUtf8 = run(utf8, cp437, &err);
  EXPECT_EQ(platform::ClassifyText(toUtf8), platform::TextEncoding::utf8);
  EXPECT_EQ(toUtf8.find("\xC9"), std::string::npos);
  EXPECT_NE(toUtf8.find("box \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9"),
            toUtf8.rfind("box \xE2\x95\x94"));
  EXPECT_EQ(err, "");
  // UTF-8 into code page 437: characters without a byte there become "?",
  // counted once.
  const std::string toCp437 =
      run(cp437, utf8 + ".V \xE6\x9D\xB1\xE4\xBA\xAC \xE2\x80\x9Cq\xE2\x80\x9D\r\n", &err);
  EXPECT_EQ(platform::ClassifyText(toCp437), platform::TextEncoding::cp437);
  EXPECT_NE(toCp437.find("box \xC9\xCD\xBB caf\x82"), toCp437.rfind("box \xC9\xCD\xBB caf\x82"));
  EXPECT_NE(toCp437.find("?? ?q?"), std::string::npos);
  EXPECT_NE(err.find("4 characters"), std::string::npos) << err;
  // An ASCII first file leaves the choice to the next one.
  EXPECT_EQ(run(".V plain\r\n", utf8, &err), run(".V plain\r\n", utf8, nullptr));
  EXPECT_EQ(platform::ClassifyText(run(".V plain\r\n", utf8, nullptr)), platform::TextEncoding::utf8);
  // A byte-order mark is not text.
  EXPECT_EQ(Format("--two-column", "\xEF\xBB\xBF" + utf8), Format("--two-column", utf8));
}

// One stray byte in a UTF-8 script is a "?" in every output, and the run
// says where; the rest of the script stays UTF-8. A chained file's places
// carry its own name.
TEST(SourceText, AStrayByteInUtf8IsAQuestionMarkAndItsPlaceIsTold) {
  ScratchDir dir;
  const std::string cafe = "caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC";
  WriteFile("NEXT.ASC", ".A next \xC3\xA9\xC3\xA9 \xB0\r\n");
  const std::string stray = ".V# " + cafe + "\r\n.A one na\xEFve word\r\n\r\n.CH NEXT.ASC\r\n";
  const std::string clean = ".V# " + cafe + "\r\n.A one na?ve word\r\n\r\n.CH CLEAN.ASC\r\n";
  WriteFile("CLEAN.ASC", ".A next \xC3\xA9\xC3\xA9 ?\r\n");
  for (const char* mode : kModes) {
    std::string err;
    const std::string out = Format(mode, stray, &err);
    EXPECT_EQ(out, Format(mode, clean)) << mode;
    EXPECT_EQ(err, "in.asc line 2: byte 0xEF is not UTF-8, printed as ?\n"
                   "NEXT.ASC line 1: byte 0xB0 is not UTF-8, printed as ?\n")
        << mode;
  }
  // A file of many such bytes names the first ones and counts the others.
  std::string many = ".V";
  for (int k = 0; k < 11; ++k)
    many += " " + cafe; // more characters than faults
  many += "\r\n";
  for (int k = 0; k < 30; ++k)
    many += ".A \x82\r\n";
  std::string err;
  Format("--two-column", many, &err);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 21) << err;
  EXPECT_NE(err.find("in.asc line 21: byte 0x82"), std::string::npos) << err;
  EXPECT_NE(err.find("\nand 10 more bytes not UTF-8, printed as ?\n"), std::string::npos) << err;
}

// A command followed at once by a multi-byte character takes the whole
// character as its blank: every output stays valid UTF-8.
TEST(SourceText, ACommandRightBeforeAMultiByteCharacterTakesItWhole) {
  ScratchDir dir;
  const std::string script = ".HE\xC3\x9C" "berschrift\r\n.TL1\xC3\x9C" "bertitel\r\n"
                             ".LH\xC3\x9C" "links\r\n.V#\xC3\x9C" "szene\r\n.A\xC3\x9C" "laut \xE6\x9D\xB1\r\n\r\n"
                             ".A#\xC3\x9C" "zwei\r\n\r\n.W\xC3\x9C" "breit\r\n";
  for (const char* mode : kModes) {
    const std::string out = Format(mode, script);
    EXPECT_EQ(platform::ClassifyText(out), platform::TextEncoding::utf8) << mode;
  }
  const std::string out = Format("--two-column", script);
  for (const char* text : {"berschrift", "bertitel", "links", "szene", "laut", "zwei", "breit"})
    EXPECT_NE(out.find(std::string(" ") + text), std::string::npos) << text << "\n" << out;
}

// A control byte in a script's text keeps its cell in every output: a
// backspace or form feed as the blank it is at a line's ends, any other as
// "?". Nothing rings, no page ends inside a row, no column moves.
TEST(SourceText, ControlBytesInTextKeepTheirCells) {
  ScratchDir dir;
  const std::string controls = std::string(".HE Bell\x07 heading\r\n.V# Shot\x00 one\x1B(s3B\r\n", 39) +
                               ".A Words\x0C after a form feed\x08 and\x7F more\r\n\r\n.V\x0CTwo\x01\r\n";
  const std::string shown = ".HE Bell? heading\r\n.V# Shot? one?(s3B\r\n"
                            ".A Words  after a form feed  and? more\r\n\r\n.V Two?\r\n";
  ASSERT_EQ(controls.size(), shown.size());
  for (const char* mode : kModes) {
    const std::string out = Format(mode, controls);
    EXPECT_EQ(out, Format(mode, shown)) << mode;
  }
}

} // namespace
