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
// on a printer's continuous paper; but blank lines past the last text of
// a sheet that ran over (the spacing after a last line) never make a page of
// their own.
//
// The marks of the output (platform::OutputMark) make a bookmark for every
// scene, at its row, labels of the pages that are their printed numbers
// (pages without one of their own go on from the last), and the columns of
// a row drawn as texts of their own: a page's VIDEO text comes before its
// AUDIO text, block by block, so that a reader selects and copies a column
// alone. A wide character is drawn across both its cells, so that the text
// of a CJK word reads as one word.
//
// Each sheet is drawn and ended as soon as its form feed arrives, on cairo
// surfaces of `pagesPerPart` pages each that the packer makes one file as
// they come, so memory does not grow with the number of pages. The printer form is written into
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

#include "pdf/object_packer.h"
#include "pdf/pdf_document.h"
#include "platform/text/text_file.h"

namespace pdf {

class PdfWriter : public PdfDocument {
public:
  PdfWriter(const PdfSettings& settings, platform::TextWriter& file);
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  platform::TextWriter& Form() override { return form_; }

  void Take(std::string_view bytes) override;
  void TakeCodes(std::string_view) override {}
  void TakeMark(const platform::OutputMark& mark) override;
  int CopiesToWrite(int asked) override {
    copiesAsked_ = asked;
    return 1;
  }

  void BeforeFirstRow(std::function<void()> hook) override { beforeFirstRow_ = std::move(hook); }
  void SetGridLines(int lines) override;
  void SetEncoding(TextEncoding encoding) override;
  void SetTitle(const std::string& title) override;
  std::string Title() const override;
  void Finish() override;

  int Pages() const override { return pages_; }
  int CopiesAsked() const override { return copiesAsked_; }
  std::uint64_t MissingGlyphs() const override { return missingGlyphs_; }

private:
  struct Cell {
    std::string text; // the character as UTF-8; empty for a blank
    std::string over; // a character struck over it
    bool underline = false;
    bool revision = false; // a revision mark, drawn in its colour
  };
  using Row = std::vector<Cell>;
  struct Drawing; // cairo and pango state

  void OpenPart();
  void ClosePart();
  void LayOut(); // the grid on the paper, once
  void TakeCharacter(std::string_view utf8);
  void Advance(int cells);
  void EndLine();
  void EndSheet();
  void DrawSheet();
  void DrawColumns(const std::function<double(std::size_t)>& baselineOf);
  void MarkSheet();
  bool SheetBlank() const; // nothing of the current sheet would show
  bool RunShown(std::size_t first, std::size_t last, std::size_t from, std::size_t to) const;
  // The cells [from, to) of a row: their text or what is struck over it;
  // the revision marks alone when `revision`, else all but them.
  void DrawRun(const Row& row, std::size_t from, std::size_t to, bool over, double baseline, bool revision = false);
  void DrawWatermark();
  std::string Utf8Of(std::string_view text) const; // text of the run's encoding as UTF-8
  void Check();

  PdfSettings settings_;
  platform::TextWriter& file_;
  ObjectPacker packer_; // between cairo and the file
  std::unique_ptr<Drawing> drawing_;
  std::exception_ptr writeError_;
  platform::TextWriter form_;
  bool dropped_ = false;   // destroyed unfinished: nothing more is written
  std::vector<Row> sheet_; // completed rows of the current sheet
  std::vector<int> splits_; // the cell where each row's right-hand column begins, 0 for none
  struct SceneRow {
    std::size_t row;
    std::string title; // UTF-8
  };
  std::vector<SceneRow> scenes_;           // the scenes opening on the current sheet
  std::vector<std::string> pendingScenes_; // marked for the row being received
  int split_ = 0;                          // the columns of the rows being received
  bool revisionNext_ = false;              // the next character put is a revision mark
  int label_ = 0;                          // the printed number of the current sheet, 0 if none yet
  int lastLabel_ = 0;                      // that of the page drawn last
  bool ownLabels_ = false;                 // a page's label was not its place in the document
  bool overflowSheet_ = false;             // the current sheet goes on from one that ran over
  int copiesAsked_ = 1;
  Row line_;               // the line being received, any width
  std::size_t column_ = 0; // print position in line_
  bool sheetStarted_ = false;
  std::string pendingUtf8_; // an unfinished UTF-8 sequence
  int pages_ = 0;
  int partPages_ = 0; // drawn on the current cairo surface
  std::string date_;  // of the document's making, as PDF metadata takes it
  std::uint64_t missingGlyphs_ = 0;
  bool finished_ = false;
  bool laidOut_ = false;
  bool tagged_ = false; // the document's structure element is open
  std::function<void()> beforeFirstRow_;
};

} // namespace pdf
