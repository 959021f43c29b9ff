// Real WordStar documents (see tests/data/wordstar/PROVENANCE.txt), each
// converted by the program itself, named as a user would type it: upper case
// throughout, also for the directories on the way.
#include <algorithm>
#include <gtest/gtest.h>

#include "run_wsconvert.h"
#include "test_dir.h"
#include "wsconvert/names.h"

using testing_support::ReadFile;
using testing_support::RunWsconvert;
using testing_support::ScratchDir;

namespace {

const char* const kDocuments[] = {"HOW.WS",      "BOLDLY.GO",   "ERRATA.WS4", "README.ART",
                                  "WRITERS.WS4", "BG-REVU.4X5", "TCJ27.MAG",  "SIGNS.DOC",
                                  "ZAPG.SI",     "Z8E.WS",      "SAMPLE.WS",  "UNDERLN.WS"};

// Hard and soft returns before the first Ctrl-Z: the lines the text has.
std::size_t ReturnsInText(const std::string& document) {
  std::string_view text(document);
  text = text.substr(0, text.find('\x1A'));
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || static_cast<unsigned char>(c) == 0x8D; }));
}

} // namespace

TEST(Documents, EachConvertsToPlainLines) {
  ScratchDir dir;
  for (const char* name : kDocuments) {
    SCOPED_TRACE(name);
    const std::string path = std::string(FOLIOFRAME_TESTDATA_DIR) + "/wordstar/" + name;
    const std::string document = ReadFile(path);
    ASSERT_FALSE(document.empty());
    const std::string typed = wsconvert::UpperCaseName(path);

    testing_support::ProgramResult run = RunWsconvert(typed + "\nout.asc\ny\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("WordStar file " + typed + " has been copied to ASCII file OUT.ASC.\n"),
              std::string::npos);

    const std::string text = ReadFile("OUT.ASC");
    std::size_t lineEnds = 0;
    bool onlyPlain = true, pairedEnds = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c == '\r') {
        ++lineEnds;
        pairedEnds = pairedEnds && i + 1 < text.size() && text[i + 1] == '\n';
      } else if (c == '\n') {
        pairedEnds = pairedEnds && i > 0 && text[i - 1] == '\r';
      } else if (c < 32 || c > 126) {
        onlyPlain = false;
      }
    }
    EXPECT_TRUE(onlyPlain);
    EXPECT_TRUE(pairedEnds);
    EXPECT_EQ(lineEnds, ReturnsInText(document));
    EXPECT_TRUE(ReadFile(path) == document) << "the WordStar file was changed";
  }
}

// Text left behind an early Ctrl-Z by an earlier edit must not come out.
TEST(Documents, StaleTextAfterCtrlZIsNotCopied) {
  ScratchDir dir;
  const std::string path = std::string(FOLIOFRAME_TESTDATA_DIR) + "/wordstar/HOW.WS";
  ASSERT_EQ(RunWsconvert(path + "\nhow.asc\n").status, 0);
  const std::string text = ReadFile("HOW.ASC");
  EXPECT_EQ(text.find("tradition"), std::string::npos);
  EXPECT_EQ(text.substr(0, 14), "HOW WE DO IT\r\n");
}
