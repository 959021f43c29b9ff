// What a writer would want to know about a script that still formats: a
// command the split did not know, a heading cut at its limit, a byte that
// does not belong in text. The split collects them as it reads; whoever runs
// it decides whether and where they are shown. They never change a byte of
// any output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formatter {

enum class WarningKind {
  unknownCommand, // a dot and a letter that make no command: printed as text
  textCut,        // a heading, title or column heading longer than its limit
  chainMissing,   // .CH names no file that can be read: the run ends there
  chainRefused,   // .CH names a file already read
  invalidByte,    // a byte that is not UTF-8 in a UTF-8 file, read as "?"
  controlByte,    // a byte 0-31 or 127 in the text (tab, form feed and line ends aside)
  earlyEnd,       // a Ctrl-Z with more text after it
  smallPdfType,   // .PL makes a page whose PDF type is smaller than 6 pt
};
inline constexpr std::size_t kWarningKinds = 8;

struct ScriptWarning {
  WarningKind kind = WarningKind::unknownCommand;
  std::string file;   // as the run names it: the source as given, a chain as the script names it
  std::uint64_t line; // from 1
  std::array<std::string, 3> parts; // what the message form's "{}" stand for, in order
};

// The message form of each kind; "{}" stand for the parts of the warning.
// A kind the run has told already as a notice is not told again after it.
struct WarningForm {
  WarningKind kind;
  const char* form;
  bool toldAsNotice;
};
const WarningForm& FormOf(WarningKind kind);

// The smallest type a PDF page may have before the script is told so.
inline constexpr double kSmallestPdfType = 6.0;
// The printable area of the page a PDF is drawn on, in points: the
// paper less its half-inch margins. US Letter unless the run
// knows its paper.
inline constexpr double kLetterPrintableWidth = 8.5 * 72.0 - 72.0;
inline constexpr double kLetterPrintableHeight = 11 * 72.0 - 72.0;

class ScriptWarnings {
public:
  // A script that is not text at all would give a warning a line: each kind
  // keeps its first kKeptPerKind and counts the others.
  static constexpr std::size_t kKeptPerKind = 100;

  void Add(WarningKind kind, std::string_view file, std::uint64_t line, std::string part0 = {},
           std::string part1 = {}, std::string part2 = {});
  const std::vector<ScriptWarning>& List() const { return list_; }
  // Warnings found beyond those kept.
  std::uint64_t Dropped() const { return dropped_; }
  // Everything found, kept or not.
  std::uint64_t Count() const { return list_.size() + dropped_; }
  bool Empty() const { return Count() == 0; }
  void Clear() { *this = ScriptWarnings{}; }

  // Where the PDF would be drawn (see kLetterPrintableHeight).
  double pdfPrintableWidth = kLetterPrintableWidth;
  double pdfPrintableHeight = kLetterPrintableHeight;
  const char* pdfPaperName = "Letter";

private:
  std::vector<ScriptWarning> list_;
  std::array<std::size_t, kWarningKinds> kept_{};
  std::uint64_t dropped_ = 0;
};

// "FILE:LINE: message", in the form compilers use: one line, with no
// control byte in it.
std::string DescribeWarning(const ScriptWarning& warning);
// The line that tells how many more were found than listed, or empty.
std::string DroppedWarningsLine(const ScriptWarnings& warnings);
// "1 warning", "12 warnings".
std::string WarningCountText(std::uint64_t count);

// The lines that tell `warnings`, one a warning and the count of those not
// listed last. Without `withNotices` a warning the run has shown as a notice
// is left out: a run that has shown its notices tells the rest.
std::vector<std::string> WarningLines(const ScriptWarnings& warnings, bool withNotices);
// How many warnings WarningLines tells, those only counted included.
std::uint64_t ToldWarnings(const ScriptWarnings& warnings, bool withNotices);

// A piece of the script quoted in a message: at most `cells` characters
// (a "..." tells the rest is left out), control bytes as "?", code page
// 437 given as UTF-8 so that a terminal shows it.
std::string QuoteScriptText(std::string_view text, bool utf8, std::size_t cells = 40);

// "Ctrl-G" for 7, "DEL" for 127.
std::string ControlByteName(unsigned char byte);

} // namespace formatter
