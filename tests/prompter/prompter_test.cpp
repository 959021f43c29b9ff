// The prompter output, byte for byte: scripts and the bytes their rules give.
#include "prompter/prompter_run.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "support/expected_text.h"
#include "support/recording_events.h"
#include "test_dir.h"

using namespace testing_support;
using formatter::Destination;
using prompter::PrompterResult;
using prompter::PrompterSettings;

namespace {

// A text line after `margin` blanks.
std::string T(const std::string& text, std::size_t margin = 28) {
  // Columns count from 1, so text after 28 blanks begins in column 29. The default of 28 is the
  // centred margin for width 24, (80 - 24) / 2; width 15 needs 32.
  return Row({{margin + 1, text}}) + "\r\n";
}
// The first line of a scene: an empty line, then the number from column 6
// and the text after the margin.
std::string S(int scene, const std::string& text, std::size_t margin = 28) {
  return "\r\n" + Row({{6, std::to_string(scene)}, {margin + 1, text}}) + "\r\n";
}

// The settings are kept as they stand after the run, because a run can change them: a start scene
// that isn't reached is set back to 1.
struct PromptRun {
  std::string output;
  PrompterResult result = PrompterResult::done;
  std::vector<std::string> notices;
  PrompterSettings settings;
  int pauses = 0;
};

// Single spacing unless a case says otherwise: the spacing has cases of its own.
PrompterSettings Single() {
  PrompterSettings settings;
  settings.lineSpacing = "Single";
  return settings;
}

// The caller must hold a ScratchDir, as the script and the output are written to the current
// directory under fixed names. A later call in the same directory replaces both files.
PromptRun Prompt(const std::string& script, PrompterSettings settings = Single(),
                 Destination destination = Destination::disk) {
  WriteFile("SCRIPT.ASC", script);
  PromptRun run;
  formatter::ScriptSettings scriptSettings;
  // A new header for each call makes the run read the header commands of its own script. A header
  // kept from an earlier run would already be marked done.
  prompter::PrompterHeader header;
  RecordingEvents events;
  platform::TextWriter out;
  out.Create("OUT.PRM");
  // The destination parameter wins over whatever printTo the caller has put in the settings.
  settings.printTo = destination;
  prompter::PrompterContext context{scriptSettings, settings, header, "OUT.PRM", events};
  run.result = prompter::RunPrompterOutput(context, "SCRIPT.ASC", out);
  // The file is closed before it is read back, so that no written bytes are still held by the
  // writer.
  out.Close();
  run.output = ReadFile("OUT.PRM");
  run.notices = events.notices;
  run.settings = settings;
  run.pauses = events.pauses;
  return run;
}

// The last two members have defaults, so a case needs to give them only where it departs from
// single spacing or a disk file.
struct Case {
  const char* name;
  std::string script;
  std::string output;
  PrompterSettings settings = Single();
  Destination destination = Destination::disk;
};

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Each case gets a directory of its own, so a file left by one case can't be picked up by the
    // next.
    ScratchDir dir;
    PromptRun run = Prompt(c.script, c.settings, c.destination);
    EXPECT_EQ(run.result, PrompterResult::done) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

// The change is applied on top of single spacing, so a case that tests spacing has to set
// lineSpacing itself.
PrompterSettings With(std::function<void(PrompterSettings&)> change) {
  PrompterSettings settings = Single();
  change(settings);
  return settings;
}

TEST(Prompter, WrapsTheAudioText) {
  // The filling completes a page of 66 lines: 3 lines of text are followed by 63, and 4 by 62. In
  // the first case "The quick brown fox jumps" would have 25 characters in a column of 24. In the
  // underscore case the 23 letters fit, but " z" would make 25.
  RunCases({
      {"the break goes back to the blank after fox; the rest is carried with a blank",
       Script({".A The quick brown fox jumps over the lazy dog", "and more"}),
       T("The quick brown fox") + T("jumps over the lazy dog") + T("and more") + N(63)},
      {"a word longer than the column is cut after width - 1 characters with a hyphen",
       Script({".A Supercalifragilisticexpialidocious is long", ".A next"}),
       T("Supercalifragi-", 32) + T("listicexpialid-", 32) + T("ocious is long", 32) + T("next", 32) + N(62),
       With([](auto& s) { s.columnWidth = 15; })},
      {"a break at a slash or before a blank keeps the character on the first line",
       Script({".A well-known and/or self-evident truths here"}),
       T("well-known and/", 32) + T("or self-evident", 32) + T("truths here", 32) + N(63),
       With([](auto& s) { s.columnWidth = 15; })},
      {"no second blank after a full stop; a hyphen at a line start joins the word",
       Script({".A It ends.", "Then", "", "self", "-evident"}),
       T("It ends. Then") + T("self-evident") + N(64)},
      {"underscores take no room and are not written to a disk file",
       Script({".A _abcdefghijklmnopqrstuvw_ z"}), T("abcdefghijklmnopqrstuvw") + T("z") + N(64)},
      {"only the AUDIO text is printed", Script({"Intro text", ".V Picture", ".A Words", ".V More picture"}),
       T("Words") + N(65)},
      {"a bare .A line writes an empty line", Script({".A First", ".A", ".A Second"}),
       T("First") + N(1) + T("Second") + N(63)},
      {"an unknown command in the AUDIO column is text, dot included", Script({".A Say", ".XY this"}),
       T("Say .XY this") + N(65)},
      {"an audio paragraph cut by a .PN line ends on its own line before the next switch",
       Script({".A one two three four five", ".PN", ".A more"}),
       T("one two three four five") + T("more") + N(64)},
  });
}

TEST(Prompter, PlacesTheColumn) {
  // 20 + 1 + 39 characters fill a column of 60 exactly, so the line must stay whole; a limit one
  // too small would break it at the blank.
  const std::string text = ".A# " + std::string(20, 'a') + " " + std::string(39, 'b');
  const std::string line = std::string(20, 'a') + " " + std::string(39, 'b');
  // Right-hand text ends in column 75, which gives a margin of 75 - 60 = 15, while centring gives
  // (80 - 60) / 2 = 10. A scene's first line takes 2 lines with its empty one, so 64 complete the
  // page.
  RunCases({
      {"scene 7 with margin 28: five blanks, 7, 22 blanks, the text", Script({".SN 7", ".A# Hello"}),
       N(1) + Blanks(5) + "7" + Blanks(22) + "Hello\r\n" + N(64)},
      {"Right, width 60: columns 16 to 75", Script({text}), S(1, line, 15) + N(64),
       With([](auto& s) { s.columnWidth = 60, s.columnPosition = "Right"; })},
      {"Centered, width 60: columns 11 to 70", Script({text}), S(1, line, 10) + N(64),
       With([](auto& s) { s.columnWidth = 60; })},
      {"Left: column 1 and no scene numbers", Script({text}), N(1) + line + "\r\n" + N(64),
       With([](auto& s) { s.columnWidth = 60, s.columnPosition = "Left"; })},
  });
}

TEST(Prompter, LineSpacing) {
  const std::string script = Script({".A aaaa bbbb cccc dddd"});
  auto spacing = [](const char* which) {
    return With([=](auto& s) { s.columnWidth = 15, s.lineSpacing = which; });
  };
  // The spacing lines follow the last text line as well and count toward the page: double spacing
  // writes 2 * 2 lines and leaves 62, triple writes 2 * 3 and leaves 60.
  RunCases({
      {"single", script, T("aaaa bbbb cccc", 32) + T("dddd", 32) + N(64), spacing("Single")},
      {"double", script, T("aaaa bbbb cccc", 32) + N(1) + T("dddd", 32) + N(1) + N(62), spacing("Double")},
      {"triple", script, T("aaaa bbbb cccc", 32) + N(2) + T("dddd", 32) + N(2) + N(60), spacing("Triple")},
  });
}

// Eight audio lines of width 24, one per paragraph.
const std::string kEightLines =
    Script({".A l1", "", "l2", "", "l3", "", "l4", "", "l5", "", "l6", "", "l7", "", "l8"});

// A pause comes between two sheets, never after the last: every sheet ends
// with a form feed, and one pause fewer than form feeds is made. (A text
// that fills its last page exactly is followed by a sheet with the next
// page's header.)
TEST(Prompter, APauseStandsOnlyBetweenTwoSheets) {
  ScratchDir dir;
  // With .PL 14 a page holds 14 - 8 = 6 text lines, so this text fills the first page exactly. A
  // second sheet follows, and two copies make 4 sheets with 3 pauses.
  const std::string sixLines = Script({".A l1", "", "l2", "", "l3", "", "l4", "", "l5", "", "l6"});
  struct {
    const char* name;
    std::string script;
    bool acrossPerfs;
    int copies;
    int pauses;
  } cases[] = {
      {"a full page, two copies", Script({".PL 14"}) + sixLines, false, 2, 3},
      {"two pages, two copies", Script({".PL 14"}) + kEightLines, false, 2, 3},
      {"across perfs, three copies", kEightLines, true, 3, 2},
  };
  for (const auto& c : cases) {
    // Capturing c by reference is fine because With calls the function before it returns.
    const PrompterSettings settings = With([&](auto& s) {
      s.acrossPerfs = c.acrossPerfs;
      s.copies = c.copies;
      s.pauseBetweenPages = true;
    });
    const PromptRun run = Prompt(c.script, settings, Destination::printer);
    EXPECT_EQ(run.pauses, c.pauses) << c.name;
    // Ties the pauses to the bytes: a sheet is whatever ends with a form feed, so the rule is
    // checked apart from the numbers in the table.
    EXPECT_EQ(run.pauses, std::count(run.output.begin(), run.output.end(), '\f') - 1) << c.name;
  }
}

TEST(Prompter, PagesWhenNotAcrossPerfs) {
  const PrompterSettings pages = With([](auto& s) { s.acrossPerfs = false; });
  const std::string lines = T("l1") + T("l2") + T("l3") + T("l4") + T("l5") + T("l6");
  // Pages of 14 lines are made up as 6 text lines and 8 empty ones, or 3 header lines, 3 text
  // lines and 8 empty ones. The header is padded to end in column 75: 67 blanks and the 8
  // characters of "  Page 2", or 63 and the 12 of "Show  Page 2". In the double-spaced case the
  // empty line due after l4 is dropped at the page break, so l5 follows the page 2 header
  // directly.
  RunCases({
      {"later pages: a header with only the page number, ending in column 75",
       Script({".PL 14"}) + kEightLines,
       lines + N(8) + Blanks(67) + "  Page 2" + N(3) + T("l7") + T("l8") + N(9), pages},
      {"a heading on the first page without a number, on later pages with it",
       Script({".PL 14", ".HE Show"}) + kEightLines,
       Blanks(71) + "Show" + N(3) + T("l1") + T("l2") + T("l3") + N(8) + Blanks(63) + "Show  Page 2" + N(3) +
           T("l4") + T("l5") + T("l6") + N(8) + Blanks(63) + "Show  Page 3" + N(3) + T("l7") + T("l8") + N(9),
       pages},
      {"Left: the heading as it is and the page number after it",
       Script({".PL 14", ".HE Show"}) + kEightLines,
       "Show" + N(3) + "l1\r\nl2\r\nl3\r\n" + N(8) + "Show  Page 2" + N(3) + "l4\r\nl5\r\nl6\r\n" + N(8) +
           "Show  Page 3" + N(3) + "l7\r\nl8\r\n" + N(9),
       With([](auto& s) { s.acrossPerfs = false, s.columnPosition = "Left"; })},
      {"no spacing lines directly after a page break", Script({".PL 16", ".NL 7"}) + kEightLines,
       T("l1") + N(1) + T("l2") + N(1) + T("l3") + N(1) + T("l4") + N(9) + Blanks(67) + "  Page 2" + N(3) +
           T("l5") + N(1) + T("l6") + N(1) + T("l7") + N(8) + Blanks(67) + "  Page 3" + N(3) + T("l8") +
           N(1) + N(11),
       With([](auto& s) { s.acrossPerfs = false, s.lineSpacing = "Double"; })},
  });
}

TEST(Prompter, TitleBlock) {
  // A centred title has (80 - length) / 2 blanks before it, rounded down: 38 for "End" and 39 for
  // "T". On the right it is 75 - length, so 70 for "Hello", and the text of width 24 gets 75 - 24
  // = 51. The title lines and the two empty lines after them count toward the 66 of the page.
  RunCases({
      {"titles centred; only title line 3 still ends with two empty lines", Script({".TL3 End", ".A x"}),
       Blanks(38) + "End" + N(3) + T("x") + N(62)},
      {"Right puts the last character of a title in column 75", Script({".TL1 Hello", ".TL2 Hi", ".A x"}),
       Blanks(70) + "Hello\r\n" + Blanks(73) + "Hi" + N(3) + T("x", 51) + N(61),
       With([](auto& s) { s.columnPosition = "Right"; })},
      {"the first line of a scene follows one empty line also under the titles", Script({".TL1 T", ".A# x"}),
       Blanks(39) + "T" + N(3) + S(1, "x") + N(61)},
  });
}

TEST(Prompter, PrinterGetsFormFeedsOverprintsCodesAndCopies) {
  // Underlining is a second pass over the same line: a carriage return without a line feed, the
  // margin again, then underscores below "Hi" and blanks for the other 6 characters. The copy ends
  // with a form feed and has no filling lines.
  const std::string copy = Blanks(37) + "Title" + N(3) + "\r\n" + Blanks(5) + "1" + Blanks(22) +
                           "Hi there\r" + Blanks(28) + "__      " + "\r\n" + "\r\f";
  {
    ScratchDir dir;
    PromptRun run = Prompt(Script({".PR1 27 69", ".PR2 27 70", ".TL1 Title", ".A# _Hi_ there"}),
                           With([](auto& s) { s.copies = 2; }), Destination::printer);
    EXPECT_EQ(run.result, PrompterResult::done);
    // The .PR1 bytes 27 69 come once before the first copy and the .PR2 bytes 27 70 once after the
    // last, not around each copy. The literals are split because E and F are hex digits and would
    // otherwise be read as part of the \x escape.
    EXPECT_EQ(run.output, "\x1B"
                          "E" +
                              copy + copy +
                              "\x1B"
                              "F");
  }
  {
    // Page numbers start at 1 again in every copy.
    ScratchDir dir;
    PromptRun run = Prompt(Script({".PL 14"}) + kEightLines,
                           With([](auto& s) { s.copies = 2, s.acrossPerfs = false; }), Destination::printer);
    // On the printer the form feed ends the page, so the 8 empty lines that a disk file has after
    // l6 are missing. The first page has no header, as there is no heading and its number isn't
    // printed.
    const std::string pages = T("l1") + T("l2") + T("l3") + T("l4") + T("l5") + T("l6") + "\r\f" +
                              Blanks(67) + "  Page 2" + N(3) + T("l7") + T("l8") + "\r\f";
    EXPECT_EQ(run.output, pages + pages);
  }
  {
    // The underline state runs on from line to line; the heading has one of its own.
    ScratchDir dir;
    PromptRun run = Prompt(Script({".HE _Big_ show", ".A _one two three four five six seven_ end"}), Single(),
                           Destination::printer);
    // "one two three four five" has 23 characters and " six" would make 27, so the underlined
    // passage is broken. Its second line goes on with 9 underscores for "six seven" and 4 blanks
    // for " end". Blanks inside the underlined passage are underlined too.
    EXPECT_EQ(run.output, Blanks(67) + "Big show\r" + Blanks(67) + "___     " + N(3) + Blanks(28) +
                              "one two three four five\r" + Blanks(28) + std::string(23, '_') + "\r\n" +
                              Blanks(28) + "six seven end\r" + Blanks(28) + std::string(9, '_') + "    \r\n" +
                              "\r\f");
  }
}

TEST(Prompter, ScreenFileEndsWithOneCarriageReturn) {
  // A screen file isn't filled up to a page: the text is followed directly by the carriage return.
  RunCases({{"screen", Script({".A Hi"}), T("Hi") + "\r", Single(), Destination::screen}});
}

TEST(Prompter, StartAndStopScenes) {
  const std::string three = Script({".A# One", "", ".A# Two", "", ".A# Three"});
  // The printed scenes keep the numbers they have in the whole script, so scene 2 alone still
  // shows 2. Text that is skipped takes no lines: one scene is 2 lines and 64 of filling, and two
  // scenes are 4 and 62.
  RunCases({
      {"all scenes", three, S(1, "One") + S(2, "Two") + S(3, "Three") + N(60)},
      {"scene 2 alone", three, S(2, "Two") + N(64), With([](auto& s) { s.startScene = 2, s.stopScene = 2; })},
      {"stop after 2: the text of scene 3 is not printed", three, S(1, "One") + S(2, "Two") + N(62),
       With([](auto& s) { s.stopScene = 2; })},
      {"a start below the first scene number starts at the first scene", Script({".SN 5"}) + three,
       S(5, "One") + S(6, "Two") + S(7, "Three") + N(60), With([](auto& s) { s.startScene = 2; })},
      {"the title block is printed where the start scene begins", Script({".TL1 T"}) + three,
       Blanks(39) + "T" + N(3) + S(3, "Three") + N(61), With([](auto& s) { s.startScene = 3; })},
  });
  ScratchDir dir;
  // The script has scenes 1 to 3, so scene 4 never comes. The whole script is gone through with
  // nothing written, and the start scene is set back to 1 in the settings.
  PromptRun never = Prompt(three, With([](auto& s) { s.startScene = 4; }));
  EXPECT_EQ(never.result, PrompterResult::startSceneNotReached);
  EXPECT_EQ(never.output, "");
  EXPECT_EQ(never.settings.startScene, 1);

  // Numbering begins at 10, so a stop after scene 5 would leave nothing to print. The run ends
  // with a notice and an empty output.
  PromptRun first = Prompt(Script({".SN 10"}) + three, With([](auto& s) { s.stopScene = 5; }));
  EXPECT_EQ(first.result, PrompterResult::stopBeforeFirstScene);
  EXPECT_EQ(first.notices,
            std::vector<std::string>{"You're set to STOP printing before your first scene number!"});
  EXPECT_EQ(first.output, "");

  // Both scenes exist here; it is their order alone that stops the run.
  PromptRun reversed = Prompt(three, With([](auto& s) { s.startScene = 3, s.stopScene = 2; }));
  EXPECT_EQ(reversed.result, PrompterResult::stopBeforeStart);
  EXPECT_EQ(reversed.notices, std::vector<std::string>{"You're set to STOP printing before you START!"});
}

// The scenes the prompter opens are those of the column split.
TEST(Prompter, OpensScenesAsTheColumnSplitDoes) {
  // What counts is whether a marker finds a block still open, not only that it has a #. In the
  // first case .V# opens scene 5 and the plain .A text belongs to it. With ".V#" left empty, scene
  // 1 is opened without any text, and .A# then opens scene 2, which is the first number printed.
  RunCases({
      {"a command line right before a scene marker leaves the scene open",
       Script({".SN 5", ".V# Pic", ".A Words"}), S(5, "Words") + N(64)},
      {"also a heading line between a paragraph break and the marker",
       Script({".A# One", "", ".HE Show", ".A# Two"}),
       Blanks(71) + "Show" + N(3) + S(1, "One") + S(2, "Two") + N(59)},
      {"a marker right after audio text opens no scene", Script({".A# One", ".A# Two"}),
       S(1, "One") + T("Two") + N(63)},
      {"after .NP a marker opens a scene", Script({".A# One", ".NP", ".A# Two"}),
       S(1, "One") + S(2, "Two") + N(62)},
      {"right after a comment block a marker opens a scene", Script({".A# One", ".CO", "note", ".A# Two"}),
       S(1, "One") + S(2, "Two") + N(62)},
      {"a marker with no text keeps the block open: the next marker opens another scene",
       Script({".V#", ".A# Words"}), S(2, "Words") + N(64)},
      {".VIDEO is a VIDEO switch and .WX a full-width block, not AUDIO text",
       Script({".A Talk", ".VIDEO Pic", ".A Again", ".WX Full width text", ".A# New"}),
       T("Talk") + T("Again") + S(1, "New") + N(62)},
  });
}

TEST(Prompter, AcrossPerfsEndsOnAPageBoundary) {
  // The empty line after each x ends its paragraph; without it the x's would be wrapped together
  // into a few lines. The bare .A adds one empty output line, so the output has count + 1 lines
  // before filling.
  auto lines = [](int count) {
    std::string script = Script({".PL 14", ".A"});
    for (int i = 0; i < count; ++i)
      script += "x\r\n\r\n";
    return script;
  };
  // Here count includes the empty line of the bare .A, so it is one more than the count given to
  // lines().
  auto output = [](int count, int fill) {
    std::string text = N(1); // the bare .A
    for (int i = 1; i < count; ++i)
      text += T("x");
    return text + N(fill);
  };
  // The filling goes up to the next multiple of 14 and is 0 when the text already ends on one: 28
  // lines need none, while 29 need 42 - 29 = 13.
  RunCases({
      {"13 lines and the empty one: no filling", lines(13), output(14, 0)},
      {"27 and one: exactly two pages, no empty page after them", lines(27), output(28, 0)},
      {"a line more: filled to three pages", lines(28), output(29, 13)},
  });
  // Counts beyond 32767 lines do not wrap.
  ScratchDir dir;
  PromptRun run = Prompt(lines(39999));
  std::size_t ends = 0;
  for (std::size_t at = 0; (at = run.output.find("\r\n", at)) != std::string::npos; at += 2)
    ++ends;
  // 40000 / 14 is a little over 2857, so the last page is the 2858th and the total is 40012 lines.
  EXPECT_EQ(ends, 2858u * 14); // 40000 lines written, filled to 2858 pages of 14
}

TEST(Prompter, PageNumbersStopAt999) {
  std::string script = Script({".PL 14", ".NL 6", ".A"});
  // The first page takes the empty line of the bare .A and 5 x's. Later pages lose 3 of their 6
  // lines to the header and take 3, so the other 2998 x's need 1000 more pages, 1001 in all. That
  // is enough to go past 999.
  for (int i = 0; i < 3003; ++i)
    script += "x\r\n\r\n";
  ScratchDir dir;
  PromptRun run = Prompt(script, With([](auto& s) { s.acrossPerfs = false; }));
  const std::string last = "  Page 999\r\n";
  const std::size_t first = run.output.find(last);
  ASSERT_NE(first, std::string::npos);
  // A second header with 999 shows that the output goes on after that page with the number held,
  // and does not simply end there.
  EXPECT_NE(run.output.find(last, first + 1), std::string::npos);
  EXPECT_EQ(run.output.find("Page 1000"), std::string::npos);
}

TEST(Prompter, AnotherOutputOfTheSameSourceStartsFromTheSameText) {
  ScratchDir dir;
  WriteFile("SCRIPT.ASC", Script({".HE Show", ".A x"}));
  formatter::ScriptSettings script;
  // The script settings and this header are shared by both outputs on purpose. The header commands
  // have been read once the first output is made, and the second must still find the heading and
  // the text unchanged.
  prompter::PrompterHeader header;
  PrompterSettings settings = Single();
  settings.printTo = Destination::screen;
  RecordingEvents events;
  std::string outputs[2];
  for (std::string& output : outputs) {
    platform::TextWriter out;
    out.Create("OUT.PRM");
    prompter::PrompterContext context{script, settings, header, "", events};
    EXPECT_EQ(prompter::RunPrompterOutput(context, "SCRIPT.ASC", out), PrompterResult::done);
    out.Close();
    output = ReadFile("OUT.PRM");
    // Takes effect for the second output only. The heading has to be placed anew for the left
    // column, so the position can't have been stored in it by the first run.
    settings.columnPosition = "Left";
  }
  // Set by the first run and still set after the second; it marks the header commands as read.
  EXPECT_TRUE(header.done);
  EXPECT_EQ(outputs[0], Blanks(71) + "Show" + N(3) + T("x") + "\r");
  EXPECT_EQ(outputs[1], "Show" + N(3) + "x\r\n\r");
}

TEST(Prompter, HeaderPass) {
  ::setenv("SOURCE_DATE_EPOCH", "731332800", 1); // 5 March 1993
  // Without a valid .NL the lines per page are the page length less 8: 70 gives 62, 12 gives 4. An
  // .NL that comes first is kept when .PL follows. Values below the limits (.PL 11, .NL 5) and a
  // .SN that is 0 or no number leave the defaults. The scene offset is the first number less 1, so
  // .SN 12 gives 11. A heading is cut to 68 characters.
  struct {
    std::string script;
    int pageLength, linesPerPage, firstSceneOffset;
    std::string heading;
  } cases[] = {
      {".PL 70", 70, 62, 0, ""},     {".NL 50\r\n.PL 70", 70, 50, 0, ""},
      {".PL 11", 66, 58, 0, ""},     {".PL 12", 12, 4, 0, ""},
      {".NL 5", 66, 58, 0, ""},      {".SN 0", 66, 58, 0, ""},
      {".SN x", 66, 58, 0, ""},      {".SN 12", 66, 58, 11, ""},
      {".HD8 Show", 66, 58, 0, ""},  {".HD4 Act One", 66, 58, 0, "Act One - 3/5/93"},
      {".HD4", 66, 58, 0, "3/5/93"}, {".HE " + std::string(70, 'h'), 66, 58, 0, std::string(68, 'h')},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Each case also carries a .TL4 line. There are only three title lines, so it must leave them
    // all empty, which the last expectation checks.
    WriteFile("S.ASC", c.script + "\r\n.TL4 x\r\n");
    formatter::ScriptSettings s;
    prompter::PrompterHeader header;
    // The values below mean something only after a completed pass, so a failure here ends the
    // test.
    ASSERT_EQ(prompter::ReadHeaderPass(s, header, "S.ASC", formatter::SilentEvents()),
              prompter::HeaderPassResult::completed);
    EXPECT_EQ(s.pageLength, c.pageLength) << c.script;
    EXPECT_EQ(s.linesPerPage, c.linesPerPage) << c.script;
    EXPECT_EQ(header.firstSceneOffset, c.firstSceneOffset) << c.script;
    EXPECT_EQ(s.heading, c.heading) << c.script;
    EXPECT_EQ(s.titleLines, (std::array<std::string, 3>{})) << c.script;
  }
}

TEST(Prompter, WarningsAndChains) {
  ScratchDir dir;
  // 55 lines on a page of 60 leave 5 free, where the default leaves 8. The run stops with the
  // warning before any output is written.
  const std::string tooLong = Script({".PL 60", ".NL 55", ".A x"});
  PromptRun warned = Prompt(tooLong, With([](auto& s) { s.acrossPerfs = false; }));
  EXPECT_EQ(warned.result, PrompterResult::pageLengthWarning);
  EXPECT_EQ(warned.notices, std::vector<std::string>{"page length 55/60"});
  EXPECT_EQ(warned.output, "");
  EXPECT_EQ(Prompt(tooLong).result, PrompterResult::done); // across perfs the page length does not matter

  // The text before .CH isn't written either, so a broken chain leaves an empty output and not
  // half a script. The notice gives the file name in upper case.
  PromptRun missing = Prompt(Script({".A x", ".CH nope.asc"}));
  EXPECT_EQ(missing.result, PrompterResult::chainError);
  EXPECT_EQ(missing.notices, std::vector<std::string>{"I can't find NOPE.ASC to chain."});
  EXPECT_EQ(missing.output, "");

  // SCRIPT.ASC chains to B.ASC and B.ASC back to SCRIPT.ASC. The run must end with an error
  // instead of going round forever, and the names match in spite of the lower case.
  WriteFile("B.ASC", Script({".A Two", ".CH script.asc"}));
  PromptRun loop = Prompt(Script({".A One", ".CH b.asc"}));
  EXPECT_EQ(loop.result, PrompterResult::chainError);
  EXPECT_EQ(loop.notices, std::vector<std::string>{"Can't chain from AND to SCRIPT.ASC!"});

  // Replaces the B.ASC of the loop with one that ends the chain. All parts of this test share one
  // directory, so the file would otherwise still lead back.
  WriteFile("B.ASC", Script({".A Two"}));
  // A .CH line ends the reading of its own file: the run goes on in B.ASC and doesn't come back
  // for the text after the command.
  PromptRun chained = Prompt(Script({".A One", ".CH b.asc", ".A never"}));
  EXPECT_EQ(chained.result, PrompterResult::done);
  EXPECT_EQ(chained.output, T("One") + T("Two") + N(64));
}

} // namespace
