// The split and the composer at once give the bytes of the split and then
// the composer: for scripts whose page settings all come before the body,
// and for those that change them later (the pages are composed again).
#include "formatter/two_column_job.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/system/fatal_error.h"
#include "support/expected_text.h"
#include "support/recording_events.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// The defaults matter when the split is abandoned: one after the other, the composer is then never
// started and its result stays "done".
struct JobRun {
  std::string output;
  formatter::SplitResult split = formatter::SplitResult::completed;
  formatter::ComposeResult compose = formatter::ComposeResult::done;
  std::vector<std::string> notices;
  bool workFilesLeft = false;
};

struct JobOptions {
  bool printer = false;
  int copies = 1;
  int startPage = 1;
  bool timed = false;
};

JobRun RunJob(const std::string& name, bool overlapped, const JobOptions& options) {
  JobRun run;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  RecordingEvents events;
  split.sourcePath = name;
  split.sourceName = name;
  output.printTo = DestinationOf(options.printer, false);
  output.copies = options.copies;
  output.startPage = options.startPage;
  output.skipping = options.startPage != 1;
  output.titleDoubleSpacing = true;
  output.timingMargin = options.timed;
  auto fromFirstPage = [](const formatter::ScriptSettings& script, formatter::OutputSettings& out) {
    if (out.startPage < script.firstPageNumber) out.startPage = script.firstPageNumber;
  };
  platform::TextReader source;
  source.DecodeInto(&settings.encoding);
  EXPECT_TRUE(source.Open(name));
  platform::TextWriter out;
  EXPECT_TRUE(out.Create(overlapped ? "OVERLAPPED.TWO" : "ONEBYONE.TWO"));
  {
    formatter::TwoColumnJob job(settings, split, output, scenes, events);
    if (options.timed) job.KeepTime(formatter::TimingOptions{});
    if (overlapped) {
      EXPECT_TRUE(out.CanRestart());
      const auto result = job.SplitAndCompose(source, out, fromFirstPage);
      run.split = result.split;
      run.compose = result.compose;
    } else {
      run.split = job.Split(source);
      if (run.split == formatter::SplitResult::completed) {
        fromFirstPage(settings, output);
        run.compose = job.Compose(out);
      }
    }
    run.workFilesLeft = job.HasWorkFiles() && run.split == formatter::SplitResult::abandoned;
  }
  out.Close();
  run.output = ReadFile(overlapped ? "OVERLAPPED.TWO" : "ONEBYONE.TWO");
  run.notices = events.notices;
  return run;
}

// Where two outputs first differ (they run to megabytes: no full diff).
std::string FirstDifference(const std::string& a, const std::string& b) {
  // For "abc" and "abd" this stops at byte 2. If one text is the start of the other, it stops at
  // the shorter length, where substr still gives a valid empty string.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  if (at == a.size() && at == b.size()) return "";
  return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ": \"" + a.substr(at, 40) + "\" against \"" + b.substr(at, 40) + "\"";
}

void ExpectSameRuns(const std::string& label, const std::string& name, const JobOptions& options = {}) {
  // The run one after the other is the reference. Only agreement is checked, so two runs that fail
  // alike pass.
  const JobRun one = RunJob(name, false, options);
  const JobRun both = RunJob(name, true, options);
  EXPECT_EQ(FirstDifference(both.output, one.output), "") << label;
  EXPECT_EQ(both.split, one.split) << label;
  EXPECT_EQ(both.compose, one.compose) << label;
  EXPECT_EQ(both.notices, one.notices) << label;
  EXPECT_FALSE(both.workFilesLeft) << label;
}

// Each round is a paragraph of its own with a scene, an audio line and a closing empty line. The
// number in both texts makes a lost or repeated paragraph show up.
std::string Lines(int count, const std::string& text) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += ".V# " + text + " " + std::to_string(i) + "\r\n.A " + text + " words and more words " +
             std::to_string(i) + "\r\n\r\n";
  return lines;
}

TEST(TwoColumnJob, SplitAndComposeAtOnceGiveTheBytesOfOneAfterTheOther) {
  ScratchDir dir;
  FixedOutputDate date; // the examples' .HD headings
  for (const char* example : {"NATURE.ASC", "SPOT30.ASC", "TRAINING.ASC", "CAFE.ASC"}) {
    WriteFile(example, ReadFile(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/" + example));
    ExpectSameRuns(example, example);
    ExpectSameRuns(std::string(example) + " printer, 2 copies, from page 2", example,
                   {.printer = true, .copies = 2, .startPage = 2});
  }
  // Long enough that the composer catches up with the split and waits.
  const std::string body = Lines(20000, "Scene");
  struct Case {
    const char* label;
    std::string script;
  } cases[] = {
      {"settings before the body", ".HE Heading\r\n.TL1 TITLE\r\n.PN 3\r\n" + body},
      {"a heading changed in the body", ".HE First\r\n" + body + ".HE Second\r\n.V last\r\n"},
      {"page length and first page in the body", body + ".PL 40\r\n.PN 5\r\n"},
      {"column width in the body", Lines(10, "x") + ".CW 25\r\n" + Lines(10, "y")},
      {"lines per page too many for the page", ".PL 20\r\n.NL 19\r\n" + body},
      {"no body", ".HE Only a heading\r\n"},
      {"empty", ""},
      {"a chain to a missing file", ".V first\r\n.FI NOSUCH.ASC\r\n"},
      {"a chained UTF-8 file after an ASCII one", ".V plain\r\n.FI CAFE.ASC\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile("CASE.ASC", c.script);
    ExpectSameRuns(c.label, "CASE.ASC");
  }
}

// The margin's times of every scene stand again on a second copy: the
// scenes beyond the first few thousand wait in an unlinked file between the
// copies, or in memory where no such file can be made.
TEST(TwoColumnJob, EveryCopyOfALongTimedScriptCarriesTheSameTimes) {
  ScratchDir dir;
  WriteFile("LONG.ASC", Lines(3 * 4096 + 100, "Scene"));
  const JobOptions twoCopies{.printer = true, .copies = 2, .timed = true};
  const JobRun run = RunJob("LONG.ASC", true, twoCopies);
  ASSERT_EQ(run.output.size() % 2, 0u);
  const std::string first = run.output.substr(0, run.output.size() / 2);
  EXPECT_EQ(FirstDifference(run.output.substr(run.output.size() / 2), first), "");
  EXPECT_NE(first.find("Running time "), std::string::npos);
  // The last scene's start, under its number: 12,387 scenes of 6 words at
  // 150 a minute before it, 2.4 s each.
  EXPECT_NE(first.find("  8:15:29 "), std::string::npos);
  EXPECT_NE(first.find("Running time 8:15:31"), std::string::npos);
  {
    ScopedEnv noTemporaryFolder("TMPDIR", "/nonexistent/folder");
    const JobRun inMemory = RunJob("LONG.ASC", true, twoCopies);
    EXPECT_EQ(FirstDifference(inMemory.output, run.output), "");
  }
}

// A work file that cannot grow (files are limited to 300 KB here) fails the
// run with the program's own error, the composer waiting on it or not, and
// nothing is left running or pointing at what is gone.
int SplitAndComposeWithSmallFiles() {
  // The signal's default action would kill the process. Ignored, it lets the write fail with an
  // error the program can report.
  std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit is lowered as well and cannot be raised again without privilege, so this
  // belongs in a process of its own.
  const rlimit limit{300000, 300000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  split.sourcePath = "BIG.ASC";
  platform::TextReader source;
  platform::TextWriter out;
  if (!source.Open("BIG.ASC") || !out.Create("BIG.TWO")) return 2;
  auto nothing = [](const formatter::ScriptSettings&, formatter::OutputSettings&) {};
  try {
    // Declared inside the try, so the job is destroyed before the handler returns.
    formatter::TwoColumnJob job(settings, split, output, scenes, formatter::SilentEvents());
    job.SplitAndCompose(source, out, nothing);
  } catch (const platform::FatalError&) {
    return 0;
  }
  // Each ending has its own code: 0 for the expected error, 2 for files that did not open, 3 for a
  // run that wrongly succeeded.
  return 3;
}

TEST(TwoColumnJobDeathTest, AWorkFileThatCannotGrowFailsTheRunCleanly) {
  ScratchDir dir;
  // Written before the child sets its limit, as the script itself is about a megabyte.
  WriteFile("BIG.ASC", Lines(20000, "Scene"));
  // The child ends through _Exit, which runs no exit handlers or static destructors.
  EXPECT_EXIT(std::_Exit(SplitAndComposeWithSmallFiles()), testing::ExitedWithCode(0), "");
}

} // namespace
