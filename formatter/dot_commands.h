// The dot commands of a script: which command a line gives and where its
// arguments stand.
//
// The column split, the prompter's header pass and the prompter's output pass
// all recognise commands through ReadDotLine, so that they agree on what is a
// command and what is text (and so count the same scenes). Each pass then
// applies the commands it obeys with limits of its own; where two passes
// differ, the difference is meant and is said where the pass applies it.
// The helpers below hold only what every pass does alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formatter/script_settings.h"
#include "formatter/script_text.h"

namespace formatter {

enum class DotCommand {
  none,               // no command: text, a dot in front included
  columnSwitch,       // any command beginning with V or A; "#" in column 3 marks a scene
  fullWidth,          // any command beginning with W
  doubleSpacing,      // .DS
  audioDoubleSpacing, // .SD
  columnWidth,        // .CW
  printerCodes,       // .PR1, .PR2
  chain,              // .CH
  heading,            // .HE
  datedHeading,       // .HD
  titleLine,          // .TL1 - .TL3
  pageLength,         // .PL
  linesPerPage,       // .NL
  pageNumbering,      // .PN
  sceneNumber,        // .SN
  comment,            // .CO
  newPage,            // .NP
  slideHeading,       // .SL
  leftHeading,        // .LH
  rightHeading,       // .RH
  // The timing commands: they print nothing and leave the column and the
  // paragraph as they are.
  runningTime,   // .TM m:ss, .TM =m:ss: the paragraph's fixed time
  targetTime,    // .TT m:ss: the script's target running time
  wordRate,      // .WM n: words a minute (a .W line with another text is full-width)
  characterRate, // .CM n: characters a minute of unspaced text
};

// A source line read as a dot command. Columns count from 1 at the dot; an
// argument that runs past the end of the line is cut there.
struct DotLine {
  DotCommand command = DotCommand::none;
  char letter = '\0';    // the command's first letter, upper-cased; '\0' when none
  std::string_view line; // the line, blanks trimmed on both sides
  bool utf8 = false;     // columns are UTF-8 characters, not bytes

  std::string_view Argument(std::size_t column, std::size_t count = std::string_view::npos) const {
    return utf8 ? CharacterColumns(line, column, count) : Columns(line, column, count);
  }
  // The decimal value of columns 5 to 8, trailing blanks removed.
  std::optional<int> Value() const { return ParseValue(TrimTrailing(Argument(5, 4))); }
  // A column switch with "#" in column 3 (.V#, .A#) marks a scene.
  bool SceneMarker() const { return line.size() >= 3 && line[2] == '#'; }
  // The text of a column switch: what follows the command and the character
  // after it (four characters for a scene marker, three otherwise). Further
  // leading blanks remain part of the text.
  std::string_view SwitchText() const { return Argument(SceneMarker() ? 5 : 4); }
};

// Reads `trimmed` (a source line trimmed on both sides) as a dot command. The
// command is columns 2 and 3 upper-cased; it is recognised by its first
// letter (switches, full-width) or as a whole. Reads in place: every dot line
// of a script passes here, in every pass. In a UTF-8 text the columns of the
// arguments are characters, so that a command followed at once by a
// multi-byte character never leaves a part of it.
DotLine ReadDotLine(std::string_view trimmed, bool utf8 = false);

// What the passes apply alike.

// .PR1 and .PR2: columns 6 to 85; any other selector does nothing.
void SetPrinterCodes(const DotLine& dot, ScriptSettings& settings);

// .NL: fewer than 6 lines, or no number, gives 58.
void SetLinesPerPage(const DotLine& dot, ScriptSettings& settings);

// .PL: a page shorter than `shortest` lines, or no number, is the 66-line
// page; a page of another length makes lines per page still at 58 the page
// length less 8. The passes differ in `shortest`.
void SetPageLength(const DotLine& dot, ScriptSettings& settings, int shortest);

// .SN: the number of the scene before the next one (the value less one); no
// number, or one below 1, gives 0.
int SceneNumberBefore(const DotLine& dot);

// .TL1 to .TL3: the title line chosen (0 to 2); none for another selector.
std::optional<std::size_t> TitleIndex(const DotLine& dot);

// .HD: `text` (the heading part, cut as the pass cuts it) and today's date in
// the format of column 4, " - " between them when the line carries more than
// the format; at most 100 characters (a UTF-8 heading is bounded by the cells
// of its text instead). None when column 4 holds no format from 1 to 7: the
// heading then stays as it was.
std::optional<std::string> DatedHeading(const DotLine& dot, std::string_view text, bool utf8 = false);

} // namespace formatter
