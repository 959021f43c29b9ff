// Revision marks on the two-column pages: every printed line with new or
// changed text gets "*" in column 78, and the revision label ends the page
// heading.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

const std::string kBase = ".HE SPRING\r\n\r\n"
                          ".V# EXT. MOUNTAIN SPRING - DAWN\r\n"
                          ".A Water runs over the stones and the birds begin to sing.\r\n\r\n"
                          ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n"
                          ".V Deer drink.\r\n.A A branch cracks.\r\n\r\n"
                          ".V# EXT. VALLEY - DAY\r\n.A The valley opens.\r\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

struct Page {
  std::vector<std::string> lines;
};

Page ReadPage(const std::string& name) {
  Page page;
  std::istringstream in(ReadFile(name));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    page.lines.push_back(line);
  }
  return page;
}

// The start of each marked line's text, and whether every mark stands in
// column 78 (its cells counted, wide characters two).
std::set<std::string> MarkedLines(const Page& page, bool utf8 = false) {
  std::set<std::string> marked;
  for (std::size_t i = 1; i < page.lines.size(); ++i) {
    const std::string& line = page.lines[i];
    if (line.empty() || line.back() != '*') continue;
    std::size_t cells = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(line[k]);
      if (!utf8 || (c & 0xC0) != 0x80) cells += (utf8 && c >= 0xE3 && c <= 0xE9) ? 2 : 1;
    }
    EXPECT_EQ(cells, 78u) << line;
    const std::size_t text = line.find_first_not_of(" 0123456789");
    marked.insert(line.substr(text, 12));
  }
  return marked;
}

TEST(RevisionMarks, MarkTheLinesOfATableOfEdits) {
  struct Edit {
    const char* what;
    std::string newer;
    std::set<std::string> marked;
  };
  const std::string moved = Replaced(Replaced(kBase, ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n", ""),
                                     ".V# EXT. VALLEY", ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n.V# EXT. VALLEY");
  const Edit edits[] = {
      // The lines its changed source line wraps into; not the VIDEO line's
      // own, whose line is unchanged, but it shares the row.
      {"a word changed", Replaced(kBase, "stones", "rocks"), {"EXT. MOUNTAI", "the birds be"}},
      {"a word changed in a second line", Replaced(kBase, "Deer drink.\r\n.A A branch", "Deer drink.\r\n.A A twig"),
       {"Deer drink. "}},
      {"a paragraph added", Replaced(kBase, ".V Deer", ".V An eagle.\r\n.A Wind.\r\n\r\n.V Deer"), {"An eagle.   "}},
      // A removed paragraph marks the first line printed after it.
      {"a paragraph removed", Replaced(kBase, ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n", ""),
       {"Deer drink. "}},
      {"a paragraph moved", moved, {"Deer drink. ", "The sun rise"}},
      // The scenes after a new one take new numbers; their text is not new.
      {"a scene renumbered", Replaced(kBase, ".V# EXT. MOUNTAIN", ".V# INT. CAVE\r\n.A Dark.\r\n\r\n.V# EXT. MOUNTAIN"),
       {"INT. CAVE   "}},
  };
  for (const Edit& edit : edits) {
    ScratchDir dir;
    WriteFile("OLD.ASC", kBase);
    WriteFile("NEW.ASC", edit.newer);
    const ProgramResult r = RunProgram("--two-column NEW.ASC -q -o OUT.TXT --revised-from OLD.ASC --revision R2");
    ASSERT_EQ(r.status, 0) << edit.what << r.err;
    const Page page = ReadPage("OUT.TXT");
    EXPECT_EQ(MarkedLines(page), edit.marked) << edit.what << "\n" << ReadFile("OUT.TXT");
    ASSERT_FALSE(page.lines.empty());
    EXPECT_EQ(page.lines[0].size(), 78u) << edit.what << page.lines[0];
    EXPECT_EQ(page.lines[0].substr(page.lines[0].size() - 9), "SPRING R2") << edit.what;
  }
}

TEST(RevisionMarks, AnEditInAChainedFileAndAUtf8Edit) {
  ScratchDir dir;
  WriteFile("OLD.ASC", kBase);
  WriteFile("NEW.ASC", ".HE SPRING\r\n\r\n.CH PART2.ASC\r\n");
  WriteFile("PART2.ASC", Replaced(kBase.substr(kBase.find(".V#")), "Deer drink.", "Deer drink fast."));
  ASSERT_EQ(RunProgram("--two-column NEW.ASC -q -o OUT.TXT --revised-from OLD.ASC").status, 0);
  EXPECT_EQ(MarkedLines(ReadPage("OUT.TXT")), std::set<std::string>{"Deer drink f"});

  const std::string tokyo = "\xEF\xBB\xBF.V# EXT. \xE6\x9D\xB1\xE4\xBA\xAC - DAY\r\n.A Rain.\r\n\r\n"
                            ".V Cafe.\r\n.A \xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAF\xE9\x9B\xA8.\r\n";
  WriteFile("OLD8.ASC", tokyo);
  WriteFile("NEW8.ASC", Replaced(tokyo, "\xE9\x9B\xA8", "\xE6\x99\xB4"));
  ASSERT_EQ(RunProgram("--two-column NEW8.ASC -q -o OUT8.TXT --revised-from OLD8.ASC").status, 0);
  EXPECT_EQ(MarkedLines(ReadPage("OUT8.TXT"), true), std::set<std::string>{"Cafe.       "});
}

TEST(RevisionMarks, NoEditsMarkNothingAndTheOptionsAreChecked) {
  ScratchDir dir;
  WriteFile("OLD.ASC", kBase);
  ::setenv("SOURCE_DATE_EPOCH", "731332800", 1); // 5 March 1993
  ASSERT_EQ(RunProgram("--two-column OLD.ASC -q -o SAME.TXT --revised-from OLD.ASC").status, 0);
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(RunProgram("--two-column OLD.ASC -q -o PLAIN.TXT").status, 0);
  const Page same = ReadPage("SAME.TXT"), plain = ReadPage("PLAIN.TXT");
  EXPECT_TRUE(MarkedLines(same).empty());
  ASSERT_EQ(same.lines.size(), plain.lines.size());
  // The heading moves left to make room for the label, which ends in column 78.
  EXPECT_EQ(same.lines[0], plain.lines[0].substr(plain.lines[0].size() + 11 - 78) + " 1993-03-05");
  for (std::size_t i = 1; i < same.lines.size(); ++i)
    EXPECT_EQ(same.lines[i], plain.lines[i]) << i;
  EXPECT_EQ(RunProgram("--two-column OLD.ASC -q -o X.TXT --revision R2").status, 2);
  EXPECT_EQ(RunProgram("--two-column OLD.ASC -q -o X.TXT --revised-from GONE.ASC").status, 1);
}

} // namespace
