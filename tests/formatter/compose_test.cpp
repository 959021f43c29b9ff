/*
 * Checks the page composer byte by byte: a short script goes through Format, and the whole output
 * is compared with text built from small helpers for column lines, page headers and continuation
 * marks. The cases cover page breaks, the end of the text, headings, page ranges, printer output,
 * the scene-sort form and pages that cannot be made. Expected pages for disk are filled with empty
 * lines to the full page length, so a change to one line usually means changing the N(...) count
 * after it.
 */
#include "formatter/compose.h"

#include <gtest/gtest.h>

#include "support/format_run.h"

using namespace testing_support;
using formatter::ComposeResult;

namespace {

// A column line: the VIDEO text from column 11 and the AUDIO text from
// column 36 with a VIDEO column of 20 (from column 46 with one of 30).
std::string C(const std::string& left, const std::string& right = "", std::size_t leftWidth = 20) {
  // AUDIO starts five columns after the VIDEO column ends: 11 + 20 + 5 = 36, and 11 + 30 + 5 = 46.
  return Row({{11, left}, {leftWidth == 20 ? 36u : 46u, right}}) + "\r\n";
}
// For scripts without .CW, whose VIDEO column is 30 wide.
std::string C30(const std::string& left, const std::string& right = "") {
  return C(left, right, 30);
}
// The first line of a scene: its number from column 6, then a column line.
std::string Sc(int scene, const std::string& left, const std::string& right = "",
               std::size_t leftWidth = 20) {
  return Row({{6, std::to_string(scene)}, {11, left}, {leftWidth == 20 ? 36u : 46u, right}}) + "\r\n";
}
// The header of a page after the first, without a heading: the page number
// ends in column 75.
std::string Hdr(int page, bool spaced = false) {
  // For page 2 the text "  Page 2" has 8 characters, so 67 blanks put its last digit in column 75.
  // The header takes two lines of the page, or three when spaced.
  const std::string number = "  Page " + std::to_string(page);
  return Blanks(75 - number.size()) + number + "\r\n\r\n" + (spaced ? "\r\n" : "");
}
// The foot of a page that breaks a scene, under a VIDEO column of 20.
std::string Continued() {
  // Two lines; the first holds a single blank and is not empty, which matters in a comparison by
  // bytes.
  return " \r\n" + Row({{36, "(CONTINUED)"}}) + "\r\n";
}
std::string ContinuedHere(int scene) {
  return Row({{6, std::to_string(scene)}, {11, "CONTINUED: "}}) + "\r\n \r\n";
}
// With a VIDEO column of 30, "-VIDEO-" stands in columns 21 to 27 and "-AUDIO-" in 57 to 63. A
// column narrower by 10 moves the middle of both columns, and so both headings, 5 to the left.
const std::string kHeadings30 = Blanks(20) + "-VIDEO-" + Blanks(29) + "-AUDIO-";
const std::string kHeadings20 = Blanks(15) + "-VIDEO-" + Blanks(29) + "-AUDIO-";

// Fifteen-character words, so that a VIDEO column of 20 holds one a line.
std::string W(const std::string& tag) {
  // Two such words and a blank need 31 places, so they never share a line of 20. The tag at the
  // end shows which word landed where; it must not be longer than 15 characters, or the
  // subtraction wraps around.
  return std::string(15 - tag.size(), 'w') + tag;
}
std::string Words(std::initializer_list<std::string> tags) {
  std::string text;
  for (const auto& tag : tags)
    text += (text.empty() ? "" : " ") + W(tag);
  return text;
}

// Pages of 14 lines with 6 lines of text, columns of 20 and 40, no headings.
const std::string kSmall = Script({".PL 14", ".CW 20", ".LH", ".RH"});

struct ComposeCase {
  const char* name;
  std::string script;
  std::string output;
  FormatOptions options = {};
};

// For scripts that compose to the end; other results are tested with Format directly. Each case
// gets its own ScratchDir, made before Format runs, and a failed case does not stop the ones after
// it.
void RunCases(const std::vector<ComposeCase>& cases) {
  for (const auto& c : cases) {
    ScratchDir dir;
    FormatRun run = Format(c.script, c.options);
    EXPECT_EQ(run.compose, ComposeResult::done) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

// Where a page may break. With kSmall each page adds up to 14 lines: in the first case 3 text
// lines, 1 empty, 1 text and 9 empty, then a header of 2, 1 text line and 11 empty.
TEST(ComposePages, KeepRules) {
  // Six text lines fit on a page of kSmall. A paragraph of eight fills the page and leaves l7 and
  // l8 for the next. One of seven would leave l7 alone, so l6 moves with it and the first page
  // holds five. The marks appear only where a scene is cut: a paragraph or scene that starts on
  // the new page gets none.
  RunCases({
      {"a one-line paragraph in the bottom zone after a blank line stays on the page",
       kSmall + Script({".V " + Words({"a1", "a2", "a3"}), "", ".V " + W("x1"), "", ".V " + W("y1")}),
       C(W("a1")) + C(W("a2")) + C(W("a3")) + N(1) + C(W("x1")) + N(9) + Hdr(2) + C(W("y1")) + N(11)},
      {"a longer paragraph starts the next page; the last one-line paragraph is printed once",
       kSmall +
           Script({".V " + Words({"a1", "a2", "a3"}), "", ".V " + Words({"x1", "x2"}), "", ".V " + W("y1")}),
       C(W("a1")) + C(W("a2")) + C(W("a3")) + N(11) + Hdr(2) + C(W("x1")) + C(W("x2")) + N(1) + C(W("y1")) +
           N(8)},
      {"a scene line in the bottom zone after a blank pair starts the next page, without marks",
       kSmall + Script({".V " + Words({"a1", "a2", "a3"}), "", ".V# S1"}),
       C(W("a1")) + C(W("a2")) + C(W("a3")) + N(11) + Hdr(2) + Sc(1, "S1") + N(11)},
      {"a page filled by a paragraph that goes on carries the continuation marks",
       kSmall + Script({".V# " + Words({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"})}),
       Sc(1, W("l1")) + C(W("l2")) + C(W("l3")) + C(W("l4")) + C(W("l5")) + C(W("l6")) + Continued() + N(6) +
           Hdr(2) + ContinuedHere(1) + C(W("l7")) + C(W("l8")) + N(8)},
      {"the last line of a page moves on with the line that ends its paragraph",
       kSmall + Script({".V# " + Words({"l1", "l2", "l3", "l4", "l5", "l6", "l7"}), "", ".V " + W("q1")}),
       Sc(1, W("l1")) + C(W("l2")) + C(W("l3")) + C(W("l4")) + C(W("l5")) + Continued() + N(7) + Hdr(2) +
           ContinuedHere(1) + C(W("l6")) + C(W("l7")) + N(8) + Hdr(3) + C(W("q1")) + N(11)},
      {"under audio double spacing the last two lines of a paragraph stay together",
       Script({".PL 20", ".CW 20", ".LH", ".RH", ".SD"}) +
           Script(
               {".V# " + Words({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11", "l12"}),
                "", ".V " + W("m1")}),
       Sc(1, W("l1")) + C(W("l2")) + C(W("l3")) + C(W("l4")) + C(W("l5")) + C(W("l6")) + C(W("l7")) +
           C(W("l8")) + C(W("l9")) + C(W("l10")) + Continued() + N(8) + Hdr(2, true) + ContinuedHere(1) +
           C(W("l11")) + C(W("l12")) + C("") + N(1) + C(W("m1")) + N(10)},
  });
}

// The text can end with a pair, with .NP or at the end of the file. A closing .NP adds no page:
// after three lines the 14-line page is filled with 11 empty ones and no header for page 2
// follows. The screen file is not filled to the page length.
TEST(ComposePages, EndsOfTheText) {
  RunCases({
      {"a last pair with AUDIO text only is printed",
       kSmall + Script({".V " + Words({"a1", "a2", "a3"}), "", ".A Final"}),
       C(W("a1")) + C(W("a2")) + C(W("a3")) + N(1) + C("", "Final") + N(9)},
      {"a final new-page marker after blank pairs in the bottom zone ends the text",
       kSmall + Script({".V " + Words({"a1", "a2", "a3"}), "", ".NP"}),
       C(W("a1")) + C(W("a2")) + C(W("a3")) + N(11)},
      {"a final new-page marker ends the text like the end of the file", Script({"x", ".NP"}),
       C30("x") + N(65)},
      {"a screen file ends with one carriage return",
       Script({".V x"}),
       kHeadings30 + N(2) + C30("x") + "\r",
       {.screen = true}},
  });
}

// Without .PL a page has 66 lines. In the first case heading, title and column headings take two
// lines each and the text one, which leaves 59 empty.
TEST(ComposePages, HeadersTitlesAndHeadings) {
  // A page of 20 lines holds 12 of text. Five words of front matter and a blank use 6 and leave 6,
  // too few for the headings, so they move to page 2; two words and a blank leave exactly 9, and
  // the headings stay.
  RunCases({
      {"heading right-aligned to column 75, centred title, headings at the marker",
       Script({".HE My Show", ".TL1 Hello", ".V x"}),
       Blanks(68) + "My Show" + N(2) + Blanks(37) + "Hello" + N(2) + kHeadings30 + N(2) + C30("x") + N(59)},
      {"a page number on page one only after .PN", Script({".HE My Show", ".PN", ".LH", ".RH", ".V x"}),
       Blanks(60) + "My Show  Page 1" + N(2) + C30("x") + N(63)},
      {"double spacing: an empty line after every non-blank pair", Script({".DS", ".V A", "", ".V B"}),
       kHeadings30 + N(3) + C30("A") + N(1) + C30("") + C30("B") + N(1) + N(58)},
      {"front matter pushes the headings to the next page when fewer than 9 lines are left",
       Script({".PL 20", ".CW 20", Words({"f1", "f2", "f3", "f4", "f5"}), "", ".V x"}),
       C(W("f1")) + C(W("f2")) + C(W("f3")) + C(W("f4")) + C(W("f5")) + C("") + N(14) + Hdr(2) + kHeadings20 +
           N(2) + C("x") + N(15)},
      {"headings where the marker stands when 9 lines are left",
       Script({".PL 20", ".CW 20", Words({"f1", "f2"}), "", ".V x"}),
       C(W("f1")) + C(W("f2")) + C("") + kHeadings20 + N(2) + C("x") + N(14)},
      {"front matter never gets continuation marks",
       Script({".PL 20", ".CW 20",
               Words({"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13"}), "",
               ".V x"}),
       C(W("f1")) + C(W("f2")) + C(W("f3")) + C(W("f4")) + C(W("f5")) + C(W("f6")) + C(W("f7")) + C(W("f8")) +
           C(W("f9")) + C(W("f10")) + C(W("f11")) + N(9) + Hdr(2) + C(W("f12")) + C(W("f13")) + C("") +
           N(15) + Hdr(3) + kHeadings20 + N(2) + C("x") + N(15)},
      {"text beginning with a marker byte is printed as text",
       Script({".V \xDB"
               "block",
               ".A ok"}),
       kHeadings30 + N(2) +
           C30("\xDB"
               "block",
               "ok") +
           N(63)},
  });
}

// Each .NP puts the next scene on a page of its own, so the output shows by scene number which
// pages were written.
const std::string kThreePages = Script({".PL 14", ".LH", ".RH", ".V# P1", ".NP", ".V# P2", ".NP", ".V# P3"});
std::string Sc30(int scene, const std::string& text) {
  return Sc(scene, text, "", 30);
}

// Page numbers and scene numbers stay the same whatever the range: page 3 written alone still has
// its own header and scene 3.
TEST(ComposePages, StartAndStopPages) {
  const std::string page1 = Sc30(1, "P1") + N(13);
  const std::string page2 = Hdr(2) + Sc30(2, "P2") + N(11);
  const std::string page3 = Hdr(3) + Sc30(3, "P3") + N(11);
  RunCases({
      {"all pages", kThreePages, page1 + page2 + page3},
      {"stop after page 2", kThreePages, page1 + page2, {.stopPage = 2}},
      {"start at page 3: earlier pages laid out but not written", kThreePages, page3, {.startPage = 3}},
      {"pages 2 to 2", kThreePages, page2, {.startPage = 2, .stopPage = 2}},
  });
  // Start page 4 lies beyond the three pages, with or without a closing .NP. Nothing is written,
  // and the composer puts the start page back to 1.
  for (const std::string& script : {kThreePages, kThreePages + Script({".NP"})}) {
    ScratchDir dir;
    FormatRun run = Format(script, {.startPage = 4});
    EXPECT_EQ(run.compose, ComposeResult::endedBeforeStartPage);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.output_settings.startPage, 1);
  }
}

TEST(ComposePages, PrinterGetsFormFeedsOverprintsCodesAndCopies) {
  const std::string script =
      Script({".PR1 27 69", ".PR2 27  70 x", ".LH", ".RH", ".V _Big_ day", ".A Say _it_"});
  // An underlined line is printed twice: the text, a carriage return without line feed, then
  // underscores at the same columns with blanks elsewhere. The page ends with a form feed, not
  // with empty lines.
  const std::string copy = Blanks(10) + "Big day" + Blanks(28) + "Say it" + "\r" + Blanks(10) + "___    " +
                           Blanks(28) + "    __" + "\r\n" + "\r\f";
  // The .PR1 and .PR2 codes go out once, around both copies and not around each. The double blank
  // and the "x" in .PR2 add no bytes. The literal is split after "\x1B" because the "E" or "F"
  // behind it would be read as another hex digit.
  RunCases({
      {"printer, two copies",
       script,
       "\x1B"
       "E" +
           copy + copy +
           "\x1B"
           "F",
       {.printer = true, .copies = 2}},
      {"disk: one copy, no codes, no underscores",
       script,
       Blanks(10) + "Big day" + Blanks(28) + "Say it\r\n" + N(65),
       {.copies = 2}},
      {"the underline state carries from line to line",
       Script({".LH", ".RH", ".CW 20", ".V _aaaa bbbb cccc dddd eeee_"}),
       Blanks(10) + "aaaa bbbb cccc dddd" + Blanks(6) + "\r" + Blanks(10) + std::string(19, '_') + Blanks(6) +
           "\r\n" + Blanks(10) + "eeee" + Blanks(21) + "\r" + Blanks(10) + "____" + Blanks(21) + "\r\n\r\f",
       {.printer = true}},
      {"column headings after an underlined heading get no overprint of their own",
       Script({".HE _Hot_ news", ".V x"}),
       Blanks(67) + "Hot news\r" + Blanks(67) + "___     " + N(2) + kHeadings30 + N(2) + C30("x") + "\r\f",
       {.printer = true}},
  });
}

// In scene-sort mode the composed text has no page headers and no filling. Underscores come as a
// line of their own that begins with the byte \xFB, not as an overprint.
TEST(ComposePages, SceneSortComposition) {
  ScratchDir dir;
  FormatRun run = Format(Script({".V# Beach _scene_", ".A Waves", "", ".W Full _width_", "", ".V# Two"}),
                         {.sceneSort = true});
  EXPECT_EQ(run.compose, ComposeResult::done);
  // Leaving the \xFB aside, the underscores stand under their word: "scene" starts in column 17,
  // after 10 blanks and the 6 places of "Beach ". In the .W line "width" starts in column 11,
  // again without counting the leading byte, and the underscores follow 10 blanks.
  const std::string expected = C30("\xDB") + "     1    Beach scene" + Blanks(24) + "Waves\r\n" + "\xFB" +
                               Blanks(10) + "      _____" + Blanks(24) + "     \r\n" + C30("") +
                               "     \xFD"
                               "Full width\r\n" +
                               "\xFB" + Blanks(10) + "_____\r\n" + C30("") + "     2    Two" + Blanks(32) +
                               "\r\n";
  EXPECT_EQ(run.output, expected);
  // The script sets no page length, so the saved values are those of a 66-line page, of which 58
  // lines hold text.
  EXPECT_EQ(run.output_settings.savedPageLength, 66);
  EXPECT_EQ(run.output_settings.savedLinesPerPage, 58);
  ASSERT_EQ(run.scenes.sceneCount(), 2);
  // The recorded description is in capitals and without the underscores of the script.
  EXPECT_EQ(run.scenes.entries[0].description, "BEACH SCENE");
}

// Both refusals come before the first byte of output: a page length that does not suit the lines
// per page, and a stop page of 3 when .PN starts the numbering at 5. Each gives exactly one
// notice.
TEST(ComposePages, NothingIsWrittenForImpossiblePages) {
  ScratchDir dir;
  FormatRun warning = Format(Script({".PL 60", ".NL 55", ".V x"}));
  EXPECT_EQ(warning.compose, ComposeResult::pageLengthWarning);
  EXPECT_EQ(warning.notices, std::vector<std::string>{"page length 55/60"});
  EXPECT_EQ(warning.output, "");

  FormatRun stop = Format(Script({".PN 5", ".V x"}), {.stopPage = 3});
  EXPECT_EQ(stop.compose, ComposeResult::stopBeforeFirstPage);
  EXPECT_EQ(stop.notices,
            std::vector<std::string>{"You're set to STOP printing before your first page number!"});
  EXPECT_EQ(stop.output, "");

  // The scene sort's pages are its own: the script's first page number does not bound them.
  FormatRun sort = Format(Script({".PN 5", ".V# x"}), {.sceneSort = true, .stopPage = 3});
  EXPECT_EQ(sort.compose, ComposeResult::done);
}

} // namespace
