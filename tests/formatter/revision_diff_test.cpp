/*
 * Checks the comparison of two script versions, from single words up to whole scenes.
 * CompareParagraphs gets edited paragraph lists, and MarksOf turns its result into short strings
 * that a table can hold. The word splitter and the sequence matcher are also tested directly. The
 * last test compares scene timings and checks the report text made from the changes.
 */
#include "formatter/revision_diff.h"

#include <gtest/gtest.h>

using namespace formatter;

namespace {

// Each case: the paragraphs of the old and the new version, and for each
// new paragraph its changed words as a string of 0 and 1, "+" for an added
// paragraph, a leading "^" for a removal just before it.
struct EditCase {
  const char* edit;
  std::vector<std::string> older, newer;
  std::vector<std::string> marks;
  // A removal after the last new paragraph has no paragraph left to carry a "^", so it is expected
  // here instead.
  bool removedAtEnd = false;
};

std::string MarksOf(const RevisedParagraph& p) {
  std::string marks = p.removedBefore.Any() ? "^" : "";
  // An added paragraph ends here, its words not spelled out, but a "^" set before it is kept.
  if (p.added) return marks + "+";
  for (const bool changed : p.wordChanged)
    marks += changed ? '1' : '0';
  return marks;
}

TEST(RevisionDiff, MarksTheWordsOfATableOfEdits) {
  const std::string a = ".V# EXT. SPRING\nA drop falls.\n";
  const std::string b = ".A The river begins.\n";
  const std::string c = ".V# EXT. CITY\nLights come on.\n";
  // The dot command counts as a word, so ".A The river begins." has four marks. A removed word
  // shows on the word after it, or on the last word when none follows: ".A The begins." gives 001.
  // In the moved case the old first paragraph counts as removed before b and added after it.
  const EditCase cases[] = {
      {"unchanged", {a, b, c}, {a, b, c}, {"000000", "0000", "000000"}},
      {"a word changed", {a, b, c}, {a, ".A The stream begins.\n", c}, {"000000", "0010", "000000"}},
      {"a word added", {a, b, c}, {a, ".A The river slowly begins.\n", c}, {"000000", "00010", "000000"}},
      {"a word removed", {a, b, c}, {a, ".A The begins.\n", c}, {"000000", "001", "000000"}},
      {"a word removed at the end", {b}, {".A The river\n"}, {"001"}},
      {"a paragraph added", {a, c}, {a, b, c}, {"000000", "+", "000000"}},
      {"a paragraph added at the end", {a, b}, {a, b, c}, {"000000", "0000", "+"}},
      {"a paragraph removed", {a, b, c}, {a, c}, {"000000", "^000000"}},
      {"the last paragraph removed", {a, b, c}, {a, b}, {"000000", "0000"}, true},
      {"a paragraph moved", {a, b, c}, {b, a, c}, {"^0000", "+", "000000"}},
      {"every paragraph new", {a}, {b, c}, {"1111", "+"}},
      {"a UTF-8 edit", {".A 東京の朝。\n"}, {".A 東京の夜。\n"}, {"000010"}},
      {"an accent", {".A Café Lumière\n"}, {".A Café Lumiere\n"}, {"001"}},
      {"underlining alone", {".A at _four_.\n"}, {".A at four.\n"}, {"000"}},
  };
  for (const EditCase& edit : cases) {
    const Revision revision = CompareParagraphs(edit.older, edit.newer);
    std::vector<std::string> marks;
    for (const RevisedParagraph& p : revision.paragraphs)
      marks.push_back(MarksOf(p));
    EXPECT_EQ(marks, edit.marks) << edit.edit;
    EXPECT_EQ(revision.removedAtEnd.Any(), edit.removedAtEnd) << edit.edit;
  }
}

TEST(RevisionDiff, WordsAreRunsBetweenBlanksAndWideCharactersAlone) {
  // Blanks at either end give no empty words, underscores are dropped, and punctuation stays with
  // its word.
  EXPECT_EQ(RevisionWords(" _Every_  morning,\tsix "), (std::vector<std::string>{"Every", "morning,", "six"}));
  EXPECT_EQ(RevisionWords("SFX:東京 café"), (std::vector<std::string>{"SFX:", "東", "京", "café"}));
}

TEST(RevisionDiff, MatchesTheLongestCommonSubsequence) {
  const std::vector<std::uint64_t> older = {1, 2, 3, 4, 5, 6};
  const std::vector<std::uint64_t> newer = {1, 9, 3, 5, 4, 6};
  // The result is indexed by the newer sequence and holds places in the older one: the 9 at newer
  // place 1 has no partner.
  const std::vector<std::size_t> match = MatchSequences(older, newer);
  // Four of the six kept: 1, 3, then 4 or 5, then 6.
  EXPECT_EQ(match[0], 0u);
  EXPECT_EQ(match[1], kNoMatch);
  EXPECT_EQ(match[2], 2u);
  EXPECT_EQ(match[5], 5u);
  // 4 and 5 change places between the sequences, so keeping both would break the order; either one
  // may be dropped.
  EXPECT_EQ((match[3] == kNoMatch) + (match[4] == kNoMatch), 1);
}

SceneTiming Scene(int number, Milliseconds length, std::string video) {
  SceneTiming scene;
  scene.number = number;
  scene.length = length;
  scene.firstVideoLine = std::move(video);
  return scene;
}

TEST(RevisionDiff, ListsTheScenesWhoseLengthChanged) {
  ScriptTiming older, newer;
  older.scenes = {Scene(1, 5000, "SPRING"), Scene(2, 18000, "VALLEY"), Scene(3, 11000, "CITY")};
  // VALLEY gone, SEA new, CITY renumbered with its length kept, SPRING longer
  // (a difference below the rounding of the report does not count).
  newer.scenes = {Scene(1, 9000, "SPRING"), Scene(2, 11200, "CITY"), Scene(3, 2000, "SEA")};
  // CITY is paired although its number goes from 3 to 2. Its 11000 and 11200 ms are both 0:11 in
  // whole seconds, so it gives no row.
  const std::vector<SceneLengthChange> changes = SceneLengthChanges(older, newer);
  EXPECT_EQ(SceneLengthReport(changes, "OLD.ASC"),
            "\nScenes whose length changed since OLD.ASC:\n"
            "  Was   Length    Now   Length  First VIDEO line\n"
            "    1     0:05      1     0:09  SPRING\n"
            "    2     0:18   gone           VALLEY\n"
            "  new               3     0:02  SEA\n");
  // A list compared with itself gives no changes, and the heading then ends in "none" with no
  // table under it.
  EXPECT_EQ(SceneLengthReport(SceneLengthChanges(older, older), "OLD.ASC"),
            "\nScenes whose length changed since OLD.ASC: none\n");
}

} // namespace
