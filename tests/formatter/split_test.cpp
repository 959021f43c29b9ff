/*
 * Runs short scripts through the column split and compares what it leaves behind: the left and
 * right work files, the settings, the scene table and the notices. Each script goes through
 * Format, and the FormatRun it returns holds all of these. The first tests compare exact text or
 * values. The last ones feed long, random and real scripts, where only the pairing of left and
 * right lines is checked. Format works with files in the current directory, so each test enters a
 * ScratchDir before its first run.
 */
#include "formatter/split.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

#include "support/format_run.h"

using namespace testing_support;

namespace {

// Marker lines stand in the left file only and have no partner on the right. In these cases this
// one appears once, ahead of the paragraph with the first column switch, even when plain text
// opens that paragraph.
const std::string kMark = "\xDB";
const std::string kPage = "\xFE";
// The number follows the marker byte as plain digits without padding, so scene 12 is the byte 0xFF
// and then "12".
std::string SceneLine(int n) {
  return "\xFF" + std::to_string(n);
}
// A full-width block is one line in the left file, however long, because it is not wrapped to a
// column here. It has no partner on the right.
std::string FullWidth(const std::string& text) {
  return "\xFD" + text;
}

// Both texts are the whole expected work files, markers and trailing blanks included, so an extra
// or missing empty line fails the case.
struct SplitCase {
  const char* name;
  std::string script;
  std::string left;
  std::string right;
};

// Take ".CW 20" with a word of 26 letters: 19 letters and a hyphen fill the 20 columns, and the
// other 7 go to the next line. Under ".SD" the eleven audio words make two lines of 28 characters,
// each followed by an empty one. That is four rows; the paragraph break adds a fifth and "pic" a
// sixth, so both sides hold six lines beside the marker. A word is followed by one blank, and by
// two after a full stop, as in "Waves.  ".
TEST(SplitColumns, WritesBothWorkFilesInStep) {
  const SplitCase cases[] = {
      {"no column switch: all text on the left, empty partners on the right",
       Script({"Hello world", "", "Second para"}), Lines({"Hello world ", "", "Second para "}),
       Lines({"", "", ""})},
      {"switches, a scene, and a scene marker inside a paragraph",
       Script({".V# Beach at dawn", ".A Waves.", "", ".V Gulls", ".A# Not a scene"}),
       Lines({kMark, SceneLine(1), "Beach at dawn ", "", "Gulls "}), Lines({"Waves.  ", "", "Not a scene "})},
      {".V alone writes one empty video line", Script({".V", ".A Talk"}), Lines({kMark, ""}),
       Lines({"Talk "})},
      {".VIDEO is a video switch whose text is DEO", Script({".VIDEO"}), Lines({kMark, "DEO "}), Lines({""})},
      {"an unknown command is text, dot included", Script({".XY hello"}), Lines({".XY hello "}), Lines({""})},
      {"untagged text in the paragraph of the first switch follows the marker",
       Script({"Intro text", ".V Pic"}), Lines({kMark, "Intro text ", "Pic "}), Lines({"", ""})},
      {"a hyphen at the start of a line joins the word before", Script({".A self", "-evident"}),
       Lines({kMark, ""}), Lines({"self-evident "})},
      {"a full-width block runs to the next empty line", Script({".W One two", "three", "", "after"}),
       Lines({FullWidth("One two three "), "", "after "}), Lines({"", ""})},
      {"a comment at a paragraph start runs past empty lines to a dot line",
       Script({".CO", "hidden", "", "still hidden", ".V shown"}), Lines({kMark, "shown "}), Lines({""})},
      {"a comment inside a paragraph ends at an empty line", Script({"text", ".CO", "hidden", "", "visible"}),
       Lines({"text ", "", "visible "}), Lines({"", "", ""})},
      {"a new page balances and marks", Script({"a", ".NP", "b"}), Lines({"a ", kPage, "b "}),
       Lines({"", ""})},
      {".SN 12 numbers the next scene 12", Script({".SN 12", ".V# x"}), Lines({kMark, SceneLine(12), "x "}),
       Lines({""})},
      {"a word longer than the column is cut with a hyphen",
       Script({".CW 20", ".V abcdefghijklmnopqrstuvwxyz"}),
       Lines({kMark, "abcdefghijklmnopqrs-", "tuvwxyz "}), Lines({"", ""})},
      {"audio double spacing: an empty line after every audio line",
       Script({".SD", ".A one two three four five six seven eight nine ten eleven", "", ".V pic"}),
       Lines({kMark, "", "", "", "", "", "pic "}),
       Lines({"one two three four five six ", "", "seven eight nine ten eleven ", "", "", ""})},
      {"a paragraph break under audio double spacing makes two blank pairs when balanced",
       Script({".SD", ".V a", "", ".V b"}), Lines({kMark, "a ", "", "", "b "}), Lines({"", "", "", ""})},
      // Text that begins with a marker byte stays text.
      {"column text beginning with a marker byte is escaped",
       Script({".V \xDB"
               "block",
               ".A \xFF"
               "x"}),
       Lines({kMark, "\x10\xDB"
                     "block "}),
       Lines({"\x10\xFF"
              "x "})},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so that no file of one run can reach the next.
    ScratchDir dir;
    FormatRun run = Format(c.script);
    EXPECT_EQ(run.split, formatter::SplitResult::completed) << c.name;
    EXPECT_EQ(run.left, c.left) << c.name;
    EXPECT_EQ(run.right, c.right) << c.name;
  }
}

// The scripts hold nothing but dot commands, and the settings are looked at once the split is
// over. A value out of range either falls back to a default, as ".PL 10" does, or is held at a
// limit, as ".PN 2000" is at 999.
TEST(SplitColumns, DotCommandSettings) {
  ScratchDir dir;
  ::setenv("SOURCE_DATE_EPOCH", "731332800", 1); // 5 March 1993
  // The ".HD4" case with 43 letters shows where the text is cut before the date is added. The
  // underscore is not counted, so 43 letters and the blank make 44 visible characters; the x is
  // dropped, the blank stays, and " - 3/5/93" follows it.
  struct {
    std::string script;
    std::function<void(const formatter::ScriptSettings&)> check;
  } cases[] = {
      {".CW 45",
       [](auto& s) {
         // 45 is not accepted as a width, and both columns stay at 30.
         EXPECT_EQ(s.leftWidth, 30);
         EXPECT_EQ(s.rightWidth, 30);
       }},
      {".CW 20",
       [](auto& s) {
         // The command sets the left column, and the right one takes what is left of 60.
         EXPECT_EQ(s.leftWidth, 20);
         EXPECT_EQ(s.rightWidth, 40);
       }},
      {".CW 4", [](auto& s) { EXPECT_EQ(s.leftWidth, 30); }},
      {".CW 255",
       [](auto& s) {
         // Only two digits are read, so 255 counts as 25.
         EXPECT_EQ(s.leftWidth, 25);
         EXPECT_EQ(s.rightWidth, 35);
       }},
      {".PL 60",
       [](auto& s) {
         EXPECT_EQ(s.pageLength, 60);
         // Eight lines of the page are kept free of text: 60 - 8 = 52.
         EXPECT_EQ(s.linesPerPage, 52);
       }},
      {".NL 50\r\n.PL 60",
       [](auto& s) {
         EXPECT_EQ(s.pageLength, 60);
         // A count given by ".NL" outlives a later ".PL"; without it this would be 52.
         EXPECT_EQ(s.linesPerPage, 50);
       }},
      {".PL 10",
       [](auto& s) {
         EXPECT_EQ(s.pageLength, 66);
         EXPECT_EQ(s.linesPerPage, 58);
       }},
      // The split's floor is 14 lines where the prompter's is 12.
      {".PL 13", [](auto& s) { EXPECT_EQ(s.pageLength, 66); }},
      {".PL 14", [](auto& s) { EXPECT_EQ(s.pageLength, 14); }},
      {".NL 5", [](auto& s) { EXPECT_EQ(s.linesPerPage, 58); }},
      {".PN 0",
       [](auto& s) {
         // Page number 0 asks for a number on the first page too, and the counting still starts at
         // 1.
         EXPECT_TRUE(s.numberFirstPage);
         EXPECT_EQ(s.firstPageNumber, 1);
       }},
      {".PN 2000", [](auto& s) { EXPECT_EQ(s.firstPageNumber, 999); }},
      {".PN 12", [](auto& s) { EXPECT_EQ(s.firstPageNumber, 12); }},
      {".SN 12", [](auto& s) { EXPECT_EQ(s.sceneNumber, 11); }},
      {".SN x", [](auto& s) { EXPECT_EQ(s.sceneNumber, 0); }},
      {".HE " + std::string(70, 'h'), [](auto& s) { EXPECT_EQ(s.heading, std::string(65, 'h')); }},
      {".HE _" + std::string(70, 'h') + "_",
       [](auto& s) { EXPECT_EQ(s.heading, "_" + std::string(66, 'h')); }},
      {".HD4 Act One", [](auto& s) { EXPECT_EQ(s.heading, "Act One - 3/5/93"); }},
      {".HD4", [](auto& s) { EXPECT_EQ(s.heading, "3/5/93"); }},
      {".HD1 Show", [](auto& s) { EXPECT_EQ(s.heading, "Show - March 5, 1993"); }},
      {".HE Old\r\n.HD8 Show", [](auto& s) { EXPECT_EQ(s.heading, "Old"); }},
      {".TL2 Title", [](auto& s) { EXPECT_EQ(s.titleLines[1], "Title"); }},
      // Visible characters: underscores do not count against the 75 (the
      // prompter keeps 77 raw ones), and the trailing blanks of the cut go.
      {".TL1 _" + std::string(80, 't'),
       [](auto& s) { EXPECT_EQ(s.titleLines[0], "_" + std::string(75, 't')); }},
      {".HD4 _" + std::string(43, 'd') + " x",
       [](auto& s) { EXPECT_EQ(s.heading, "_" + std::string(43, 'd') + "  - 3/5/93"); }},
      {".TL4 x", [](auto& s) { EXPECT_TRUE(s.titleLines[0].empty() && s.titleLines[1].empty()); }},
      {".LH  Pictures", [](auto& s) { EXPECT_EQ(s.leftHeading, "Pictures"); }},
      {".RH Words", [](auto& s) { EXPECT_EQ(s.rightHeading, "Words"); }},
      {".SL", [](auto& s) { EXPECT_EQ(s.leftHeading, "-VISUAL-"); }},
      {".PR1 27 69\r\n.PR2 12",
       [](auto& s) {
         // The codes are kept as the text typed in the script, not turned into bytes here.
         EXPECT_EQ(s.printerStartCodes, "27 69");
         EXPECT_EQ(s.printerEndCodes, "12");
       }},
      {".ds", [](auto& s) { EXPECT_TRUE(s.doubleSpacing); }},
      {".sd", [](auto& s) { EXPECT_TRUE(s.audioDoubleSpacing); }},
      // Audio double spacing wins over double spacing.
      {".DS\r\n.SD", [](auto& s) { EXPECT_FALSE(s.doubleSpacing); }},
  };
  for (auto& c : cases) {
    FormatRun run = Format(c.script + "\r\n");
    // The checks sit in lambdas that do not know their script, so the trace names it when one
    // fails.
    SCOPED_TRACE(c.script);
    c.check(run.settings);
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(SplitColumns, ChainsContinueInTheNamedFile) {
  ScratchDir dir;
  // The chained file must exist before the run, because the split opens it when it meets the
  // ".CH".
  WriteFile("part2.asc", Script({"second"}));
  FormatRun run = Format(Script({"first", ".CH part2.asc"}));
  EXPECT_EQ(run.split, formatter::SplitResult::completed);
  // A chain does not end the paragraph: the words of both files share one line.
  EXPECT_EQ(run.left, Lines({"first second "}));
}

TEST(SplitColumns, ChainErrorsAbandonTheRun) {
  ScratchDir dir;
  FormatRun missing = Format(Script({"first", ".CH nope.asc"}));
  EXPECT_EQ(missing.split, formatter::SplitResult::abandoned);
  // The notice shows the name in capitals, though the script has it in small letters.
  EXPECT_EQ(missing.notices, std::vector<std::string>{"I can't find NOPE.ASC to chain."});

  FormatRun self = Format(Script({".CH SCRIPT.ASC"}));
  EXPECT_EQ(self.split, formatter::SplitResult::abandoned);
  EXPECT_EQ(self.notices, std::vector<std::string>{"Can't chain from AND to SCRIPT.ASC!"});

  // A chain back to a file read earlier in the run would loop for ever.
  WriteFile("B.ASC", Script({"b", ".CH a.asc"}));
  // The last argument names the script itself, so that B.ASC has something to chain back to.
  // "a.asc" must be recognised as A.ASC although the case differs.
  FormatRun loop = Format(Script({"a", ".CH B.ASC"}), {}, "A.ASC");
  EXPECT_EQ(loop.split, formatter::SplitResult::abandoned);
  EXPECT_EQ(loop.notices, std::vector<std::string>{"Can't chain from AND to A.ASC!"});
  // SCRIPT.ASC comes from the first two runs, which used the default name.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"A.ASC", "B.ASC", "SCRIPT.ASC"})); // no work file left
}

// A description is the scene's VIDEO text in capitals without its underscores. The second scene is
// opened by ".A#", yet it is named by the ".V Office" after it and not by its audio text.
TEST(SplitColumns, SceneTableInSceneSortMode) {
  ScratchDir dir;
  FormatOptions sort;
  sort.sceneSort = true;
  FormatRun run = Format(Script({".V# Beach _at_ dawn", "", ".A# talk first", ".V Office", "", ".A# never",
                                 "", ".V# [key] shot", ".NP", "", "", ".V more"}),
                         sort);
  // Stops the test here on a wrong count, since the lines below index the entries.
  ASSERT_EQ(run.scenes.sceneCount(), 4);
  EXPECT_EQ(run.scenes.entries[0].description, "BEACH AT DAWN");
  EXPECT_EQ(run.scenes.entries[1].description, "OFFICE");
  EXPECT_EQ(run.scenes.entries[2].description, " "); // closed by an empty line first
  EXPECT_EQ(run.scenes.entries[3].description, "[KEY] SHOT");
  EXPECT_EQ(run.scenes.entries[3].number, 4);
  // No new-page marker in scene-sort mode.
  EXPECT_EQ(run.left.find(kPage), std::string::npos);
}

TEST(SplitColumns, AtMost500ScenesAreRecorded) {
  ScratchDir dir;
  std::string script;
  // The empty line after each scene matters: a "#" opens a scene only at the start of a paragraph.
  for (int i = 1; i <= 501; ++i)
    script += ".V# scene " + std::to_string(i) + "\r\n\r\n";
  FormatOptions sort;
  sort.sceneSort = true;
  FormatRun run = Format(script, sort);
  EXPECT_EQ(run.scenes.sceneCount(), 500);
  EXPECT_EQ(run.scenes.entries.back().number, 500);
  // Only the table is full. The scenes go on being numbered in the work file, so the 501st still
  // has its marker.
  EXPECT_NE(run.left.find(SceneLine(501)), std::string::npos);
}

// Every left line that is not a marker has exactly one partner on the right.
void ExpectPaired(const FormatRun& run, const std::string& what) {
  std::size_t columnLines = 0, rightLines = 0;
  std::size_t start = 0;
  while (start < run.left.size()) {
    // The walk relies on each line ending in CR LF: the next start is computed from the place
    // found.
    std::size_t end = run.left.find("\r\n", start);
    std::string line = run.left.substr(start, end - start);
    // Without the cast, a byte above 127 could be negative where char is signed and would match
    // none of the markers below. An empty line counts as a column line.
    unsigned char c = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    // The four marker bytes 0xDB, 0xFD, 0xFE and 0xFF. Text that begins with one of them has 0x10
    // in front and so is still counted.
    if (c != 219 && c != 253 && c != 254 && c != 255) ++columnLines;
    start = end + 2;
  }
  for (std::size_t at = 0; (at = run.right.find("\r\n", at)) != std::string::npos; at += 2)
    ++rightLines;
  EXPECT_EQ(columnLines, rightLines) << what;
}

TEST(SplitColumns, ColumnCountsDoNotWrapInLongParagraphs) {
  ScratchDir dir;
  // One AUDIO line beside a VIDEO paragraph of 40000 lines: the AUDIO side is
  // filled up with empty lines at the end of the paragraph.
  std::string script = ".A words\r\n.V\r\n";
  // More lines than a signed 16-bit counter can hold (32767). Each word fills the 30 columns, so
  // no two of them share a line.
  for (int i = 0; i < 40000; ++i)
    script += std::string(30, 'v') + "\r\n";
  FormatRun run = Format(script);
  ExpectPaired(run, "40000-line paragraph");
  EXPECT_GE(run.output_settings.progressCount, 40000u);
}

TEST(SplitColumns, WorkFilesStayPairedOverVariedScripts) {
  ScratchDir dir;
  // A fixed seed gives the same 200 scripts on each run, so a failure can be repeated.
  std::mt19937 random(20261222);
  // The order matters: the loop below takes entries 12 to 19, from the second empty string to
  // ".XY", as the text after a switch.
  const std::vector<std::string> pieces = {
      ".V ",
      ".A ",
      ".V# ",
      ".A# ",
      ".W ",
      ".CO",
      ".NP",
      ".SD",
      ".DS",
      ".CW 22",
      ".CW 38",
      "",
      "",
      "-",
      "text",
      "a much longer line of words that wraps around the column width",
      "_under_lined",
      "supercalifragilisticexpialidociously",
      "x/y-z",
      ".XY",
      "\xDB"
      "block",
      ".HE head",
  };
  for (int script = 0; script < 200; ++script) {
    std::string text;
    int lines = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < lines; ++i) {
      std::string line = pieces[random() % pieces.size()];
      // Only the pieces that end in a blank, the switches and ".W", get text on their line. The
      // length test comes first because a piece can be empty.
      if (line.size() >= 2 && line[0] == '.' && line.back() == ' ') line += pieces[12 + random() % 8];
      text += line + "\r\n";
    }
    FormatRun run = Format(text);
    ExpectPaired(run, text);
  }
  for (const char* file : {"cyber_bob_ep00001.fountain", "message_ix_video_install.rst",
                           "screenplain_awkward-page-breaks.fountain", "sotu_1961_kennedy.txt"}) {
    std::string text = ReadFile(std::string(FOLIOFRAME_TESTDATA_DIR) + "/texts/" + file);
    ExpectPaired(Format(text), file);
  }
}

} // namespace
