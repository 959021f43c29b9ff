// The timing report of the batch mode, and the timing lines left out of
// every other output.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// A :30 spot that reads too long: scene 1 holds its logo 5 s (3 words take
// 1.2 s); scene 2's 30 words take 12 s, the sting after them exactly 3 s;
// scene 3's packshot waits 0:18 for 4 words. 5 + 15 + 18 = 38 s.
const std::string kSpot = ".TT 0:30\r\n.SN 4\r\n"
                          ".V# Logo, \"Fresh\", on black\r\n.A ANNCR (V.O.): Fresh every morning.\r\n.TM 0:05\r\n\r\n"
                          ".V# Kitchen, _dawn_\r\n.A BAKER: "
                          "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                          "fifteen sixteen seventeen eighteen nineteen twenty a b c d e f g h i j\r\n\r\n"
                          ".V Sting\r\n.A MUSIC: sting\r\n.TM =0:03\r\n\r\n"
                          ".V# Packshot\r\n.A ANNCR: Baked before you wake.\r\n.TM 0:18\r\n";

TEST(Times, ReportsEachSceneAndTheTargetInEveryFormat) {
  ScratchDir dir;
  WriteFile("SPOT.ASC", kSpot);
  // The .SN 4 line makes the first scene number 4. A start is the sum of the lengths before it, so
  // scene 6 starts at 5 + 15 = 20 s. Speaker names and the MUSIC line add no words: 3 + 30 + 4 =
  // 37. Fixed adds up the .TM times alone: 5 + 3 + 18 = 26 s.
  EXPECT_EQ(OutputOf("--times SPOT.ASC"), "Scene    Start   Length  Words    Fixed  First VIDEO line\n"
                      "    4     0:00     0:05      3     0:05  Logo, \"Fresh\", on black\n"
                      "    5     0:05     0:15     30     0:03  Kitchen, dawn\n"
                      "    6     0:20     0:18      4     0:18  Packshot\n"
                      "Total              0:38     37     0:26\n"
                      "\n"
                      "Total 0:38, target 0:30: 0:08 over\n"
                      "Read at 150 words and 300 characters a minute.\n");

  // The options may follow the source, and the format may be joined to its option by an equals
  // sign. Only a field with a comma or a quote in it is quoted, with inner quotes doubled, so
  // Packshot stays bare. Lines end in CR LF here, unlike the table's.
  EXPECT_EQ(OutputOf("SPOT.ASC --times --format=csv"), "scene,start,length,words,characters,fixed,first_video_line\r\n"
                     "4,0:00:00,0:00:05,3,0,0:00:05,\"Logo, \"\"Fresh\"\", on black\"\r\n"
                     "5,0:00:05,0:00:15,30,0,0:00:03,\"Kitchen, dawn\"\r\n"
                     "6,0:00:20,0:00:18,4,0,0:00:18,Packshot\r\n"
                     "total,,0:00:38,37,0,,\r\n"
                     "target,,0:00:30,,,,\r\n");

  const std::string json = OutputOf("--times SPOT.ASC --format JSON");
  // Times come both as text and in milliseconds. The last part includes the closing brace, so it
  // also checks that the difference ends the report.
  for (const char* part : {"\"source\": \"SPOT.ASC\"",
                           "{\"scene\": 4, \"start\": \"0:00\", \"startMs\": 0, \"length\": \"0:05\", \"lengthMs\": 5000, "
                           "\"words\": 3, \"characters\": 0, \"fixed\": \"0:05\", \"fixedMs\": 5000, "
                           "\"firstVideoLine\": \"Logo, \\\"Fresh\\\", on black\"},",
                           "\"total\": \"0:38\", \"totalMs\": 38000,", "\"target\": \"0:30\", \"targetMs\": 30000,",
                           "\"difference\": \"0:08 over\", \"differenceMs\": 8000\n}\n"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST(Times, RatesWarningsAndUsage) {
  ScratchDir dir;
  // Neither the speaker's name before the full-width colon nor the control character counts as
  // read text. Counting the name would make 6 characters, or 2400 ms. The malformed .TM only warns
  // and adds no time.
  WriteFile("JP.ASC", ".CM 150\r\n.V# 店\r\n.A 店長：毎朝六時\x01\r\n.TM 0:1\r\n");
  ProgramResult r = RunProgram("--times JP.ASC --format json");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "folioframe: JP.ASC line 4: .TM needs a time such as 0:05 or =0:05, not \"0:1\"\n");
  EXPECT_NE(r.out.find("\"charactersPerMinute\": 150,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"lengthMs\": 1600"), std::string::npos) << r.out; // 4 characters at 150
  // The command line's rate wins over the script's .CM 150.
  ProgramResult faster = RunProgram("--times JP.ASC --cpm 600");
  EXPECT_NE(faster.out.find("Read at 150 words and 600 characters a minute."), std::string::npos) << faster.out;

  WriteFile("CTRL.ASC", ".V# tab\x01 \\ \"q\"\r\n");
  EXPECT_NE(RunProgram("--times CTRL.ASC --format json").out.find("\"firstVideoLine\": \"tab\\u0001 \\\\ \\\"q\\\"\""),
            std::string::npos);

  // The scene before the chain could be timed, but a failed chain must leave standard output
  // empty, so that no partial report passes for a whole one.
  WriteFile("CHAIN.ASC", ".V# a\r\n.CH NOPE.ASC\r\n");
  ProgramResult chain = RunProgram("--times CHAIN.ASC");
  EXPECT_EQ(chain.status, 1);
  EXPECT_EQ(chain.out, "");
  EXPECT_EQ(chain.err, "folioframe: I can't find NOPE.ASC to chain.\n");

  // JP.ASC reports with status 0 above, so the refusals here come from the arguments. Status 2
  // marks wrong usage; a source that can't be found gives 1.
  for (const char* args : {"--times JP.ASC --wpm 5", "--times JP.ASC --cpm 3001", "--times JP.ASC --format xml",
                           "--prompter JP.ASC --wpm 150", "--times JP.ASC -o out.txt", "--times"}) {
    ProgramResult bad = RunProgram(args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.out, "") << args;
  }
  EXPECT_EQ(RunProgram("--times missing.asc").status, 1);
}

// The prompter, the scene sort and the two-column script give the same bytes
// with the timing lines as without them.
TEST(Times, TimingLinesLeaveEveryOutputAsWithoutThem) {
  ScratchDir dir;
  const std::string plain = ".V# Logo\r\n.A NARRATOR: one two\r\nthree four\r\n\r\n.V# Wide\r\n.A MUSIC: up\r\n";
  // The .CM line splits a speech between two of its text lines, which must still join as they do
  // in the plain script. The last line tries a command in lower case.
  const std::string timed = ".TT 0:30\r\n.WM 140\r\n.V# Logo\r\n.A NARRATOR: one two\r\n.TM 0:05\r\n.CM 250\r\n"
                            "three four\r\n\r\n.TM =0:02\r\n.V# Wide\r\n.A MUSIC: up\r\n.tm 1\r\n";
  WriteFile("PLAIN.ASC", plain);
  WriteFile("TIMED.ASC", timed);
  for (const char* mode : {"--two-column", "--prompter", "--scene-sort", "--prompter --across-perfs no"}) {
    const ProgramResult without = RunProgram(std::string(mode) + " PLAIN.ASC -o -");
    const ProgramResult with = RunProgram(std::string(mode) + " TIMED.ASC -o -");
    EXPECT_EQ(with.status, 0) << mode << with.err;
    EXPECT_EQ(with.out, without.out) << mode;
  }
}

// The scenes whose length changed since an earlier version, the new one
// chaining to a second file where an edit lengthens scene 2; a scene put
// in front renumbers the others without changing them.
TEST(Times, RevisedFromListsTheScenesWhoseLengthChanged) {
  ScratchDir dir;
  WriteFile("OLD.ASC", kSpot);
  WriteFile("NEW.ASC", ".TT 0:30\r\n.SN 3\r\n.V# Opening\r\n.A ANNCR: Hello there.\r\n\r\n"
                       ".CH PART2.ASC\r\n");
  // Cutting from the first scene drops .TT and .SN, so the numbering runs on from NEW.ASC: Opening
  // is 3 and the logo is still 4.
  std::string rest = kSpot.substr(kSpot.find(".V# Logo"));
  // The 26 letters replace only "a b c d"; the old "e" to "j" stay behind them. Scene 5 now has 20
  // + 26 + 6 = 52 words, which take 20.8 s; with the sting's 3 s that is 23.8 s, shown as 0:24.
  rest.replace(rest.find("a b c d"), 7, "a b c d e f g h i j k l m n o p q r s t u v w x y z");
  WriteFile("PART2.ASC", rest);
  const std::string changed = OutputOf("--times NEW.ASC --revised-from OLD.ASC");
  const std::size_t list = changed.find("\nScenes whose length changed since OLD.ASC:\n");
  ASSERT_NE(list, std::string::npos) << changed;
  // The comparison runs to the end of the output, so a row for Logo or Packshot would fail it:
  // their starts moved, but their lengths did not.
  EXPECT_EQ(changed.substr(list + 1), "Scenes whose length changed since OLD.ASC:\n"
                                    "  Was   Length    Now   Length  First VIDEO line\n"
                                    "  new               3     0:01  Opening\n"
                                    "    5     0:15      5     0:24  Kitchen, dawn\n");
  const std::string same = RunProgram("--times OLD.ASC --revised-from OLD.ASC").out;
  EXPECT_NE(same.find("\n\nScenes whose length changed since OLD.ASC: none\n"), std::string::npos) << same;
  // The list of changes is refused with CSV as wrong usage, while a missing earlier version is a
  // file error, even though the new script can be read.
  EXPECT_EQ(RunProgram("--times NEW.ASC --revised-from OLD.ASC --format csv").status, 2);
  EXPECT_EQ(RunProgram("--times NEW.ASC --revised-from GONE.ASC").status, 1);
}

} // namespace
