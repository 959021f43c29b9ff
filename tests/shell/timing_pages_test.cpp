// The timing margin of two-column pages (--timing): each scene's start and
// length under its number, the running time after the last line, on every
// destination; nothing else on the pages moves.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

void CopyExample(const std::string& name) {
  WriteFile(name, ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsTime(const std::string& text) {
  return !text.empty() && text.find_first_not_of("+0123456789:") == std::string::npos &&
         text.find(':') != std::string::npos;
}

// The scene numbers and times of the margin (the ten columns before the
// text), line by line, and the running-time line.
std::vector<std::string> Margin(const std::string& pages) {
  std::vector<std::string> margin;
  for (const std::string& line : Lines(pages)) {
    if (line.find("Running time") != std::string::npos) margin.push_back(Trimmed(line));
    else if (const std::string left = Trimmed(line.substr(0, 10));
             !left.empty() && left.find_first_not_of("+0123456789:") == std::string::npos)
      margin.push_back(left);
  }
  return margin;
}

// The pages with the margin's times and the running time blanked: the
// pages without --timing.
std::string WithoutTimes(const std::string& pages) {
  std::string out;
  std::size_t at = 0;
  while (at < pages.size()) {
    std::size_t end = pages.find('\n', at);
    end = end == std::string::npos ? pages.size() : end + 1;
    std::string line = pages.substr(at, end - at);
    if (line.find("Running time") != std::string::npos) {
      line.erase(0, line.find_first_of("\r\n"));
    } else if (line.size() >= 10 && IsTime(Trimmed(line.substr(0, 10)))) {
      line.replace(0, 10, std::string(10, ' '));
      // A line the times had to themselves was written with no text.
      if (Trimmed(line.substr(0, line.find_first_of("\r\n"))).empty())
        line.erase(0, line.find_first_of("\r\n"));
    }
    out += line;
    at = end;
  }
  return out;
}

// A :30 spot that reads too long: scene 4 holds its logo 5 s; scene 5's 30
// words take 12 s and the sting after them exactly 3 s; scene 6 waits 0:18
// for 4 words. 5 + 15 + 18 = 38 s.
const std::string kSpot = ".TT 0:30\r\n.SN 4\r\n"
                          ".V# Logo on black\r\n.A ANNCR (V.O.): Fresh every morning.\r\n.TM 0:05\r\n\r\n"
                          ".V# Kitchen, _dawn_\r\n.A BAKER: "
                          "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                          "fifteen sixteen seventeen eighteen nineteen twenty a b c d e f g h i j\r\n\r\n"
                          ".V Sting\r\n.A MUSIC: sting\r\n.TM =0:03\r\n\r\n"
                          ".V# Packshot\r\n.A ANNCR: Baked before you wake.\r\n.TM 0:18\r\n";

TEST(TimingPages, TheExamplesMarginsHoldTheirHandCountedTimes) {
  ScratchDir dir;
  FixedOutputDate date;
  // 150 words a minute, 300 characters: NATURE's scenes read 12, 44 and 28
  // words (4.8 s, 17.6 s, 11.2 s); TRAINING's 13, 47 and 13; SPOT30's 8 and
  // 19; CAFE's 12 words, then 11 words and 21 Japanese characters (4.4 s +
  // 4.2 s). A start rounds the time before it: NATURE's scene 3 starts at
  // 22.4 s.
  struct Case {
    const char* name;
    std::vector<std::string> margin;
  };
  const std::vector<Case> cases = {
      {"NATURE.ASC",
       {"1", "0:00", "+0:05", "2", "0:05", "+0:18", "3", "0:22", "+0:11", "Running time 0:34"}},
      {"TRAINING.ASC",
       {"1", "0:00", "+0:05", "2", "0:05", "+0:19", "3", "0:24", "+0:05", "Running time 0:29"}},
      {"SPOT30.ASC", {"1", "0:00", "+0:03", "2", "0:03", "+0:08", "Running time 0:11"}},
      {"CAFE.ASC", {"1", "0:00", "+0:05", "2", "0:05", "+0:09", "Running time 0:13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyExample(c.name);
    const ProgramResult timed = RunProgram(std::string("--two-column ") + c.name + " --timing -o -");
    ASSERT_EQ(timed.status, 0) << timed.err;
    EXPECT_EQ(Margin(timed.out), c.margin);
    const ProgramResult plain = RunProgram(std::string("--two-column ") + c.name + " -o -");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(WithoutTimes(timed.out), plain.out);
  }
}

TEST(TimingPages, FixedTimesAndTheTargetOnEveryDestination) {
  ScratchDir dir;
  WriteFile("SPOT.ASC", kSpot);
  const std::vector<std::string> margin = {"4", "0:00", "+0:05", "5", "0:05", "+0:15",
                                           "6", "0:20", "+0:18", "Running time 0:38, target 0:30: 0:08 over"};
  for (const char* destination : {"-o -", "--printer -o -", "-o SPOT.TWO"}) {
    SCOPED_TRACE(destination);
    const ProgramResult timed = RunProgram(std::string("--two-column SPOT.ASC --timing ") + destination);
    ASSERT_EQ(timed.status, 0) << timed.err;
    const std::string pages = timed.out.empty() ? ReadFile("SPOT.TWO") : timed.out;
    // A printer's underlines are struck over their line after a CR.
    std::string shown;
    for (const std::string& line : Lines(pages)) shown += line.substr(0, line.find('\r')) + "\n";
    EXPECT_EQ(Margin(shown), margin);
  }

  // Under the target, on it; the rates of the command line count (at 300
  // words a minute scene 5 reads 6 s: 5 + 9 + 18 = 32 s).
  struct Case {
    const char* args;
    std::string running;
  };
  WriteFile("LONG.ASC", std::string(".TT 1:00\r\n") + kSpot.substr(10));
  WriteFile("ONTIME.ASC", std::string(".TT 0:32\r\n") + kSpot.substr(10));
  for (const Case& c : {Case{"LONG.ASC", "Running time 0:38, target 1:00: 0:22 under"},
                        Case{"ONTIME.ASC --wpm 300", "Running time 0:32, target 0:32: on time"}}) {
    SCOPED_TRACE(c.args);
    const ProgramResult timed = RunProgram(std::string("--two-column --timing -o - ") + c.args);
    ASSERT_EQ(timed.status, 0) << timed.err;
    EXPECT_EQ(Margin(timed.out).back(), c.running);
  }
}

// The times stay on the page of their scene number, in order, where the
// lines under it do not take them: the page ends (a .NP), or a full-width
// line comes first. Past an hour they end a blank short of the text.
TEST(TimingPages, TimesWithoutRoomUnderTheNumberTakeLinesOfTheirOwn) {
  ScratchDir dir;
  WriteFile("EDGE.ASC", ".V# Logo\r\n.A One two three.\r\n.TM 1:00:00\r\n.NP\r\n"
                        ".V# Title card\r\n.W FULL WIDTH CAPTION\r\n\r\n.V Close\r\n.A Four five.\r\n");
  const ProgramResult timed = RunProgram("--two-column EDGE.ASC --timing -o -");
  ASSERT_EQ(timed.status, 0) << timed.err;
  const std::vector<std::string> lines = Lines(timed.out);
  auto at = [&](const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
  };
  const std::size_t logo = at("Logo");
  ASSERT_LT(logo + 2, lines.size());
  EXPECT_EQ(lines[logo + 1], "     0:00 ");
  EXPECT_EQ(lines[logo + 2], " +1:00:00 ");
  EXPECT_EQ(at("1:00:00"), logo + 2);
  EXPECT_GE(at("Title card"), 66u); // page 2
  EXPECT_EQ(lines[at("Title card") + 1].substr(0, 10), "  1:00:00 ");
  EXPECT_EQ(lines[at("Title card") + 2].substr(0, 10), "    +0:01 ");
  EXPECT_EQ(at("FULL WIDTH"), at("Title card") + 3);
  EXPECT_NE(at("Running time 1:00:01"), lines.size());
}

// The margin times the scenes the pages number. In a UTF-8 script a column
// switch followed at once by a letter of more than one byte has no text, so
// the scene marker after it opens scene 2; the report counts it so too.
TEST(TimingPages, ScenesAfterASwitchWithAMultiByteLetterAreTheScenesOfThePages) {
  ScratchDir dir;
  WriteFile("UTF.ASC", ".V# Opening\r\n.A One two three four five.\r\n\r\n.V\xc3\xb1\r\n"
                       ".A# Six seven eight nine ten eleven twelve thirteen fourteen fifteen.\r\n");
  const ProgramResult timed = RunProgram("--two-column UTF.ASC --timing -o -");
  ASSERT_EQ(timed.status, 0) << timed.err;
  EXPECT_EQ(Margin(timed.out),
            (std::vector<std::string>{"1", "0:00", "+0:02", "2", "0:02", "+0:04", "Running time 0:06"}));
  const ProgramResult report = RunProgram("--times UTF.ASC --format csv");
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\n2,0:00:02,0:00:04,10,0,"), std::string::npos) << report.out;
}

TEST(TimingPages, UsageAndSourcesReadOnce) {
  ScratchDir dir;
  WriteFile("SPOT.ASC", kSpot);
  ProgramResult other = RunProgram("--prompter SPOT.ASC --timing -o -");
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("option --timing does not apply to --prompter"), std::string::npos) << other.err;
  ProgramResult pipe = RunProgram("--two-column /dev/stdin --timing -o - < /dev/null"); // a device
  EXPECT_EQ(pipe.status, 2);
  EXPECT_NE(pipe.err.find("--timing needs a SOURCE that is a file"), std::string::npos) << pipe.err;
}

} // namespace
