/*
 * Lays out the fixed lines of a page and writes them, with underlining, through the print gate.
 * PreparePageText builds header, titles and column headings once into the composer state; the page
 * writers then take copies of them for each page. Underscores in a text switch underlining and
 * take no cell, so widths are measured without them. Each heading writer clears the shared
 * underline line before its text, and the overprint must follow before the next one clears it
 * again. NextPage advances the page number and opens or closes the gate at the start and stop
 * pages.
 */
#include "formatter/page_text.h"

#include <algorithm>
#include <cstring>

#include "formatter/output_layer.h"
#include "formatter/script_text.h"

namespace formatter {

void PreparePageText(ScriptSettings& s, ComposerState& st) {
  // A later call does nothing, so settings changed after the first call do not reach the prepared
  // lines while this flag is on.
  if (st.prepared) return;
  st.prepared = true;
  s.heading = std::string(TrimLeading(s.heading));
  const bool utf8 = s.encoding.Utf8();
  // The heading is set flush right at cell 65: one of 20 cells gets 45 blanks. The first page's
  // header has ten more and ends at 75, where the numbered headers end too.
  st.preparedHeader = Blanks(65 - static_cast<long>(VisibleLength(s.heading, utf8))) + s.heading;
  st.firstPageHeader = Blanks(10) + st.preparedHeader;
  st.keptHeading = s.heading;
  st.keptPreparedHeader = st.preparedHeader;
  for (int i = 0; i < 3; ++i) {
    const std::string& title = s.titleLines[i];
    st.titles[i] = title.empty()
                       ? title
                       : Blanks((kPageColumns - static_cast<long>(VisibleLength(title, utf8))) / 2) + title;
  }
  st.columnHeadingLine = BuildColumnHeadingLine(s);
}

// The line is a margin of 10, the left heading centred in its width, a gap of 5, and the right
// heading centred in its width. Both headings empty give an empty line.
std::string BuildColumnHeadingLine(const ScriptSettings& s) {
  if (s.leftHeading.empty() && s.rightHeading.empty()) return {};
  if (s.encoding.Utf8() && !(platform::IsAscii(s.leftHeading) && platform::IsAscii(s.rightHeading))) {
    // The same layout in cells.
    const long v = static_cast<long>(VisibleLength(s.leftHeading, true));
    const long room = s.leftWidth - v;
    long before = room / 2;
    // With an odd remainder the left heading moves one cell further left: width 30 and 9 cells
    // leave 21, so 10 becomes 9. The right heading has no such step.
    if (room % 2 != 0) --before;
    std::string line = Blanks(before);
    const std::string_view left = CutVisible(s.leftHeading, static_cast<std::size_t>(s.leftWidth), true);
    line += left;
    // Fills up to the right column: for width 30, 9 blanks and 9 cells before it, 17 more make 35.
    line += Blanks(s.leftWidth + 5 - std::max(before, 0L) - static_cast<long>(VisibleLength(left, true)));
    const long x = static_cast<long>(VisibleLength(s.rightHeading, true));
    line += Blanks((s.rightWidth - x) / 2);
    return Blanks(10) + line +
           std::string(CutVisible(s.rightHeading, static_cast<std::size_t>(s.rightWidth), true));
  }
  const long u = static_cast<long>(CountUnderscores(s.leftHeading));
  const long v = static_cast<long>(s.leftHeading.size()) - u;
  const long room = s.leftWidth - v;
  long before = room / 2;
  if (room % 2 != 0) --before;
  std::string line = Blanks(before);
  // The cut is in bytes, so the underscores, which take no cell, are added to the width.
  line += s.leftHeading.substr(0, static_cast<std::size_t>(s.leftWidth + u));
  while (static_cast<long>(line.size()) - u < s.leftWidth + 5)
    line += ' ';
  const long w = static_cast<long>(CountUnderscores(s.rightHeading));
  const long x = static_cast<long>(s.rightHeading.size()) - w;
  line += Blanks((s.rightWidth - x) / 2);
  return Blanks(10) + line + s.rightHeading.substr(0, static_cast<std::size_t>(s.rightWidth + w));
}

// Returns how many bytes of the text take no cell, so that size less result is the printed width;
// for UTF-8 text this holds on every path only with `measure`. `underlineOn` belongs to the
// caller, so an underline left open carries on into the next text.
std::size_t PageTextOutput::WriteMarkedText(std::string& text, bool& underlineOn, bool measure) {
  std::size_t underscores = 0;
  if (!marks && !printer) {
    // Screen and disk get the text without its underscores, in whole runs.
    if (!HasUnderscore(text)) {
      Write(text);
      return utf8 && measure ? text.size() - platform::Utf8Cells(text) : 0;
    }
    underscores = CountUnderscores(text);
    // An odd number of underscores flips the state, just as switching at each one would.
    if (underscores % 2 != 0) underlineOn = !underlineOn;
    const std::size_t hidden = !utf8 ? underscores : measure ? text.size() - VisibleLength(text, true) : 0;
    // Counted before the gate is asked, because text that is not written still has to be laid out.
    if (!Writing()) return hidden;
    for (std::size_t from = 0;;) {
      const std::size_t at = text.find('_', from);
      Write(std::string_view(text).substr(from, at == std::string::npos ? at : at - from));
      if (at == std::string::npos) return hidden;
      from = at + 1;
    }
  }
  if (utf8 && !platform::IsAscii(text)) return WriteMarkedCells(text, underlineOn);
  for (char c : text) {
    if (c == '_') {
      ++underscores;
      underlineOn = !underlineOn;
      continue;
    }
    Put(c);
    if (marks) {
      // One mark for each printed character keeps the two lines aligned: "a_b_" prints "ab" with "
      // _" beneath.
      underlineLine += underlineOn ? '_' : ' ';
      if (underlineOn) underlineUsed = true;
    }
    if (printer) {
      Poll();
      if (abandonRequested_) break;
    }
  }
  return underscores;
}

std::size_t PageTextOutput::WriteMarkedCells(std::string_view text, bool& underlineOn) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_') {
      underlineOn = !underlineOn;
      ++i;
      continue;
    }
    std::size_t w = 0;
    // A character is written whole and marked over its full width `w`, so a two-cell character
    // gets two marks.
    const std::size_t end = NextCharacter(text, i, true, w);
    cells += w;
    Write(text.substr(i, end - i));
    if (marks) {
      underlineLine.append(w, underlineOn ? '_' : ' ');
      if (underlineOn) underlineUsed = true;
    }
    i = end;
    if (printer) {
      Poll();
      if (abandonRequested_) break;
    }
  }
  // Underscores and the extra bytes of characters both count: "_é_" has four bytes and one cell,
  // giving 3.
  return text.size() - cells;
}

void PageTextOutput::WritePageHeader(const ScriptSettings& s, const ComposerState& st, int pageNumber) {
  // The padding makes up for the digits, so the number ends at cell 75 on every page: 2+65+8,
  // 1+65+9 or 0+65+10.
  const int pad = pageNumber < 10 ? 2 : pageNumber < 100 ? 1 : 0;
  std::string header = Blanks(pad) + st.keptPreparedHeader;
  const std::string number = "  Page " + std::to_string(pageNumber);
  // Has to come before the header is written, since it shortens the blanks in front; the number's
  // width is passed because it follows the header.
  MakeRoomForLabel(header, number.size());
  underlineLine.clear();
  underlineUsed = false;
  bool underlineOn = false;
  if (!s.heading.empty())
    WriteMarked(header, underlineOn);
  else
    Write(header);
  Write(number);
  WriteRevisionLabel(VisibleLength(header, utf8) + number.size());
}

// Moves the header left by as many cells as the label and the blank before it overrun the end.
// Only leading blanks are given up: an overrun of 4 with 3 blanks removes 3 and leaves the text
// whole.
void MakeRoomForLabel(std::string& header, std::size_t after, std::string_view label, bool utf8) {
  if (label.empty()) return;
  const std::size_t used = VisibleLength(header, utf8) + after;
  const std::size_t wanted = used + 1 + (utf8 ? platform::Utf8Cells(label) : label.size());
  if (wanted <= kRevisionLabelEnd) return;
  // For a header of blanks alone the search finds nothing, and the size stands in.
  const std::size_t blanks = std::min(header.find_first_not_of(' '), header.size());
  header.erase(0, std::min(blanks, wanted - kRevisionLabelEnd));
}

std::string RevisionLabelAfter(std::size_t used, std::string_view label, bool utf8) {
  constexpr std::size_t kEnd = kRevisionLabelEnd;
  // Also keeps the unsigned subtraction below from wrapping round.
  if (label.empty() || used + 1 >= kEnd) return {};
  const std::string_view cut = CutCells(label, kEnd - used - 1, utf8);
  const std::size_t cells = utf8 ? platform::Utf8Cells(cut) : cut.size();
  // The label ends exactly at the limit with at least one blank before it: with 12 cells left, a
  // label of 5 gets 7 blanks, and one of 20 is cut to 11.
  std::string text(kEnd - used - cells, ' ');
  text += cut;
  return text;
}

void PageTextOutput::WritePageTop(const ScriptSettings& s, const ComposerState& st, int pageNumber) {
  WritePageHeader(s, st, pageNumber);
  Overprint();
  CountedEmptyLine();
  CountedEmptyLine();
  if (s.doubleSpacing || s.audioDoubleSpacing) CountedEmptyLine();
}

// Returns false once the page after the stop page is reached, with the gate then closed. Numbers
// stay at 999 from there on, so a stop page of 999 never ends the output.
bool PageTextOutput::NextPage(int& pageNumber, const OutputSettings& output, bool skipping) {
  pageNumber = std::min(pageNumber + 1, 999);
  lineOnPage = 0;
  if (skipping) {
    // Tested before the stop page, which only counts while printing is on.
    if (pageNumber == output.startPage) {
      printingOn = true;
      events_.PrintingReached();
    } else if (pageNumber < output.startPage && output.printTo != Destination::screen) {
      events_.SkippingAt(pageNumber);
    }
  }
  if (pageNumber == output.stopPage + 1 && printingOn) {
    printingOn = false;
    events_.PrintingStopped();
    return false;
  }
  return true;
}

void PageTextOutput::PauseBeforePage(int pageNumber, const OutputSettings& output) {
  // Skipped pages and the start page itself get no pause.
  if (printer && output.pauseBetweenPages && printingOn && pageNumber != output.startPage)
    PrintPause(events_, out_);
}

void PageTextOutput::WriteSceneNumber(std::string_view number) {
  WriteBlanks(5);
  Write(number);
  // Fills the margin to 10 cells: "12" takes 5+2+3. A number longer than 5 gets no blanks and
  // pushes the text right.
  WriteBlanks(5 - static_cast<long>(number.size()));
}

void PageTextOutput::WriteContinuedFoot(const ScriptSettings& s) {
  // Margin 10, left width and gap 5: the mark starts where the right column does.
  WriteBlanks(s.leftWidth + 15);
  Write("(CONTINUED)");
}

void PageTextOutput::WriteContinuedHead(std::string_view sceneNumber) {
  WriteSceneNumber(sceneNumber);
  Write("CONTINUED: ");
  CountedEmptyLine();
}

// Unlike WriteTitleLine, this neither overprints nor ends the line; both remain to be done after
// it.
void PageTextOutput::WriteFirstPageHeading(const ComposerState& st) {
  underlineLine.clear();
  underlineUsed = false;
  std::string header = st.firstPageHeader;
  bool underlineOn = false;
  MakeRoomForLabel(header, 0);
  WriteMarked(header, underlineOn);
  WriteRevisionLabel(VisibleLength(header, utf8));
}

void PageTextOutput::WriteTitleLine(const ScriptSettings& s, bool titleDoubleSpacing, std::string title) {
  underlineLine.clear();
  underlineUsed = false;
  bool underlineOn = false;
  WriteMarked(title, underlineOn);
  Overprint();
  CountedEmptyLine();
  // The extra line needs both a double-spaced script and the caller's consent for this title.
  if ((s.doubleSpacing || s.audioDoubleSpacing) && titleDoubleSpacing) CountedEmptyLine();
  Poll();
}

void PageTextOutput::WriteColumnHeadings(const ScriptSettings& s, const ComposerState& st) {
  // A fresh underline line: the headings never carry the overprint of the
  // line before them.
  underlineLine.clear();
  underlineUsed = false;
  bool underlineOn = false;
  // A copy, so that the prepared line stays intact for the next page.
  std::string line = st.columnHeadingLine;
  WriteMarked(line, underlineOn);
  Overprint();
  CountedEmptyLine();
  CountedEmptyLine();
  if (s.doubleSpacing || s.audioDoubleSpacing) CountedEmptyLine();
}

} // namespace formatter
