#include "pdf/pdf_writer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "pdf/poppler.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// The writer's own counts, copied out because the writer does not outlive Draw.
struct Drawn {
  int pages;
  std::uint64_t missing;
};

// Draws `form` (the printer's bytes; codes apart) into `path`, fed in small
// pieces so that lines and UTF-8 sequences are split between calls.
Drawn Draw(const std::string& path, const std::string& form, pdf::PdfSettings settings = {},
           const std::string& codes = {}) {
  platform::TextWriter file;
  // A function that returns a value cannot use ASSERT, so a failed Create is recorded and drawing
  // goes on.
  EXPECT_TRUE(file.Create(path));
  pdf::PdfWriter writer(settings, file);
  platform::TextWriter& out = writer.Form();
  if (!codes.empty()) out.WriteCodes(codes);
  // Seven bytes a piece cuts the UTF-8 case inside a character: its first piece ends with E2, and
  // 95 94 follow in the next. The last piece may be shorter, since substr stops at the end.
  for (std::size_t i = 0; i < form.size(); i += 7) {
    out.Write(std::string_view(form).substr(i, 7));
    out.Flush();
  }
  // Finish needs the file still open. The counts are read after it, so that a last sheet without a
  // form feed is among them.
  writer.Finish();
  file.Close();
  return {writer.Pages(), writer.MissingGlyphs()};
}

std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The page text expected for Lines(from, to). Line breaks stand between the lines only, because
// TrimPage leaves none at the end of a page.
std::string Joined(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += (i == from ? "" : "\n") + ("line " + std::to_string(i));
  return text;
}

struct FormCase {
  const char* name;
  std::string form;
  pdf::TextEncoding encoding;
  // Text of each sheet as TrimPage leaves it: empty lines and trailing blanks are gone, leading
  // blanks stay. So the blank row after "First" is not expected, but the two blanks before
  // "indented" are.
  std::vector<std::string> pages;
};

TEST(PdfWriter, DrawsEachSheetAsThePrinterWouldPrintIt) {
  ScratchDir dir;
  const std::string wide(100, 'x');
  const std::vector<FormCase> cases = {
      {"sheets",
       "First\r\n\r\n  indented\r\n\r\f Second\r\n\r\f",
       pdf::TextEncoding::cp437,
       {"First\n  indented", " Second"}},
      {"underline overprint leaves the text",
       "The big dog\r    ___\r\n\r\f",
       pdf::TextEncoding::cp437,
       {"The big dog"}},
      {"control bytes keep their cells as \"?\"",
       std::string("A\x07"
                   "B\x1b"
                   "C\x7f"
                   "D\x00"
                   "E\r\n\r\f",
                   13),
       pdf::TextEncoding::cp437,
       {"A?B?C?D?E"}},
      {"tab stops every 8 columns", "a\tb\r\n\r\f", pdf::TextEncoding::cp437, {"a       b"}},
      {"code page 437",
       "\x82t\x82 \xC9\xCD\xBB \x9C"
       "5\r\n\r\f",
       pdf::TextEncoding::cp437,
       {"\u00e9t\u00e9 \u2554\u2550\u2557 \u00a35"}},
      {"utf-8",
       "\xC3\xA9t\xC3\xA9 \xE2\x95\x94 ok\r\n\r\f",
       pdf::TextEncoding::utf8,
       {"\u00e9t\u00e9 \u2554 ok"}},
      {"a long line goes on in the next row",
       wide + "\r\n\r\f",
       pdf::TextEncoding::cp437,
       {std::string(80, 'x') + "\n" + std::string(20, 'x')}},
      {"text after the last form feed is a sheet",
       "one\r\n\r\ftwo\r\n",
       pdf::TextEncoding::cp437,
       {"one", "two"}},
      {"continuous paper goes on to the next sheet",
       Lines(1, 70) + "\r\f",
       pdf::TextEncoding::cp437,
       {Joined(1, 66), Joined(67, 70)}},
      {"a form feed on a full sheet ejects no blank one",
       Lines(1, 66) + "\r\fnext\r\n\r\f",
       pdf::TextEncoding::cp437,
       {Joined(1, 66), "next"}},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf::PdfSettings settings;
    settings.encoding = c.encoding;
    const Drawn drawn = Draw("out.pdf", c.form, settings);
    EXPECT_EQ(drawn.pages, static_cast<int>(c.pages.size()));
    EXPECT_EQ(PdfPages("out.pdf"), c.pages);
    EXPECT_EQ(PdfInfo("out.pdf", "Pages"), std::to_string(c.pages.size()));
  }
}

TEST(PdfWriter, PrinterCodesAreNeverDrawn) {
  ScratchDir dir;
  // ESC E: the E belongs to the code, not to the text.
  Draw("out.pdf", "Bold\r\n\r\f", {},
       "\x1b"
       "E");
  // Draw sends the codes ahead of the text, so an E taken for text would show up as "EBold".
  EXPECT_EQ(PdfPages("out.pdf"), std::vector<std::string>{"Bold"});
}

TEST(PdfWriter, EveryCharacterStandsOnTheGrid) {
  ScratchDir dir;
  // Columns line up whatever font draws a character: a column of box
  // drawing, accented letters and ASCII below each other.
  pdf::PdfSettings settings;
  settings.encoding = pdf::TextEncoding::utf8;
  Draw("out.pdf", "ab|cd|\r\n\xE2\x95\x90\xE2\x95\x90|\xC3\xA9\xC3\xA9|\r\nxy|zw|\r\n\r\f", settings);
  // pdftotext lays text out by position, so a character wider or narrower than its cell would
  // shift the bars. They must stay in columns 3 and 6 of each row, although a box character takes
  // three bytes and an accented letter two.
  EXPECT_EQ(PdfPages("out.pdf"), std::vector<std::string>{"ab|cd|\n\u2550\u2550|\u00e9\u00e9|\nxy|zw|"});
}

TEST(PdfWriter, TheGridIsAsLargeAsTheMarginsAllowAndCentred) {
  ScratchDir dir;
  struct GridCase {
    const char* name;
    pdf::Paper paper;
    double width;
    int lines;
  };
  const std::vector<GridCase> cases = {
      {"letter, 66 lines: as tall as the margins allow", pdf::Paper::letter, 612, 66},
      {"A4, 66 lines", pdf::Paper::a4, 210 / 25.4 * 72, 66},
      {"letter, 30 lines: as wide as the margins allow", pdf::Paper::letter, 612, 30},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf::PdfSettings settings;
    settings.paper = c.paper;
    settings.gridLines = c.lines;
    std::string form;
    // X in column 1 and Y in column 80, with blanks between, make two separate words in each row.
    for (int i = 0; i < c.lines; ++i)
      form += "X" + std::string(78, ' ') + "Y\r\n";
    Draw("out.pdf", form + "\f", settings);
    const std::vector<WordBox> words = WordBoxes("out.pdf");
    // Stops the test here if words are missing, since the code below indexes the first two rows.
    ASSERT_EQ(words.size(), 2u * static_cast<std::size_t>(c.lines));
    // The first and last column of each row, top to bottom.
    std::vector<WordBox> xs, ys;
    for (const WordBox& w : words)
      (w.text == "X" ? xs : ys).push_back(w);
    // Sorting by height makes the checks independent of the order in which pdftotext lists the
    // words.
    const auto byRow = [](const WordBox& a, const WordBox& b) { return a.yMin < b.yMin; };
    std::sort(xs.begin(), xs.end(), byRow);
    std::sort(ys.begin(), ys.end(), byRow);
    ASSERT_EQ(xs.size(), ys.size());
    // Rows evenly spaced, each column's characters under each other.
    const double pitch = xs[1].yMin - xs[0].yMin;
    for (std::size_t i = 1; i < xs.size(); ++i) {
      EXPECT_NEAR(xs[i].yMin - xs[i - 1].yMin, pitch, 0.001) << "row " << i;
      EXPECT_NEAR(ys[i].yMin, xs[i].yMin, 0.001) << "row " << i;
      EXPECT_NEAR(xs[i].xMin, xs[0].xMin, 0.001) << "row " << i;
      EXPECT_NEAR(ys[i].xMin, ys[0].xMin, 0.001) << "row " << i;
    }
    const double left = xs[0].xMin;
    // From the left edge of column 1 to that of column 80 is 79 cells, not 80. On letter with 66
    // lines the scale is 720 / 792 = 0.909, which gives cells of 6.55 points, a grid 523.6 wide
    // and a left margin of 44.2.
    const double cell = (ys[0].xMin - left) / 79;
    const double gridWidth = 80 * cell;
    EXPECT_GE(left, 36);
    EXPECT_LE(left + gridWidth, c.width - 36);
    EXPECT_NEAR(left, c.width - (left + gridWidth), 1.0);
    // 720 is letter's height less two margins of 36. It holds for A4 too, where the width is the
    // limit: 523.3 / 576 = 0.908 makes 66 rows about 719.5 points tall.
    EXPECT_LE(c.lines * pitch, 720.001);
    // One direction has to fill its room. Letter with 30 lines uses the full 540 points of width
    // but only 337.5 of the 720 in height, so the larger ratio counts.
    EXPECT_GE(std::max(gridWidth / (c.width - 72), c.lines * pitch / 720), 0.99);
  }
}

TEST(PdfWriter, PaperTitleCreatorAndEmbeddedFonts) {
  ScratchDir dir;
  struct PaperCase {
    pdf::Paper paper;
    const char* size;
  };
  for (const PaperCase& c : {PaperCase{pdf::Paper::letter, "612 x 792 pts (letter)"},
                             PaperCase{pdf::Paper::a4, "595.276 x 841.89 pts (A4)"}}) {
    pdf::PdfSettings settings;
    settings.paper = c.paper;
    // The title is given in code page 437, where 82 is an accented e; pdfinfo gives it back as
    // UTF-8.
    settings.title = "NATURE WALK \x82t\x82";
    Draw("out.pdf", "Text \xC9\xCD\xBB\r\n\r\f", settings);
    EXPECT_EQ(PdfInfo("out.pdf", "Page size"), c.size);
    EXPECT_EQ(PdfInfo("out.pdf", "Title"), "NATURE WALK \u00e9t\u00e9");
    EXPECT_EQ(PdfInfo("out.pdf", "Creator"), "Folioframe " FOLIOFRAME_VERSION);
  }
  // Every font is embedded, as a subset.
  const std::string fonts = CommandOutput("pdffonts out.pdf");
  // pdffonts prints a heading, a row of dashes and then one row for each font, so the fonts start
  // on the line after the dashes.
  const std::size_t rows = fonts.find("---");
  ASSERT_NE(rows, std::string::npos) << fonts;
  int count = 0;
  for (std::size_t at = fonts.find('\n', rows) + 1; at < fonts.size(); at = fonts.find('\n', at) + 1) {
    const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
    ++count;
    EXPECT_NE(row.find(" yes yes "), std::string::npos) << row; // emb, sub
    EXPECT_NE(row.find('+'), std::string::npos) << row;         // a subset's tag
  }
  // Without this, a table with no font rows would pass, as the loop would check nothing.
  EXPECT_GE(count, 1);
  EXPECT_NE(fonts.find("Courier Prime"), std::string::npos) << fonts;
}

TEST(PdfWriter, SameBytesTwiceWithSourceDateEpoch) {
  ScratchDir dir;
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  Draw("a.pdf", Lines(1, 100) + "\r\f");
  Draw("b.pdf", Lines(1, 100) + "\r\f");
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(ReadFile("a.pdf"), ReadFile("b.pdf"));
  // The files must not be equal merely because the date was left out: PdfInfo returns an empty
  // string for a field it cannot find.
  EXPECT_EQ(PdfInfo("a.pdf", "CreationDate").empty(), false);
}

// Columns of the page where a rendering of `with` differs from one of
// `without`: where the underline was drawn.
std::pair<int, int> InkedColumns(const std::string& with, const std::string& without) {
  Draw("with.pdf", with);
  Draw("without.pdf", without);
  const GreyPage a = RenderPage("with.pdf", 1, 144);
  const GreyPage b = RenderPage("without.pdf", 1, 144);
  EXPECT_EQ(a.width, b.width);
  // RenderPage returns a page of width 0 when it fails, and two failed renderings would otherwise
  // agree.
  EXPECT_GT(a.width, 0);
  // Starting values that leave first greater than last if no pixel differs, which the caller takes
  // as "no underline". A pixel counts when it is dark (below 128) only in the rendering with the
  // underline.
  int first = a.width, last = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) + 0 < 128 && b.At(x, y) + 0 >= 128) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

TEST(PdfWriter, UnderlineStandsUnderExactlyTheUnderlinedCells) {
  ScratchDir dir;
  // Letter with 66 lines: the grid is scaled to fit 720 points of height;
  // at 144 dpi a point is two pixels.
  const double scale = std::min(1.0, std::min((612.0 - 72) / 576, (792.0 - 72) / 792));
  const double cellPixels = 7.2 * scale * 2;
  const double leftPixels = (612 - 576 * scale) / 2 * 2;
  struct UnderlineCase {
    const char* name;
    std::string text, overprint;
    // firstCell counts from 0. In the last case cells 5 to 16 include the gap between the two
    // texts, so the line must run on under blanks.
    int firstCell, cells;
  };
  const std::vector<UnderlineCase> cases = {
      {"start of a line", "Big dog runs", "___", 0, 3},
      {"middle of a line", "The big dog runs", "    ___", 4, 3},
      {"end of a line", "The big dog", "        ___", 8, 3},
      {"across the columns", "left text      right text", "     ____________", 5, 12},
  };
  for (const UnderlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A carriage return without a line feed goes back to column 1 of the same row, so the
    // overprint is the only difference between the two forms.
    auto [first, last] = InkedColumns(c.text + "\r" + c.overprint + "\r\n\r\f", c.text + "\r\n\r\f");
    ASSERT_LE(first, last) << "no underline drawn";
    EXPECT_NEAR(first, leftPixels + c.firstCell * cellPixels, 2.0);
    // last is the last inked pixel itself; one more gives the right edge.
    EXPECT_NEAR(last + 1, leftPixels + (c.firstCell + c.cells) * cellPixels, 2.0);
  }
}

TEST(PdfWriter, CharacterNoFontHasIsCounted) {
  ScratchDir dir;
  pdf::PdfSettings settings;
  // The four bytes are one character, so the count below must be 1.
  settings.encoding = pdf::TextEncoding::utf8;
  // A private-use character of the last plane: no font has it.
  EXPECT_EQ(Draw("out.pdf",
                 "a\xF4\x8F\xBF\xBD"
                 "b\r\n\r\f",
                 settings)
                .missing,
            1u);
  EXPECT_EQ(Draw("out.pdf", "plain\r\n\r\f", settings).missing, 0u);
}

TEST(PdfWriter, PaperNames) {
  pdf::Paper paper = pdf::Paper::letter;
  EXPECT_TRUE(pdf::ParsePaper("A4", paper));
  EXPECT_EQ(paper, pdf::Paper::a4);
  EXPECT_TRUE(pdf::ParsePaper("Letter", paper));
  EXPECT_EQ(paper, pdf::Paper::letter);
  EXPECT_FALSE(pdf::ParsePaper("legal", paper));
  ::setenv("LC_ALL", "C", 1);
  // LC_ALL outranks the other locale variables, so the environment the tests run in cannot change
  // this answer.
  EXPECT_EQ(pdf::DefaultPaper(), pdf::Paper::letter);
  ::unsetenv("LC_ALL");
}

// The paper of the locale: locales of A4 and of letter paper are made in a
// scratch directory and found through LOCPATH.
TEST(PdfWriter, ThePaperOfTheLocale) {
  ScratchDir dir;
  for (const char* name : {"en_GB", "en_US"}) {
    // A name with a "/" is made there, not in the system's locales.
    const std::string make =
        std::string("localedef -i ") + name + " -f UTF-8 ./" + name + ".UTF-8 2>/dev/null";
    // Skipping returns from the test before it has changed any variable.
    if (std::system(make.c_str()) != 0)
      GTEST_SKIP() << "localedef cannot make " << name << " (Debian locales)";
  }
  const std::string here = std::filesystem::current_path().string();
  ::setenv("LOCPATH", here.c_str(), 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LANG");
  struct Case {
    // A null pointer means that the variable is unset for the case.
    const char* paperLocale;
    const char* lang;
    pdf::Paper expected;
  } cases[] = {
      {"en_GB.UTF-8", nullptr, pdf::Paper::a4},           {"en_US.UTF-8", nullptr, pdf::Paper::letter},
      {nullptr, "en_GB.UTF-8", pdf::Paper::a4},           // LANG when LC_PAPER is not set
      {"en_US.UTF-8", "en_GB.UTF-8", pdf::Paper::letter}, // LC_PAPER before LANG
      {"xx_YY.UTF-8", nullptr, pdf::Paper::letter},       // no such locale
  };
  for (const Case& c : cases) {
    // Variables outlive a case, so an absent one has to be removed or the value of the case before
    // would decide.
    if (c.paperLocale)
      ::setenv("LC_PAPER", c.paperLocale, 1);
    else
      ::unsetenv("LC_PAPER");
    if (c.lang)
      ::setenv("LANG", c.lang, 1);
    else
      ::unsetenv("LANG");
    // The expected paper changes from case to case, so DefaultPaper must look at the environment
    // on every call and not keep its first answer.
    EXPECT_EQ(pdf::DefaultPaper(), c.expected)
        << (c.paperLocale ? c.paperLocale : "-") << " " << (c.lang ? c.lang : "-");
  }
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);
  ::setenv("LC_PAPER", "en_US.UTF-8", 1);
  EXPECT_EQ(pdf::DefaultPaper(), pdf::Paper::a4); // LC_ALL before everything
  // The variables belong to the whole process and would reach tests that run later.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG", "LOCPATH"})
    ::unsetenv(variable);
}

} // namespace

namespace {

// A step of an output: printer bytes, or a mark of the output.
struct Step {
  std::string bytes;
  platform::OutputMark::Kind kind = platform::OutputMark::Kind::page;
  int number = 0;
  std::string label, text;
};

Step Bytes(std::string bytes) {
  return {std::move(bytes), platform::OutputMark::Kind::page, 0, {}, {}};
}

Step Mark(platform::OutputMark::Kind kind, int number, std::string label = {}, std::string text = {}) {
  return {{}, kind, number, std::move(label), std::move(text)};
}

void DrawSteps(const std::string& path, const std::vector<Step>& steps, const pdf::PdfSettings& settings) {
  platform::TextWriter file;
  ASSERT_TRUE(file.Create(path));
  pdf::PdfWriter writer(settings, file);
  for (const Step& step : steps) {
    if (step.bytes.empty()) {
      writer.Form().Flush();
      writer.TakeMark({step.kind, step.number, step.label, step.text});
    } else {
      writer.Form().Write(step.bytes);
    }
  }
  writer.Finish();
  file.Close();
}

// What a reader finds in a PDF besides its text, as Debian's pypdf reads
// it strictly: its title, the page labels, each bookmark's title, page and
// height, each structure element of the document with its page and marked
// content, and whether every page's key in the parent tree gives the
// elements on that page in the order of their marked content.
std::string Reading(const std::string& path) {
  WriteFile("reading.py",
            "import sys, pypdf\n"
            "r = pypdf.PdfReader(sys.argv[1], strict=True)\n"
            "pages = [p.indirect_reference.idnum for p in r.pages]\n"
            "print(r.metadata.title)\n"
            "print('labels:', *r.page_labels)\n"
            "for o in r.outline: print(o.title, '@', r.get_destination_page_number(o) + 1, o.top)\n"
            "root = r.trailer['/Root']['/StructTreeRoot']\n"
            "print('marked:', r.trailer['/Root']['/MarkInfo']['/Marked'])\n"
            "for d in root['/K']:\n"
            "    d = d.get_object()\n"
            "    print(d['/S'])\n"
            "    for e in d['/K']:\n"
            "        e = e.get_object()\n"
            "        assert e['/P'].indirect_reference == d.indirect_reference\n"
            "        print(' ', e['/S'], '@', pages.index(e.raw_get('/Pg').idnum) + 1, e['/K'])\n"
            "def nums(node):\n"
            "    node = node.get_object()\n"
            "    a = node.get('/Nums', [])\n"
            "    for i in range(0, len(a), 2): yield a[i], a[i + 1].get_object()\n"
            "    for kid in node.get('/Kids', []): yield from nums(kid)\n"
            "tree = dict(nums(root['/ParentTree']))\n"
            "for i, p in enumerate(r.pages):\n"
            "    on = [e.get_object() for e in tree[p['/StructParents']]]\n"
            "    ok = all(pages.index(e.raw_get('/Pg').idnum) == i and e['/K'] == k for k, e in enumerate(on))\n"
            "    print('page', i + 1, len(on), 'ok' if ok else 'WRONG')\n");
  return CommandOutput("/usr/bin/python3 reading.py '" + path + "' 2>&1");
}

} // namespace

// A document drawn in parts of a few pages reads exactly as one drawn
// whole: its pages and their text, bookmarks, labels and structure.
TEST(PdfWriter, ADocumentDrawnInPartsReadsAsOneDrawnWhole) {
  ScratchDir dir;
  using Kind = platform::OutputMark::Kind;
  // Seven sheets: printed numbers from 4, one sheet without a number of
  // its own, then the last printed number again; scenes on some sheets,
  // two on one; a block in two columns on each.
  std::vector<Step> steps;
  const char* titles[] = {"Open (1 0 R) \\ endobj", "東京の店", "Night", "", "", "", "Last"};
  for (int sheet = 0; sheet < 7; ++sheet) {
    if (sheet != 3) steps.push_back(Mark(Kind::page, sheet < 3 ? 4 + sheet : 999));
    if (*titles[sheet] != '\0') steps.push_back(Mark(Kind::scene, 0, std::to_string(sheet + 1), titles[sheet]));
    steps.push_back(Bytes("Heading of sheet " + std::to_string(sheet + 1) + "\r\n"));
    steps.push_back(Mark(Kind::columns, 30));
    if (sheet == 2) steps.push_back(Mark(Kind::scene, 0, "3b", "Second on the sheet"));
    steps.push_back(Bytes("Wide shot                     Words of sheet " + std::to_string(sheet + 1) + "\r\n"));
    steps.push_back(Bytes("Close-up                      and more words\r\n"));
    steps.push_back(Mark(Kind::columns, 0));
    steps.push_back(Bytes("\r\f"));
  }
  pdf::PdfSettings settings;
  settings.encoding = pdf::TextEncoding::utf8;
  settings.gridLines = 20;
  settings.title = "Cut (2 0 R) stream";
  DrawSteps("whole.pdf", steps, settings);
  const std::string whole = Reading("whole.pdf");
  // The bookmarks stand at their rows: 36 points of margin, then the
  // first row, then a row of the grid further.
  EXPECT_EQ(whole.rfind("Cut (2 0 R) stream\n"
                        "labels: 4 5 6 7 999 999 999\n"
                        "1  Open (1 0 R) \\ endobj @ 1 ",
                        0),
            0u)
      << whole;
  for (const char* expected : {"2  東京の店 @ 2 ", "3  Night @ 3 ", "3b  Second on the sheet @ 3 ", "7  Last @ 7 ",
                               "/Document\n  /P @ 1 0\n  /P @ 1 1\n  /P @ 1 2\n  /P @ 2 0\n", "  /P @ 7 2\n",
                               "page 1 3 ok\n", "page 7 3 ok\n"})
    EXPECT_NE(whole.find(expected), std::string::npos) << expected << "\n" << whole;
  EXPECT_EQ(whole.find("Traceback"), std::string::npos) << whole;
  const std::string text = CommandOutput("pdftotext -raw -enc UTF-8 whole.pdf -");
  EXPECT_NE(text.find("Words of sheet 7\nand more words"), std::string::npos) << text;
  for (int pages : {1, 3}) {
    SCOPED_TRACE(pages);
    settings.pagesPerPart = pages;
    DrawSteps("parts.pdf", steps, settings);
    EXPECT_EQ(Reading("parts.pdf"), whole);
    EXPECT_EQ(CommandOutput("pdftotext -raw -enc UTF-8 parts.pdf -"), text);
    EXPECT_EQ(PdfInfo("parts.pdf", "Pages"), "7");
  }
}
