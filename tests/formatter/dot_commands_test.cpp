// Which command a source line gives: the one reading the column split and
// both prompter passes share.
#include "formatter/dot_commands.h"

#include <gtest/gtest.h>

using formatter::DotCommand;

namespace {

// A first letter V, A or W is enough to claim the line, whatever follows, while the other commands
// need their second letter too: .D alone is text. The letter is reported in upper case even for
// lower-case input, and is the null character when there is no command.
TEST(ReadDotLine, RecognisesCommandsByFirstLetterOrWhole) {
  const struct {
    const char* line;
    DotCommand command;
    char letter;
  } cases[] = {
      {".V", DotCommand::columnSwitch, 'V'},
      {".a# text", DotCommand::columnSwitch, 'A'},
      {".VIDEO", DotCommand::columnSwitch, 'V'},
      {".W", DotCommand::fullWidth, 'W'},
      {".wide text", DotCommand::fullWidth, 'W'},
      {".ds", DotCommand::doubleSpacing, 'D'},
      {".Sd", DotCommand::audioDoubleSpacing, 'S'},
      {".CW 25", DotCommand::columnWidth, 'C'},
      {".PR1 27", DotCommand::printerCodes, 'P'},
      {".CH NEXT.ASC", DotCommand::chain, 'C'},
      {".HE x", DotCommand::heading, 'H'},
      {".HD4", DotCommand::datedHeading, 'H'},
      {".TL1 x", DotCommand::titleLine, 'T'},
      {".PL 60", DotCommand::pageLength, 'P'},
      {".NL", DotCommand::linesPerPage, 'N'},
      {".PN", DotCommand::pageNumbering, 'P'},
      {".SN 3", DotCommand::sceneNumber, 'S'},
      {".CO", DotCommand::comment, 'C'},
      {".np", DotCommand::newPage, 'N'},
      {".SL", DotCommand::slideHeading, 'S'},
      {".LH x", DotCommand::leftHeading, 'L'},
      {".RH x", DotCommand::rightHeading, 'R'},
      {".TM 0:05", DotCommand::runningTime, 'T'},
      {".tt 0:30", DotCommand::targetTime, 'T'},
      {".CM 300", DotCommand::characterRate, 'C'},
      {".WM 150", DotCommand::wordRate, 'W'},
      {".wm   90", DotCommand::wordRate, 'W'},
      // Only a number after .WM makes the rate: other .W lines stay full-width.
      {".WM", DotCommand::fullWidth, 'W'},
      {".WM150", DotCommand::fullWidth, 'W'},
      {".WM 15 words", DotCommand::fullWidth, 'W'},
      {".WMUSIC UP", DotCommand::fullWidth, 'W'},
      // Text: no dot, a lone dot, a command nobody knows, one letter that
      // begins no command alone, a blank in the command's columns.
      {"text", DotCommand::none, '\0'},
      {"", DotCommand::none, '\0'},
      {".", DotCommand::none, '\0'},
      {".XY hello", DotCommand::none, '\0'},
      {".D", DotCommand::none, '\0'},
      {". DS", DotCommand::none, '\0'},
      {".D S", DotCommand::none, '\0'},
      {"x.DS", DotCommand::none, '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const formatter::DotLine dot = formatter::ReadDotLine(c.line);
    EXPECT_EQ(dot.command, c.command);
    EXPECT_EQ(dot.letter, c.letter);
  }
}

TEST(ReadDotLine, SwitchTextFollowsTheCommand) {
  const struct {
    const char* line;
    bool sceneMarker;
    const char* text;
  } cases[] = {
      {".V# Beach", true, "Beach"}, {".A#  two", true, " two"}, {".A#", true, ""}, {".V#x", true, ""},
      {".V Gulls", false, "Gulls"}, {".VIDEO", false, "DEO"},   {".V", false, ""}, {".A  x", false, " x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const formatter::DotLine dot = formatter::ReadDotLine(c.line);
    EXPECT_EQ(dot.SceneMarker(), c.sceneMarker);
    EXPECT_EQ(dot.SwitchText(), c.text);
  }
}

// In a UTF-8 text the columns are characters: a multi-byte character right
// after a command stands in one column and goes whole.
TEST(ReadDotLine, Utf8ColumnsAreCharacters) {
  // Columns count from 1 at the dot. In the first case the accented letter fills column 4, so
  // column 5 starts at the b; counted in bytes, column 5 would fall inside that letter. The count
  // is in characters as well: two from column 6 give the second wide character and the blank after
  // it. A column past the end gives an empty argument.
  const struct {
    const char* line;
    std::size_t column;
    std::size_t count;
    const char* argument;
  } cases[] = {
      {".HE\xC3\x9C" "ber", 5, std::string_view::npos, "ber"},
      {".TL1\xC3\x9C" "ber", 6, std::string_view::npos, "ber"},
      {".TL1\xC3\x9C", 6, std::string_view::npos, ""},
      {".HE \xE6\x9D\xB1\xE4\xBA\xAC x", 5, 1, "\xE6\x9D\xB1"},
      {".HE \xE6\x9D\xB1\xE4\xBA\xAC x", 6, 2, "\xE4\xBA\xAC "},
      {".PR1 27", 6, 80, "27"},
      {".LH", 5, 80, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(formatter::ReadDotLine(c.line, true).Argument(c.column, c.count), c.argument);
  }
  // The skipped column after a switch follows the same rule: a two-byte letter there is dropped
  // whole, leaving no stray second byte at the start of the text. After a blank, the letter is the
  // text itself and is kept.
  const struct {
    const char* line;
    const char* text;
  } switches[] = {{".V\xC3\x9C" "ber", "ber"}, {".A#\xC3\x9C" "laut", "laut"}, {".W\xC3\x9C", ""},
                  {".V \xC3\x9C", "\xC3\x9C"}};
  for (const auto& c : switches)
    EXPECT_EQ(formatter::ReadDotLine(c.line, true).SwitchText(), c.text) << c.line;
  // Single-byte text keeps its byte columns.
  EXPECT_EQ(formatter::ReadDotLine(".V\xC4\xBF" "x").SwitchText(), "\xBF" "x");
}

// A missing or malformed number gives no value, not zero, so that a caller can tell .PL alone from
// a number given. Trailing blanks do no harm, but a letter behind the digits spoils the whole
// number.
TEST(ReadDotLine, ArgumentsStandInFixedColumns) {
  EXPECT_EQ(formatter::ReadDotLine(".PL 60  ").Value(), 60);
  EXPECT_EQ(formatter::ReadDotLine(".PL 6x").Value(), std::nullopt);
  EXPECT_EQ(formatter::ReadDotLine(".SN 123456").Value(), 1234); // columns 5 to 8
  EXPECT_EQ(formatter::ReadDotLine(".PL").Value(), std::nullopt);
  EXPECT_EQ(formatter::ReadDotLine(".LH x").Argument(5, 80), "x");
  EXPECT_EQ(formatter::ReadDotLine(".LH").Argument(5, 80), "");

  // Title lines are numbered from 1 in the script and from 0 in the index, so .TL3 gives 2. A
  // digit above 3, or none, gives no index.
  const auto title = [](const char* line) { return formatter::TitleIndex(formatter::ReadDotLine(line)); };
  EXPECT_EQ(title(".TL1 a"), 0u);
  EXPECT_EQ(title(".TL3"), 2u);
  EXPECT_EQ(title(".TL4 x"), std::nullopt);
  EXPECT_EQ(title(".TL"), std::nullopt);

  // The result is one less than the number given, so 12 gives 11. It stops at zero: .SN 0 does not
  // give -1, and an unreadable number gives 0 too.
  const auto before = [](const char* line) {
    return formatter::SceneNumberBefore(formatter::ReadDotLine(line));
  };
  EXPECT_EQ(before(".SN 12"), 11);
  EXPECT_EQ(before(".SN 0"), 0);
  EXPECT_EQ(before(".SN x"), 0);
}

// The floor is the caller's argument, so the same line can be valid for one caller and not for
// another: 12 is kept with a floor of 12 but becomes 66 with a floor of 14. The lines per page are
// the length less 8, which gives 4 for a page of 12 and 58 for one of 66.
TEST(ReadDotLine, APageBelowTheCallersFloorIsTheFullPage) {
  for (const int shortest : {12, 14}) {
    SCOPED_TRACE(shortest);
    formatter::ScriptSettings below, at;
    formatter::SetPageLength(formatter::ReadDotLine(".PL " + std::to_string(shortest - 1)), below, shortest);
    formatter::SetPageLength(formatter::ReadDotLine(".PL " + std::to_string(shortest)), at, shortest);
    EXPECT_EQ(below.pageLength, 66);
    EXPECT_EQ(below.linesPerPage, 58);
    EXPECT_EQ(at.pageLength, shortest);
    EXPECT_EQ(at.linesPerPage, shortest - 8);
  }
}

// The fixed time makes the expected date independent of the day the test runs. It is noon UTC, so
// zones less than twelve hours away have the same date. The variable is removed at the end so that
// later tests in the process do not inherit it.
TEST(ReadDotLine, DatedHeadingOnlyForFormatsOneToSeven) {
  ::setenv("SOURCE_DATE_EPOCH", "731332800", 1); // 5 March 1993
  // The heading text is passed apart from the command line and is what appears in the result: the
  // last case gives 120 letters that way and gets a heading cut to 100 characters.
  const auto dated = [](const char* line, const char* text) {
    return formatter::DatedHeading(formatter::ReadDotLine(line), text);
  };
  // The separator appears only between a text and the date; with an empty text the date stands
  // alone.
  EXPECT_EQ(dated(".HD4 Act", "Act"), "Act - 3/5/93");
  EXPECT_EQ(dated(".HD4", ""), "3/5/93");
  EXPECT_EQ(dated(".HD0 x", "x"), std::nullopt);
  EXPECT_EQ(dated(".HD8 x", "x"), std::nullopt);
  EXPECT_EQ(dated(".HD", ""), std::nullopt);
  EXPECT_EQ(dated(".HD1 long", std::string(120, 'h').c_str())->size(), 100u);
  ::unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
