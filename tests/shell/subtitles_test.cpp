// The --subtitles mode: its output names and formats, the scene sort's file
// it does not take, and both formats read by a real parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// At 150 words a minute a word takes 0.4 s. The speaker's label and the "&" are not counted, so
// the first cue's 3 words last 1.2 s and the second's 7 last 2.8 s. The .TM 0:03 holds the first
// scene for three seconds, so the second cue starts at 3.0 and ends at 5.8.
const std::string kScript = ".V# Logo\r\n.A ANNCR: Fresh every morning.\r\n.TM 0:03\r\n\r\n"
                            ".V# Kitchen\r\n.A BAKER: We bake before you wake, salt & flour.\r\n";

TEST(SubtitlesRun, NamesFormatsAndStandardOutput) {
  ScratchDir dir;
  WriteFile("spot.asc", kScript);
  EXPECT_EQ(OutputOf("--subtitles spot.asc"), "");
  EXPECT_EQ(ReadFile("spot.srt"), "1\r\n00:00:00,000 --> 00:00:01,200\r\nFresh every morning.\r\n\r\n"
                                  "2\r\n00:00:03,000 --> 00:00:05,800\r\nWe bake before you wake, salt & flour.\r\n\r\n");
  // The output name's ending picks WebVTT, in either case. At 300 words a minute the first cue's 3
  // words would take 0.6 s but it is shown for a full second; the second takes 7 x 0.2 = 1.4 s.
  // Only this format escapes the "&".
  EXPECT_EQ(OutputOf("--subtitles spot.asc -o out.VTT --wpm 300"), "");
  EXPECT_EQ(ReadFile("out.VTT"), "WEBVTT\n\nscene-1-1\n00:00:00.000 --> 00:00:01.000\nFresh every morning.\n\n"
                                 "scene-2-1\n00:00:03.000 --> 00:00:04.400\nWe bake before you wake, salt &amp; flour.\n\n");
  ProgramResult r = RunProgram("--subtitles spot.asc -o - --format vtt");
  EXPECT_EQ(r.out.substr(0, 8), "WEBVTT\n\n");
  // With no -o, the format also sets the ending of the default name.
  r = RunProgram("--subtitles spot.asc --format=VTT");
  EXPECT_EQ(ReadFile("spot.vtt").substr(0, 6), "WEBVTT");
  // An explicit --format outranks the ending of the output name.
  r = RunProgram("--subtitles spot.asc -o x.vtt --format srt");
  EXPECT_EQ(ReadFile("x.vtt").substr(0, 3), "1\r\n");
  // A name ending in .pdf is still a subtitle file.
  r = RunProgram("--subtitles spot.asc -o x.pdf");
  EXPECT_EQ(ReadFile("x.pdf").substr(0, 3), "1\r\n");

  // The scene sort's NAME.SRT is not replaced by default, only when named.
  WriteFile("NATURE.ASC", kScript);
  WriteFile("NATURE.SRT", "sorted scenes\r\n");
  r = RunProgram("--subtitles NATURE.ASC");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "folioframe: NATURE.SRT is there and holds no subtitles (a scene sort?): name the output with -o\n");
  EXPECT_EQ(ReadFile("NATURE.SRT"), "sorted scenes\r\n");
  EXPECT_EQ(RunProgram("--subtitles NATURE.ASC -o NATURE.SRT").status, 0);
  EXPECT_EQ(ReadFile("NATURE.SRT").substr(0, 3), "1\r\n");
  // This run depends on the one before it, which left cues in NATURE.SRT; with the sorted scenes
  // still there it would end with status 1.
  EXPECT_EQ(RunProgram("--subtitles NATURE.ASC").status, 0); // now it holds subtitles

  // A music cue has no spoken words, so the run fails with status 1 and must not leave an empty
  // file behind.
  WriteFile("SILENT.ASC", ".V# Logo\r\n.A MUSIC: up\r\n.TM 0:05\r\n");
  r = RunProgram("--subtitles SILENT.ASC");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "folioframe: SILENT.ASC has no spoken AUDIO words: no subtitles written\n");
  EXPECT_FALSE(std::filesystem::exists("SILENT.SRT"));

  // Bad options end with status 2, apart from the status 1 of a run that could not produce its
  // output.
  for (const char* args : {"--subtitles spot.asc --format csv", "--times spot.asc --format vtt",
                           "--subtitles spot.asc --pdf", "--subtitles spot.asc --wpm 5"}) {
    r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("(try 'folioframe --help')"), std::string::npos) << args << r.err;
  }
}

// ffmpeg's subtitle readers take both files whole: as many events as cues,
// with their times and lines.
TEST(SubtitlesRun, FfmpegReadsBothFormats) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDir dir;
  for (const char* name : {"NATURE", "CAFE", "TRAINING"}) {
    WriteFile(std::string(name) + ".ASC",
              ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + name + ".ASC"));
    for (const char* extension : {".srt", ".vtt"}) {
      const std::string file = std::string(name) + extension;
      ASSERT_EQ(RunProgram(std::string("--subtitles ") + name + ".ASC -o " + file).status, 0);
      const std::string made = ReadFile(file);
      // The cues as written, as ffmpeg's ASS output gives them: the times in
      // centiseconds, the lines joined by \N.
      std::vector<std::string> expected;
      std::istringstream blocks(made);
      // Cutting the last digit truncates the milliseconds and does not round them; stoi drops the
      // hour's leading zero.
      auto clock = [](const std::string& t) { // "00:01:02,345" as "0:01:02.34"
        return std::to_string(std::stoi(t.substr(0, 2))) + t.substr(2, 6) + "." + t.substr(9, 2);
      };
      std::string event;
      for (std::string line; std::getline(blocks, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A clock is 12 characters and the arrow 5, so the end time starts at 17. The WEBVTT
        // heading and cue names come while event is empty and are passed over.
        if (const std::size_t arrow = line.find(" --> "); arrow == 12) {
          event = clock(line.substr(0, 12)) + "," + clock(line.substr(17, 12)) + ",Default,,0,0,0,,";
        } else if (line.empty()) {
          // A blank line closes a cue, the last one included, so the file must end with one. The
          // two characters cut are the final \N.
          if (!event.empty()) expected.push_back(event.substr(0, event.size() - 2));
          event.clear();
        } else if (!event.empty()) {
          event += line + "\\N";
        }
      }
      ASSERT_FALSE(expected.empty()) << file;
      const int status =
          std::system(("ffmpeg -nostdin -v error -i " + file + " -f ass - >read.ass 2>errors.txt").c_str());
      EXPECT_EQ(status, 0) << file << ReadFile("errors.txt");
      // Errors may be reported even with exit status 0, so the log, limited to errors by -v error,
      // must be empty as well.
      EXPECT_EQ(ReadFile("errors.txt"), "") << file;
      std::vector<std::string> read;
      std::istringstream in(ReadFile("read.ass"));
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The 12 characters dropped are the "Dialogue: 0," prefix, which leaves the start time
        // first, as in expected.
        if (line.rfind("Dialogue: 0,", 0) == 0) read.push_back(line.substr(12));
      }
      // The reader hands back plain characters, so the escapes of the WebVTT text are undone
      // before comparing.
      for (std::string& line : expected)
        for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}})
          for (std::size_t p; (p = line.find(from)) != std::string::npos;) line.replace(p, from.size(), to);
      EXPECT_EQ(read, expected) << file;
    }
  }
}

} // namespace
