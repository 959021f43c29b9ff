// A disk output of the interactive program never replaces a file its script
// chains to: the first output hands the chosen file to the pass that
// follows the chain, which refuses the chain to it, and an output made later
// from the same work refuses the file in the output dialog. The file chained
// to stays as it was.
#include "shell/program_fixture.h"

#include <vector>

using namespace program_testing;

namespace {

const std::string kEsc = "\x1b";
const std::string kPart1 = ".V# one\r\n.A Part one's words.\r\n.CH PART2.ASC\r\n";
const std::string kPart2 = ".V# two\r\n.A Part two's words.\r\n";
const std::string kNotice = "You can't overwrite PART2.ASC: your script chains to it!";

struct Item {
  std::string key;      // on the main menu
  std::string batch;    // the batch mode's option for the same output
  std::string question; // the "Do another" question's kind
};

const Item kItems[] = {
    {"t", "--two-column", "two-column"},
    {"p", "--prompter", "prompter"},
    {"s", "--scene-sort", "sorted scene"},
};

class ChainGuardTest : public ProgramTest {
protected:
  ChainGuardTest() {
    WriteFile("PART1.ASC", kPart1);
    WriteFile("PART2.ASC", kPart2);
  }
};

TEST_F(ChainGuardTest, TheFirstOutputRefusesTheChainToItsFile) {
  for (const Item& item : kItems) {
    SCOPED_TRACE(item.batch);
    term.ClearFrames();
    Choose(item.key, "part1");
    Key("aa" + kF1);          // Disk
    Key("\x19part2.asc\r");   // the file the script chains to, in another case
    Key("y");                 // overwrite it
    Key(kEsc);                // the notice
    Key(kEsc);                // the menu
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Showed("Overwrite "));
    EXPECT_TRUE(Showed(kNotice));
    EXPECT_FALSE(Showed("Do another"));
    EXPECT_EQ(ReadFile("PART2.ASC"), kPart2);
    EXPECT_EQ(ReadFile("PART1.ASC"), kPart1);
    EXPECT_FALSE(WorkFilesLeft());
    const std::vector<std::string> files{"NATURE.ASC", "PART1.ASC", "PART2.ASC", "TRAINING.ASC"};
    EXPECT_EQ(Files(), files);
  }
}

TEST_F(ChainGuardTest, AnotherOutputFromTheSameWorkRefusesTheFilesChainedTo) {
  // The screen first, which reads the chain; then a disk output from the
  // same work: the dialog refuses PART2.ASC, and the name typed after it is
  // written as the batch mode writes it.
  for (const Item& item : kItems) {
    SCOPED_TRACE(item.batch);
    term.ClearFrames();
    Choose(item.key, "part1");
    Key("a" + kF1);           // Screen
    Key(kEsc);                // the viewer
    Key("y");                 // another output
    Key("a" + kF1);           // Disk
    Key("\x19PART2.ASC\r");
    Key(kEsc);                // the notice
    Key("\x19" "BOTH.OUT\r"); // the dialog again
    Key("n");
    Key(kEsc);
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Showed(kNotice));
    EXPECT_FALSE(Showed("Overwrite "));
    EXPECT_TRUE(Showed("Do another " + item.question + " output from PART1.ASC?"));
    EXPECT_EQ(ReadFile("PART2.ASC"), kPart2);
    EXPECT_EQ(ReadFile("BOTH.OUT"), Batch(item.batch + " PART1.ASC"));
    EXPECT_FALSE(WorkFilesLeft());
    std::filesystem::remove("BOTH.OUT");
  }
}

} // namespace
