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

// The cells of a line, wide characters two.
std::size_t Cells(const std::string& line, bool utf8) {
  std::size_t cells = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(line[k]);
    if (!utf8 || (c & 0xC0) != 0x80) cells += (utf8 && c >= 0xE3 && c <= 0xE9) ? 2 : 1;
  }
  return cells;
}

// The start of each marked line's text, and whether every mark stands in
// column 78 (its cells counted, wide characters two).
std::set<std::string> MarkedLines(const Page& page, bool utf8 = false) {
  std::set<std::string> marked;
  for (std::size_t i = 1; i < page.lines.size(); ++i) {
    const std::string& line = page.lines[i];
    if (line.empty() || line.back() != '*') continue;
    EXPECT_EQ(Cells(line, utf8), 78u) << line;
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

// The prompter output of NEW.ASC with the marks from OLD.ASC and `options`,
// against the same output without the marks, line by line: a marked line
// is the line without marks, blanks to column 77 and "*"; any other line
// that differs is told in `changed` as "was|now". A script without a
// heading has a label line and two empty lines more in front
// (`labelLines`), and so fewer empty lines to fill its last page.
struct PrompterMarks {
  std::vector<std::string> marked; // their text, in order, the scene number left out
  std::vector<std::string> changed;
  Page page;
};

PrompterMarks PrompterMarksOf(const std::string& options, bool utf8 = false, std::size_t labelLines = 0) {
  PrompterMarks marks;
  const ProgramResult plain = RunProgram("--prompter NEW.ASC -q -o PLAIN.PRM " + options);
  const ProgramResult r = RunProgram("--prompter NEW.ASC -q -o OUT.PRM --revised-from OLD.ASC --revision R2 " + options);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(r.status, 0) << r.err;
  const Page was = ReadPage("PLAIN.PRM");
  marks.page = ReadPage("OUT.PRM");
  EXPECT_EQ(marks.page.lines.size(), was.lines.size());
  for (std::size_t i = 0; i + labelLines < std::min(was.lines.size(), marks.page.lines.size()); ++i) {
    const std::string& line = marks.page.lines[i + labelLines];
    const std::string& before = was.lines[i];
    if (line == before) continue;
    const std::size_t cells = Cells(before, utf8);
    if (cells < 77 && line == before + std::string(77 - cells, ' ') + "*") {
      const std::size_t text = before.find_first_not_of(" 0123456789");
      marks.marked.push_back(before.substr(text));
    } else {
      marks.changed.push_back(before + "|" + line);
    }
  }
  return marks;
}

TEST(PrompterRevisionMarks, MarkTheLinesOfATableOfEdits) {
  const std::string heading = std::string(69, ' ') + "SPRING|" + std::string(69, ' ') + "SPRING R2";
  struct Edit {
    const char* what;
    std::string older, newer;
    std::vector<std::string> marked;
    std::string options = {};
  };
  const std::string videoAdded = Replaced(kBase, ".V Deer", ".V Clouds.\r\n\r\n.V Deer");
  const Edit edits[] = {
      // Every line its changed source line wraps into.
      {"a word changed",
       kBase,
       Replaced(kBase, "stones", "rocks"),
       {"Water runs over the", "rocks and the birds", "begin to sing."}},
      {"a word changed in a second line", kBase, Replaced(kBase, "A branch", "A twig"), {"A twig cracks."}},
      // A paragraph joins the text pending before it: the line that holds
      // both is marked.
      {"a paragraph added",
       kBase,
       Replaced(kBase, ".V Deer", ".V An eagle.\r\n.A Wind and rain.\r\n\r\n.V Deer"),
       {"Wind and rain."}},
      // A removed paragraph marks the next line printed; the last one the
      // last line printed.
      {"a paragraph removed", kBase, Replaced(kBase, ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n", ""),
       {"A branch cracks."}},
      {"the last paragraph removed", kBase,
       Replaced(kBase, "\r\n\r\n.V# EXT. VALLEY - DAY\r\n.A The valley opens.\r\n", "\r\n"), {"A branch cracks."}},
      // The prompter prints no VIDEO text: its edits change nothing there.
      {"a VIDEO word changed", kBase, Replaced(kBase, "Deer drink.", "Deer run."), {}},
      {"a VIDEO paragraph added", kBase, videoAdded, {}},
      {"a VIDEO paragraph removed", videoAdded, kBase, {}},
      // Before the start scene nothing is written, nor marked after it;
      // a paragraph removed just before it marks its first line.
      {"edits before the start scene",
       kBase,
       Replaced(Replaced(kBase, "stones", "rocks"), ".V The sun rises.\r\n.A Morning comes slowly.\r\n\r\n", ""),
       {},
       "--start-scene 2"},
      {"a paragraph removed before the start scene", kBase,
       Replaced(kBase, ".V Deer drink.\r\n.A A branch cracks.\r\n\r\n", ""), {"The valley opens."}, "--start-scene 2"},
      {"a word changed after the start scene", kBase, Replaced(kBase, "valley opens", "valley widens"),
       {"The valley widens."}, "--start-scene 2"},
      {"a word changed, the column on the left", kBase, Replaced(kBase, "Morning", "Evening"),
       {"Evening comes slowly."}, "--position left"},
      {"a word changed, the column on the right and wide", kBase, Replaced(kBase, "stones", "rocks"),
       {"Water runs over the rocks and the birds begin to sing."}, "--position right --width 60"},
  };
  for (const Edit& edit : edits) {
    ScratchDir dir;
    WriteFile("OLD.ASC", edit.older);
    WriteFile("NEW.ASC", edit.newer);
    const PrompterMarks marks = PrompterMarksOf(edit.options);
    EXPECT_EQ(marks.marked, edit.marked) << edit.what << "\n" << ReadFile("OUT.PRM");
    // The label ends the heading, in column 78: nothing else changes.
    ASSERT_EQ(marks.changed.size(), 1u) << edit.what;
    if (edit.options.empty()) {
      EXPECT_EQ(marks.changed[0], heading) << edit.what;
    }
    EXPECT_EQ(marks.page.lines[0].size(), 78u) << edit.what << marks.page.lines[0];
    EXPECT_EQ(marks.page.lines[0].substr(marks.page.lines[0].size() - 3), " R2") << edit.what;
  }
}

TEST(PrompterRevisionMarks, AnEditInAChainedFileAndAUtf8Edit) {
  ScratchDir dir;
  WriteFile("OLD.ASC", kBase);
  WriteFile("NEW.ASC", ".HE SPRING\r\n\r\n.CH PART2.ASC\r\n");
  WriteFile("PART2.ASC", Replaced(kBase.substr(kBase.find(".V#")), "A branch cracks.", "A branch snaps."));
  EXPECT_EQ(PrompterMarksOf("").marked, std::vector<std::string>{"A branch snaps."});

  const std::string tokyo = "\xEF\xBB\xBF.V# EXT. \xE6\x9D\xB1\xE4\xBA\xAC - DAY\r\n.A Rain.\r\n\r\n"
                            ".V Cafe.\r\n.A \xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAF\xE9\x9B\xA8.\r\n";
  WriteFile("OLD.ASC", tokyo);
  WriteFile("NEW.ASC", Replaced(tokyo, "\xE9\x9B\xA8", "\xE6\x99\xB4"));
  // Without a heading the label stands on a line of its own, with the two
  // empty lines of a heading under it.
  const PrompterMarks marks = PrompterMarksOf("", true, 3);
  EXPECT_EQ(marks.marked, std::vector<std::string>{"\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAF\xE6\x99\xB4."});
  EXPECT_EQ(marks.changed, std::vector<std::string>{});
  ASSERT_GT(marks.page.lines.size(), 3u);
  EXPECT_EQ(marks.page.lines[0] + "|" + marks.page.lines[1] + marks.page.lines[2], std::string(76, ' ') + "R2|");
}

// Pages with headers: each header ends in the label, the page number moved
// left for it where the heading has no blanks to give up.
TEST(PrompterRevisionMarks, EveryPageHeaderEndsInTheLabel) {
  ScratchDir dir;
  const std::string paged = ".PL 14\r\n.NL 6\r\n" + kBase;
  WriteFile("OLD.ASC", paged);
  WriteFile("NEW.ASC", Replaced(paged, "valley opens", "valley widens"));
  ::setenv("SOURCE_DATE_EPOCH", "731332800", 1); // 5 March 1993
  const ProgramResult r = RunProgram("--prompter NEW.ASC -q -o OUT.PRM --revised-from OLD.ASC --across-perfs no");
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> headers;
  for (const std::string& line : ReadPage("OUT.PRM").lines)
    if (line.find("Page ") != std::string::npos) headers.push_back(line);
  ASSERT_GE(headers.size(), 2u);
  for (const std::string& header : headers) {
    EXPECT_EQ(header.size(), 78u) << header;
    EXPECT_EQ(header.substr(header.size() - 25), "SPRING  Page " + std::to_string(&header - &headers[0] + 2) + " 1993-03-05")
        << header;
  }

  // A printer gets the mark before the underline's overprint.
  WriteFile("NEW.ASC", Replaced(kBase, "valley opens", "valley _widens_"));
  WriteFile("OLD.ASC", kBase);
  ASSERT_EQ(RunProgram("--prompter NEW.ASC -q -o OUT.LPT --printer --revised-from OLD.ASC").status, 0);
  const std::string printed = ReadFile("OUT.LPT");
  const std::size_t at = printed.find("The valley widens.");
  ASSERT_NE(at, std::string::npos) << printed;
  const std::size_t start = printed.rfind('\n', at) + 1;
  EXPECT_EQ(printed.substr(start, printed.find('\n', at) - start),
            "     2" + std::string(22, ' ') + "The valley widens." + std::string(77 - 46, ' ') + "*\r" +
                std::string(39, ' ') + "______ \r");
}

} // namespace
