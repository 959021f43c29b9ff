// What changed between two versions of a script: the paragraphs compared by
// their text, then the words inside a paragraph that changed, the way
// revision pages are marked; and the scenes whose running time changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/timing.h"
#include "platform/system/clock.h"
#include "platform/text/text_file.h"

namespace formatter {

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// A longest common subsequence of two sequences of keys: for each item of
// `newer`, the index in `older` of the item it is kept as, or kNoMatch. The
// ends the two share are matched first; a middle too large to compare item
// by item (more than kLargestComparison pairs) is left unmatched as a whole.
inline constexpr std::size_t kLargestComparison = std::size_t{1} << 22;
std::vector<std::size_t> MatchSequences(std::span<const std::uint64_t> older, std::span<const std::uint64_t> newer);

// The words of a paragraph as the comparison counts them: runs between
// blanks, and each wide character a word of its own (Japanese and Chinese
// text has no blanks between its words). Underscores are not part of a word.
std::vector<std::string> RevisionWords(std::string_view paragraph);

// Paragraphs of the old version that were removed, by their index there.
struct RemovedParagraphs {
  std::size_t first = 0;
  std::size_t count = 0;
  bool Any() const { return count > 0; }
};

struct RevisedParagraph {
  std::vector<bool> wordChanged; // for each of its RevisionWords: new or changed
  bool added = false;            // no paragraph of the old version stands at its place
  RemovedParagraphs removedBefore; // paragraphs of the old version removed just before it
  bool Revised() const;
};

struct Revision {
  std::vector<RevisedParagraph> paragraphs; // one for each paragraph of the newer version
  RemovedParagraphs removedAtEnd;           // paragraphs removed after the last one
};

// Compares the paragraphs of two versions. Between two paragraphs kept as
// they were, the changed ones are paired with the old ones in their order
// and compared word by word; a removed word marks the word after it (or,
// at the end, the last one). A moved paragraph is new at its new place and
// removed at its old one.
Revision CompareParagraphs(const std::vector<std::string>& older, const std::vector<std::string>& newer);

// The paragraphs of a script and the files it chains to: the lines between
// empty lines, each ending in a line feed; .CH lines and comment blocks are
// not part of them. The chain is followed as the column split follows it;
// a chain that cannot be followed ends the reading there.
std::vector<std::string> ReadParagraphs(platform::TextReader& source, const std::string& path);

// The source lines a revision marks, by the file of the chain they are in
// (named as the column split names it) and their number in it from 1, each
// with the ways it is marked (bits):
inline constexpr std::uint8_t kChangedWords = 1; // holds a new or changed word
// The first line of the paragraph after a removed one (the last line of the
// script for paragraphs removed at its end): the two-column pages mark it.
inline constexpr std::uint8_t kAfterRemoved = 2;
// Where the prompter, which prints the spoken (AUDIO) text alone, marks a
// removal that took spoken text away: the first spoken line after it, or
// the last spoken line of the script when none follows. Removed paragraphs
// of other text only leave the prompter's text as it was.
inline constexpr std::uint8_t kAfterSpokenRemoved = 4;
struct RevisedLines {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  // The two-column marks: new or changed words, or after a removal.
  bool Has(std::string_view file, std::uint64_t line) const {
    return (Marks(file, line) & (kChangedWords | kAfterRemoved)) != 0;
  }
  std::uint8_t Marks(std::string_view file, std::uint64_t line) const;
};

// Compares the script open in `newer` with the earlier version open in
// `older` (at `olderPath`), both read as ReadParagraphs reads them; the
// lines of the newer one's first file are told as in `newerName` (the
// name the split knows it by), those of its chain by their chain names.
RevisedLines RevisedSourceLines(platform::TextReader& older, const std::string& olderPath,
                                platform::TextReader& newer, const std::string& newerName);

// RevisedSourceLines of the script at `sourcePath`, its first file told as
// `sourceName`, against the older version at `olderPath`. Null when one of
// the two cannot be opened: `unreadable` is then its path, and errno tells
// why.
std::shared_ptr<const RevisedLines> ReadRevisedLines(const std::string& olderPath, const std::string& sourcePath,
                                                     const std::string& sourceName, std::string& unreadable);

// The revision label when none is given: the date as "1993-03-05".
std::string DefaultRevisionLabel(const platform::DateTime& date);

// A scene whose length differs between the two versions (the scenes are
// paired by their first VIDEO lines, in order), or a scene of one version
// only.
struct SceneLengthChange {
  bool inOlder = false;
  bool inNewer = false;
  int olderNumber = 0;
  int newerNumber = 0;
  Milliseconds olderLength = 0;
  Milliseconds newerLength = 0;
  std::string firstVideoLine;
};
std::vector<SceneLengthChange> SceneLengthChanges(const ScriptTiming& older, const ScriptTiming& newer);

// The list of SceneLengthChanges for the --times report, as text lines under
// a heading naming the old version.
std::string SceneLengthReport(const std::vector<SceneLengthChange>& changes, std::string_view olderName);

} // namespace formatter
