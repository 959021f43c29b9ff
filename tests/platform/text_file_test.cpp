#include "platform/text/text_file.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <thread>

#include "test_dir.h"

using platform::TextReader;
using platform::TextWriter;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

std::vector<std::string> ReadAll(TextReader& in, std::size_t max = 255) {
  std::vector<std::string> lines;
  std::string line;
  while (!in.AtEnd()) {
    in.ReadLine(line, max);
    lines.push_back(line);
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextReader, LineEndsAndEndOfText) {
  ScratchDir dir;
  const LineCase cases[] = {
      {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
      {"lf", "a\nbc\n", {"a", "bc"}},
      {"cr only", "a\rbc\r", {"a", "bc"}},
      {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"ctrl-z ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"ctrl-z at a line start", "one\r\n\x1A", {"one"}},
      {"lone final cr reads as an empty line", "x\r\n\r", {"x", ""}},
      {"empty file", "", {}},
      {"nul bytes are text", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    WriteFile("in.txt", c.bytes);
    TextReader in;
    ASSERT_TRUE(in.Open("in.txt"));
    EXPECT_EQ(ReadAll(in), c.lines) << c.name;
  }
}

TEST(TextReader, LongLinesAreCutAndTheRestSkipped) {
  ScratchDir dir;
  std::string longLine(300000, 'x');
  longLine[254] = 'y';
  WriteFile("in.txt", longLine + "\r\nnext\r\n");
  TextReader in;
  ASSERT_TRUE(in.Open("in.txt"));
  auto lines = ReadAll(in);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(254, 'x') + "y");
  EXPECT_EQ(lines[1], "next");
}

TEST(TextReader, DirectoryCannotBeOpened) {
  ScratchDir dir;
  TextReader in;
  EXPECT_FALSE(in.Open("."));
  EXPECT_FALSE(in.Open("missing.txt"));
}

// After reading `before` lines and stepping back `back`, the next line read
// must be line max(before - back, 0).
TEST(TextReader, StepBackLinesReturnsEarlierLines) {
  ScratchDir dir;
  const std::string files[] = {
      "l0\r\nl1\r\n\r\nl3\r\nl4\r\n",      "l0\nl1\n\nl3\nl4", "l0\rl1\r\rl3\rl4\r", "l0\r\nl1\n\rl3\r\nl4",
      "l0\r\nl1\r\n\r\nl3\r\nl4\x1A junk",
  };
  const std::vector<std::string> expected = {"l0", "l1", "", "l3", "l4"};
  for (const auto& bytes : files) {
    WriteFile("in.txt", bytes);
    for (int before = 0; before <= 5; ++before) {
      for (int back = 0; back <= 6; ++back) {
        TextReader in;
        ASSERT_TRUE(in.Open("in.txt"));
        std::string line;
        for (int i = 0; i < before; ++i)
          in.ReadLine(line);
        in.StepBackLines(back);
        auto rest = ReadAll(in);
        std::size_t from = static_cast<std::size_t>(std::max(before - back, 0));
        std::vector<std::string> want(expected.begin() + from, expected.end());
        EXPECT_EQ(rest, want) << "file " << testing::PrintToString(bytes) << " before " << before << " back "
                              << back;
      }
    }
  }
}

TEST(TextReader, StepBackAcrossBufferBoundaries) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; i < 50000; ++i)
    bytes += "line " + std::to_string(i) + "\r\n";
  WriteFile("in.txt", bytes);
  TextReader in;
  ASSERT_TRUE(in.Open("in.txt"));
  std::string line;
  for (int i = 0; i < 40000; ++i) {
    in.ReadLine(line);
    if (i % 997 == 0) {
      // Lines 0..i have been read; three back, the next read is line i - 2.
      in.StepBackLines(3);
      for (int k = std::min(i, 2); k >= 0; --k) {
        in.ReadLine(line);
        ASSERT_EQ(line, "line " + std::to_string(i - k)) << i;
      }
    }
  }
}

TEST(TextWriter, WritesBytesAsGiven) {
  ScratchDir dir;
  TextWriter out;
  ASSERT_TRUE(out.Create("out.txt"));
  out.Write("ab");
  out.EndLine();
  out.WriteBlanks(3);
  out.Put('\xFE');
  out.Close();
  EXPECT_EQ(ReadFile("out.txt"), "ab\r\n   \xFE");
}

// A printer gets its form sheet by sheet, and a form without sheets a few
// kilobytes at a time; a disk file keeps its buffer.
TEST(TextWriter, APrinterGetsItsFormPageByPage) {
  ScratchDir dir;
  TextWriter out;
  ASSERT_TRUE(out.Create("prn"));
  out.SetPrinter(true);
  out.Write("page 1\r\f");
  EXPECT_EQ(ReadFile("prn"), "page 1\r\f");
  out.Write("page 2\r");
  EXPECT_EQ(ReadFile("prn"), "page 1\r\f");
  out.Put('\f');
  EXPECT_EQ(ReadFile("prn"), "page 1\r\fpage 2\r\f");
  out.WriteBlanks(20000);
  EXPECT_GT(ReadFile("prn").size(), 16000u);
  out.Write(std::string(20000, 'x') + "\f");
  out.Flush();
  const std::size_t all = ReadFile("prn").size();
  for (int i = 0; i < 2000; ++i)
    out.Put('y');
  EXPECT_EQ(ReadFile("prn").size(), all); // less than a chunk waits
  out.Close();

  TextWriter disk;
  ASSERT_TRUE(disk.Create("disk"));
  disk.Write("page\r\f");
  EXPECT_EQ(ReadFile("disk"), "");
  disk.Close();
  EXPECT_EQ(ReadFile("disk"), "page\r\f");
}

// A buffer at a time or many buffers through the writing thread: the bytes
// arrive in order, and a full disk fails the run by Close at the latest.
TEST(TextWriter, FullDiskIsAFatalErrorWithTheDiskFullCode) {
  // 262144 bytes fill one buffer exactly: Close hands it over and must wait.
  for (std::size_t size : {102400u, 262144u, 614400u, 3072000u}) {
    TextWriter out;
    if (!out.Create("/dev/full")) GTEST_SKIP() << "no /dev/full";
    try {
      for (std::size_t done = 0; done < size; done += 1024)
        out.Write(std::string(1024, 'x'));
      out.Close();
      FAIL() << "no error raised for " << size;
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.code, platform::dosDiskFull) << size;
    }
  }
}

TEST(TextWriter, ManyBuffersArriveInOrder) {
  ScratchDir dir;
  std::string expected;
  for (int i = 0; expected.size() < 3000000; ++i)
    expected += "line " + std::to_string(i) + "\r\n";
  TextWriter out;
  ASSERT_TRUE(out.Create("out.txt"));
  for (std::size_t at = 0; at < expected.size(); at += 777)
    out.Write(std::string_view(expected).substr(at, 777));
  EXPECT_EQ(out.BytesWritten(), expected.size());
  out.Close();
  EXPECT_EQ(ReadFile("out.txt"), expected);
  // Discarding with a buffer on its way leaves what was written so far.
  TextWriter dropped;
  ASSERT_TRUE(dropped.Create("dropped.txt"));
  dropped.Write(expected);
  dropped.Discard();
  EXPECT_LE(ReadFile("dropped.txt").size(), expected.size());
  EXPECT_EQ(ReadFile("dropped.txt"), expected.substr(0, ReadFile("dropped.txt").size()));
}

// A reader following a file another thread writes reads every line whole,
// waiting where the writer has not got to yet, and ends where the file does.
TEST(TextReader, FollowsAFileAnotherThreadWrites) {
  ScratchDir dir;
  platform::GrowingFile growing;
  TextWriter out;
  ASSERT_TRUE(out.Create("growing.txt"));
  out.PublishTo(&growing);
  TextReader in;
  ASSERT_TRUE(in.Open("growing.txt"));
  in.Follow(&growing);
  constexpr int kLines = 200000;
  std::thread writer([&] {
    for (int i = 0; i < kLines; ++i) {
      out.Write("line " + std::to_string(i));
      out.EndLine();
      if (i % 50000 == 0) out.Flush(); // a part of a buffer, then full ones
    }
    out.Close();
  });
  std::string line;
  int read = 0;
  bool inOrder = true;
  while (!in.AtEnd() && in.ReadLine(line)) {
    inOrder = inOrder && line == "line " + std::to_string(read);
    ++read;
  }
  writer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(read, kLines);
}

} // namespace

#include "platform/system/printer_port.h"
#include "platform/system/fatal_error.h"

TEST(PrinterPort, PortsMapToTheirSettingsAndRegularFilesQueueUp) {
  ScratchDir dir;
  ::setenv("FOLIOFRAME_LPT2", "queue.prn", 1);
  ::unsetenv("FOLIOFRAME_LPT3");
  EXPECT_EQ(platform::PrinterPortPath("LPT2"), "queue.prn");
  EXPECT_EQ(platform::PrinterPortPath("LPT3"), "/dev/lp2");
  for (const char* job : {"first\r\f", "second\r\f"}) {
    TextWriter out;
    platform::OpenPrinterPort("LPT2", out);
    out.Write(job);
    out.Close();
  }
  EXPECT_EQ(ReadFile("queue.prn"), "first\r\fsecond\r\f");
  ::setenv("FOLIOFRAME_LPT2", "no/such/dir/queue.prn", 1);
  try {
    TextWriter out;
    platform::OpenPrinterPort("LPT2", out);
    FAIL() << "opened";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code, platform::dosPrinterFailure);
  }
  ::unsetenv("FOLIOFRAME_LPT2");
}

// Whether a port leads anywhere is found without creating or writing a
// thing, and a /dev path is never made a file, not even by root.
TEST(PrinterPort, ReachIsFoundWithoutCreatingAnything) {
  ScratchDir dir;
  std::filesystem::create_directory("sub");
  struct Case {
    const char* mapping; // FOLIOFRAME_LPT1, or null for none (/dev/lp0)
    platform::PortReach reach;
  } cases[] = {
      {"queue.prn", platform::PortReach::reachable}, // made when the job starts
      {"sub/queue.prn", platform::PortReach::reachable},
      {"no/such/dir/queue.prn", platform::PortReach::missing},
      {"sub", platform::PortReach::unopenable},
      {"/dev/null", platform::PortReach::reachable},
      {"/dev/no-such-printer", platform::PortReach::missing},
  };
  for (const Case& c : cases) {
    ::setenv("FOLIOFRAME_LPT1", c.mapping, 1);
    const platform::PrinterPortTarget target = platform::PrinterPortOf("LPT1");
    EXPECT_TRUE(target.mapped);
    EXPECT_EQ(target.variable, "FOLIOFRAME_LPT1");
    EXPECT_EQ(platform::ReachPrinterPort(target), c.reach) << c.mapping;
    EXPECT_FALSE(std::filesystem::exists("queue.prn")) << c.mapping;
  }
  TextWriter out;
  ::setenv("FOLIOFRAME_LPT1", "/dev/no-such-printer", 1);
  EXPECT_THROW(platform::OpenPrinterPort("LPT1", out), platform::FatalError);
  EXPECT_FALSE(std::filesystem::exists("/dev/no-such-printer"));
  ::unsetenv("FOLIOFRAME_LPT1");
  if (std::filesystem::exists("/dev/lp0")) return;
  EXPECT_EQ(platform::ReachPrinterPort(platform::PrinterPortOf("LPT1")), platform::PortReach::missing);
  EXPECT_THROW(platform::OpenPrinterPort("LPT1", out), platform::FatalError);
  EXPECT_FALSE(std::filesystem::exists("/dev/lp0"));
}

namespace {

// Reads a file's lines in pieces of at most `limit` bytes.
std::vector<std::vector<std::string>> ReadPieces(TextReader& in, std::size_t limit,
                                                 TextReader::PieceEnd end) {
  std::vector<std::vector<std::string>> lines;
  std::string piece;
  while (!in.AtEnd()) {
    lines.emplace_back();
    do {
      in.ReadPiece(piece, limit, end);
      lines.back().push_back(piece);
    } while (in.LineContinues());
  }
  return lines;
}

} // namespace

TEST(TextReader, PiecesMakeUpTheLineAndEndBeforeABlank) {
  ScratchDir dir;
  // "caf\xC3\xA9" and "\xE4\xB8\xAD" are UTF-8 sequences a cut must not split.
  const std::string line = "one two  three caf\xC3\xA9 \xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD end";
  WriteFile("in.txt", line + "\r\n" + line + "\n");
  for (std::size_t limit : {1u, 2u, 5u, 9u, 64u}) {
    TextReader in;
    ASSERT_TRUE(in.Open("in.txt"));
    const auto lines = ReadPieces(in, limit, TextReader::PieceEnd::beforeBlank);
    ASSERT_EQ(lines.size(), 2u) << limit;
    std::string whole;
    for (std::size_t i = 0; i < lines[0].size(); ++i) {
      const std::string& piece = lines[0][i];
      whole += piece;
      ASSERT_FALSE(piece.empty()) << limit;
      const auto next = static_cast<unsigned char>(i + 1 < lines[0].size() ? lines[0][i + 1][0] : ' ');
      EXPECT_NE(next & 0xC0, 0x80) << "a sequence split at " << whole.size() << ", limit " << limit;
      // Only a piece of blanks alone ends in a blank before the line does.
      if (i + 1 < lines[0].size() && piece.back() == ' ') {
        EXPECT_EQ(piece.find_first_not_of(' '), std::string::npos) << limit;
      }
    }
    EXPECT_EQ(whole, line) << limit;
    EXPECT_EQ(lines[1], lines[0]) << limit;
  }
  // Exactly the limit: the line end is found, nothing continues.
  TextReader in;
  WriteFile("in.txt", "abcd\r\nef");
  ASSERT_TRUE(in.Open("in.txt"));
  EXPECT_EQ(ReadPieces(in, 4, TextReader::PieceEnd::anywhere),
            (std::vector<std::vector<std::string>>{{"abcd"}, {"ef"}}));
}

TEST(TextReader, TabsExpandToTheNextMultipleOfEightColumns) {
  ScratchDir dir;
  WriteFile("in.txt", "\tx\r\nabcdefg\th\r\nabcdefgh\ti\r\na\t\tb\r\n\xC3\xA9\t|\r\n");
  TextReader in;
  ASSERT_TRUE(in.Open("in.txt"));
  EXPECT_EQ(ReadAll(in),
            (std::vector<std::string>{"\tx", "abcdefg\th", "abcdefgh\ti", "a\t\tb", "\xC3\xA9\t|"}));
  in.Rewind();
  in.ExpandTabs(true);
  EXPECT_EQ(ReadAll(in, std::string::npos),
            (std::vector<std::string>{"        x", "abcdefg h", "abcdefgh        i", "a               b",
                                      "\xC3\xA9      |"}));
  // In cells, "é" takes one column; so do the tab stops across pieces.
  in.Rewind();
  in.ExpandTabs(true, true);
  EXPECT_EQ(ReadAll(in, std::string::npos).back(), "\xC3\xA9       |");
  in.Rewind();
  const auto pieces = ReadPieces(in, 2, TextReader::PieceEnd::anywhere);
  std::string third;
  for (const auto& p : pieces[2])
    third += p;
  EXPECT_EQ(third, "abcdefgh        i");
}

namespace {

// A UTF-8 file with a few bytes that are not UTF-8 is read as UTF-8, each of
// those bytes a "?", and the run keeps their places: lines counted over every
// kind of line end, a sequence cut by the reading buffer kept whole, nothing
// after the end of the text.
TEST(TextReader, BytesThatAreNotUtf8AreReadAsQuestionMarks) {
  ScratchDir dir;
  const std::string wide = "\xE6\x9D\xB1\xE4\xBA\xAC"; // two CJK characters
  // The first buffer of the reader ends inside the second character.
  std::string first(262144 - 4, 'a');
  WriteFile("in.txt", "caf\xC3\xA9 " + wide + "\r\nna\xEFve\n\rb\xFF\x80\r\n" + first + wide + "\r\nend\x1A\xEF\r\n");
  platform::RunEncoding run;
  TextReader in;
  in.DecodeInto(&run);
  ASSERT_TRUE(in.Open("in.txt"));
  EXPECT_EQ(in.FileEncoding(), platform::TextEncoding::utf8);
  EXPECT_EQ(ReadAll(in, std::string::npos),
            (std::vector<std::string>{"caf\xC3\xA9 " + wide, "na?ve", "", "b??", first + wide, "end"}));
  ASSERT_EQ(run.faults.size(), 3u);
  EXPECT_EQ(run.moreFaults, 0u);
  const std::pair<std::uint64_t, unsigned char> places[] = {{2, 0xEF}, {4, 0xFF}, {4, 0x80}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(run.faults[k].file, "in.txt");
    EXPECT_EQ(run.faults[k].line, places[k].first) << k;
    EXPECT_EQ(run.faults[k].byte, places[k].second) << k;
  }
  // Read again, the file adds no places; a run keeps a bounded list.
  in.Close();
  ASSERT_TRUE(in.Open("in.txt"));
  EXPECT_EQ(run.faults.size(), 3u);
  std::string many = wide + wide + wide + "\r\n";
  for (int k = 0; k < 25; ++k)
    many += "x\xF8\r\n" + wide;
  many += wide + wide + "\r\n";
  WriteFile("many.txt", many);
  ASSERT_TRUE(in.Open("many.txt"));
  EXPECT_EQ(run.faults.size(), platform::RunEncoding::kListedFaults);
  EXPECT_EQ(run.faults.back().file, "many.txt");
  EXPECT_EQ(run.faults.back().line, platform::RunEncoding::kListedFaults - 3 + 1);
  EXPECT_EQ(run.moreFaults, 25 - (platform::RunEncoding::kListedFaults - 3));
}

} // namespace

namespace {

// Every byte at every place of a line, in a file larger than one buffer that
// is read again from its start: each control byte is shown in its cell and
// listed once, with its offset and the byte it was.
TEST(TextReader, ShownControlBytesAreListedOnceWithTheirPlaces) {
  ScratchDir dir;
  std::string bytes(300000, 'x'); // past the first buffer
  std::vector<TextReader::ControlPlace> expected;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool shown = (byte < 32 || byte == 127) && byte != '\t' && byte != '\r' && byte != '\n' && byte != 26;
    const std::size_t at = 1000 * byte + byte % 20;
    bytes[at] = static_cast<char>(byte);
    if (shown) expected.push_back({at, static_cast<unsigned char>(byte)});
  }
  bytes.resize(bytes.find('\x1a')); // a Ctrl-Z would end the text
  std::erase_if(expected, [&](const TextReader::ControlPlace& p) { return p.offset >= bytes.size(); });
  WriteFile("in.txt", bytes);
  TextReader in;
  std::vector<TextReader::ControlPlace> places;
  ASSERT_TRUE(in.Open("in.txt"));
  in.ShowControls(true);
  in.ListControls(&places);
  std::string all;
  for (int pass = 0; pass < 2; ++pass) {
    in.Rewind();
    all.clear();
    std::string piece;
    while (in.ReadPiece(piece, 4096, TextReader::PieceEnd::anywhere))
      all += piece + (in.LineContinues() ? "" : "\n");
  }
  in.ListControls(nullptr);
  ASSERT_EQ(places.size(), expected.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].offset, expected[i].offset) << i;
    EXPECT_EQ(places[i].byte, expected[i].byte) << i;
  }
  for (const auto& place : expected) {
    const char shownAs = place.byte == 8 || place.byte == 12 ? ' ' : '?';
    EXPECT_NE(all.find(std::string("x") + shownAs + "x"), std::string::npos) << int{place.byte};
  }
  EXPECT_EQ(all.find_first_of(std::string("\x01\x07\x1b\x7f", 4)), std::string::npos);
}

} // namespace
