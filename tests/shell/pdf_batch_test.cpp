// PDF outputs of the batch mode, read back with the poppler tools: the pages
// carry the disk output's lines, one page a sheet, on the paper asked for.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "pdf/poppler.h"
#include "platform/text/text_width.h"
#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

void CopyExample(const std::string& name) {
  WriteFile(name, ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name));
}

// Underlines at the start, in the middle and at the end of a line, and
// across the two columns.
const std::string kUnderlines = ".PL 30\r\n.NL 20\r\n"
                                ".V _Wide_ shot of the _harbour_\r\n"
                                ".A NARRATOR: The boats come _home_\r\n"
                                ".V Close-_up: the nets.\r\n"
                                ".A The _catch_ is small this year.\r\n";

// A UTF-8 script: accents, a combining mark, punctuation beyond code page
// 437, wide East Asian characters and an underline. (pdftotext counts a
// combining mark as a column of its own: it ends its line here.)
const std::string kUtf8 = ".V Caf\xC3\xA9 cr\xC3\xA8me \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ok\r\n"
                          ".A \xCE\xA9mega \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D and _under_ here\r\n"
                          ".V The end.\r\n.A The end: e\xCC\x81\r\n";

// The wide characters of kUtf8 are drawn in the CJK font the install lists
// name; without a CJK font they come out as boxes holding their hex codes.
const char* const kCjkFontNeeded = "the CJK characters need a CJK font: Debian's fonts-wqy-microhei "
                                   "(test.sh installs it)";

// pdftotext gives a wide character one column: a line of the disk output
// as it reads in the PDF.
std::string AsPdftotextReadsWide(const std::string& page) {
  // A run of wide characters is one word, each character of it one column
  // of the text; the columns it is short of come back in the next gap of
  // more than one blank (where the text meets its grid again) and are lost
  // at the end of a line.
  std::string out;
  std::size_t owed = 0;
  for (std::size_t i = 0; i < page.size();) {
    std::size_t length = 1;
    const char32_t c = platform::DecodeAt(page, i, length);
    if (platform::IsWideCodePoint(c)) ++owed;
    if (c == '\n') owed = 0;
    if (c == ' ' && owed > 0 && i + 1 < page.size() && page[i + 1] == ' ') {
      out.append(owed, ' ');
      owed = 0;
    }
    out += page.substr(i, length);
    i += length;
  }
  return out;
}

TEST(PdfBatch, PagesCarryTheLinesOfTheDiskOutput) {
  ScratchDir dir;
  FixedOutputDate date; // the examples' .HD headings, in both runs
  for (const char* name : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC"})
    CopyExample(name);
  WriteFile("UNDER.ASC", kUnderlines);
  WriteFile("UTF8.ASC", kUtf8);
  struct Case {
    std::string args;
    int pageLength;
    int copies;
  };
  const std::vector<Case> cases = {
      {"--two-column NATURE.ASC", 66, 1},
      {"--two-column SPOT30.ASC", 66, 1},
      {"--two-column TRAINING.ASC", 66, 1},
      {"--two-column UNDER.ASC", 30, 1},
      {"--two-column NATURE.ASC --timing", 66, 1}, // the margin's times and the running time
      {"--two-column TRAINING.ASC --start-page 2 --stop-page 2", 66, 1},
      {"--two-column NATURE.ASC", 66, 3}, // copies: a PDF file holds one, whoever receives it copies it
      {"--prompter NATURE.ASC --across-perfs no", 66, 1},
      {"--prompter UNDER.ASC --across-perfs no --spacing single", 30, 1},
      {"--scene-sort TRAINING.ASC", 66, 1},
      {"--two-column UTF8.ASC", 66, 1},
      {"--prompter UTF8.ASC --across-perfs no", 66, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ProgramResult disk = RunProgram(c.args + " -o disk.txt");
    ASSERT_EQ(disk.status, 0) << disk.err;
    ProgramResult pdf = RunProgram(c.args + " --pdf -o out.pdf --copies " + std::to_string(c.copies));
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    std::vector<std::string> expected = DiskPages(ReadFile("disk.txt"), c.pageLength);
    for (std::string& page : expected)
      page = AsPdftotextReadsWide(page);
    EXPECT_EQ(PdfPages("out.pdf", false, c.pageLength), expected)
        << (c.args.find("UTF8") != std::string::npos ? kCjkFontNeeded : "");
    EXPECT_EQ(PdfInfo("out.pdf", "Pages"), std::to_string(expected.size()));
  }
}

TEST(PdfBatch, NamesPaperTitleAndFonts) {
  ScratchDir dir;
  CopyExample("NATURE.ASC");
  // --pdf: NAME.PDF by default, also for --print-file.
  ASSERT_EQ(RunProgram("--two-column NATURE.ASC --pdf --paper a4").status, 0);
  EXPECT_EQ(PdfInfo("NATURE.PDF", "Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(PdfInfo("NATURE.PDF", "Title").rfind("River of Light - ", 0), 0u);
  EXPECT_EQ(PdfInfo("NATURE.PDF", "Creator").rfind("Folioframe ", 0), 0u);
  const std::string fonts = CommandOutput("pdffonts NATURE.PDF");
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts; // every font embedded, as a subset
  // An OUTPUT ending in .pdf, in any case, is a PDF without --pdf.
  ASSERT_EQ(RunProgram("--scene-sort NATURE.ASC -o sorted.Pdf --paper Letter").status, 0);
  EXPECT_EQ(ReadFile("sorted.Pdf").rfind("%PDF-", 0), 0u);
  EXPECT_EQ(PdfInfo("sorted.Pdf", "Page size"), "612 x 792 pts (letter)");
  std::remove("NATURE.PDF");
  ASSERT_EQ(RunProgram("--print-file NATURE.ASC --pdf").status, 0);
  EXPECT_EQ(PdfInfo("NATURE.PDF", "Title"), "NATURE.ASC");
  EXPECT_EQ(PdfPages("NATURE.PDF")[0].find("NATURE.ASC"), 0u);

  ProgramResult bad = RunProgram("--two-column NATURE.ASC --pdf --paper legal");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("invalid value for --paper: 'legal' (letter or a4)"), std::string::npos) << bad.err;
}

TEST(PdfBatch, SameBytesTwiceWithSourceDateEpoch) {
  ScratchDir dir;
  CopyExample("TRAINING.ASC");
  ASSERT_EQ(RunProgram("--two-column TRAINING.ASC --pdf -o a.pdf").status, 0);
  ::setenv("SOURCE_DATE_EPOCH", "1600000000", 1);
  ASSERT_EQ(RunProgram("--two-column TRAINING.ASC --pdf -o b.pdf").status, 0);
  ASSERT_EQ(RunProgram("--two-column TRAINING.ASC --pdf -o c.pdf").status, 0);
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(ReadFile("b.pdf"), ReadFile("c.pdf"));
  EXPECT_NE(ReadFile("a.pdf"), ReadFile("b.pdf")); // the date is in the file
}

TEST(PdfBatch, AFailedRunLeavesTheEarlierFile) {
  ScratchDir dir;
  CopyExample("TRAINING.ASC");
  WriteFile("OUT.PDF", "earlier");
  // The script ends before the start page.
  ProgramResult r = RunProgram("--two-column TRAINING.ASC -o OUT.PDF --start-page 9");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile("OUT.PDF"), "earlier");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"OUT.PDF", "TRAINING.ASC"}));

  // A disk that fills up: a small tmpfs holding the earlier file.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  ::mkdir("small", 0755);
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no tmpfs here";
  WriteFile("small/OUT.PDF", "earlier");
  std::string big;
  for (int i = 0; i < 2000; ++i)
    big += ".V Picture " + std::to_string(i) + " of many\r\n.A Words and words\r\n";
  WriteFile("BIG.ASC", big);
  r = RunProgram("--two-column BIG.ASC -o small/OUT.PDF");
  const std::string earlier = ReadFile("small/OUT.PDF");
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator("small"))
    left.push_back(e.path().filename());
  ::umount("small");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
  EXPECT_TRUE(earlier == "earlier") << earlier.size() << " bytes";
  EXPECT_EQ(left, std::vector<std::string>{"OUT.PDF"});
}

// A long PDF keeps its long lists in a temporary file: where none can be
// made, the run fails and says where it looked, and nothing is left.
TEST(PdfBatch, ATemporaryFolderThatCannotTakeFilesFailsALongPdf) {
  ScratchDir dir;
  std::string big;
  // Every scene and full-width line a paragraph of the document's: 22,000.
  for (int i = 0; i < 7000; ++i)
    big += ".V Picture " + std::to_string(i) + "\r\n.A Words\r\n\r\n.W Across\r\n\r\n";
  WriteFile("BIG.ASC", big);
  const ProgramResult r = RunProgram("--two-column BIG.ASC -o OUT.PDF");
  ASSERT_EQ(r.status, 0) << r.err;
  std::remove("OUT.PDF");
  ProgramResult failed;
  {
    ScopedEnv noTemporaryFolder("TMPDIR", "/nonexistent/tmp");
    failed = RunProgram("--two-column BIG.ASC -o OUT.PDF");
  }
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("No such file or directory): /nonexistent/tmp"), std::string::npos) << failed.err;
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"BIG.ASC"});
}

// The page labels and the bookmarks of a PDF as Debian's pypdf reads them:
// "labels: 4 5", then a line "TITLE @ PAGE" for each bookmark, in order.
std::string Navigation(const std::string& path) {
  WriteFile("navigation.py",
            "import sys, pypdf\n"
            "r = pypdf.PdfReader(sys.argv[1])\n"
            "print('labels:', *r.page_labels)\n"
            "for o in r.outline:\n"
            "    print(o.title, '@', r.get_destination_page_number(o) + 1)\n");
  return CommandOutput("/usr/bin/python3 navigation.py '" + path + "' 2>&1");
}

TEST(PdfBatch, ScenesAreBookmarksAndPagesAreLabelledWithTheirNumbers) {
  ScratchDir dir;
  FixedOutputDate date;
  for (const char* name : {"NATURE.ASC", "TRAINING.ASC"})
    CopyExample(name);
  // Three pages, numbered from 4; the first line of the last scene is AUDIO
  // alone and underlined.
  std::string numbered = ".PN 4\r\n.NL 20\r\n.PL 30\r\n.V# Opening shot\r\n";
  for (int i = 0; i < 15; ++i)
    numbered += ".V Line " + std::to_string(i) + "\r\n";
  numbered += "\r\n.V# Second scene\r\n.A Words\r\n\r\n.V# 東京の店\r\n.A Words\r\n.NP\r\n"
              ".A# _Only_ words here\r\n";
  WriteFile("NUMBERED.ASC", numbered);
  struct Case {
    std::string args;
    std::string navigation;
  };
  const std::vector<Case> cases = {
      {"--two-column NATURE.ASC",
       "labels: 1\n1  EXT. MOUNTAIN SPRING - DAWN @ 1\n2  EXT. VALLEY - MORNING Aerial. @ 1\n"
       "3  EXT. CITY WATERFRONT - DUSK @ 1\n"},
      // Its first AUDIO words; the spacing after its last line makes no page.
      {"--prompter NATURE.ASC",
       "labels: 1\n1  MUSIC: solo flute, very @ 1\n2  NARRATOR: Within a day's @ 1\n"
       "3  NARRATOR: By the time it @ 1\n"},
      {"--scene-sort NATURE.ASC",
       "labels: 1\n3  EXT. CITY WATERFRONT - DUSK @ 1\n1  EXT. MOUNTAIN SPRING - DAWN @ 1\n"
       "2  EXT. VALLEY - MORNING Aerial. @ 1\n"},
      {"--two-column TRAINING.ASC --start-page 2", "labels: 2\n"},
      {"--two-column NUMBERED.ASC",
       "labels: 4 5 6\n1  Opening shot @ 1\n2  Second scene @ 2\n3  東京の店 @ 2\n4  Only words here @ 3\n"},
      {"--two-column NUMBERED.ASC --start-page 6", "labels: 6\n4  Only words here @ 1\n"},
      {"--scene-sort NUMBERED.ASC --lines 2",
       "labels: 1\n4  Only words here @ 1\n1  Opening shot @ 1\n2  Second scene @ 1\n3  東京の店 @ 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ProgramResult pdf = RunProgram(c.args + " -o out.pdf");
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(Navigation("out.pdf"), c.navigation);
  }
}

// Printed page numbers stop at 999: the labels follow them from page 1000
// on, and the pages before keep theirs (the first label range belongs at
// the first page, or readers count those pages from 0).
TEST(PdfBatch, PageLabelsPastTheLastPageNumberKeepTheFirstPages) {
  ScratchDir dir;
  FixedOutputDate date;
  std::string script = ".NL 2\r\n.PL 12\r\n";
  for (int i = 0; i < 1001; ++i)
    script += ".V Page " + std::to_string(i + 1) + "\r\n.NP\r\n";
  WriteFile("LONG.ASC", script);
  ProgramResult pdf = RunProgram("--two-column LONG.ASC -o long.pdf");
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  WriteFile("labels.py", "import sys, pypdf\n"
                         "labels = pypdf.PdfReader(sys.argv[1]).page_labels\n"
                         "print(len(labels), *labels[:3], *labels[997:])\n");
  EXPECT_EQ(CommandOutput("/usr/bin/python3 labels.py long.pdf 2>&1"), "1001 1 2 3 998 999 999 999\n");
}

TEST(PdfBatch, TextReadsAsWordsColumnByColumn) {
  ScratchDir dir;
  CopyExample("CAFE.ASC");
  ASSERT_EQ(RunProgram("--two-column CAFE.ASC -o cafe.pdf").status, 0);
  const std::string text = CommandOutput("pdftotext -enc UTF-8 cafe.pdf -");
  // Wide characters read as one word; an underlined word stays whole.
  for (const char* words : {"& 東京\n", "INT. 東京・渋谷の店 – MORNING.", "two cities.", "one morning"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  // In the order of the page's text (a selection's), a column's lines
  // follow each other: VIDEO, then AUDIO.
  const std::string order = CommandOutput("pdftotext -raw -enc UTF-8 cafe.pdf -");
  for (const char* lines : {"Wide shot: the square still\nblue, one café terrace lit.",
                            "SFX: a shutter rattles up.\nDistant tram."})
    EXPECT_NE(order.find(lines), std::string::npos) << lines << "\n" << order;
}

TEST(PdfBatch, MetadataComesFromTheOptionsOverTheEnvironment) {
  ScratchDir dir;
  CopyExample("NATURE.ASC");
  ::setenv("FOLIOFRAME_PDF_AUTHOR", "Ana Field", 1);
  ::setenv("FOLIOFRAME_PDF_KEYWORDS", "river, draft", 1);
  ProgramResult r = RunProgram("--two-column NATURE.ASC -o out.pdf --subject 'Cut two' --keywords 'río'");
  ::unsetenv("FOLIOFRAME_PDF_AUTHOR");
  ::unsetenv("FOLIOFRAME_PDF_KEYWORDS");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfInfo("out.pdf", "Author"), "Ana Field");
  EXPECT_EQ(PdfInfo("out.pdf", "Subject"), "Cut two");
  EXPECT_EQ(PdfInfo("out.pdf", "Keywords"), "río");
  EXPECT_EQ(PdfInfo("out.pdf", "Title").rfind("River of Light", 0), 0u);
  EXPECT_FALSE(PdfInfo("out.pdf", "ModDate").empty());
}

TEST(PdfBatch, AWatermarkIsSeenAndNeverRead) {
  ScratchDir dir;
  CopyExample("NATURE.ASC");
  // Pixels of a light grey, as a render shows them.
  const auto greyPixels = [](const std::string& pdf) {
    CommandOutput("pdftoppm -r 20 -gray -singlefile '" + pdf + "' page");
    const std::string image = ReadFile("page.pgm");
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++fields)
      at = image.find_first_of(" \n", image.find_first_not_of(" \n", at));
    int grey = 0;
    for (std::size_t i = at + 1; i < image.size(); ++i)
      grey += static_cast<unsigned char>(image[i]) > 170 && static_cast<unsigned char>(image[i]) < 240;
    return grey;
  };
  ASSERT_EQ(RunProgram("--two-column NATURE.ASC -o plain.pdf").status, 0);
  ASSERT_EQ(RunProgram("--two-column NATURE.ASC -o draft.pdf --watermark DRAFT").status, 0);
  EXPECT_GT(greyPixels("draft.pdf"), greyPixels("plain.pdf") + 2000);
  EXPECT_EQ(CommandOutput("pdftotext draft.pdf -"), CommandOutput("pdftotext plain.pdf -"));
}

} // namespace

// The structure a tagged PDF gives readers, as pypdf reads it strictly:
// each element's type, its depth shown by indenting, and for a paragraph
// the page its marked content stands on.
std::string Structure(const std::string& path) {
  WriteFile("structure.py",
            "import sys, pypdf\n"
            "r = pypdf.PdfReader(sys.argv[1], strict=True)\n"
            "pages = [p.indirect_reference.idnum for p in r.pages]\n"
            "def walk(e, depth):\n"
            "    e = e.get_object()\n"
            "    line = '  ' * depth + e['/S'][1:]\n"
            "    if '/Pg' in e: line += ' @ %d' % (pages.index(e.raw_get('/Pg').idnum) + 1)\n"
            "    print(line)\n"
            "    k = e.get('/K')\n"
            "    for c in (k if isinstance(k, list) else [k]):\n"
            "        c = c.get_object() if c is not None else None\n"
            "        if isinstance(c, dict) and '/S' in c: walk(c, depth + 1)\n"
            "print('marked:', r.trailer['/Root']['/MarkInfo']['/Marked'])\n"
            "k = r.trailer['/Root']['/StructTreeRoot']['/K']\n"
            "for c in (k if isinstance(k, list) else [k]): walk(c, 0)\n");
  return CommandOutput("/usr/bin/python3 structure.py '" + path + "' 2>&1");
}

// Every column of a block of rows is a paragraph of its own, in the order
// the columns are read, on the page it stands on.
TEST(PdfBatch, EachColumnOfABlockIsAParagraphOfTheDocument) {
  ScratchDir dir;
  FixedOutputDate date;
  // Two pages: a heading across the page, then a block in two columns.
  WriteFile("TAGS.ASC", ".V# First scene\r\n.V Wide shot\r\n.A Words\r\n.NP\r\n.V# Second scene\r\n.A More words\r\n");
  const ProgramResult r = RunProgram("--two-column TAGS.ASC --pdf -o TAGS.PDF");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string tree = Structure("TAGS.PDF");
  EXPECT_EQ(tree.rfind("marked: True\nDocument\n", 0), 0u) << tree;
  EXPECT_EQ(tree.find("Traceback"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  P @ 1\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  P @ 2\n"), std::string::npos) << tree;
  // Page 1 carries at least the heading, the VIDEO run and the AUDIO run.
  std::size_t first = 0;
  for (std::size_t at = tree.find("  P @ 1\n"); at != std::string::npos; at = tree.find("  P @ 1\n", at + 1))
    ++first;
  EXPECT_GE(first, 2u) << tree;
}
