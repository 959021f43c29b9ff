// The column wrap rule, shared by the column split, full-width blocks and the
// prompter.
//
// A text is cut into lines of `width` visible characters (underscores take no
// room). A line breaks after a "-" or "/" or before a blank where one falls at
// the width; otherwise back at the last blank, "-" or "/"; a word with no such
// place is cut after width - 1 characters with a "-" added.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formatter/script_text.h"
#include "platform/text/line_rules.h"

namespace formatter {

// The bytes after which a line may break: the blanks, "-" and "/".
inline std::string BreakBytes() {
  std::string bytes;
  for (int c = 0; c < 128; ++c)
    if (IsBlank(static_cast<char>(c)) || c == '-' || c == '/') bytes += static_cast<char>(c);
  return bytes;
}

// Calls emit(piece) for every full line of `text` and returns what is left:
// fewer than `width` characters, or fewer than `width` visible ones. Pieces
// and the rest may view `input`, which must not change while they are used.
// With `more`, the text goes on past its end (a long source line read in
// pieces): a line that would end at the very end of `text` is left in the
// rest, since what follows decides where it breaks.
// Whether a break place that FitCells found keeps the line rules of wide
// characters: a place after a break byte always does.
inline bool KeepsLineRules(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at - 1]) < 0x80 || platform::LineRulesAllowBreak(text, at);
}

// The last place before `limit` where a line may break and the line rules
// allow it, or 0. Walked character by character: it is asked only where a
// break between two wide characters was refused.
inline std::size_t LastBreakKeepingLineRules(std::string_view text, std::size_t limit,
                                             const platform::BreakSet& breaks) {
  std::size_t found = 0;
  std::size_t lastEnd = 0;
  bool lastWide = false;
  for (std::size_t i = 0; i < limit;) {
    if (text[i] == '_') {
      ++i;
      continue;
    }
    std::size_t cells = 0;
    const std::size_t end = NextCharacter(text, i, true, cells);
    const bool wide = cells == 2;
    if (wide && lastWide && platform::LineRulesAllowBreak(text, lastEnd)) found = lastEnd;
    const auto final = static_cast<unsigned char>(text[end - 1]);
    if (final < 0x80 && breaks.after[final] && end < limit) found = end;
    lastEnd = end;
    lastWide = wide;
    i = end;
  }
  return found;
}

// The wrap rule in the cells of a UTF-8 text: characters are grapheme
// clusters, and a line may also break between two wide characters where the
// line rules of Japanese and Chinese text allow it (LineRulesAllowBreak);
// where no place on the line allows it, the rules give way.
template <class Emit>
std::string_view WrapCells(std::string_view input, std::size_t width, Emit&& emit, bool more) {
  static const platform::BreakSet breaks(BreakBytes());
  std::string piece;
  std::string_view text = input;
  while (width > 0 && !text.empty()) {
    // The characters that fit in `width` cells; `next` stops at the one after.
    const platform::CellFit line = platform::FitCells(text, width, breaks);
    if (!line.full || line.count == 0) break;
    const std::size_t fit = line.lastEnd;
    const bool atEnd = fit == text.size();
    if (atEnd && more) break;
    std::size_t next = fit; // the next character, underscores passed
    while (next < text.size() && text[next] == '_')
      ++next;
    if (next == text.size() && more) break; // it is in the next piece
    std::size_t nextCells = 0;
    if (next < text.size()) NextCharacter(text, next, true, nextCells);
    const bool nextWide = nextCells == 2;
    const char last = text[fit - 1];
    const bool wideAtWidth = line.lastWide && nextWide;
    std::size_t cut = 0;
    std::size_t earlier = 0; // a break the line rules allow, back from a refused one
    if (last == '-' || last == '/' || atEnd || IsBlank(text[fit]) ||
        (wideAtWidth && platform::LineRulesAllowBreak(text, fit))) {
      cut = fit;
      emit(text.substr(0, cut));
    } else if (line.canBreak && KeepsLineRules(text, line.breakAt)) {
      // Back to the last blank, "-" or "/", or to a place between two wide
      // characters.
      cut = line.breakAt;
      emit(text.substr(0, cut));
    } else if (line.canBreak && (earlier = LastBreakKeepingLineRules(text, line.breakAt, breaks)) != 0) {
      cut = earlier;
      emit(text.substr(0, cut));
    } else if (wideAtWidth || line.canBreak) {
      cut = wideAtWidth ? fit : line.breakAt;
      emit(text.substr(0, cut));
    } else {
      // No place to break: the word is cut with a "-" in its last cell (the
      // last character goes when the line is full).
      cut = line.count > 1 && line.cells == width ? line.lastBegin : line.next;
      piece.assign(text.substr(0, cut));
      piece += '-';
      emit(std::string_view(piece));
    }
    std::size_t after = cut;
    while (after < text.size() && IsBlank(text[after]))
      ++after;
    text.remove_prefix(after);
  }
  return text;
}

// How a text is wrapped into lines.
struct WrapOptions {
  std::size_t width = 0; // the line's width: characters, or cells of UTF-8 text
  // The text goes on in the next piece of the same source line: a last piece
  // that ends exactly at the width is left in the rest, since what follows
  // may belong to its word.
  bool more = false;
  bool utf8 = false; // the text is UTF-8 (else code page 437)
};

template <class Emit>
std::string_view WrapView(std::string_view input, const WrapOptions& options, Emit&& emit) {
  const std::size_t width = options.width;
  const bool more = options.more;
  if (options.utf8 && !platform::IsAscii(input))
    return WrapCells(input, width, std::forward<Emit>(emit), more);
  std::string piece;
  std::string_view text = input;
  while (width > 0 && text.size() >= width) {
    // p: the position of the width-th visible character.
    std::size_t p = 0;
    bool found = false;
    if (!HasUnderscore(text.substr(0, width))) {
      p = width - 1;
      found = true;
    } else {
      std::size_t underscores = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
          ++underscores;
        } else if (i + 1 - underscores == width) {
          p = i;
          found = true;
          break;
        }
      }
    }
    if (!found) break;
    std::size_t cut;
    const bool atEnd = p + 1 == text.size();
    if (atEnd && more) break;
    if (text[p] == '-' || text[p] == '/' || atEnd || IsBlank(text[p + 1])) {
      cut = p + 1;
      emit(text.substr(0, cut));
    } else {
      std::size_t k = p + 1;
      while (k > 0 && !(IsBlank(text[k - 1]) || text[k - 1] == '-' || text[k - 1] == '/'))
        --k;
      if (k > 0) {
        cut = k;
        emit(text.substr(0, cut));
      } else {
        cut = p;
        piece.assign(text.substr(0, cut));
        piece += '-';
        emit(std::string_view(piece));
      }
    }
    std::size_t next = cut;
    while (next < text.size() && IsBlank(text[next]))
      ++next;
    text.remove_prefix(next);
  }
  return text;
}

// WrapView that leaves the rest in `rest`, whose storage it reuses; `rest`
// must not share storage with `text`.
template <class Emit>
void WrapText(std::string_view text, const WrapOptions& options, Emit&& emit, std::string& rest) {
  rest.assign(WrapView(text, options, std::forward<Emit>(emit)));
}

template <class Emit> std::string WrapText(std::string_view input, const WrapOptions& options, Emit&& emit) {
  return std::string(WrapView(input, options, std::forward<Emit>(emit)));
}

// The remainder of a wrap as it is carried to the next line of the same
// paragraph: a blank is added unless it ends with a blank or "-", and a
// second one after a full stop.
inline void AddCarryBlanks(std::string& remainder) {
  if (remainder.empty()) return;
  const char last = remainder.back();
  if (!IsBlank(last) && last != '-') remainder += ' ';
  if (last == '.') remainder += ' ';
}

inline std::string CarryRemainder(std::string remainder) {
  AddCarryBlanks(remainder);
  return remainder;
}

} // namespace formatter
