// The scene sort's listing with each scene's length (--scene-lengths): under
// the scene number where the line under has room, before it otherwise, and
// the listing's other bytes as they are without the option.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// Hand-timed at 150 words a minute: Zebra's 5 words 2 s; the orchard's cue
// reads nothing and holds 0:07; the mill's 14 words (the direction and the
// label not read) 5.6 s over its 0:04, 0:06; the long hold exactly 10:00;
// the banner's 3 words 1.2 s, 0:01. Sorted: Apple, Banner, Long, Mill, Zebra.
const std::string kScript =
    ".V# Zebra crossing at dusk\r\n.A NARRATOR: one two three four five\r\n\r\n"
    ".V# Apple orchard\r\n.A MUSIC: birdsong\r\n.TM 0:07\r\n\r\n"
    ".V# Mill wheel\r\n.A ANNCR (V.O.): The wheel turns. (beat) It has turned for two hundred years, "
    "and it turns today.\r\n.TM 0:04\r\n\r\n"
    ".V# Long hold\r\n.A MUSIC: drone\r\n.TM =10:00\r\n\r\n"
    ".V# Banner\r\n.W A BANNER ACROSS BOTH COLUMNS\r\n.A Three words here.\r\n";

// The first ten columns of each line that has text there besides the
// separators: the scene numbers and the lengths.
std::vector<std::string> Margins(const std::string& listing) {
  std::vector<std::string> margins;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string margin = line.substr(0, std::min<std::size_t>(10, line.size()));
    if (margin.find_first_not_of(' ') != std::string::npos && margin.find('=') == std::string::npos &&
        margin.find('-') == std::string::npos)
      margins.push_back(margin);
  }
  return margins;
}

// The listing with the time in each line's margin blanked: what it is
// without the option.
std::string WithoutLengths(std::string listing) {
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = std::min(listing.find('\n', at), listing.size());
    const std::size_t colon = listing.find(':', at);
    if (colon < std::min(at + 10, end)) {
      std::size_t first = colon, last = colon;
      while (first > at && listing[first - 1] != ' ') --first;
      while (last + 1 < end && listing[last + 1] != ' ') ++last;
      std::fill(listing.begin() + static_cast<long>(first), listing.begin() + static_cast<long>(last) + 1, ' ');
    }
    at = end + 1;
  }
  return listing;
}

TEST(SceneLengths, StandUnderTheNumberOrBeforeItWhereTheyFit) {
  ScratchDir dir;
  WriteFile("LEN.ASC", kScript);
  struct Case {
    const char* options;
    std::vector<std::string> margins;
  };
  const Case cases[] = {
      // Five lines a scene: under the number, but for the banner, whose
      // full-width line leaves no margin.
      {"", {"     2    ", "     0:07 ", "0:01 5    ", "     A BAN", "     4    ", "    10:00 ", "     3    ", "     0:06 ",
            "     1    ", "     0:02 "}},
      // One line a scene: before the number; ten minutes have no room there.
      {"--lines 1", {"0:07 2    ", "0:01 5    ", "     4    ", "0:06 3    ", "0:02 1    "}},
      // The rates of the command line: the words at half the pace.
      {"--lines 1 --wpm 75", {"0:07 2    ", "0:02 5    ", "     4    ", "0:11 3    ", "0:04 1    "}},
  };
  for (const Case& c : cases) {
    ProgramResult plain = RunProgram(std::string("--scene-sort LEN.ASC -o - ") + c.options);
    ProgramResult timed = RunProgram(std::string("--scene-sort LEN.ASC --scene-lengths -o - ") + c.options);
    ASSERT_EQ(timed.status, 0) << c.options << timed.err;
    EXPECT_EQ(Margins(timed.out), c.margins) << c.options << "\n" << timed.out;
    EXPECT_EQ(WithoutLengths(timed.out), plain.out) << c.options;
    EXPECT_EQ(timed.err, plain.err);
  }
}

TEST(SceneLengths, TheLineUnderOnTheNextPageIsNotUsed) {
  ScratchDir dir;
  // A scene line that ends the page: its length goes before the number,
  // and the line continued on the next page has none.
  WriteFile("PAGE.ASC", ".NL 7\r\n.PL 16\r\n.HE Heading\r\n.V# Only\r\n.A one two three four five\r\n.V more\r\n");
  ProgramResult r = RunProgram("--scene-sort PAGE.ASC --scene-lengths -o -");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Margins(r.out), (std::vector<std::string>{"0:02 1    ", "     1    "})) << r.out;
}

TEST(SceneLengths, Usage) {
  ScratchDir dir;
  WriteFile("LEN.ASC", kScript);
  ProgramResult other = RunProgram("--two-column LEN.ASC --scene-lengths -o -");
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("option --scene-lengths does not apply to --two-column"), std::string::npos)
      << other.err;
  ProgramResult pipe = RunProgram("--scene-sort /dev/stdin --scene-lengths -o - < /dev/null");
  EXPECT_EQ(pipe.status, 2);
  EXPECT_NE(pipe.err.find("--scene-lengths needs a SOURCE that is a file"), std::string::npos) << pipe.err;
}

} // namespace
