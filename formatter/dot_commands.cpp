/*
 * Recognises dot commands and applies the parts that the passes treat alike. ReadDotLine
 * classifies a trimmed line and returns a DotLine that still views the caller's text, so that text
 * must outlive it. The other functions take this DotLine, cut their argument out of fixed columns
 * and either store a setting or return a value. A bad or absent number falls back to a default,
 * while an unknown selector leaves things as they were.
 */
#include "formatter/dot_commands.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace formatter {

namespace {

struct NamedCommand {
  char name[2];
  DotCommand command;
};

// No entry may begin with V, A or W: ReadDotLine settles those letters before it searches here, so
// such an entry would never be found.
constexpr NamedCommand kNamedCommands[] = {
    {{'D', 'S'}, DotCommand::doubleSpacing}, {{'S', 'D'}, DotCommand::audioDoubleSpacing},
    {{'C', 'W'}, DotCommand::columnWidth},   {{'P', 'R'}, DotCommand::printerCodes},
    {{'C', 'H'}, DotCommand::chain},         {{'H', 'E'}, DotCommand::heading},
    {{'H', 'D'}, DotCommand::datedHeading},  {{'T', 'L'}, DotCommand::titleLine},
    {{'P', 'L'}, DotCommand::pageLength},    {{'N', 'L'}, DotCommand::linesPerPage},
    {{'P', 'N'}, DotCommand::pageNumbering}, {{'S', 'N'}, DotCommand::sceneNumber},
    {{'C', 'O'}, DotCommand::comment},       {{'N', 'P'}, DotCommand::newPage},
    {{'S', 'L'}, DotCommand::slideHeading},  {{'L', 'H'}, DotCommand::leftHeading},
    {{'R', 'H'}, DotCommand::rightHeading},  {{'T', 'M'}, DotCommand::runningTime},
    {{'T', 'T'}, DotCommand::targetTime},    {{'C', 'M'}, DotCommand::characterRate},
};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every line beginning with .W has been a full-width block; only ".WM"
// followed by blanks and a number is the word rate, so that full-width text
// such as ".WMUSIC UP" or ".WM the end" stays what it was.
bool IsWordRateLine(std::string_view trimmed) {
  // The shortest match is five characters, ".WM 5". In ".WM 160 x" the blank and the "x" fail the
  // digit test, so that line stays full-width text.
  if (trimmed.size() < 5 || Upper(trimmed[2]) != 'M' || trimmed[3] != ' ') return false;
  const std::string_view number = TrimLeading(trimmed.substr(3));
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

DotLine ReadDotLine(std::string_view trimmed, bool utf8) {
  DotLine dot;
  dot.line = trimmed;
  dot.utf8 = utf8;
  // The early return leaves the command as none but the line already set, so callers can still use
  // it as text.
  if (trimmed.size() < 2 || trimmed[0] != '.') return dot;
  const char first = Upper(trimmed[1]);
  if (first == 'V' || first == 'A') {
    dot.command = DotCommand::columnSwitch;
  } else if (first == 'W') {
    dot.command = IsWordRateLine(trimmed) ? DotCommand::wordRate : DotCommand::fullWidth;
  } else if (trimmed.size() >= 3) {
    const char second = Upper(trimmed[2]);
    for (const NamedCommand& named : kNamedCommands) {
      if (named.name[0] == first && named.name[1] == second) {
        dot.command = named.command;
        break;
      }
    }
  }
  // An unknown pair such as ".XY" keeps the letter '\0' and counts as text.
  if (dot.command != DotCommand::none) dot.letter = first;
  return dot;
}

void SetPrinterCodes(const DotLine& dot, ScriptSettings& settings) {
  const std::string_view which = dot.Argument(4, 1);
  if (which == "1") settings.printerStartCodes = std::string(dot.Argument(6, 80));
  if (which == "2") settings.printerEndCodes = std::string(dot.Argument(6, 80));
}

void SetLinesPerPage(const DotLine& dot, ScriptSettings& settings) {
  const std::optional<int> lines = dot.Value();
  settings.linesPerPage = (!lines || *lines < 6) ? 58 : *lines;
}

void SetPageLength(const DotLine& dot, ScriptSettings& settings, int shortest) {
  const std::optional<int> length = dot.Value();
  settings.pageLength = (!length || *length < shortest) ? 66 : *length;
  // ".PL 72" turns 58 lines into 64, but after ".NL 50" the 50 stays. An explicit 58 cannot be
  // told from the default and is changed too.
  if (settings.pageLength != 66 && settings.linesPerPage == 58)
    settings.linesPerPage = settings.pageLength - 8;
}

int SceneNumberBefore(const DotLine& dot) {
  const std::optional<int> number = dot.Value();
  return (!number || *number < 1) ? 0 : *number - 1;
}

std::optional<std::size_t> TitleIndex(const DotLine& dot) {
  const std::string_view which = dot.Argument(4, 1);
  if (which == "1" || which == "2" || which == "3") return static_cast<std::size_t>(which[0] - '1');
  return std::nullopt;
}

std::optional<std::string> DatedHeading(const DotLine& dot, std::string_view text, bool utf8) {
  const std::string_view format = dot.Argument(4, 1);
  // The size test covers a missing column 4 and, in UTF-8, a character of several bytes.
  if (format.size() != 1 || format[0] < '1' || format[0] > '7') return std::nullopt;
  std::string heading(text);
  // ".HD3" is exactly four long and gets no separator from here; ".HD3 NEWS" does.
  if (dot.line.size() > 4) heading += " - ";
  heading += DateText(format[0], platform::OutputDate());
  // A UTF-8 heading is bounded by the cells of its text instead.
  return utf8 ? heading : heading.substr(0, 100);
}

} // namespace formatter
