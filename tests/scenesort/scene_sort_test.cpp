// The scene sort: the index and the sort order, and the sorted listing byte
// for byte (the composed text it reads is laid out as the composer lays out
// column lines: ten blanks or the scene number, the VIDEO text, blanks to
// column leftWidth + 15, the AUDIO text).
#include "scenesort/scene_listing.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/expected_text.h"
#include "support/recording_events.h"
#include "test_dir.h"

using namespace testing_support;
using scenesort::ListingResult;
using scenesort::PrepareResult;

namespace {

// Composed lines: the VIDEO text from column 11, the AUDIO text from column
// 46 (from column 36 with a VIDEO column of 20).
std::string Col(const std::string& left, const std::string& right = "", std::size_t width = 30) {
  // The AUDIO text starts one column after leftWidth + 15, so a width of 30 gives 46 and a width
  // of 20 gives 36. A width other than 30 is treated as 20 here and in Scn, so a test with a third
  // column width needs this choice extended.
  return Row({{11, left}, {width == 30 ? 46u : 36u, right}}) + "\r\n";
}
// The first line of a scene: its number from column 6.
std::string Scn(int scene, const std::string& left, const std::string& right = "", std::size_t width = 30) {
  // The number runs to the right from column 6 and has columns 6 to 10 before the VIDEO text, room
  // for five digits.
  return Row({{6, std::to_string(scene)}, {11, left}, {width == 30 ? 46u : 36u, right}}) + "\r\n";
}
// A blank line out of the composed text, not an empty one: the empty AUDIO text still pulls blanks
// up to column 45. It fits only the 30-column layout; under .CW 20 the same line is written
// Col("", "", 20).
const std::string kBlank = Col("");
// Covers columns 6 to 75, so it starts where the scene numbers start.
const std::string kSep = Blanks(5) + std::string(70, '=') + "\r\n";
// Two lines of output, the page number at column 75 and an empty line. The expected listings use
// it from page 2 on, since page 1 carries no page number.
std::string Hdr(int page) {
  return Blanks(67) + "  Page " + std::to_string(page) + "\r\n\r\n";
}
// No column headings, so that the listings below stay short.
const std::string kPlain = Script({".LH", ".RH"});

// The tests fill this with designated initializers, which must name the members in the order
// declared here, so a new member has to go where the existing initializers still compile. With
// neither printer nor screen set, the listing is the disk kind.
struct SortOptions {
  bool printer = false;
  bool screen = false;
  int linesPerScene = 5;
  bool groupPages = false;
  int startPage = 1;
  int stopPage = 999;
  int copies = 1;
  bool pause = false;
};

// What a run leaves behind, copied out so that the tests can look at it after the sort data and
// the output settings of Sort have gone out of scope.
struct SortRun {
  PrepareResult prepared = PrepareResult::completed;
  ListingResult result = ListingResult::done;
  std::string output;
  std::vector<std::string> notices;
  std::vector<std::string> filesDuring; // files present while the listing could be repeated
  formatter::SceneTable scenes;
  int startPage = 1;
  int pauses = 0;
};

// Prepares and lists `script` in the current (scratch) directory.
SortRun Sort(const std::string& script, const SortOptions& options = {}) {
  WriteFile("SCRIPT.ASC", script);
  SortRun run;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  RecordingEvents events;
  output.printTo = DestinationOf(options.printer, options.screen);
  output.linesPerScene = options.linesPerScene;
  output.separateGroupPages = options.groupPages;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  output.sortCopies = options.copies;
  output.pauseBetweenPages = options.pause;
  split.sourcePath = "SCRIPT.ASC";
  platform::TextReader source;
  source.Open("SCRIPT.ASC");
  {
    // The inner block limits the life of the sort data. The record file is there while the data
    // lives and gone once Sort returns, so the directory has to be read before the closing brace
    // to see it.
    scenesort::SceneSortData data;
    scenesort::PrepareContext prepare{settings, split, output, events};
    run.prepared = scenesort::PrepareSceneSort(prepare, source, data);
    platform::TextWriter out;
    out.Create("OUT.SRT");
    scenesort::ListingContext listing{settings, output, events};
    // Called whatever the preparation returned: the tests of failed preparations rely on this to
    // see that the listing answers notPrepared and writes nothing.
    run.result = scenesort::RunSceneSortOutput(listing, data, out);
    // Closed before it is read back, so that the comparison sees the complete file and not what
    // has reached the disk so far.
    out.Close();
    run.output = ReadFile("OUT.SRT");
    run.scenes = data.scenes;
    for (auto& entry : std::filesystem::directory_iterator("."))
      run.filesDuring.push_back(entry.path().filename());
    // A directory iterator gives the names in no specified order; sorting makes them comparable
    // with a fixed list.
    std::sort(run.filesDuring.begin(), run.filesDuring.end());
  }
  run.notices = events.notices;
  // Read back from the settings and not from the options, because the listing may change it: a
  // start page beyond the end comes back as 1.
  run.startPage = output.startPage;
  run.pauses = events.pauses;
  return run;
}

struct Case {
  const char* name;
  std::string script;
  std::string output;
  SortOptions options = {};
};

// Runs cases that are expected to prepare and list without trouble; a test of another outcome
// calls Sort itself. A new scratch directory for each case keeps the files of one case out of the
// next.
void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    ScratchDir dir;
    SortRun run = Sort(c.script, c.options);
    EXPECT_EQ(run.prepared, PrepareResult::completed) << c.name;
    EXPECT_EQ(run.result, ListingResult::done) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

// The last two members are the same in all entries built here, so only the description and the
// number can decide the order.
formatter::SceneEntry E(const std::string& description, int number) {
  return {number, description, 0, std::nullopt};
}

// Equal descriptions are given with the higher number first, 12 before 4, so a sort that merely
// kept the input order would fail. The last case fixes two rules: a prefix comes before the longer
// text (AB before ABC), and bytes compare as unsigned. Byte C9 is 201 and follows Z, which is 90;
// as a signed char it would be negative and come before C.
TEST(SortScenes, OrdersByDescriptionThenNumber) {
  struct {
    std::vector<formatter::SceneEntry> entries;
    std::vector<int> order; // numbers in listing order
  } cases[] = {
      {{E("SHOT B", 1), E("SHOT A", 2), E("A", 3)}, {3, 2, 1}},
      {{E("BEACH", 12), E("BEACH", 4)}, {4, 12}},
      {{E("A", 1), E(" ", 2), E("", 3)}, {3, 2, 1}},
      {{E("ABC", 1), E("AB", 2), E("AB\xC9", 3), E("ABZ", 4)}, {2, 1, 4, 3}},
  };
  for (const auto& c : cases) {
    formatter::SceneTable table;
    table.entries = c.entries;
    formatter::OutputSettings output;
    scenesort::SortScenes(table, output, formatter::SilentEvents());
    std::vector<int> order;
    for (const auto& entry : table.entries)
      order.push_back(entry.number);
    EXPECT_EQ(order, c.order);
  }
}

// A record is one length byte and 80 bytes of text, so record k starts at byte 81 * k. The test
// checks the raw bytes first and then reads the records out of order, 1, 0, 2, so that Read must
// go by the number it is given and not by the position the last call left.
TEST(RecordFile, HoldsLinesInRecordsOf81Bytes) {
  ScratchDir dir;
  scenesort::RecordFile records;
  records.Create("");
  records.Append("short");
  records.Append(std::string(100, 'x'));
  records.Append("");
  records.FinishWriting();
  const std::string bytes = ReadFile(records.Path());
  ASSERT_EQ(bytes.size(), 3u * 81);
  EXPECT_EQ(bytes.substr(0, 6), "\x05short");
  // The length byte of the second record: the line of 100 characters was cut to 80, and the length
  // stored is that of the cut text.
  EXPECT_EQ(bytes[81], 80);
  std::string line;
  records.Read(1, line);
  EXPECT_EQ(line, std::string(80, 'x'));
  records.Read(0, line);
  EXPECT_EQ(line, "short");
  records.Read(2, line);
  EXPECT_EQ(line, "");
  // Taken before Remove, so that the check does not depend on what Path returns for a file that is
  // gone.
  const std::string path = records.Path();
  records.Remove();
  struct stat st {};
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST(RecordFile, ReadsBackABlockOfUtf8Records) {
  // Records of 255 bytes, read a block at a time: more than a block of the
  // 81-byte kind.
  ScratchDir dir;
  scenesort::RecordFile records;
  // The second argument selects the UTF-8 kind of record.
  records.Create("", true);
  for (int i = 0; i < 300; ++i)
    records.Append("caf\xC3\xA9 " + std::to_string(i));
  records.FinishWriting();
  std::string line;
  // Read in sequence to the last record, so the reading has to pass from one block to the next;
  // the number at the end of the text shows a record that is off by one.
  for (int i = 0; i < 300; ++i) {
    records.Read(i, line);
    ASSERT_EQ(line, "caf\xC3\xA9 " + std::to_string(i));
  }
}

// A UTF-8 record keeps 80 cells as a single-byte one keeps 80 bytes: a line
// of ASCII is cut at 80, a line of 80 cells of Devanagari (three bytes a
// character, with its zero-width marks) kept whole, anything longer cut
// after a whole character.
TEST(RecordFile, AUtf8RecordHoldsEightyCells) {
  ScratchDir dir;
  // 90 characters of one cell, ten more than a record keeps.
  std::string ascii;
  for (int i = 0; i < 9; ++i)
    ascii += "0123456789";
  // One round adds four characters of three bytes, two of them marks, so it adds 12 bytes and 2
  // cells. Forty rounds make 480 bytes in 80 cells, which a limit counted in bytes or in
  // characters would cut.
  std::string hindi; // "kii" and "ka" alternating: a character of one cell, a mark of none
  for (int i = 0; i < 40; ++i)
    hindi += "\xE0\xA4\x95\xE0\xA5\x80\xE0\xA4\x95\xE0\xA4\xBC";
  // 41 characters of two cells make 82 cells. The record keeps 40 of them, which is 80 cells and
  // 120 bytes.
  std::string wide;
  for (int i = 0; i < 41; ++i)
    wide += "\xE6\x9D\xB1";
  const struct {
    std::string line;
    std::string record;
  } cases[] = {
      {ascii, ascii.substr(0, 80)},
      {hindi, hindi},
      {hindi + "\xE0\xA4\x95", hindi},
      {wide, wide.substr(0, 40 * 3)},
  };
  scenesort::RecordFile records;
  records.Create("", true);
  for (const auto& c : cases)
    records.Append(c.line);
  records.FinishWriting();
  std::string line;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    records.Read(static_cast<std::int64_t>(k), line);
    EXPECT_EQ(line, cases[k].record) << k;
  }
}

TEST(SceneListing, DescriptionsKeysAndOrder) {
  // The count at the end of a disk listing fills the last page to 66 lines. In the first case the
  // opening separator and its empty line take 2 lines and three scenes take 4 each; 14 and 52 make
  // 66. The second case shows that neither letter case nor underscores count in the sort: _beach_
  // equals Beach, so scene 4 precedes scene 12.
  RunCases({
      {"bracketed keys sort under the key; one line of each scene",
       kPlain + Script({".V# Shot B", "", ".V# Shot A", "", ".V# [A] Shot Z"}),
       kSep + N(1) + Scn(3, "[A] Shot Z") + N(1) + kSep + N(1) + Scn(2, "Shot A") + N(1) + kSep + N(1) +
           Scn(1, "Shot B") + N(1) + kSep + N(1) + N(52),
       {.linesPerScene = 1}},
      {"equal descriptions in the order of their numbers",
       kPlain + Script({".SN 12", ".V# Beach", ".A Waves", "", ".SN 4", ".V# _beach_"}),
       kSep + N(1) + Scn(4, "beach") + N(1) + kSep + N(1) + Scn(12, "Beach", "Waves") + kBlank + kSep + N(1) +
           N(56)},
      {"a scene opened on an AUDIO line sorts under its first VIDEO line",
       kPlain + Script({".V# Zebra", "", ".A# Talk", ".V Apple"}),
       kSep + N(1) + Scn(2, "Apple", "Talk") + N(1) + kSep + N(1) + Scn(1, "Zebra") + kBlank + kSep + N(1) +
           N(56)},
  });
}

TEST(SceneListing, LinesOfEachScene) {
  // Breaks after "six" in the 30-column VIDEO text: up to there it has 27 characters, and " seven"
  // would make 33.
  const std::string twoLines = ".V# One two three four five six seven eight nine";
  RunCases({
      {"a scene of two text lines: its lines, an empty line, the separator, an empty line",
       kPlain + Script({twoLines}),
       kSep + N(1) + Scn(1, "One two three four five six") + Col("seven eight nine") + N(1) + kSep + N(1) +
           N(59)},
      {"one line per scene",
       kPlain + Script({twoLines}),
       kSep + N(1) + Scn(1, "One two three four five six") + N(1) + kSep + N(1) + N(60),
       {.linesPerScene = 1}},
      {"three lines, the second and third blank: two are printed",
       kPlain + Script({".V# One", "", "", ".V# Two"}),
       kSep + N(1) + Scn(1, "One") + kBlank + kSep + N(1) + Scn(2, "Two") + N(1) + kSep + N(1) + N(56),
       {.linesPerScene = 3}},
      {"first-page heading, title and column headings under double spacing",
       Script({".HE Show", ".TL1 Title", ".DS", ".V# x"}),
       Blanks(71) + "Show" + N(3) + Blanks(37) + "Title" + N(3) + Blanks(20) + "-VIDEO-" + Blanks(29) +
           "-AUDIO-" + N(3) + kSep + N(1) + Scn(1, "x") + N(1) + kSep + N(1) + N(51)},
  });
}

// Fifteen-character words: with .CW 20 one to a line.
std::string W(int n) {
  // The number goes at the end and the front is padded with w to 15 characters. Two such words
  // with a blank need 31 columns, too many for a width of 20.
  const std::string tag = "l" + std::to_string(n);
  return std::string(15 - tag.size(), 'w') + tag;
}

TEST(SceneListing, ContinuationMarksAcrossPageBreaks) {
  std::string words;
  for (int i = 1; i <= 8; ++i)
    words += (i > 1 ? " " : "") + W(i);
  // The six lines of scene 12 that fit on the first page. Of its 8 text lines the separator and
  // the empty line below it take 2, which leaves words 7 and 8 for page 2.
  std::string scene = Scn(12, W(1), "", 20);
  for (int i = 2; i <= 6; ++i)
    scene += Col(W(i), "", 20);
  // Both pages of the first case add up to the 16 lines of .PL: page 1 has 8 text lines, an empty
  // line, the mark and 6 more; page 2 has 2 of heading, 2 of continuation, 2 words, an empty line,
  // the separator and 8 more. In the second case three blank lines follow the words, but just one
  // fits within the 6 text lines. The other two are dropped, and as nothing else of the scene
  // remains, neither mark is printed.
  RunCases({
      {"a scene broken by a page end",
       kPlain + Script({".PL 16", ".NL 8", ".CW 20", ".SN 12", ".V# " + words}),
       kSep + N(1) + scene + N(1) + Blanks(35) + "(CONTINUED)\r\n" + N(6) + Hdr(2) + Blanks(5) +
           "12   CONTINUED: \r\n" + N(1) + Col(W(7), "", 20) + Col(W(8), "", 20) + N(1) + kSep + N(8),
       {.linesPerScene = 9999}},
      {"blank lines at a page break are dropped, and a scene that ends there needs no marks",
       kPlain + Script({".PL 14", ".NL 6", ".CW 20", ".V# " + W(1) + " " + W(2) + " " + W(3), "", "", "",
                        ".V# z"}),
       kSep + N(1) + Scn(1, W(1), "", 20) + Col(W(2), "", 20) + Col(W(3), "", 20) + Col("", "", 20) + kSep +
           N(7) + Hdr(2) + kSep + N(1) + Scn(2, "z", "", 20) + N(1) + kSep + N(7),
       {.linesPerScene = 9999}},
  });
}

// Three scenes that take a page each on pages of 6 lines.
const std::string kThreePages = kPlain + Script({".PL 14", ".NL 6", ".V# A", "", ".V# B", "", ".V# C"});
// Page 1 has no heading and ends in an empty line, 6 lines in all, so 8 more fill a disk page of
// 14. Pages 2 and 3 have a heading of 2 lines and 5 of text, so there 7 more are needed.
const std::string kPage1 = kSep + N(1) + Scn(1, "A") + N(1) + kSep + N(1);
const std::string kPage2 = Hdr(2) + kSep + N(1) + Scn(2, "B") + N(1) + kSep;
const std::string kPage3 = Hdr(3) + kSep + N(1) + Scn(3, "C") + N(1) + kSep;

// A pause comes between two sheets, never after the last: one pause fewer
// than form feeds, across pages and copies, whatever the stop page.
TEST(SceneListing, APauseStandsOnlyBetweenTwoSheets) {
  // Two copies of three pages are 6 sheets with 5 pauses; two copies stopped after page 2 are 4
  // sheets with 3; pages 2 and 3 alone are 2 sheets with 1.
  struct {
    const char* name;
    SortOptions options;
    int pauses;
  } cases[] = {
      {"three pages, two copies", {.printer = true, .copies = 2, .pause = true}, 5},
      {"stopped after page 2", {.printer = true, .stopPage = 2, .copies = 2, .pause = true}, 3},
      {"from page 2", {.printer = true, .startPage = 2, .pause = true}, 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const SortRun run = Sort(kThreePages, c.options);
    EXPECT_EQ(run.pauses, c.pauses) << c.name;
    // Ties the count to the output itself: a form feed ends each sheet, so there must be one more
    // of them than of pauses.
    EXPECT_EQ(run.pauses, std::count(run.output.begin(), run.output.end(), '\f') - 1) << c.name;
  }
}

// A start page leaves the numbering alone: the listing that begins at page 2 still shows Page 2 in
// its heading.
TEST(SceneListing, StartAndStopPagesAndCopies) {
  RunCases({
      {"all pages", kThreePages, kPage1 + N(8) + kPage2 + N(7) + kPage3 + N(7), {.linesPerScene = 1}},
      {"stop after page 1", kThreePages, kPage1 + N(8), {.linesPerScene = 1, .stopPage = 1}},
      {"start at page 2: page 1 laid out, not written",
       kThreePages,
       kPage2 + N(7) + kPage3 + N(7),
       {.linesPerScene = 1, .startPage = 2}},
      {"page 2 alone", kThreePages, kPage2 + N(7), {.linesPerScene = 1, .startPage = 2, .stopPage = 2}},
      {"the stop page ends the copy, and the further copies follow",
       kThreePages,
       kPage1 + "\r\f" + kPage1 + "\r\f",
       {.printer = true, .linesPerScene = 1, .stopPage = 1, .copies = 2}},
      {"printer copies",
       kThreePages,
       kPage1 + "\r\f" + kPage2 + "\r\f" + kPage3 + "\r\f" + kPage1 + "\r\f" + kPage2 + "\r\f" + kPage3 +
           "\r\f",
       {.printer = true, .linesPerScene = 1, .copies = 2}},
  });
  // The page after the last page break that found no more scenes does not exist.
  for (int start : {4, 5}) {
    ScratchDir dir;
    SortRun run = Sort(kThreePages, {.linesPerScene = 1, .startPage = start});
    EXPECT_EQ(run.result, ListingResult::endedBeforeStartPage) << start;
    EXPECT_EQ(run.output, "") << start;
    // The run puts the start page back to 1 when the listing ended before reaching it.
    EXPECT_EQ(run.startPage, 1) << start;
  }
}

TEST(SceneListing, GroupPages) {
  const std::string script = kPlain + Script({".V# Beach", "", ".V# Office", "", ".V# Beach"});
  // Scenes 1 and 3 have the same description and so form one group on one page, although scene 2
  // stands between them in the script.
  const std::string beaches =
      kSep + N(1) + Scn(1, "Beach") + N(1) + kSep + N(1) + Scn(3, "Beach") + N(1) + kSep + N(1);
  const std::string office = Hdr(2) + kSep + N(1) + Scn(2, "Office") + N(1) + kSep + N(1);
  // On disk the first page stops after its 10 lines, while the last one is still filled: 8 lines
  // with its heading and 58 more make 66.
  RunCases({
      {"disk: a new group starts a new page, not filled",
       script,
       beaches + office + N(58),
       {.linesPerScene = 1, .groupPages = true}},
      {"screen: two empty lines between the pages",
       script,
       beaches + N(2) + office,
       {.screen = true, .linesPerScene = 1, .groupPages = true}},
      {"printer: a form feed",
       script,
       beaches + "\r\f" + office + "\r\f",
       {.printer = true, .linesPerScene = 1, .groupPages = true}},
  });
}

TEST(SceneListing, UnderlinesStandUnderTheirCharacters) {
  // The last underlined stretch is 81 characters long and breaks at its blank, so the underlining
  // has to carry over from one line to the next.
  const std::string script =
      kPlain + Script({".V# _Beach_ day", ".A Say _it_", "", ".W Full _width_", "",
                       ".W _" + std::string(60, 'a') + " " + std::string(20, 'b') + "_"});
  const std::string text = Scn(1, "Beach day", "Say it") + kBlank + Blanks(5) + "Full width\r\n" + kBlank +
                           Blanks(5) + std::string(60, 'a') + "\r\n" + Blanks(5) + std::string(20, 'b') +
                           "\r\n";
  // On the printer a bare carriage return follows the text and the marks are printed over the same
  // line. Cutting the first line at 51 drops its line end, since "Say it" fills columns 46 to 51.
  // Its marks stand in columns 11 to 15 under Beach and, after 34 blanks, in 50 and 51 under "it".
  // The blank at the line break gets no mark.
  RunCases({
      {"disk: no underscores",
       script,
       kSep + N(1) + text + N(1) + kSep + N(1) + N(55),
       {.linesPerScene = 9999}},
      {"printer: the marks under the same columns",
       script,
       kSep + N(1) + Scn(1, "Beach day", "Say it").substr(0, 51) + "\r" + Blanks(10) + "_____" + Blanks(34) +
           "__\r\n" + kBlank + Blanks(5) + "Full width\r" + Blanks(10) + "_____\r\n" + kBlank + Blanks(5) +
           std::string(60, 'a') + "\r" + Blanks(5) + std::string(60, '_') + "\r\n" + Blanks(5) +
           std::string(20, 'b') + "\r" + Blanks(5) + std::string(20, '_') + "\r\n" + N(1) + kSep + N(1) +
           "\r\f",
       {.printer = true, .linesPerScene = 9999}},
  });
}

// The table holds 500 scenes. Scene 501 is described D499 and would sort first, so it would be
// plain to see if it were listed. Scene 500 has several lines and is printed whole, which shows
// that text of the scene after it is not added to its own.
TEST(SceneListing, FiveHundredScenesAndTheFiveHundredFirst) {
  // Scene i is described D(1000 - i), so the sort turns the order round.
  auto description = [](int i) { return "D" + std::to_string(1000 - i); };
  std::string script = Script({".LH", ".RH", ".PL 9999"});
  for (int i = 1; i <= 501; ++i) {
    script += ".V# " + description(i) + "\r\n";
    if (i == 500) script += ".A more words\r\n\r\n.V extra\r\n";
    if (i < 501) script += "\r\n";
  }
  std::string expected =
      kSep + N(1) + Scn(500, description(500), "more words") + kBlank + Col("extra") + kBlank + kSep + N(1);
  for (int i = 499; i >= 1; --i)
    expected += Scn(i, description(i)) + kBlank + kSep + N(1);
  // All scenes stand on one page of 9999 lines: 2 for the opening separator and the empty line, 6
  // for scene 500 and 4 for each of the other 499, which leaves 7995.
  expected += N(9999 - 2 - 6 - 499 * 4);
  ScratchDir dir;
  SortRun run = Sort(script, {.linesPerScene = 9999});
  EXPECT_EQ(run.result, ListingResult::done);
  EXPECT_EQ(run.scenes.sceneCount(), 500);
  EXPECT_EQ(run.output, expected);
}

TEST(SceneListing, RecordNumbersBeyond32767) {
  // The second scene begins after record 33000: its number must not wrap.
  std::string script = kPlain + Script({".V# Bulk"});
  // A line of 29 characters fits the 30-column VIDEO text, and two do not fit side by side, so the
  // lines cannot be joined into fewer records. In 16 bits a record number such as 33001 would turn
  // into -32535.
  for (int i = 0; i < 33000; ++i)
    script += std::string(29, 'v') + "\r\n";
  script += Script({"", ".V# Alpha"});
  ScratchDir dir;
  SortRun run = Sort(script, {.linesPerScene = 1});
  ASSERT_EQ(run.scenes.sceneCount(), 2);
  // Alpha sorts before Bulk, so entry 0 is scene 2, the one that starts after the bulk.
  EXPECT_GT(run.scenes.entries[0].firstRecord, 33000);
  // Compares only the start of a very long listing: the separator, 2 bytes for the empty line, and
  // 47 for the scene line, which is 45 columns and its line end.
  EXPECT_EQ(run.output.substr(0, kSep.size() + 2 + 47), kSep + N(1) + Scn(2, "Alpha"));
}

TEST(SceneListing, NothingIsListedAfterAFailedPreparation) {
  struct {
    const char* name;
    std::string script;
    PrepareResult prepared;
    std::string notice;
  } cases[] = {
      {"chain to a missing file", Script({".V# x", ".CH nope.asc"}), PrepareResult::chainError,
       "I can't find NOPE.ASC to chain."},
      {"page length warning", Script({".PL 60", ".NL 55", ".V# x"}), PrepareResult::pageLengthWarning,
       "page length 55/60"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    SortRun run = Sort(c.script);
    EXPECT_EQ(run.prepared, c.prepared) << c.name;
    EXPECT_EQ(run.result, ListingResult::notPrepared) << c.name;
    EXPECT_EQ(run.output, "") << c.name;
    EXPECT_EQ(run.notices, std::vector<std::string>{c.notice}) << c.name;
    // A failed preparation leaves no record file behind, even while the sort data still lives.
    EXPECT_EQ(run.filesDuring, (std::vector<std::string>{"OUT.SRT", "SCRIPT.ASC"})) << c.name;
  }
  // After a listing only the record file is kept, for the next listing.
  ScratchDir dir;
  SortRun run = Sort(Script({".V# x"}));
  ASSERT_EQ(run.filesDuring.size(), 3u);
  // This index relies on the name of the record file sorting ahead of OUT.SRT and SCRIPT.ASC.
  EXPECT_EQ(run.filesDuring[0].substr(run.filesDuring[0].size() - 4), ".ran");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"OUT.SRT", "SCRIPT.ASC"}));
}

} // namespace
