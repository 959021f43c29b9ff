// The page text shared by the page composer and the scene-sort listing: the
// per-run header, title and column-heading strings, and the operations that
// write them with their underline overprints.
//
// PageTextOutput is where such text goes. It writes through a GatedWriter
// (nothing before the start page, nothing once printing is abandoned); it
// counts the lines of the page; and it builds the underline line of the
// output line being written, for the printer's overprint or the composed text
// of a scene sort.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/gated_writer.h"
#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "formatter/script_text.h"
#include "platform/text/text_file.h"

namespace formatter {

// The strings prepared at the first output of a run and reused by every
// further output of the same source.
struct ComposerState {
  bool prepared = false;
  std::string preparedHeader;  // the heading right-aligned in 65 columns
  std::string firstPageHeader; // 10 blanks and preparedHeader
  std::string keptHeading;     // heading as prepared, before any page's use
  std::string keptPreparedHeader;
  std::array<std::string, 3> titles; // centred title lines
  std::string columnHeadingLine;
};

// Makes the strings of `state` from the heading, titles and column headings
// of `settings`, once per run; the heading loses its leading blanks.
void PreparePageText(ScriptSettings& settings, ComposerState& state);

// The column-heading line for the headings and widths of `settings`.
std::string BuildColumnHeadingLine(const ScriptSettings& settings);

inline std::string Blanks(long count) {
  return std::string(static_cast<std::size_t>(count > 0 ? count : 0), ' ');
}

// The revision label ends a page heading at column 78 (the two-column
// pages' and the prompter's alike). To make room for it a heading gives up
// its leading blanks first (`after`: the cells that follow the heading on
// its line); what still does not fit of the label is cut.
inline constexpr std::size_t kRevisionLabelEnd = 78;
void MakeRoomForLabel(std::string& header, std::size_t after, std::string_view label, bool utf8);
// The blanks and the label that follow a heading line of `used` cells;
// empty when there is no label or no room for one.
std::string RevisionLabelAfter(std::size_t used, std::string_view label, bool utf8);

class PageTextOutput : public GatedWriter {
public:
  // `abandonRequested` is the run's flag: a poll sets it, and nothing more is
  // written once it is on.
  PageTextOutput(platform::TextWriter& out, RunEvents& events, bool& abandonRequested)
      : GatedWriter(out, abandonRequested), events_(events), abandonRequested_(abandonRequested) {}

  bool printer = false; // a printer: overprints, and a poll after every character
  bool marks = false;   // underline lines are built (printer or scene-sort text)
  bool utf8 = false;    // the text is UTF-8: a character is a cluster of its cells
  std::int64_t lineOnPage = 0;
  bool underlineUsed = false; // some character of the current output line is underlined
  std::string underlineLine;  // blanks and "_" under the characters written
  // Ends every page heading (page header or first-page heading), at column
  // 78 and cut to the room the heading leaves; empty for none.
  std::string revisionLabel;

  bool Abandoned() const { return abandonRequested_; }
  // Ends the line (an empty one if nothing was written on it) and counts it.
  void CountedEmptyLine() {
    EndLine();
    ++lineOnPage;
  }
  // Screen and disk pages are filled with empty lines to the page length.
  void FillPage(std::int64_t pageLength) {
    while (lineOnPage < pageLength)
      CountedEmptyLine();
  }
  // Printer only: asks whether the user wants to abandon printing.
  void Poll() {
    if (printer && !abandonRequested_ && events_.CheckAbandon()) abandonRequested_ = true;
  }
  // Printer only: strikes the underline line over the line just written.
  void Overprint() {
    if (printer && underlineUsed) {
      Put('\r');
      Write(underlineLine);
    }
  }

  // Removes the trailing blanks of `text` (the caller's string is changed) and
  // writes it: each "_" only toggles `underlineOn`; every other character is
  // written and, when marks are built, adds "_" or a blank to the underline
  // line. Returns the bytes that take no cell: the underscores, and in UTF-8
  // text the bytes beyond one a cell. Without `measure` the caller has no
  // use for the result (the last text of a line), and a UTF-8 text written
  // without marks is not measured for it.
  std::size_t WriteMarked(std::string& text, bool& underlineOn, bool measure = true) {
    text.resize(TrimTrailing(text).size());
    // Every column line passes through here: a single-byte one without
    // underscores goes to the screen or disk at once.
    if (!marks && !printer && !utf8 && !HasUnderscore(text)) {
      Write(text);
      return 0;
    }
    return WriteMarkedText(text, underlineOn, measure);
  }

  // The header of a page with its number, padded so that the number ends in
  // column 75; the line is left open for the overprint.
  void WritePageHeader(const ScriptSettings& settings, const ComposerState& state, int pageNumber);
  // The top of every page after the first: its header, overprinted, and the
  // empty lines under it (one more under either double spacing).
  void WritePageTop(const ScriptSettings& settings, const ComposerState& state, int pageNumber);

  // Turns to the next page: the page number goes up (at most 999) and the
  // page is empty. While `skipping`, printing starts at the start page; once
  // the stop page is passed printing stops and the result is false: the copy
  // ends there.
  bool NextPage(int& pageNumber, const OutputSettings& output, bool skipping);
  // A printer pauses before each page printed after the start page when the
  // output asks for it.
  void PauseBeforePage(int pageNumber, const OutputSettings& output);

  // A scene number in the margin: five blanks, the number, and blanks to
  // column 11, where the text begins. The line stays open.
  void WriteSceneNumber(std::string_view number);
  // The mark at the foot of a page that breaks a scene; the line stays open.
  void WriteContinuedFoot(const ScriptSettings& settings);
  // The mark under the header of the page that goes on with a scene, ended
  // and counted.
  void WriteContinuedHead(std::string_view sceneNumber);
  // The heading of the first page, without a page number; the line is left
  // open for the overprint.
  void WriteFirstPageHeading(const ComposerState& state);
  // A title line with its own underline state, ended and counted, and an
  // empty line after it under double spacing when `titleDoubleSpacing`.
  void WriteTitleLine(const ScriptSettings& settings, bool titleDoubleSpacing, std::string title);
  // The column-heading line and the empty lines after it.
  void WriteColumnHeadings(const ScriptSettings& settings, const ComposerState& state);

private:
  std::size_t WriteMarkedText(std::string& text, bool& underlineOn, bool measure);
  void MakeRoomForLabel(std::string& header, std::size_t after) const {
    formatter::MakeRoomForLabel(header, after, revisionLabel, utf8);
  }
  void WriteRevisionLabel(std::size_t used) { Write(RevisionLabelAfter(used, revisionLabel, utf8)); }
  std::size_t WriteMarkedCells(std::string_view text, bool& underlineOn);

  RunEvents& events_;
  bool& abandonRequested_;
};

} // namespace formatter
