/*
 * Finds what differs between two versions of a script, as marks on the newer version's source
 * lines and as a list of scenes with changed lengths. Both rest on one matcher, which works on
 * hashes of texts and returns ascending indices into the older sequence. For the marks, each
 * script is read into paragraphs through its chain, the paragraphs are matched, and those without
 * a match are compared word by word. The changed words are then traced back to lines by counting
 * words, so the reader and the comparison must split words with the same function. Scene lengths
 * skip the paragraphs and match the scenes by their first VIDEO lines.
 */
#include "formatter/revision_diff.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "formatter/dot_commands.h"
#include "formatter/script_text.h"
#include "formatter/source_chain.h"
#include "platform/text/text_width.h"

namespace formatter {

namespace {

// The matcher compares these keys alone, so two texts count as equal when their hashes are. The
// keys are made and used within one comparison and must not be stored, since std::hash may give
// other values in another run of the program.
std::uint64_t KeyOf(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

std::vector<std::uint64_t> KeysOf(const std::vector<std::string>& texts) {
  std::vector<std::uint64_t> keys;
  keys.reserve(texts.size());
  for (const std::string& text : texts)
    keys.push_back(KeyOf(text));
  return keys;
}

// The LCS of older[a, b) and newer[c, d) by the table of common lengths of
// their suffixes, written into `match`.
void MatchMiddle(std::span<const std::uint64_t> older, std::span<const std::uint64_t> newer, std::size_t a,
                 std::size_t b, std::size_t c, std::size_t d, std::vector<std::size_t>& match) {
  const std::size_t rows = b - a, cols = d - c;
  // Returning early leaves the kNoMatch entries the caller filled in. The limit itself is still
  // compared: 2048 by 2048 items is exactly 1 << 22, one more row is too many.
  if (rows == 0 || cols == 0 || rows * cols > kLargestComparison) return;
  // The extra row and column stay 0. They stand for the empty suffixes, so reading i + 1 or j + 1
  // at the last item stays inside the table.
  std::vector<std::uint32_t> common((rows + 1) * (cols + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return common[i * (cols + 1) + j]; };
  // Runs from the ends backwards because each cell needs the ones after it in both directions.
  for (std::size_t i = rows; i-- > 0;)
    for (std::size_t j = cols; j-- > 0;)
      at(i, j) = older[a + i] == newer[c + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  // Walks forward along a longest path. On a tie the older item is given up first: older A B
  // against newer B A skips the older A, keeps B and leaves the newer A unmatched.
  for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
    if (older[a + i] == newer[c + j]) {
      match[c + j] = a + i;
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
}

bool IsDot(std::string_view trimmed) {
  return !trimmed.empty() && trimmed[0] == '.';
}

} // namespace

// The matched indices rise from one item to the next, and the callers depend on it: they walk the
// older sequence once, without going back.
std::vector<std::size_t> MatchSequences(std::span<const std::uint64_t> older, std::span<const std::uint64_t> newer) {
  std::vector<std::size_t> match(newer.size(), kNoMatch);
  std::size_t a = 0, c = 0;
  while (a < older.size() && c < newer.size() && older[a] == newer[c])
    match[c++] = a++;
  std::size_t b = older.size(), d = newer.size();
  // The bounds a and c keep the shared end from claiming items the shared beginning already took:
  // for older x x and newer x, the only newer item is matched once, to index 0.
  while (b > a && d > c && older[b - 1] == newer[d - 1])
    match[--d] = --b;
  MatchMiddle(older, newer, a, b, c, d, match);
  return match;
}

std::vector<std::string> RevisionWords(std::string_view paragraph) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    // A moved-from string has no defined content, so it is cleared before the next word is
    // gathered in it.
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (std::size_t i = 0; i < paragraph.size();) {
    const char c = paragraph[i];
    if (IsBlank(c) || c == '\t') {
      flush();
      ++i;
      continue;
    }
    // Skipped without ending the word, so "_big_" and "big" are the same word and a change of
    // underlining alone marks nothing.
    if (c == '_') {
      ++i;
      continue;
    }
    std::size_t cells = 0;
    const std::size_t end = NextCharacter(paragraph, i, true, cells);
    // A wide character first ends the word before it, then stands alone. Characters of other
    // widths, also those of no cells, join the current word.
    if (cells == 2) {
      flush();
      words.emplace_back(paragraph.substr(i, end - i));
    } else {
      word.append(paragraph.substr(i, end - i));
    }
    i = end;
  }
  flush();
  return words;
}

// Can be false for a paragraph whose text did change, when the words are the same and only
// underscores or the spacing between words differ.
bool RevisedParagraph::Revised() const {
  return added || removedBefore.Any() || std::find(wordChanged.begin(), wordChanged.end(), true) != wordChanged.end();
}

namespace {

// The words of `newer` that are not kept from `older`; a removed word marks
// the word after it.
std::vector<bool> ChangedWords(std::string_view older, std::string_view newer) {
  const std::vector<std::string> oldWords = RevisionWords(older);
  const std::vector<std::string> newWords = RevisionWords(newer);
  const std::vector<std::size_t> match = MatchSequences(KeysOf(oldWords), KeysOf(newWords));
  std::vector<bool> changed(newWords.size(), false);
  std::size_t expectedOld = 0; // the old word the next kept one should be
  // Old "a b c" against new "a c" matches 0 and 2. At "c" the expected index is 1, so "c" is
  // marked for the lost "b". With new "a x c" the mark is on "x" already and "c" stays unmarked.
  for (std::size_t k = 0; k < newWords.size(); ++k) {
    if (match[k] == kNoMatch) {
      changed[k] = true;
      continue;
    }
    // Old words removed before it, where no new word stands in their place.
    if (match[k] != expectedOld && (k == 0 || !changed[k - 1])) changed[k] = true;
    expectedOld = match[k] + 1;
  }
  // Old words left over after the last kept one have no following word to mark. The empty test
  // matters because back() needs at least one element.
  const bool removedAtEnd = expectedOld < oldWords.size();
  if (removedAtEnd && !changed.empty()) changed.back() = true;
  return changed;
}

} // namespace

Revision CompareParagraphs(const std::vector<std::string>& older, const std::vector<std::string>& newer) {
  const std::vector<std::size_t> match = MatchSequences(KeysOf(older), KeysOf(newer));
  Revision revision;
  revision.paragraphs.resize(newer.size());
  std::size_t nextOld = 0; // the first old paragraph not yet accounted for
  std::size_t k = 0;
  // The bound includes newer.size() so that one more pass runs when the last new paragraph was
  // kept, or when there are none. That pass records the old paragraphs left at the end.
  while (k <= newer.size()) {
    // The run of new paragraphs up to the next kept one (or the end), and
    // the old ones before the paragraph that one is kept as.
    std::size_t end = k;
    while (end < newer.size() && match[end] == kNoMatch)
      ++end;
    const std::size_t oldEnd = end < newer.size() ? match[end] : older.size();
    std::size_t oldAt = nextOld;
    // Pairs by position only. With old P A B C Q and new P X Q, X is compared with A, while B and
    // C become the removal {2, 2} before Q.
    for (std::size_t n = k; n < end; ++n) {
      RevisedParagraph& paragraph = revision.paragraphs[n];
      if (oldAt < oldEnd) {
        paragraph.wordChanged = ChangedWords(older[oldAt++], newer[n]);
      } else {
        paragraph.added = true;
        paragraph.wordChanged.assign(RevisionWords(newer[n]).size(), true);
      }
    }
    if (oldAt < oldEnd) {
      const RemovedParagraphs removed{oldAt, oldEnd - oldAt};
      if (end < newer.size())
        revision.paragraphs[end].removedBefore = removed;
      else
        revision.removedAtEnd = removed;
    }
    // A kept paragraph also gets one entry for each word, all false, so callers can index
    // wordChanged by word position in any paragraph.
    if (end < newer.size()) revision.paragraphs[end].wordChanged.assign(RevisionWords(newer[end]).size(), false);
    // Steps over the kept pair on both sides. After the last run these values lie past the ends,
    // but the loop stops before using them.
    nextOld = oldEnd + 1;
    k = end + 1;
  }
  return revision;
}

namespace {

// A line of a paragraph: where it stands and how many of the paragraph's
// words it holds.
struct ParagraphLine {
  std::size_t file = 0; // into the names of the files read
  std::uint64_t line = 0;
  std::size_t words = 0;
  bool spoken = false; // AUDIO text, which the prompter prints
};

// The entries of `paragraphs` and `spoken` run in parallel, and so do those of `lines` when lines
// are wanted. A ParagraphLine's file is an index into `files`, whose first entry is the name given
// for the starting file.
struct ReadScript {
  std::vector<std::string> paragraphs;
  std::vector<std::vector<ParagraphLine>> lines; // of each paragraph, when asked for
  std::vector<bool> spoken;                      // each paragraph holds AUDIO text
  std::vector<std::string> files;
};

// The column the text of the lines after a dot command stands in, as the
// prompter's output pass follows it: a switch names its column, a chain
// leaves none, the timing commands and .NP leave it as it was, and any
// other command opens a column that is never printed.
char ColumnAfter(const DotLine& dot, char column) {
  // Lines read as DotCommand::none are kept as ordinary text, so they must not disturb the column.
  // The reader tests the result only against 'A'.
  switch (dot.command) {
  case DotCommand::none:
  case DotCommand::newPage:
  case DotCommand::runningTime:
  case DotCommand::targetTime:
  case DotCommand::wordRate:
  case DotCommand::characterRate:
    return column;
  case DotCommand::chain:
    return ' ';
  default:
    return dot.letter;
  }
}

// `path` starts the chain; the lines of the first file are told as in
// `firstName`.
void ReadScriptParagraphs(platform::TextReader& source, const std::string& path, const std::string& firstName,
                          bool withLines, ReadScript& read) {
  std::string paragraph;
  std::vector<ParagraphLine> lines;
  SourceChain chain(path);
  read.files.push_back(firstName);
  std::uint64_t lineInFile = 0;
  std::string line;
  bool inComment = false;
  char column = ' ';
  bool spoken = false; // of the paragraph being read
  // Does nothing for an empty paragraph, so several empty lines in a row make one break. All
  // per-paragraph vectors grow here together, which keeps their indices equal.
  const auto close = [&] {
    if (!paragraph.empty()) {
      read.paragraphs.push_back(std::move(paragraph));
      read.spoken.push_back(spoken);
      if (withLines) read.lines.push_back(std::move(lines));
    }
    paragraph.clear();
    lines.clear();
    spoken = false;
  };
  while (!source.AtEnd() && source.ReadLine(line)) {
    // Counted before anything is skipped, so that comment lines, empty lines and commands keep the
    // numbers true to the file.
    ++lineInFile;
    const std::string_view trimmed = TrimBlanks(line);
    // A comment block runs to the next empty line or dot line. The line that ends it is then
    // handled as usual: an empty one closes the paragraph, a dot line may open another comment.
    if (inComment) {
      if (!trimmed.empty() && !IsDot(trimmed)) continue;
      inComment = false;
    }
    if (trimmed.empty()) {
      close();
      continue;
    }
    bool lineSpoken = column == 'A';
    if (IsDot(trimmed)) {
      const DotLine dot = ReadDotLine(trimmed);
      column = ColumnAfter(dot, column);
      if (dot.command == DotCommand::comment) {
        inComment = true;
        continue;
      }
      if (dot.command == DotCommand::chain) {
        const ChainStep step = chain.Follow(dot.line, source);
        // A chain does not close the paragraph, so one paragraph may hold lines of two files. If
        // the chain is not followed, reading stops and the close() after the loop still keeps the
        // text gathered so far.
        if (step.result != ChainResult::followed) break;
        read.files.push_back(step.name);
        lineInFile = 0;
        continue;
      }
      // A column switch is spoken only if it opens 'A' and has text on its own line. Other
      // commands are not spoken, even while the AUDIO column stays open.
      lineSpoken = dot.command == DotCommand::none ? lineSpoken
                   : dot.command == DotCommand::columnSwitch
                       ? column == 'A' && !TrimBlanks(dot.SwitchText()).empty()
                       : false;
    }
    spoken = spoken || lineSpoken;
    // The trimmed line goes into the text, so the blanks trimmed off its ends do not make a
    // paragraph differ.
    paragraph.append(trimmed);
    paragraph += '\n';
    if (withLines) lines.push_back({read.files.size() - 1, lineInFile, RevisionWords(trimmed).size(), lineSpoken});
  }
  close();
}

} // namespace

std::vector<std::string> ReadParagraphs(platform::TextReader& source, const std::string& path) {
  ReadScript read;
  ReadScriptParagraphs(source, path, path, false, read);
  return std::move(read.paragraphs);
}

// A file's vector reaches only to its last marked line, so a line beyond it, like an unknown file,
// simply has no marks.
std::uint8_t RevisedLines::Marks(std::string_view file, std::uint64_t line) const {
  const auto found = files.find(file);
  return found != files.end() && line < found->second.size() ? found->second[line] : std::uint8_t{0};
}

RevisedLines RevisedSourceLines(platform::TextReader& older, const std::string& olderPath,
                                platform::TextReader& newer, const std::string& newerName) {
  ReadScript was;
  ReadScriptParagraphs(older, olderPath, olderPath, false, was);
  ReadScript now;
  ReadScriptParagraphs(newer, newer.Path(), newerName, true, now);
  const Revision revision = CompareParagraphs(was.paragraphs, now.paragraphs);
  RevisedLines marked;
  // Indexed by the line number itself, so entry 0 goes unused. The bits are combined, since one
  // line can be marked in several ways.
  const auto mark = [&](const ParagraphLine& at, std::uint8_t how) {
    std::vector<std::uint8_t>& lines = marked.files[now.files[at.file]];
    if (lines.size() <= at.line) lines.resize(at.line + 1, 0);
    lines[at.line] |= how;
  };
  const auto spokenRemoved = [&](const RemovedParagraphs& removed) {
    for (std::size_t k = removed.first; k < removed.first + removed.count && k < was.spoken.size(); ++k)
      if (was.spoken[k]) return true;
    return false;
  };
  // Stays on across paragraphs that have no spoken line, until a spoken line takes the mark.
  // Several removals before that line give it one mark.
  bool spokenRemovalPending = false; // for the next spoken line
  // Points into `now.lines`, which must not change until the last mark is made.
  const ParagraphLine* lastSpoken = nullptr;
  for (std::size_t p = 0; p < now.paragraphs.size(); ++p) {
    const RevisedParagraph& paragraph = revision.paragraphs[p];
    const std::vector<ParagraphLine>& lines = now.lines[p];
    if (paragraph.removedBefore.Any() && !lines.empty()) mark(lines.front(), kAfterRemoved);
    if (spokenRemoved(paragraph.removedBefore)) spokenRemovalPending = true;
    std::size_t word = 0;
    for (const ParagraphLine& line : lines) {
      if (line.spoken) {
        if (spokenRemovalPending) mark(line, kAfterSpokenRemoved);
        spokenRemovalPending = false;
        lastSpoken = &line;
      }
      // Each line covers the next line.words entries of wordChanged. With lines of 4 and 3 words,
      // a change at index 5 falls in the range 4 to 7 and marks the second line only. The min
      // keeps the range inside the vector.
      const std::size_t end = std::min(word + line.words, paragraph.wordChanged.size());
      if (paragraph.added ||
          std::find(paragraph.wordChanged.begin() + static_cast<std::ptrdiff_t>(word),
                    paragraph.wordChanged.begin() + static_cast<std::ptrdiff_t>(end), true) !=
              paragraph.wordChanged.begin() + static_cast<std::ptrdiff_t>(end))
        mark(line, kChangedWords);
      word = end;
    }
  }
  // Nothing follows these paragraphs, so the mark goes on the last line read. A newer script
  // without paragraphs has no line to carry it.
  if (revision.removedAtEnd.Any() && !now.lines.empty() && !now.lines.back().empty())
    mark(now.lines.back().back(), kAfterRemoved);
  if (spokenRemoved(revision.removedAtEnd)) spokenRemovalPending = true;
  if (spokenRemovalPending && lastSpoken != nullptr) mark(*lastSpoken, kAfterSpokenRemoved);
  return marked;
}

std::shared_ptr<const RevisedLines> ReadRevisedLines(const std::string& olderPath, const std::string& sourcePath,
                                                     const std::string& sourceName, std::string& unreadable) {
  platform::TextReader older;
  platform::TextReader newer;
  // The older script is tried first, so its path is the one reported when neither can be opened.
  if (!older.Open(olderPath)) {
    unreadable = olderPath;
    return nullptr;
  }
  if (!newer.Open(sourcePath)) {
    unreadable = sourcePath;
    return nullptr;
  }
  return std::make_shared<const RevisedLines>(RevisedSourceLines(older, olderPath, newer, sourceName));
}

std::string DefaultRevisionLabel(const platform::DateTime& date) {
  char text[16];
  // Ten characters and the closing zero fit the buffer for a four-digit year; snprintf would cut
  // anything longer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::vector<SceneLengthChange> SceneLengthChanges(const ScriptTiming& older, const ScriptTiming& newer) {
  const auto keys = [](const ScriptTiming& timing) {
    std::vector<std::uint64_t> k;
    for (const SceneTiming& scene : timing.scenes)
      k.push_back(KeyOf(scene.firstVideoLine));
    return k;
  };
  const std::vector<std::size_t> match = MatchSequences(keys(older), keys(newer));
  std::vector<bool> kept(older.scenes.size(), false);
  std::vector<SceneLengthChange> changes;
  std::size_t oldAt = 0;
  // The old scenes not kept before `upTo`, as removed ones, in their place.
  const auto removedUpTo = [&](std::size_t upTo) {
    // Resumes where the last call stopped, so each old scene is visited at most once and the
    // removed ones come out in script order.
    for (; oldAt < upTo; ++oldAt)
      if (!kept[oldAt]) {
        const SceneTiming& s = older.scenes[oldAt];
        changes.push_back({.inOlder = true, .olderNumber = s.number, .olderLength = s.length, .firstVideoLine = s.firstVideoLine});
      }
  };
  for (const std::size_t m : match)
    if (m != kNoMatch) kept[m] = true;
  for (std::size_t n = 0; n < newer.scenes.size(); ++n) {
    const SceneTiming& scene = newer.scenes[n];
    // New scenes are listed at once, removed ones only when the next kept scene is reached. Where
    // one scene took another's place, the new one therefore comes first in the list.
    if (match[n] == kNoMatch) {
      changes.push_back({.inNewer = true, .newerNumber = scene.number, .newerLength = scene.length,
                         .firstVideoLine = scene.firstVideoLine});
      continue;
    }
    removedUpTo(match[n]);
    oldAt = match[n] + 1;
    const SceneTiming& was = older.scenes[match[n]];
    // Compares the lengths as they are printed, so a difference too small to show does not give a
    // row with two equal times.
    if (FormatRunningTime(was.length) != FormatRunningTime(scene.length))
      changes.push_back({.inOlder = true,
                         .inNewer = true,
                         .olderNumber = was.number,
                         .newerNumber = scene.number,
                         .olderLength = was.length,
                         .newerLength = scene.length,
                         .firstVideoLine = scene.firstVideoLine});
  }
  // Lists the old scenes after the last kept one, which no later match would reach.
  removedUpTo(older.scenes.size());
  return changes;
}

std::string SceneLengthReport(const std::vector<SceneLengthChange>& changes, std::string_view olderName) {
  constexpr std::size_t kReportWidth = 79;
  std::string out = "\nScenes whose length changed since ";
  out.append(olderName);
  out += changes.empty() ? ": none\n" : ":\n";
  if (changes.empty()) return out;
  // Pads but never cuts, so an overlong number pushes the rest of its row to the right.
  const auto right = [](const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
  };
  // A scene number 0 is the text before the first scene, as in the report
  // above it.
  const auto number = [](int n) { return n == 0 ? std::string("-") : std::to_string(n); };
  out += right("Was", 5) + right("Length", 9) + right("Now", 7) + right("Length", 9) + "  First VIDEO line\n";
  for (const SceneLengthChange& change : changes) {
    const bool inOlder = change.inOlder, inNewer = change.inNewer;
    std::string line = right(inOlder ? number(change.olderNumber) : "new", 5) +
                       right(inOlder ? FormatRunningTime(change.olderLength) : "", 9) +
                       right(inNewer ? number(change.newerNumber) : "gone", 7) +
                       right(inNewer ? FormatRunningTime(change.newerLength) : "", 9);
    if (!change.firstVideoLine.empty()) {
      line += "  ";
      // The four columns take 5 + 9 + 7 + 9 = 30 cells and the gap 2, which normally leaves 47 of
      // the 79 for the VIDEO line. The line is measured rather than assumed, because a column may
      // have grown.
      line += CutCells(change.firstVideoLine, kReportWidth - platform::Utf8Cells(line), true);
    }
    out += line + "\n";
  }
  return out;
}

} // namespace formatter
