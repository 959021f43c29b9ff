// What the rest of the program knows of a PDF: its settings, the paper, and
// the document drawn from the printer form of an output (PdfDocument).
//
// The drawing itself lives in a module of its own (pdf_module.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text/text_file.h"

namespace pdf {

enum class Paper { letter, a4 };

enum class TextEncoding { cp437, utf8 };

struct PdfSettings {
  Paper paper = Paper::letter;
  int gridLines = 66; // the page length of the output, in lines
  TextEncoding encoding = TextEncoding::cp437;
  std::string title;
  std::string creator = "Folioframe";
  // The document's author, subject and keywords, UTF-8; none when empty.
  std::string author;
  std::string subject;
  std::string keywords;
  // Set large, light and diagonal behind every page, UTF-8; none when empty.
  // It is drawn as shapes, not text: a search or a copy never meets it.
  std::string watermark;
  // The pages drawn on one cairo surface before the next is begun: what
  // cairo keeps of a surface until it is finished (structure, fonts used)
  // grows with its pages, so a long document is drawn in parts and made
  // one file as they come. Each part carries subsets of its own of the
  // fonts it uses, which a CJK script feels most: a thousand pages keep
  // cairo's records to about a megabyte and the fonts' copies few.
  int pagesPerPart = 1024;
};

// The author, subject and keywords of a whole job's PDFs, from the
// environment: FOLIOFRAME_PDF_AUTHOR, FOLIOFRAME_PDF_SUBJECT and
// FOLIOFRAME_PDF_KEYWORDS (unset or empty: none).
void TakeMetadataFromEnvironment(PdfSettings& settings);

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

// A PDF drawn from the bytes a printer would receive (see pdf_writer.h for
// how the pages are drawn). Marks of the output (platform::OutputMark) give
// it a bookmark for every scene, the printed page numbers as the pages'
// labels and the columns of a row as texts of their own. It holds one copy
// of its output whatever the output asks for (CopiesAsked). The PDF goes into the file it was made with,
// which the caller owns, opened before and closed after Finish().
class PdfDocument : public platform::ByteSink {
public:
  // A text writer whose bytes come here, printer codes apart.
  virtual platform::TextWriter& Form() = 0;

  // Called once, when the first bytes arrive (the settings of the output are
  // known by then): it may set the grid, the encoding and the title.
  virtual void BeforeFirstRow(std::function<void()> hook) = 0;
  // The grid's lines and the text's encoding; once the first bytes have
  // arrived, they stay as they are.
  virtual void SetGridLines(int lines) = 0;
  virtual void SetEncoding(TextEncoding encoding) = 0;
  // The title may be learnt late (the script's heading): it is written when
  // the document is finished.
  virtual void SetTitle(const std::string& title) = 0;
  // The title as the PDF carries it, in UTF-8; empty when it has none.
  virtual std::string Title() const = 0;

  // Takes what is left in Form(), draws the last sheet and completes the
  // document. Nothing more may be taken afterwards.
  virtual void Finish() = 0;

  // Pages drawn so far.
  virtual int Pages() const = 0;
  // The copies the output asked for; the document holds one.
  virtual int CopiesAsked() const = 0;
  // Characters drawn as the missing-glyph box because no installed font has
  // them.
  virtual std::uint64_t MissingGlyphs() const = 0;
};

} // namespace pdf
