// The dialogue, driven through a pipe as a script would drive it: the
// answers one a line on standard input, the transcript on standard output.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

#include "run_wsconvert.h"
#include "test_dir.h"

using testing_support::ReadFile;
using testing_support::RunWsconvert;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

// Answers come through a pipe and are not echoed, so in a transcript one prompt follows directly
// on the other.
const std::string kAskWordStar = "WordStar file to be converted to ASCII: ";
const std::string kAskAscii = "\nName of ASCII file to be created: ";
// Converts to kAscii step by step: 0xE9 loses its high bit and becomes 'i', the soft return 0x8D
// becomes CR LF, the line feed after it and the tab vanish, and 0x1A ends the text so that "stale"
// is not copied.
const std::string kWordStar = "H\xE9llo\x8D\nworld\t!\r\n\x1Astale";
const std::string kAscii = "Hillo\r\nworld!\r\n";

// A name that is not found is shown in upper case, so callers pass "X.WS" for a typed "x.ws".
std::string Missing(const std::string& name) {
  return "\a\n" + name + " doesn't exist.  Try again.  \n\n";
}
std::string Refused(const std::string& name) {
  return "\a\n" + name + " is your WordStar file.\nGive your ASCII file a different name.\n";
}
// The name is the one found on disk: typing "OLD.ASC" still asks about "old.asc". The echo is the
// program's reading of the answer, 'Y' or 'N', not the key itself.
std::string Exists(const std::string& name, char echo) {
  return "\a\n" + name + " already exists. Overwrite? (Y/N) " + echo + "\n";
}
// An existing file appears under its name on disk, a new one in upper case. That holds for its
// directory too, so "SUB/NEW.ASC" is reported although the file lands in Sub.
std::string Report(const std::string& from, const std::string& to) {
  return "\n\nWordStar file " + from + " has been copied to ASCII file " + to + ".\n";
}

// Every file under the current directory with its contents.
std::map<std::string, std::string> Files() {
  // Keys lose the leading "./", and directories are left out, so the empty Sub never shows up in a
  // comparison.
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator("."))
    if (e.is_regular_file()) files[e.path().lexically_relative(".").string()] = ReadFile(e.path());
  return files;
}

// The files every session starts with.
void SetUpFiles() {
  // The names are relative to the current directory, so a ScratchDir has to exist before this is
  // called.
  WriteFile("a.ws", kWordStar);
  WriteFile("old.asc", "old text");
  WriteFile("empty.ws", "");
  std::filesystem::create_directory("Sub");
}

} // namespace

TEST(Dialogue, ScriptedSessions) {
  // Must match the files SetUpFiles writes; each case adds its own changes to it.
  const std::map<std::string, std::string> start = {
      {"a.ws", kWordStar}, {"old.asc", "old text"}, {"empty.ws", ""}};
  // A session ends at an empty file name or at the end of input. An empty line after the overwrite
  // question is only a "no": in "other keys mean no" the last line answers that question, and the
  // end of input then closes the following prompt.
  const struct {
    const char* what;
    std::string input;
    std::string transcript;
    std::map<std::string, std::string> added; // files new or changed afterwards
  } cases[] = {
      {"copy to a new file",
       "a.ws\nb.asc\n",
       kAskWordStar + kAskAscii + Report("a.ws", "B.ASC"),
       {{"B.ASC", kAscii}}},
      {"a missing file is asked again",
       "x.ws\na.ws\nb.asc\n",
       kAskWordStar + Missing("X.WS") + kAskWordStar + kAskAscii + Report("a.ws", "B.ASC"),
       {{"B.ASC", kAscii}}},
      {"empty first answer ends", "\nb.asc\n", kAskWordStar, {}},
      {"no input at all ends", "", kAskWordStar, {}},
      {"empty second answer ends", "a.ws\n\n", kAskWordStar + kAskAscii, {}},
      {"same name in another case",
       "A.WS\na.ws\n\n",
       kAskWordStar + kAskAscii + Refused("A.WS") + kAskAscii,
       {}},
      {"same file under another spelling",
       "a.ws\n./A.WS\nsub/../a.ws\n",
       kAskWordStar + kAskAscii + Refused("./A.WS") + kAskAscii + Refused("SUB/../A.WS") + kAskAscii,
       {}},
      {"overwrite refused, then accepted",
       "a.ws\nold.asc\nn\nOLD.ASC\ny\n",
       kAskWordStar + kAskAscii + Exists("old.asc", 'N') + kAskAscii + Exists("old.asc", 'Y') +
           Report("a.ws", "old.asc"),
       {{"old.asc", kAscii}}},
      {"only the first byte of the answer counts",
       "a.ws\nold.asc\nyes\n",
       kAskWordStar + kAskAscii + Exists("old.asc", 'Y') + Report("a.ws", "old.asc"),
       {{"old.asc", kAscii}}},
      {"other keys mean no",
       "a.ws\nold.asc\nx\nold.asc\n\n",
       kAskWordStar + kAskAscii + Exists("old.asc", 'N') + kAskAscii + Exists("old.asc", 'N') + kAskAscii,
       {}},
      {"end of input answers no",
       "a.ws\nold.asc\n",
       kAskWordStar + kAskAscii + Exists("old.asc", 'N') + kAskAscii,
       {}},
      {"CR LF and CR line ends",
       "a.ws\r\nb.asc\r",
       kAskWordStar + kAskAscii + Report("a.ws", "B.ASC"),
       {{"B.ASC", kAscii}}},
      {"directories keep their names on disk",
       "a.ws\nsub/new.asc\n",
       kAskWordStar + kAskAscii + Report("a.ws", "SUB/NEW.ASC"),
       {{"Sub/NEW.ASC", kAscii}}},
      {"an empty WordStar file",
       "empty.ws\nc.asc\n",
       kAskWordStar + kAskAscii + Report("empty.ws", "C.ASC"),
       {{"C.ASC", ""}}},
      {"a directory is not a WordStar file", "sub\n", kAskWordStar + Missing("SUB") + kAskWordStar, {}},
      {"a NUL byte cannot shorten a name",
       std::string("a.ws\0x\n", 7),
       kAskWordStar + Missing(std::string("A.WS\0X", 6)) + kAskWordStar,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh directory, so a file one session creates cannot turn into an
    // overwrite question in the next.
    ScratchDir dir;
    SetUpFiles();
    testing_support::ProgramResult run = RunWsconvert(c.input);
    // Giving up at a prompt is a normal end, so the status is 0 whether or not anything was
    // copied.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.transcript);
    EXPECT_EQ(run.err, "");
    std::map<std::string, std::string> expected = start;
    for (const auto& [name, bytes] : c.added)
      expected[name] = bytes;
    // Comparing the whole tree also catches a leftover temporary file or a changed source, not
    // just a wrong ASCII file.
    EXPECT_EQ(Files(), expected);
  }
}

TEST(Dialogue, NewAndReplacedFilesKeepTheirModes) {
  ScratchDir dir;
  SetUpFiles();
  ::chmod("old.asc", 0640);
  // The program inherits the umask, so it is fixed while the two sessions run: a new file asked
  // for with 0666 then gets 0666 & ~022 = 0644. The replaced file has to keep its 0640 instead.
  mode_t mask = ::umask(022);
  ASSERT_EQ(RunWsconvert("a.ws\nold.asc\ny\n").status, 0);
  ASSERT_EQ(RunWsconvert("a.ws\nnew.asc\n").status, 0);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status("old.asc").permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::filesystem::status("NEW.ASC").permissions(), std::filesystem::perms(0644));
}

TEST(Dialogue, ALinkedFileIsWrittenThroughItsLink) {
  ScratchDir dir;
  SetUpFiles();
  // Overwriting through the link must change old.asc and leave the link a link; replacing the
  // directory entry itself would turn it into a plain file.
  std::filesystem::create_symlink("old.asc", "link.asc");
  ASSERT_EQ(RunWsconvert("a.ws\nlink.asc\ny\n").status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("link.asc"));
  EXPECT_EQ(ReadFile("old.asc"), kAscii);

  // The names differ here but lead to the same file, so comparing names would not be enough to
  // protect the source from being overwritten.
  std::filesystem::create_symlink("a.ws", "alias.ws");
  testing_support::ProgramResult run = RunWsconvert("a.ws\nalias.ws\n");
  EXPECT_EQ(run.out, kAskWordStar + kAskAscii + Refused("ALIAS.WS") + kAskAscii);
  EXPECT_EQ(ReadFile("a.ws"), kWordStar);
}

// A failed write leaves no part of the ASCII file, keeps a file it was to
// replace, and says what failed in one line.
TEST(Dialogue, WriteFailuresLeaveNothingBehind) {
  ScratchDir dir;
  SetUpFiles();
  std::string big;
  // 20000 lines of 14 bytes make 280,000 bytes, far over the size limit of 1000, so the copy fails
  // after it has begun.
  for (int i = 0; i < 20000; ++i)
    big += "line of text\r\n";
  WriteFile("big.ws", big);
  const std::map<std::string, std::string> before = Files();

  // "Cannot create" is expected when the output cannot be opened, "cannot write" when the copy
  // itself fails. /dev/full opens normally and refuses the data, so it belongs to the second kind,
  // and since it exists it also needs the "y".
  const struct {
    const char* what;
    std::string input;
    long sizeLimit;
    std::string error;
  } cases[] = {
      {"disk full, replacing a file", "big.ws\nold.asc\ny\n", 1000,
       "wsconvert: cannot write ASCII file OLD.ASC: File too large\n"},
      {"disk full, a new file", "big.ws\nnew.asc\n", 1000,
       "wsconvert: cannot write ASCII file NEW.ASC: File too large\n"},
      {"a device that is full", "a.ws\n/dev/full\ny\n", -1,
       "wsconvert: cannot write ASCII file /DEV/FULL: No space left on device\n"},
      {"no such directory", "a.ws\nnodir/new.asc\n", -1,
       "wsconvert: cannot create ASCII file NODIR/NEW.ASC: No such file or directory\n"},
      {"a directory", "a.ws\nsub\n", -1, "wsconvert: cannot create ASCII file SUB: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ProgramResult run = RunWsconvert(c.input, c.sizeLimit);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out.find("has been copied"), std::string::npos);
    // All cases share one directory: each failure has to leave it as it was, which is also the
    // starting point for the next case.
    EXPECT_EQ(Files(), before);
  }
}

// A termination signal in the middle of the copy removes the partial file.
TEST(Dialogue, SignalDuringTheCopyRemovesThePartialFile) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("slow.ws", 0644), 0);
  // Held open for writing, the pipe lets the program open it at once and
  // then keeps it waiting for more text, with its output file begun.
  int writer = ::open("slow.ws", O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "text\r\n", 6), 6);
  testing_support::WsconvertProcess process;
  process.Send("slow.ws\nout.asc\n");
  bool begun = false;
  for (int i = 0; i < 500 && !begun; ++i) {
    // Waits up to 500 * 10 ms = 5 seconds for the output to appear. Any entry besides the pipe
    // counts, so the test does not depend on the name the partial file has.
    for (auto& e : std::filesystem::directory_iterator("."))
      begun = begun || e.path().filename() != "slow.ws";
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(begun);
  ::kill(process.Pid(), SIGTERM);
  // The process has to be finished before the writer is closed. Closing it first would give the
  // program an end of file, and the copy could complete normally.
  testing_support::ProgramResult run = process.Finish();
  ::close(writer);
  // 128 + 15 = 143, the status a shell reports for a program ended by SIGTERM.
  EXPECT_EQ(run.status, 128 + SIGTERM);
  // The directory's own listing is used because the Files() above counts regular files only and
  // would miss the pipe.
  std::vector<std::string> left = dir.Files();
  EXPECT_EQ(left, std::vector<std::string>{"slow.ws"});
}

TEST(Dialogue, ArgumentsAreRefused) {
  ScratchDir dir;
  // The shell creates out and err in the scratch directory, so both streams can be read back
  // separately.
  int status = std::system((std::string(testing_support::WsconvertPath()) + " x.ws >out 2>err").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadFile("out"), "");
  // rfind with position 0 can match only at the start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(ReadFile("err").rfind("usage: wsconvert\n", 0), 0u);
}
