// The batch mode, run as users run it: the built program in a scratch
// directory, its output files, messages and exit status.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// Small, and free of warnings: --check prints nothing for it and exits with 0. Tests that want an
// empty standard error or a clean run depend on that, so a dot command added here must not cause a
// warning.
const std::string kScript = ".PL 14\r\n.V# Picture\r\n.A Words\r\n";

// A script of about `bytes` bytes, long enough to be caught in the middle.
std::string LongScript(std::size_t bytes) {
  std::string script;
  // Whole scenes are added until the size is reached, so the result can be up to one scene longer
  // than asked. It ends with a complete line, which lets a caller append another dot command such
  // as .CH.
  for (int scene = 1; script.size() < bytes; ++scene)
    script += ".V# Scene " + std::to_string(scene) +
              ": the valley at dawn.\r\n.A NARRATOR: Every river begins small.\r\n";
  return script;
}

// Work files are told by a name that begins with '!'. Tests that compare the full directory
// listing catch a leftover one without this helper.
bool AnyWorkFile(const ScratchDir& dir) {
  for (const std::string& name : dir.Files())
    if (name[0] == '!') return true;
  return false;
}

// The program run with `args` and its standard output appended to `file`.
ProgramResult RunAppendingTo(const std::string& args, const std::string& file) {
  // The shell opens the file, so the program gets a descriptor and never sees the name. Nothing is
  // quoted here: args and file must be free of characters that the shell would interpret, apart
  // from those meant for it.
  const std::string command =
      std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe " + args + " >>" + file + " 2>stderr.txt";
  const int raw = std::system(command.c_str());
  // A death by signal becomes 128 plus the signal number, the way shells report it, so callers
  // compare one number in both cases. The output field stays empty because the output went into
  // the file.
  ProgramResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), "", ReadFile("stderr.txt")};
  // Removed before the caller looks at the directory, or it would turn up in the listings that
  // tests compare.
  std::remove("stderr.txt");
  return result;
}

TEST(Batch, WritesTheDefaultOutputOrStandardOutput) {
  ScratchDir dir;
  WriteFile("show.asc", kScript);
  // This run supplies the expected bytes. The runs into files are compared with it, so the output
  // may not depend on where it goes.
  ProgramResult toStdout = RunProgram("--two-column show.asc -o -");
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  // Without this, two empty outputs would count as equal further down.
  EXPECT_NE(toStdout.out.find("Picture"), std::string::npos);
  ProgramResult toFile = RunProgram("--two-column show.asc");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  // The default name keeps the source's case.
  EXPECT_EQ(ReadFile("show.two"), toStdout.out);
  // Comparing the whole listing also shows that no work file was left behind.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"show.asc", "show.two"}));
  // The source is found in any case, but an output in another case is
  // another file: the earlier one stays as it was.
  WriteFile("show.two", "earlier");
  // The default name follows the source as typed, not as stored: SHOW.ASC finds show.asc but
  // writes SHOW.TWO. The test needs a file system that tells upper from lower case, since
  // otherwise SHOW.TWO would be the earlier show.two.
  const std::pair<const char*, const char*> others[] = {
      {"--two-column=SHOW.ASC", "SHOW.TWO"},
      {"--two-column show.asc -o Show.Two", "Show.Two"},
  };
  for (const auto& [args, written] : others) {
    ProgramResult again = RunProgram(args);
    EXPECT_EQ(again.status, 0) << args << ": " << again.err;
    EXPECT_EQ(ReadFile(written), toStdout.out) << args;
    EXPECT_EQ(ReadFile("show.two"), "earlier") << args;
    std::remove(written);
  }
}

TEST(Batch, PrinterBytesWithCopies) {
  ScratchDir dir;
  WriteFile("s.asc", ".PR1 27 69\r\n.V x\r\n");
  ProgramResult r = RunProgram("--two-column s.asc --printer --copies 2 -o -");
  EXPECT_EQ(r.status, 0) << r.err;
  // The bytes 27 and 69 from .PR1 are ESC and E, and they come before any text. The literal is in
  // two pieces because a \x escape takes every hex digit that follows, so "\x1BE" would be read as
  // one number.
  EXPECT_EQ(r.out.substr(0, 2), "\x1B"
                                "E");
  std::size_t feeds = 0;
  // A page ends with a carriage return and a form feed. The script fills one page, so two copies
  // give two of them. The step past each match keeps it from being found again.
  for (std::size_t at = 0; (at = r.out.find("\r\f", at)) != std::string::npos; ++at)
    ++feeds;
  EXPECT_EQ(feeds, 2u);
}

// An output may be replaced only by a run that succeeds. The cases fail at different points: some
// settings contradict each other from the start, while the missing chain file is met after a line
// of picture has already been read.
TEST(Batch, AnEarlierOutputSurvivesAFailedRun) {
  ScratchDir dir;
  WriteFile("OUT.TWO", "earlier");
  struct {
    const char* name;
    std::string script;
    std::string args;
    std::string message;
  } cases[] = {
      {"chain to a missing file", ".V x\r\n.CH nope.asc\r\n", "", "I can't find NOPE.ASC to chain."},
      {"page length warning", ".PL 60\r\n.NL 55\r\n.V x\r\n", "",
       "You're currently set for 55 lines per page and a page length of 60 lines."},
      {"start page beyond the last page", kScript, "--start-page 5", "nothing was printed"},
      {"stop before start", kScript, "--start-page 3 --stop-page 2",
       "You're set to STOP printing before you START!"},
      {"stop before the first page number", ".PN 9\r\n" + kScript, "--stop-page 3",
       "You're set to STOP printing before your first page number!"},
  };
  for (const auto& c : cases) {
    // The script is replaced for each case, while OUT.TWO stays from before the loop, so damage
    // done by one case would show in the later ones too.
    WriteFile("s.asc", c.script);
    ProgramResult r = RunProgram("--two-column s.asc -o OUT.TWO " + c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // The old bytes must still be there: a run that emptied the file first and then failed would
    // be caught here.
    EXPECT_EQ(ReadFile("OUT.TWO"), "earlier") << c.name;
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"OUT.TWO", "s.asc"})) << c.name;
  }
}

// A comparison of names would miss the link and the redirected standard output, so what counts is
// whether both are the same file. The source is typed in small letters and found as SCRIPT.ASC,
// which the check has to allow for as well.
TEST(Batch, RefusesTheSourceAsOutput) {
  ScratchDir dir;
  WriteFile("SCRIPT.ASC", kScript);
  ::symlink("SCRIPT.ASC", "link.asc");
  for (const char* output : {"SCRIPT.ASC", "./SCRIPT.ASC", "link.asc", "-"}) {
    // Standard output appended to the source would grow it while it is read.
    const std::string args = std::string("--two-column script.asc -o ") + output;
    ProgramResult r = output[0] == '-' ? RunAppendingTo(args, "SCRIPT.ASC") : RunProgram(args);
    // Status 2, as for a usage error, and not the 1 of a run that failed.
    EXPECT_EQ(r.status, 2) << output;
    EXPECT_NE(r.err.find("You can't overwrite your source file!"), std::string::npos);
    EXPECT_EQ(ReadFile("SCRIPT.ASC"), kScript);
  }
  // The same name in another case is another file.
  ProgramResult other = RunProgram("--two-column SCRIPT.ASC -o script.asc");
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(ReadFile("SCRIPT.ASC"), kScript);
  // Listings are compared in byte order, where capitals come before small letters, so SCRIPT.ASC
  // stands first and script.asc last.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"SCRIPT.ASC", "link.asc", "script.asc"}));
}

// A chained file is a part of the script as the first one is: no output may
// replace it, also when the output has been written for a while before the
// chain is met. Chain names match the file on disk in any case.
TEST(Batch, RefusesEveryFileOfTheChainAsOutput) {
  ScratchDir dir;
  // A little over 1 MiB comes before the chain command, which puts the refusal late in the run.
  // LongScript ends with a full line, so .CH starts a line of its own.
  const std::string part1 = LongScript(1 << 20) + ".CH PART2.ASC\r\n";
  const std::string part2 = ".V# two\r\n.A words\r\n.CH PART3.ASC\r\n";
  const std::string part3 = ".V# three\r\n";
  WriteFile("PART1.ASC", part1);
  WriteFile("PART2.ASC", part2);
  WriteFile("part3.asc", part3);
  ::symlink("PART2.ASC", "link.asc");
  // This one listing holds after every refused case: no file is added, none is lost, and the link
  // is still there.
  const std::vector<std::string> files{"PART1.ASC", "PART2.ASC", "link.asc", "part3.asc"};
  // The first name goes to -o, the second is the one the message tells. The message uses the chain
  // command's name in capitals, so part3.asc is told as PART3.ASC, and link.asc as the PART2.ASC
  // it leads to. PART3 is reached through PART2 alone, so the check has to go along the whole
  // chain.
  const std::pair<const char*, const char*> outputs[] = {
      {"PART2.ASC", "PART2.ASC"},
      {"part3.asc", "PART3.ASC"},
      {"link.asc", "PART2.ASC"},
      {"-", "PART3.ASC"}, // appended to part3.asc
  };
  // All three kinds of output read chained files, so each has to refuse in the same way.
  for (const char* mode : {"--two-column", "--prompter", "--scene-sort"}) {
    for (const auto& [output, named] : outputs) {
      const std::string args = std::string(mode) + " PART1.ASC -o " + output;
      ProgramResult r = output[0] == '-' ? RunAppendingTo(args, "part3.asc") : RunProgram(args);
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_NE(r.err.find(std::string("You can't overwrite ") + named + ": your script chains to it!"),
                std::string::npos)
          << args << ": " << r.err;
      EXPECT_EQ(ReadFile("PART2.ASC"), part2) << args;
      EXPECT_EQ(ReadFile("part3.asc"), part3) << args;
      EXPECT_EQ(dir.Files(), files) << args;
    }
  }
  // Any other output of the chain is made as before.
  ProgramResult fine = RunProgram("--two-column PART1.ASC -o OUT.TWO");
  EXPECT_EQ(fine.status, 0) << fine.err;
  // "three" stands in the last part alone, so finding it shows that the chain was followed to its
  // end.
  EXPECT_NE(ReadFile("OUT.TWO").find("three"), std::string::npos);
}

// An OUTPUT is the file named, with its links followed; a name ending in "/"
// is a folder; nothing is made under /dev.
TEST(Batch, WritesWhereTheOutputNameLeads) {
  ScratchDir dir;
  WriteFile("s.asc", kScript);
  ::mkdir("folder", 0755);
  ::mkdir("sub", 0755);
  ::symlink("sub/new.two", "dangling");
  // The process number keeps the name apart from real devices and from other test runs at the same
  // time.
  const std::string missingDevice = "/dev/folioframe-no-such-printer-" + std::to_string(::getpid());
  ::symlink(missingDevice.c_str(), "to-device");
  const std::string expected = RunProgram("--two-column s.asc -o -").out;
  // The three good cases differ in how they name the target: a folder, a folder with a doubled
  // slash, and a link whose target does not exist yet. For a refused case written is nullptr and
  // the message is what counts.
  const struct {
    std::string args;
    int status;
    const char* written; // the file made, or nullptr
    std::string message;
  } cases[] = {
      {"-o folder/", 0, "folder/s.two", ""},
      {"-o folder//", 0, "folder//s.two", ""},
      {"-o dangling", 0, "sub/new.two", ""},
      {"-o newfolder/", 1, nullptr, "can't write into newfolder/: No such file or directory"},
      {"-o s.asc/", 1, nullptr, "can't write into s.asc/: Not a directory"},
      {"--printer -o " + missingDevice, 1, nullptr, "no such device: " + missingDevice},
      {"-o /dev/../dev/folioframe-missing", 1, nullptr, "no such device: /dev/../dev/folioframe-missing"},
      {"-o to-device", 1, nullptr, "no such device: to-device"},
  };
  for (const auto& c : cases) {
    ProgramResult r = RunProgram("--two-column s.asc " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    // An empty message is found in any text, so for the good cases this line checks nothing and
    // the status above decides.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    if (c.written != nullptr) {
      EXPECT_EQ(ReadFile(c.written), expected) << c.args;
      // Taken away again so that the next case starts from the same state.
      std::remove(c.written);
    }
    // The same listing holds for good and refused cases. It also shows that newfolder/ was not
    // created: a folder must exist before an output can go into it.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"dangling", "folder", "s.asc", "sub", "to-device"}))
        << c.args;
  }
  struct stat st {};
  // The messages alone do not prove that nothing was made. With enough rights an ordinary file
  // could be created under /dev, so both places are looked at directly.
  EXPECT_NE(::stat(missingDevice.c_str(), &st), 0);
  // The path given was /dev/../dev/folioframe-missing, which leads here; a check on the spelling
  // of the name alone is not enough.
  EXPECT_NE(::stat("/dev/folioframe-missing", &st), 0);
  // lstat looks at the link itself, where stat would follow it. The output belongs in sub/new.two,
  // and the link must not have been replaced by an ordinary file.
  EXPECT_EQ(::lstat("dangling", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // An output with no name of its own cannot go into a folder.
  ProgramResult nameless = RunProgram("--print-file s.asc -o folder/");
  // --print-file has no default output name, so there is nothing to call the file inside the
  // folder. That is a mistake in the command line, hence 2.
  EXPECT_EQ(nameless.status, 2) << nameless.err;
  EXPECT_EQ(nameless.err.find('\n'), nameless.err.size() - 1) << nameless.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"dangling", "folder", "s.asc", "sub", "to-device"}));
}

// A reader that stops reading ends the program as it ends other tools: by
// SIGPIPE, without a word and without leaving work files. A standard output
// that cannot be written is an error, also for the help.
TEST(Batch, StandardOutputThatGoesAwayOrFails) {
  ScratchDir dir;
  // At 4 MiB the output is far larger than a pipe's buffer, so the program is still writing when
  // head leaves after 100 bytes.
  WriteFile("long.asc", LongScript(4 << 20));
  for (const char* mode : {"--two-column", "--prompter", "--scene-sort --lines all", "--print-file"}) {
    // The status of a pipeline is that of its last command, here head. The subshell therefore
    // writes the program's own status to a file, where a death by SIGPIPE appears as 128 + 13 =
    // 141.
    const std::string command = std::string("(") + FOLIOFRAME_BINARY_DIR + "/folioframe " + mode +
                                " long.asc -o - 2>err.txt; echo $? >status.txt) | head -c 100 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile("status.txt"), std::to_string(128 + SIGPIPE) + "\n") << mode;
    EXPECT_EQ(ReadFile("err.txt"), "") << mode;
    EXPECT_FALSE(AnyWorkFile(dir)) << mode;
  }
  for (const char* args : {"--help", "--version", "--two-column long.asc -o -"}) {
    // /dev/full can be opened, but writes to it fail for lack of space. A short text such as the
    // version can sit in a buffer until the end, so the failure may not show before the last
    // flush.
    ProgramResult r = RunAppendingTo(args, "/dev/full");
    EXPECT_EQ(r.status, 1) << args;
    // rfind with position 0 looks at the start alone, so this means "begins with". It also rules
    // out an empty message, which the next check would let through because both of its sides would
    // then be npos.
    EXPECT_EQ(r.err.rfind("folioframe: ", 0), 0u) << args << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
  }
}

TEST(Batch, UsageAndMissingFiles) {
  ScratchDir dir;
  WriteFile("s.asc", kScript);
  ::mkdir("folder", 0755);
  // The status tells two kinds of failure apart: 2 when the command line itself is wrong, 1 when
  // it is sound but the source cannot be read, because it is missing or is a folder.
  const std::pair<std::string, int> cases[] = {
      {"--two-column", 2},
      {"--two-column s.asc --copies 0", 2},
      {"--two-column s.asc --copies x", 2},
      {"--two-column s.asc --bogus", 2},
      {"--two-column s.asc t.asc", 2},
      {"-o - s.asc", 2},
      {"--two-column missing.asc", 1},
      {"--two-column folder", 1},
  };
  for (const auto& [args, status] : cases) {
    ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, status) << args;
    EXPECT_EQ(r.err.rfind("folioframe: ", 0), 0u) << args << ": " << r.err;
  }
  ProgramResult help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--two-column SOURCE"), std::string::npos);
  ProgramResult version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("folioframe ", 0), 0u);
}

// Options after the source, and every command line but none and C or M, are
// the batch mode; a usage error is one line, exit status 2 and nothing written.
TEST(Batch, TheCommandLineInAnyOrder) {
  ScratchDir dir;
  WriteFile("master.asc", kScript);
  WriteFile("b.asc", kScript);
  // Input comes from /dev/null so that the test would not wait for a key if the command line were
  // taken for the interactive program.
  ProgramResult r = RunProgram("master.asc --two-column </dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("master.two").find("Picture"), std::string::npos);
  std::remove("master.two");
  // The first command has two sources, the next two an unknown option and an option without its
  // value, and the last two name no kind of output. The lone "x" shows that a single word other
  // than C or M does not open the interactive program.
  for (const char* args : {"-o - master.asc --two-column=b.asc", "master.asc --two-column --bogus",
                           "master.asc --two-column -o", "master.asc", "x"}) {
    ProgramResult bad = RunProgram(std::string(args) + " </dev/null");
    EXPECT_EQ(bad.status, 2) << args;
    // The first command asks for standard output, so this shows that the arguments are checked to
    // the end before anything is written.
    EXPECT_EQ(bad.out, "") << args;
    EXPECT_EQ(bad.err.rfind("folioframe: ", 0), 0u) << args << ": " << bad.err;
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << args << ": " << bad.err;
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"b.asc", "master.asc"})) << args;
  }
}

TEST(Batch, BadInputNeverCrashesNorLeavesFiles) {
  ScratchDir dir;
  std::string binary;
  // The bytes look random but come from a formula, so a failure can be repeated with the same
  // input.
  for (int i = 0; i < 20000; ++i)
    binary += static_cast<char>((i * 7919 + i / 13) % 256);
  // These two scripts chain to each other, so a program that simply followed the chain would never
  // finish.
  WriteFile("A.ASC", ".V a\r\n.CH B.ASC\r\n");
  WriteFile("B.ASC", ".V b\r\n.CH A.ASC\r\n");
  // The text with NUL bytes is built with its length, 10, because a string made from a plain
  // literal would end at the first NUL and here be empty.
  const std::pair<std::string, std::string> inputs[] = {
      {"binary", binary},
      {"nul bytes", std::string("\0.V\0x\0\r\n\0\0", 10)},
      {"a line of several megabytes", ".V " + std::string(5 << 20, 'w') + "\r\n.A end\r\n"},
      {"carriage returns only", ".V one\r.A two\r\r.V three"},
      {"no final line end", ".V one\r\n.A two"},
      {"an empty file", ""},
  };
  for (const auto& [name, bytes] : inputs) {
    WriteFile("in.asc", bytes);
    ProgramResult r = RunProgram("--two-column in.asc -o out.two");
    // Strange bytes are printed as well as they can be, not refused, so the status has to be 0. A
    // crash would show as a different number.
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    std::remove("out.two");
  }
  ProgramResult loop = RunProgram("--two-column A.ASC -o out.two");
  // The loop is told as an error of the script, with status 1, and the listing below shows that
  // out.two was not left half written.
  EXPECT_EQ(loop.status, 1);
  EXPECT_NE(loop.err.find("Can't chain from AND to A.ASC!"), std::string::npos) << loop.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"A.ASC", "B.ASC", "in.asc"}));
}

// /dev/full gives the error of a full disk without filling one. The message must name that cause,
// and the listing must show neither an output nor a work file in the directory.
TEST(Batch, FullDiskIsReportedAndLeavesNothing) {
  ScratchDir dir;
  WriteFile("s.asc", kScript);
  // A device is written as it is, never replaced by a file.
  ProgramResult r = RunProgram("--two-column s.asc -o /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.asc"}));
}

TEST(Batch, PrompterOutput) {
  ScratchDir dir;
  WriteFile("show.asc", ".V# Picture\r\n.A Hello there, world\r\n");
  ProgramResult toFile = RunProgram("--prompter show.asc");
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  // Defaults: centred column of 24 (margin 28), double spacing, across perfs.
  const std::string text = "\r\n     1" + std::string(22, ' ') + "Hello there, world\r\n\r\n";
  std::string fill;
  // The margin of 28 is (80 - 24) / 2. The scene number takes the first 6 columns of it, which
  // leaves the 22 spaces above. That text has 3 line ends, and 63 more fill the page to 66 lines.
  for (int i = 0; i < 63; ++i)
    fill += "\r\n";
  EXPECT_EQ(ReadFile("show.prm"), text + fill);
  ProgramResult left = RunProgram("--prompter=show.asc -o - --position LEFT --width 15 --spacing single "
                                  "--across-perfs no --printer --copies 2");
  EXPECT_EQ(left.status, 0) << left.err;
  // "Hello there, world" has 18 characters and breaks at the width of 15. At the left there is no
  // margin and no scene number. With --printer a form feed ends the page in place of the fill
  // lines, and the second copy repeats the first in full.
  EXPECT_EQ(left.out, "\r\nHello there,\r\nworld\r\n\r\f\r\nHello there,\r\nworld\r\n\r\f");
  // The second run went to standard output, so show.prm from the first is the one file added.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"show.asc", "show.prm"}));
}

TEST(Batch, SceneSortOutput) {
  ScratchDir dir;
  WriteFile("show.asc", ".LH\r\n.RH\r\n.V# Zoo\r\n\r\n.V# Attic\r\n.A Dust\r\n\r\n.A More dust\r\n");
  ProgramResult r = RunProgram("--scene-sort show.asc --lines 1");
  EXPECT_EQ(r.status, 0) << r.err;
  // The separator is 5 spaces and 70 signs, 75 columns in all.
  const std::string sep = std::string(5, ' ') + std::string(70, '=') + "\r\n";
  std::string expected = sep + "\r\n     2    Attic" + std::string(30, ' ') + "Dust\r\n\r\n" + sep + "\r\n" +
                         "     1    Zoo" + std::string(32, ' ') + "\r\n\r\n" + sep + "\r\n";
  // The text above has 10 line ends, so counting from 10 to 65 adds 56 and fills the page to 66
  // lines.
  for (int i = 10; i < 66; ++i)
    expected += "\r\n";
  EXPECT_EQ(ReadFile("show.srt"), expected);
  ProgramResult all = RunProgram("--scene-sort show.asc -o - --lines all --group-pages yes");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("More dust"), std::string::npos);
  // The first run put both scenes on one page. Here a second page must appear, though the scenes
  // are hardly longer.
  EXPECT_NE(all.out.find("  Page 2\r\n"), std::string::npos);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"show.asc", "show.srt"}));
}

TEST(Batch, PrompterAndSceneSortPrintNothingWhenTheyCannot) {
  ScratchDir dir;
  // The scenes are numbered 1 and 2, so a start at 3 is never reached. With .SN 10 in front the
  // first number becomes 10, and a stop at 5 lies before it.
  const std::string scenes = ".V# One\r\n.A Words\r\n\r\n.V# Two\r\n.A More\r\n";
  struct {
    const char* name;
    std::string script;
    std::string args;
    std::string message;
  } cases[] = {
      {"prompter: chain to a missing file", ".A x\r\n.CH nope.asc\r\n", "--prompter s.asc",
       "I can't find NOPE.ASC to chain."},
      {"prompter: the start scene is never reached", scenes, "--prompter s.asc --start-scene 3",
       "nothing was printed"},
      {"prompter: stop before the first scene number", ".SN 10\r\n" + scenes,
       "--prompter s.asc --stop-scene 5", "You're set to STOP printing before your first scene number!"},
      {"prompter: stop before start", scenes, "--prompter s.asc --start-scene 2 --stop-scene 1",
       "You're set to STOP printing before you START!"},
      {"prompter: page length warning when not across perfs", ".PL 60\r\n.NL 55\r\n" + scenes,
       "--prompter s.asc --across-perfs no", "You're currently set for 55 lines per page"},
      {"scene sort: chain to a missing file", ".V# x\r\n.CH nope.asc\r\n", "--scene-sort s.asc",
       "I can't find NOPE.ASC to chain."},
      {"scene sort: page length warning", ".PL 60\r\n.NL 55\r\n" + scenes, "--scene-sort s.asc",
       "You're currently set for 55 lines per page"},
      {"scene sort: start page beyond the last page", scenes, "--scene-sort s.asc --start-page 2",
       "nothing was printed"},
      {"scene sort: stop before start", scenes, "--scene-sort s.asc --start-page 3 --stop-page 2",
       "You're set to STOP printing before you START!"},
  };
  // Written once, before the loop: each failed run of either kind must leave these bytes alone.
  WriteFile("OUT", "earlier");
  for (const auto& c : cases) {
    WriteFile("s.asc", c.script);
    ProgramResult r = RunProgram(c.args + " -o OUT");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(ReadFile("OUT"), "earlier") << c.name;
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"OUT", "s.asc"})) << c.name;
  }
  // Across perfs the page length does not matter to the prompter.
  WriteFile("s.asc", ".PL 60\r\n.NL 55\r\n" + scenes);
  // The script that was refused with --across-perfs no passes here without the option, so running
  // across perfs is the default.
  EXPECT_EQ(RunProgram("--prompter s.asc -o OUT").status, 0);
}

TEST(Batch, PrompterAndSceneSortSurviveBadInput) {
  ScratchDir dir;
  std::string binary;
  for (int i = 0; i < 20000; ++i)
    binary += static_cast<char>((i * 7919 + i / 13) % 256);
  // Bytes such as 0xFB and 0xFF are negative where char is signed, so code that uses a character
  // as an index or passes it to the ctype functions has to convert it to unsigned char first.
  const std::string inputs[] = {
      binary,
      std::string("\0.A#\0x\0\r\n\0\0", 10),
      ".A# " + std::string(5 << 20, 'w') + "\r\n.V# end\r\n",
      ".V# \xFB\xFD one\r.A# _two\r\r.W \xFF three _\r.A",
      "",
  };
  for (const std::string& bytes : inputs) {
    WriteFile("in.asc", bytes);
    // Between them the modes use the default layout, separate pages, printer output and the
    // smallest width allowed, 15, at which the word of 5 MiB has to be broken most often.
    for (const char* mode : {"--prompter", "--prompter --across-perfs no --printer --width 15",
                             "--scene-sort --lines all", "--scene-sort --printer --group-pages yes"}) {
      ProgramResult r = RunProgram(std::string(mode) + " in.asc -o out");
      EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
      // Removed so that no run starts with the output of the one before.
      std::remove("out");
    }
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.asc"}));
}

TEST(Batch, PrompterAndSceneSortUsage) {
  ScratchDir dir;
  WriteFile("s.asc", kScript);
  // The numbers lie just outside their ranges: 14 and 61 for a width of 15 to 60, 0 and 10000 for
  // lines of 1 to 9999. Other cases use an option of another kind of output, name two kinds, or
  // leave out the source or a value.
  const char* cases[] = {
      "--prompter s.asc --width 14",
      "--prompter s.asc --width 61",
      "--prompter s.asc --position middle",
      "--prompter s.asc --spacing quadruple",
      "--prompter s.asc --across-perfs maybe",
      "--prompter s.asc --lines 3",
      "--prompter s.asc --start-page 2",
      "--prompter s.asc --copies 0",
      "--scene-sort s.asc --lines 0",
      "--scene-sort s.asc --lines 10000",
      "--scene-sort s.asc --lines some",
      "--scene-sort s.asc --start-page 0",
      "--scene-sort s.asc --start-scene 2",
      "--scene-sort s.asc --group-pages",
      "--two-column s.asc --width 20",
      "--prompter s.asc --scene-sort",
      "--prompter",
      "--print-file s.asc --lines 3",
      "--print-file s.asc --copies 1000",
      "--two-column s.asc --formatted",
      "--print-file",
  };
  for (const char* args : cases) {
    ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err.rfind("folioframe: ", 0), 0u) << args << ": " << r.err;
    // Many of the cases have a valid source and kind of output, so a program that began to write
    // before checking the rest would leave a file here.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.asc"})) << args;
  }
  ProgramResult help = RunProgram("--help");
  EXPECT_NE(help.out.find("--prompter SOURCE"), std::string::npos);
  EXPECT_NE(help.out.find("--scene-sort SOURCE"), std::string::npos);
  EXPECT_NE(help.out.find("--print-file FILE"), std::string::npos);
}

TEST(Batch, PrintFile) {
  ScratchDir dir;
  // A text file: its name in capitals and the page number, an empty line,
  // the lines, long ones cut at 80 characters.
  const std::string long200(200, 'x');
  // 200 characters become pieces of 80, 80 and 40 on lines of their own, so nothing of a long line
  // is lost.
  WriteFile("notes.txt", "one\r\n" + long200 + "\r\n");
  ProgramResult text = RunProgram("--print-file notes.txt");
  EXPECT_EQ(text.status, 0) << text.err;
  // The name's 9 characters and 67 spaces put the page number in column 77. Without -o the sheets
  // go to standard output, and a form feed ends each sheet though --printer was not given.
  EXPECT_EQ(text.out, "NOTES.TXT" + std::string(67, ' ') + "1\r\n\r\none\r\n" + std::string(80, 'x') +
                          "\r\n" + std::string(80, 'x') + "\r\n" + std::string(40, 'x') + "\r\n\r\f");
  // A file with pages of its own: 60 lines a sheet, the fill lines dropped.
  std::string paged;
  // Each page is 60 lines of text and 6 empty ones, 66 in all, the length of a page in a file made
  // by the other kinds of output.
  for (int page = 1; page <= 2; ++page) {
    for (int line = 1; line <= 60; ++line)
      paged += "p" + std::to_string(page) + "\r\n";
    paged += "\r\n\r\n\r\n\r\n\r\n\r\n";
  }
  WriteFile("OUT.PRM", paged);
  ProgramResult formatted = RunProgram("--print-file OUT.PRM --formatted --copies 2 -o sheets");
  EXPECT_EQ(formatted.status, 0) << formatted.err;
  std::string sheet;
  // The last line of a sheet has no line end of its own, because the carriage return and form feed
  // that close the sheet follow it directly.
  for (int line = 1; line <= 60; ++line)
    sheet += line < 60 ? "p1\r\n" : "p1";
  std::string second;
  for (int line = 1; line <= 60; ++line)
    second += line < 60 ? "p2\r\n" : "p2";
  // Copies come as whole sets: pages 1, 2, 1, 2 and not 1, 1, 2, 2.
  const std::string copy = sheet + "\r\f" + second + "\r\f";
  EXPECT_EQ(ReadFile("sheets"), copy + copy);
  ProgramResult missing = RunProgram("--print-file nothing.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("can't read nothing.txt"), std::string::npos) << missing.err;
  // The source in small letters is found as OUT.PRM, which is also the output, so the run must be
  // refused although the two names differ.
  ProgramResult self = RunProgram("--print-file out.prm -o OUT.PRM");
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(ReadFile("OUT.PRM"), paged);
}

TEST(Batch, ACrashInTheMiddleOfARunLeavesNoWorkFiles) {
  ScratchDir dir;
  WriteFile("long.asc", LongScript(4 << 20));
  // The output is a pipe that nobody reads: once its buffer is full the run
  // waits there with its work files open, so the signal always finds it in the
  // middle, however loaded the machine is.
  ASSERT_EQ(::mkfifo("long.out", 0600), 0);
  // O_NONBLOCK lets this open return before there is a writer. Having a reader in place also lets
  // the program open its end without waiting. It has to stay open until the program is dead, since
  // closing it earlier would end the run by SIGPIPE instead.
  const int reader = ::open("long.out", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string program = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";
  const pid_t pid = ::fork();
  // The child turns off core dumps, as SIGABRT could otherwise leave a core file in the directory.
  // If exec fails it uses _exit, which skips the exit handlers and buffered output inherited from
  // the test program.
  if (pid == 0) {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::execl(program.c_str(), program.c_str(), "--two-column", "long.asc", "-o", "long.out", nullptr);
    ::_exit(127);
  }
  bool caught = false;
  // Looks every 5 ms, up to 2000 times, so it gives up after about 10 seconds.
  for (int i = 0; i < 2000 && !caught; ++i) {
    caught = AnyWorkFile(dir);
    if (!caught) ::usleep(5000);
  }
  ASSERT_TRUE(caught) << "no work file seen";
  ::kill(pid, SIGABRT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(reader);
  // Cleaning up must not hide the crash: the program has to end by SIGABRT itself and not by an
  // ordinary exit.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  // Checked after waitpid, when the program is gone and can neither make nor remove a file any
  // more.
  EXPECT_FALSE(AnyWorkFile(dir));
}

TEST(Batch, ATerminalWithoutCursorAddressingOrNoneRefusesOnlyTheInteractiveProgram) {
  ScratchDir dir;
  WriteFile("show.asc", kScript);
  const std::string program = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";
  // A terminal whose description lacks cursor addressing, under a name of its own.
  std::vector<std::string> terms = {"TERM=dumb", "TERM=", "env -u TERM"};
  // The two places are where systems commonly keep the description. If neither has it, the renamed
  // case is left out and the others still run.
  for (const char* dumb : {"/lib/terminfo/d/dumb", "/usr/share/terminfo/d/dumb"})
    if (std::filesystem::exists(dumb)) {
      // A terminfo directory sorts its entries by the first letter of the name, so plainterm has
      // to lie under p. The new name shows that the program goes by what the terminal can do and
      // not by the word "dumb".
      std::filesystem::create_directories("terminfo/p");
      std::filesystem::copy_file(dumb, "terminfo/p/plainterm");
      terms.push_back("TERMINFO=" + (dir.Path() / "terminfo").string() + " TERM=plainterm");
      break;
    }
  for (const std::string& term : terms) {
    const std::string command = term + " " + program + " </dev/null >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << term;
    const std::string err = ReadFile("stderr.txt");
    EXPECT_NE(err.find("cannot place the cursor"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(ReadFile("stdout.txt"), "");
  }
  // No terminal at all (a session of its own, without a controlling
  // terminal): a failure as well, not a usage error.
  if (std::system("command -v setsid >/dev/null 2>&1") == 0) {
    // -w makes setsid wait and pass on the program's status. TERM=xterm names a capable terminal,
    // so the refusal can come only from there being none to use.
    const int none =
        std::system(("TERM=xterm setsid -w " + program + " </dev/null >stdout.txt 2>stderr.txt").c_str());
    EXPECT_TRUE(WIFEXITED(none) && WEXITSTATUS(none) == 1) << none;
    EXPECT_NE(ReadFile("stderr.txt").find("cannot use the terminal"), std::string::npos)
        << ReadFile("stderr.txt");
  }
  // The same TERM that stops the interactive program must not stop a batch run, which has no need
  // of a cursor.
  const int raw = std::system(("TERM=dumb " + program + " --two-column show.asc >/dev/null 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  EXPECT_TRUE(std::filesystem::exists("show.two"));
}

// The live prompter needs a terminal that places the cursor; it writes no
// file, and a script it cannot read or follow is told before the screen is
// touched.
TEST(Batch, TheLivePrompterRefusesWhatItCannotShow) {
  ScratchDir dir;
  WriteFile("show.asc", kScript);
  WriteFile("chain.asc", ".A words\r\n.CH nowhere.asc\r\n");
  const std::string program = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe";
  // The first case sets TERM itself. The others keep the one the tests run under, so their
  // messages about the script must come whatever terminal that is.
  const std::pair<std::string, std::string> cases[] = {
      {"TERM=dumb " + program + " --prompt show.asc", "cannot place the cursor"},
      {program + " --prompt missing.asc", "can't read missing.asc"},
      {program + " --prompt chain.asc", "I can't find NOWHERE.ASC to chain."},
      {program + " --prompt show.asc --start-scene 999", "The script ends before the start scene."},
  };
  for (const auto& [command, message] : cases) {
    const int raw = std::system((command + " </dev/null >stdout.txt 2>stderr.txt").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << command;
    EXPECT_NE(ReadFile("stderr.txt").find(message), std::string::npos) << ReadFile("stderr.txt");
    // Nothing may reach standard output, not even a sequence that clears the screen.
    EXPECT_EQ(ReadFile("stdout.txt"), "");
  }
  // The two .txt files come from the redirection in the command above; the program itself added
  // nothing.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"chain.asc", "show.asc", "stderr.txt", "stdout.txt"}));
}

} // namespace

namespace {

TEST(Batch, CheckListsWarningsAndWritesNothing) {
  ScratchDir dir;
  WriteFile("clean.asc", kScript);
  WriteFile("warn.asc", ".V x\r\n.XX odd\r\n.PL 125\r\n");
  ProgramResult clean = RunProgram("--check clean.asc");
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "");
  ProgramResult warned = RunProgram("--check warn.asc --paper a4");
  EXPECT_EQ(warned.status, 1) << warned.err;
  // With --check the warnings are the result, so they go to standard output and make the status 1.
  // The comparison is exact: on A4 the page length of 125 gives no warning, while on Letter, a
  // shorter sheet, the same lines need smaller type and it does.
  EXPECT_EQ(warned.out, "warn.asc:2: unknown dot command .XX, printed as text\n");
  EXPECT_EQ(warned.err, "");
  ProgramResult letter = RunProgram("--check warn.asc --paper letter");
  EXPECT_NE(letter.out.find("warn.asc:3: .PL 125 makes the PDF's type 5.7 pt on Letter paper"), std::string::npos);
  ProgramResult missing = RunProgram("--check none.asc");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("can't read none.asc"), std::string::npos);
  // --check has no output file, so -o is a usage error.
  EXPECT_EQ(RunProgram("--check warn.asc -o x.two").status, 2);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"clean.asc", "warn.asc"}));
}

TEST(Batch, RunsTellTheWarningsOnStandardErrorUnlessQuiet) {
  ScratchDir dir;
  WriteFile("warn.asc", ".V x\r\n.XX odd\r\n.CH gone.asc\r\n");
  WriteFile("ok.asc", ".V x\r\n.XX odd\r\n.A words\r\n");
  // The failed chain is told once, as the notice it always was.
  ProgramResult chain = RunProgram("--two-column warn.asc -o -");
  EXPECT_EQ(chain.status, 1);
  EXPECT_EQ(chain.err, "folioframe: I can't find GONE.ASC to chain.\n"
                       "warn.asc:2: unknown dot command .XX, printed as text\n");
  for (const char* mode : {"--two-column", "--scene-sort", "--prompter"}) {
    SCOPED_TRACE(mode);
    ProgramResult told = RunProgram(std::string(mode) + " ok.asc -o -");
    ProgramResult quiet = RunProgram(std::string(mode) + " ok.asc -o - -q");
    // A warning does not make a run fail, unlike --check, where the same line gives status 1.
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.err, "ok.asc:2: unknown dot command .XX, printed as text\n");
    EXPECT_EQ(quiet.err, "");
    // -q silences the warnings and changes nothing else: the unknown command is still printed as
    // text.
    EXPECT_EQ(quiet.out, told.out);
  }
  // --print-file does not take -q, so giving it is a usage error.
  EXPECT_EQ(RunProgram("--print-file ok.asc -q").status, 2);
}

} // namespace
