#include "printing/print_existing.h"

#include <gtest/gtest.h>

#include "test_dir.h"

using namespace testing_support;
using printing::PrintKind;

namespace {

// Counts the pauses and checks at each that the printer holds whole sheets.
class PauseCounter : public formatter::RunEvents {
public:
  void PrintPause() override {
    ++pauses;
    const std::string held = ReadFile("PRN");
    EXPECT_TRUE(!held.empty() && held.back() == '\f') << "pause " << pauses << " after " << held.size();
  }
  bool CheckAbandon() override { return ++polls == abandonAt; }
  int pauses = 0;
  long polls = 0;
  long abandonAt = -1;
};

std::string Lines(int n, const std::string& prefix = "line ") {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += prefix + std::to_string(i) + "\r\n";
  return text;
}

struct Printed {
  std::string bytes;
  int pauses;
  printing::PrintResult result;
};

Printed Print(PrintKind kind, const std::string& file, printing::PrintExistingSettings settings = {},
              long abandonAt = -1) {
  WriteFile("IN.TXT", file);
  platform::TextReader in;
  in.Open("IN.TXT");
  platform::TextWriter out;
  out.Create("PRN");
  PauseCounter events;
  events.abandonAt = abandonAt;
  std::uint64_t count = 0;
  auto result = printing::PrintExistingFile(kind, in, "C:\\SCRIPTS\\IN.TXT", settings, out, events, count);
  out.Close();
  return {ReadFile("PRN"), events.pauses, result};
}

std::string Header(int page) {
  std::string name = "C:\\SCRIPTS\\IN.TXT";
  return name + std::string(76 - name.size(), ' ') + std::to_string(page) + "\r\n\r\n";
}

// A page body of the given lines, the last one ended by the form feed.
std::string Body(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += "line " + std::to_string(i) + (i == to && to - from == 57 ? "" : "\r\n");
  return text;
}

TEST(PrintAscii, PagesOf58LinesUnderAHeader) {
  ScratchDir dir;
  // Exactly 58 lines: one page, one form feed, no second header.
  EXPECT_EQ(Print(PrintKind::ascii, Lines(58)).bytes, Header(1) + Body(1, 58) + "\r\f");
  // 59 lines: the 59th on page 2 under its header.
  EXPECT_EQ(Print(PrintKind::ascii, Lines(59)).bytes,
            Header(1) + Body(1, 58) + "\r\f" + Header(2) + "line 59\r\n" + "\r\f");
  // An empty file still gets its header.
  EXPECT_EQ(Print(PrintKind::ascii, "").bytes, Header(1) + "\r\f");
}

TEST(PrintAscii, LongLinesArePrintedInPiecesOf80) {
  ScratchDir dir;
  const std::string line(200, 'x');
  for (const std::string& end : {std::string("\r\n"), std::string()}) {
    EXPECT_EQ(Print(PrintKind::ascii, line + end).bytes, Header(1) + std::string(80, 'x') + "\r\n" +
                                                             std::string(80, 'x') + "\r\n" +
                                                             std::string(40, 'x') + "\r\n\r\f");
  }
}

TEST(PrintAscii, CopiesAndPauses) {
  ScratchDir dir;
  printing::PrintExistingSettings three{3, true, "LPT1"};
  Printed p = Print(PrintKind::ascii, Lines(59), three);
  const std::string copy = Header(1) + Body(1, 58) + "\r\f" + Header(2) + "line 59\r\n\r\f";
  EXPECT_EQ(p.bytes, copy + copy + copy);
  // One pause between the two pages of each copy, one between copies.
  EXPECT_EQ(p.pauses, 3 + 2);
  // A copy that ends on a full page is not paused after twice.
  EXPECT_EQ(Print(PrintKind::ascii, Lines(58), three).pauses, 2);
}

TEST(PrintFormatted, SixtyLinesASheetWithoutTheFillLines) {
  ScratchDir dir;
  // A disk file of two 66-line pages, each of 50 text lines and 16 fill lines.
  std::string file = Lines(50, "a");
  for (int i = 0; i < 16; ++i)
    file += "\r\n";
  file += Lines(50, "b");
  for (int i = 0; i < 16; ++i)
    file += "\r\n";
  std::string sheet1 = Lines(50, "a");
  for (int i = 0; i < 9; ++i)
    sheet1 += "\r\n";
  sheet1 += "\r\f"; // the 60th line is ended by the form feed
  std::string sheet2 = Lines(50, "b");
  for (int i = 0; i < 9; ++i)
    sheet2 += "\r\n";
  sheet2 += "\r\f";
  EXPECT_EQ(Print(PrintKind::formatted, file).bytes, sheet1 + sheet2);
  // A last line standing after the fill lines of a page gets a sheet of its own.
  std::string tail = Lines(60, "c");
  tail += "\r\n\r\n\r\nlast\r\n";
  EXPECT_EQ(Print(PrintKind::formatted, tail).bytes, Lines(59, "c") + "c60\r\flast\r\n\r\f");
  // Lines of blanks are not fill lines.
  std::string blanks = Lines(60, "d") + "   \r\nmore\r\n";
  EXPECT_EQ(Print(PrintKind::formatted, blanks).bytes, Lines(59, "d") + "d60\r\f   \r\nmore\r\n\r\f");
}

// A pause comes between two sheets, never after the last one: n sheets in
// c copies pause n * c - 1 times.
TEST(PrintExisting, APauseStandsOnlyBetweenTwoSheets) {
  ScratchDir dir;
  std::string onePage = Lines(60, "a"); // one sheet: 60 lines and the page's fill lines
  for (int i = 0; i < 6; ++i)
    onePage += "\r\n";
  struct {
    const char* name;
    PrintKind kind;
    std::string file;
    int copies;
    int pauses;
  } cases[] = {
      {"formatted, one sheet, two copies", PrintKind::formatted, onePage, 2, 1},
      {"formatted, two sheets, two copies", PrintKind::formatted, onePage + onePage, 2, 3},
      {"formatted, 60 lines", PrintKind::formatted, Lines(60), 3, 2},
      {"ascii, one page, one copy", PrintKind::ascii, Lines(58), 1, 0},
      {"ascii, two pages, two copies", PrintKind::ascii, Lines(59), 2, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Print(c.kind, c.file, {c.copies, true, "LPT1"}).pauses, c.pauses) << c.name;
}

TEST(PrintExisting, AbandonStopsAtOnceWithAFormFeed) {
  ScratchDir dir;
  Printed p = Print(PrintKind::ascii, Lines(10), {}, 5);
  EXPECT_EQ(p.result, printing::PrintResult::abandoned);
  // The copy-start poll is the first; four characters of the header follow.
  EXPECT_EQ(p.bytes, "C:\\S\r\f");
}

} // namespace
