// PDF pages drawn from the bytes a printer would receive.
//
// The writer takes the printer form of an output as it is made: lines ending
// in CR LF, a form feed after every sheet, carriage-return overprint lines of
// "_" and blanks for underlines, printer control codes apart (TakeCodes). It
// never lays anything out again: each sheet becomes one page on which every
// character stands on a fixed grid of 80 columns by `gridLines` lines, the
// grid scaled as a whole to the largest size that fits inside half-inch
// margins, at most 12-point type at 10 characters and 6 lines an inch, and
// centred on the paper. Underline overprints become real underlines under
// exactly the cells concerned; any other overprint is drawn over the first
// character; control codes are never drawn. A line longer than the grid goes
// on in the next row, and a sheet longer than the grid on the next page, as
// on a printer's continuous paper.
//
// Each sheet is drawn and ended as soon as its form feed arrives, so memory
// does not grow with the number of pages. The printer form is written into
// Form() (or handed to Take and TakeCodes); the PDF goes into `file`, which
// the caller owns, opened before and closed after Finish(). Failures writing
// it are raised as platform::FatalError. A writer destroyed unfinished
// writes nothing more.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace pdf {

enum class Paper { letter, a4 };

enum class TextEncoding { cp437, utf8 };

struct PdfSettings {
  Paper paper = Paper::letter;
  int gridLines = 66; // the page length of the output, in lines
  TextEncoding encoding = TextEncoding::cp437;
  std::string title;
  std::string creator = "Folioframe";
};

// The paper of the user's locale (LC_PAPER) where the C library gives one
// for a locale other than C/POSIX, else Letter.
Paper DefaultPaper();

// "letter" or "a4", in any case; false for anything else.
bool ParsePaper(std::string_view text, Paper& paper);

// Width and height of the paper in PostScript points.
struct PaperSize {
  double width;
  double height;
};
PaperSize SizeOf(Paper paper);

class PdfWriter : public platform::ByteSink {
public:
  PdfWriter(const PdfSettings& settings, platform::TextWriter& file);
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // A text writer whose bytes come here, printer codes apart.
  platform::TextWriter& Form() { return form_; }

  void Take(std::string_view bytes) override;
  void TakeCodes(std::string_view) override {}

  // Called once, when the first bytes arrive (the settings of the output are
  // known by then): it may set the grid, the encoding and the title.
  void BeforeFirstRow(std::function<void()> hook) { beforeFirstRow_ = std::move(hook); }
  // The grid's lines and the text's encoding; once the first bytes have
  // arrived, they stay as they are.
  void SetGridLines(int lines);
  void SetEncoding(TextEncoding encoding);

  // The title may be learnt late (the script's heading): it is written when
  // the document is finished.
  void SetTitle(const std::string& title);

  // Takes what is left in Form(), draws the last sheet and completes the
  // document in `file`. Nothing more may be taken afterwards.
  void Finish();

  // Pages drawn so far.
  int Pages() const { return pages_; }
  // Characters drawn as the missing-glyph box because no installed font has
  // them.
  std::uint64_t MissingGlyphs() const { return missingGlyphs_; }

private:
  struct Cell {
    std::string text; // the character as UTF-8; empty for a blank
    std::string over; // a character struck over it
    bool underline = false;
  };
  using Row = std::vector<Cell>;
  struct Drawing; // cairo and pango state

  void LayOut(); // the grid on the paper, once
  void TakeCharacter(std::string_view utf8);
  void Advance(int cells);
  void EndLine();
  void EndSheet();
  void DrawSheet();
  void DrawText(const Row& row, bool over, double y);
  void Check();

  PdfSettings settings_;
  platform::TextWriter& file_;
  std::unique_ptr<Drawing> drawing_;
  std::exception_ptr writeError_;
  platform::TextWriter form_;
  bool dropped_ = false;   // destroyed unfinished: nothing more is written
  std::vector<Row> sheet_; // completed rows of the current sheet
  Row line_;               // the line being received, any width
  std::size_t column_ = 0; // print position in line_
  bool sheetStarted_ = false;
  std::string pendingUtf8_; // an unfinished UTF-8 sequence
  int pages_ = 0;
  std::uint64_t missingGlyphs_ = 0;
  bool finished_ = false;
  bool laidOut_ = false;
  std::function<void()> beforeFirstRow_;
};

} // namespace pdf
