#include "pdf/pdf_writer.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/text/cp437.h"
#include "platform/system/dos_path.h"
#include "platform/system/fatal_error.h"
#include "platform/system/temp_files.h"
#include "platform/text/page_grid.h"
#include "platform/text/text_width.h"

namespace pdf {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMargin = kPointsPerInch / 2;
constexpr int kGridColumns = platform::kPageGridColumns;
constexpr double kCellWidth = platform::kPageGridCellWidth;
constexpr double kLineHeight = kPointsPerInch / 6;
constexpr double kFontSize = platform::kPageGridFontSize;
// The size at which the font's advance is measured.
constexpr double kProbeSize = 1000.0;
constexpr platform::ErrorPlace kPlace = platform::place::writePdf;

// A failure of the packer's temporary files (the PDF file's own failures are
// IoErrors already), told with the folder they are made in.
[[noreturn]] void TemporaryFileFailed(const std::system_error& e) {
  platform::RaiseIoError(e.code().value(), true, kPlace, platform::TemporaryFolder());
}

// The faces of Courier Prime all say they are the regular one, so the font
// configuration would as soon pick the bold file: only the regular file is
// let in. Fonts that are not installed fall back to the next family, and
// characters a font lacks to whichever installed font has them.
constexpr const char* kFontFamilies = "Courier Prime,DejaVu Sans Mono,monospace";
constexpr const char* kFontRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*/Courier Prime Bold*</glob>
      <glob>*/Courier Prime Italic*</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";

// Cells a character takes on the grid: none for a combining mark, two for
// an East Asian wide character, else one.
int CellsOf(char32_t cp) {
  return platform::CodePointCells(cp);
}

// The code point of one complete UTF-8 sequence (U+FFFD if it is not one).
char32_t DecodeUtf8(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1) return byte(0) < 0x80 ? byte(0) : 0xFFFD;
  char32_t cp = byte(0) & (0x7Fu >> s.size());
  for (std::size_t i = 1; i < s.size(); ++i)
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  return cp;
}

// Length of the UTF-8 sequence that `lead` starts, 0 if it starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// UTF-8 text with every byte that starts no complete sequence as U+FFFD and
// control characters as "?": what PDF text strings and outlines take.
std::string ValidUtf8(std::string_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    bool whole = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; whole && k < n; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      utf8 += kReplacement;
      ++i;
      continue;
    }
    utf8 += text.substr(i, n);
    i += n;
  }
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return utf8;
}

std::string PdfDate(std::time_t when) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A glyph cluster of a run: its glyphs and how it is drawn.
struct Cluster {
  int start, end;
  double pen;     // where its first glyph starts, in the run's units
  double stretch; // its width over the font's
};

// Draws the clusters of `glyphs` from `left` on `baseline`, those stretched
// alike together, through the glyph string `part`. Returns how many glyphs
// the font has none for.
std::uint64_t ShowClusters(cairo_t* cr, double left, double baseline, PangoFont* font,
                           const PangoGlyphString* glyphs, PangoGlyphString* part,
                           const std::vector<Cluster>& clusters) {
  std::uint64_t missing = 0;
  for (std::size_t k = 0; k < clusters.size();) {
    std::size_t next = k + 1;
    while (next < clusters.size() && clusters[next].stretch == clusters[k].stretch)
      ++next;
    const double stretch = clusters[k].stretch;
    const double origin = stretch == 1.0 ? 0 : clusters[k].pen;
    const int begin = clusters[k].start;
    const int count = clusters[next - 1].end - begin;
    pango_glyph_string_set_size(part, count);
    for (std::size_t j = k; j < next; ++j) {
      double pen = (clusters[j].pen - origin) / stretch;
      for (int g = clusters[j].start; g < clusters[j].end; ++g) {
        PangoGlyphInfo info = glyphs->glyphs[g];
        if ((info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 && info.glyph != PANGO_GLYPH_EMPTY) ++missing;
        const double width = info.geometry.width;
        info.geometry.x_offset = static_cast<int>(pen + info.geometry.x_offset + 0.5);
        info.geometry.width = 0;
        pen += width;
        part->glyphs[g - begin] = info;
        part->log_clusters[g - begin] = glyphs->log_clusters[g];
      }
    }
    if (stretch == 1.0) {
      cairo_move_to(cr, left, baseline);
      pango_cairo_show_glyph_string(cr, font, part);
    } else {
      cairo_save(cr);
      cairo_translate(cr, left + origin / PANGO_SCALE, baseline);
      cairo_scale(cr, stretch, 1);
      cairo_move_to(cr, 0, 0);
      pango_cairo_show_glyph_string(cr, font, part);
      cairo_restore(cr);
    }
    k = next;
  }
  return missing;
}

} // namespace

struct PdfWriter::Drawing {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  FcConfig* fonts = nullptr;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  PangoFontDescription* font = nullptr;
  double pageWidth = 0, pageHeight = 0;
  double scale = 1;
  double cellWidth = 0, lineHeight = 0;
  double left = 0, top = 0;
  double baseline = 0; // from the top of a row
  double underlineOffset = 0, underlineThickness = 0;
  cairo_path_t* watermark = nullptr; // its outline, centred on the page

  ~Drawing() {
    if (watermark != nullptr) cairo_path_destroy(watermark);
    if (font != nullptr) pango_font_description_free(font);
    if (context != nullptr) g_object_unref(context);
    if (fontMap != nullptr) g_object_unref(fontMap);
    if (fonts != nullptr) FcConfigDestroy(fonts);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PdfWriter*>(closure);
    if (self->writeError_ || self->dropped_) return CAIRO_STATUS_WRITE_ERROR;
    try {
      self->packer_.Write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
      // Nothing may be thrown through cairo: the error waits for Check().
      self->writeError_ = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
};

PdfWriter::PdfWriter(const PdfSettings& settings, platform::TextWriter& file)
    : settings_(settings), file_(file), packer_([this](std::string_view bytes) { file_.Write(bytes); }),
      drawing_(std::make_unique<Drawing>()) {
  settings_.gridLines = std::max(settings_.gridLines, 1);
  form_.AttachSink(*this, file.Path());
  Drawing& d = *drawing_;
  const PaperSize size = SizeOf(settings_.paper);
  d.pageWidth = size.width;
  d.pageHeight = size.height;
  // The document is made now, or at the reproducible time a build gives.
  std::time_t made = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0' && seconds >= 0) made = static_cast<std::time_t>(seconds);
  }
  date_ = PdfDate(made);
  OpenPart();
  d.fonts = FcInitLoadConfig();
  FcConfigParseAndLoadFromMemory(d.fonts, reinterpret_cast<const FcChar8*>(kFontRules), FcTrue);
  FcConfigBuildFonts(d.fonts);
  d.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(reinterpret_cast<PangoFcFontMap*>(d.fontMap), d.fonts);
  d.context = pango_font_map_create_context(d.fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  // Glyph positions and sizes as designed, never rounded to a device's pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(d.context, options);
  cairo_font_options_destroy(options);
  pango_cairo_update_context(d.cr, d.context);
  Check();
}

// A new cairo surface for the next pages, with the document's metadata
// (the packer keeps the last part's).
void PdfWriter::OpenPart() {
  Drawing& d = *drawing_;
  packer_.BeginPart();
  d.surface = cairo_pdf_surface_create_for_stream(&Drawing::Write, this, d.pageWidth, d.pageHeight);
  d.cr = cairo_create(d.surface);
  cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATOR, "Folioframe " FOLIOFRAME_VERSION);
  const std::pair<cairo_pdf_metadata_t, const std::string*> described[] = {
      {CAIRO_PDF_METADATA_AUTHOR, &settings_.author},
      {CAIRO_PDF_METADATA_SUBJECT, &settings_.subject},
      {CAIRO_PDF_METADATA_KEYWORDS, &settings_.keywords},
  };
  for (const auto& [item, text] : described)
    if (!text->empty()) cairo_pdf_surface_set_metadata(d.surface, item, ValidUtf8(*text).c_str());
  cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATE_DATE, date_.c_str());
  cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_MOD_DATE, date_.c_str());
  SetTitle(settings_.title);
  if (d.context != nullptr) pango_cairo_update_context(d.cr, d.context);
  partPages_ = 0;
}

// Ends the surface of the pages drawn so far; the last part's is ended by
// Finish.
void PdfWriter::ClosePart() {
  Drawing& d = *drawing_;
  if (tagged_) cairo_tag_end(d.cr, "Document");
  tagged_ = false;
  cairo_surface_finish(d.surface);
  Check();
  cairo_destroy(d.cr);
  cairo_surface_destroy(d.surface);
  d.cr = nullptr;
  d.surface = nullptr;
}

void PdfWriter::SetGridLines(int lines) {
  if (!laidOut_) settings_.gridLines = std::max(lines, 1);
}

void PdfWriter::SetEncoding(TextEncoding encoding) {
  if (!laidOut_) settings_.encoding = encoding;
}

void PdfWriter::LayOut() {
  if (laidOut_) return;
  if (beforeFirstRow_) beforeFirstRow_();
  laidOut_ = true;
  Drawing& d = *drawing_;
  const double printableWidth = d.pageWidth - 2 * kMargin;
  const double printableHeight = d.pageHeight - 2 * kMargin;
  d.font = pango_font_description_from_string(kFontFamilies);
  // The monospace font's advance, as a share of its size, measured large
  // enough to be exact to a millionth, on English text: the sample text of
  // another language may take wide characters from another font.
  pango_font_description_set_absolute_size(d.font, kProbeSize * PANGO_SCALE);
  PangoFontMetrics* metrics = pango_context_get_metrics(d.context, d.font, pango_language_from_string("en"));
  double advance = pango_font_metrics_get_approximate_char_width(metrics) / (kProbeSize * PANGO_SCALE);
  pango_font_metrics_unref(metrics);
  if (advance <= 0) advance = kCellWidth / kFontSize;
  // The type is as large as the grid may be: its size is the line pitch and
  // its advance the cell, so that rows follow each other one type size
  // apart and characters each other without a correction for every one of
  // them. Sizes on whole 256ths of a point, as cairo holds positions: every
  // row then stands the same distance below the one before it.
  const double size = platform::PageGridTypeSize(printableWidth, printableHeight, settings_.gridLines, advance);
  const auto fixed = [](double points) { return std::floor(points * 256) / 256; };
  d.scale = size / kFontSize;
  d.lineHeight = size;
  d.cellWidth = size * advance;
  d.left = fixed((d.pageWidth - kGridColumns * d.cellWidth) / 2);
  d.top = fixed((d.pageHeight - settings_.gridLines * d.lineHeight) / 2);
  pango_font_description_set_absolute_size(d.font, size * PANGO_SCALE);
  metrics = pango_context_get_metrics(d.context, d.font, nullptr);
  pango_context_set_font_description(d.context, d.font);
  const double ascent = pango_font_metrics_get_ascent(metrics) / double{PANGO_SCALE};
  const double descent = pango_font_metrics_get_descent(metrics) / double{PANGO_SCALE};
  d.baseline = fixed((d.lineHeight - (ascent + descent)) / 2 + ascent);
  d.underlineOffset = -pango_font_metrics_get_underline_position(metrics) / double{PANGO_SCALE};
  d.underlineThickness = pango_font_metrics_get_underline_thickness(metrics) / double{PANGO_SCALE};
  if (d.underlineThickness <= 0) d.underlineThickness = 0.05 * kFontSize * d.scale;
  pango_font_metrics_unref(metrics);
}

PdfWriter::~PdfWriter() {
  dropped_ = !finished_;
  form_.Discard();
  // cairo writes what it still holds when it is destroyed: that happens
  // here, while the rest of the writer is alive to refuse it.
  drawing_.reset();
}

void PdfWriter::SetTitle(const std::string& title) {
  settings_.title = title;
  if (title.empty()) return;
  cairo_pdf_surface_set_metadata(drawing_->surface, CAIRO_PDF_METADATA_TITLE, Title().c_str());
}

std::string PdfWriter::Title() const {
  return Utf8Of(settings_.title);
}

std::string PdfWriter::Utf8Of(std::string_view text) const {
  // Text of the run's encoding; PDF text strings are UTF-8.
  if (settings_.encoding == TextEncoding::utf8) return ValidUtf8(text);
  std::string utf8;
  for (char c : text)
    utf8 += platform::Cp437Utf8(static_cast<std::uint8_t>(c));
  return ValidUtf8(utf8);
}

void PdfWriter::TakeMark(const platform::OutputMark& mark) {
  switch (mark.kind) {
  case platform::OutputMark::Kind::page:
    label_ = mark.number;
    break;
  case platform::OutputMark::Kind::scene: {
    // "12  EXT. MOUNTAIN SPRING - DAWN"
    std::string title = Utf8Of(mark.label);
    const std::string words = Utf8Of(mark.text);
    if (!title.empty() && !words.empty()) title += "  ";
    title += words;
    if (!title.empty()) pendingScenes_.push_back(std::move(title));
    break;
  }
  case platform::OutputMark::Kind::columns:
    split_ = std::clamp(mark.number, 0, kGridColumns);
    break;
  case platform::OutputMark::Kind::revision:
    revisionNext_ = true;
    break;
  }
}

void PdfWriter::Check() {
  if (writeError_) {
    try {
      std::rethrow_exception(writeError_);
    } catch (const std::system_error& e) {
      TemporaryFileFailed(e);
    }
  }
  if (cairo_status(drawing_->cr) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(drawing_->surface) != CAIRO_STATUS_SUCCESS)
    platform::RaiseIoError(EIO, true, kPlace, file_.Path());
}

void PdfWriter::Take(std::string_view bytes) {
  LayOut(); // the encoding is known by the time the first bytes arrive
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (!pendingUtf8_.empty()) {
      if ((b & 0xC0) == 0x80) {
        pendingUtf8_ += byte;
        if (pendingUtf8_.size() == SequenceLength(static_cast<unsigned char>(pendingUtf8_[0]))) {
          std::string sequence;
          sequence.swap(pendingUtf8_);
          TakeCharacter(sequence);
        }
        continue;
      }
      pendingUtf8_.clear();
      TakeCharacter(kReplacement);
    }
    switch (b) {
    case '\r':
      column_ = 0;
      continue;
    case '\n':
      EndLine();
      continue;
    case '\f':
      if (!line_.empty()) EndLine();
      EndSheet();
      continue;
    case '\b':
      if (column_ > 0) --column_;
      continue;
    case '\t':
      Advance(static_cast<int>(8 - column_ % 8));
      continue;
    default:
      break;
    }
    // Any other control byte is text no printer shows: a "?" keeps its cell,
    // as in the formatted outputs, so the columns after it stay in place.
    if (b < 32 || b == 127) {
      TakeCharacter("?");
      continue;
    }
    if (b < 128) {
      TakeCharacter(std::string_view(&byte, 1));
    } else if (settings_.encoding == TextEncoding::cp437) {
      TakeCharacter(platform::Cp437Utf8(b));
    } else if (SequenceLength(b) > 1) {
      pendingUtf8_ = std::string(1, byte);
    } else {
      TakeCharacter(kReplacement);
    }
  }
  Check();
}

void PdfWriter::Advance(int cells) {
  column_ += static_cast<std::size_t>(cells);
  if (line_.size() < column_) line_.resize(column_);
}

// A character struck at the print position. The first character struck on a
// cell is its text; an underscore struck over a cell underlines it; any other
// character struck over it is drawn over it.
void PdfWriter::TakeCharacter(std::string_view utf8) {
  const char32_t cp = DecodeUtf8(utf8);
  const int cells = settings_.encoding == TextEncoding::utf8 ? CellsOf(cp) : 1;
  if (cells == 0) {
    if (column_ > 0 && column_ <= line_.size()) line_[column_ - 1].text += utf8;
    return;
  }
  if (line_.size() < column_ + static_cast<std::size_t>(cells))
    line_.resize(column_ + static_cast<std::size_t>(cells));
  Cell& cell = line_[column_];
  const bool blank = utf8 == " ";
  if (revisionNext_ && !blank) {
    cell.revision = true;
    revisionNext_ = false;
  }
  if (cell.text.empty() || cell.text == " ") {
    if (utf8 == "_" && cell.text == " ") {
      cell.underline = true;
    } else if (!blank || cell.text.empty()) {
      cell.text = utf8;
      if (cells == 2) line_[column_ + 1].text = std::string(); // the right half of a wide character
    }
  } else if (utf8 == "_") {
    cell.underline = true;
  } else if (!blank && utf8 != cell.text) {
    cell.over = utf8;
  }
  column_ += static_cast<std::size_t>(cells);
}

void PdfWriter::EndLine() {
  LayOut();
  // A line wider than the grid goes on in the next row.
  std::size_t start = 0;
  do {
    if (sheet_.size() == static_cast<std::size_t>(settings_.gridLines)) {
      DrawSheet(); // the paper goes on to the next sheet
      sheetStarted_ = false;
      overflowSheet_ = true;
    }
    const std::size_t end = std::min(line_.size(), start + kGridColumns);
    sheet_.emplace_back(line_.begin() + static_cast<std::ptrdiff_t>(start),
                        line_.begin() + static_cast<std::ptrdiff_t>(end));
    // The rest of a line wider than the grid stands in one column.
    splits_.push_back(start == 0 ? split_ : 0);
    for (std::string& title : pendingScenes_)
      scenes_.push_back({sheet_.size() - 1, std::move(title)});
    pendingScenes_.clear();
    sheetStarted_ = true;
    start = end;
  } while (start < line_.size());
  line_.clear();
  column_ = 0;
}

bool PdfWriter::SheetBlank() const {
  for (const Row& row : sheet_)
    for (const Cell& cell : row)
      if (cell.underline || (!cell.text.empty() && cell.text != " ") || (!cell.over.empty() && cell.over != " "))
        return false;
  return true;
}

void PdfWriter::EndSheet() {
  // A form feed right after the paper went on to a new sheet by itself
  // ejects nothing more; nor does one after blank lines that ran over.
  if (!sheetStarted_ && sheet_.empty() && pages_ > 0) return;
  if (overflowSheet_ && SheetBlank()) {
    sheet_.clear();
    splits_.clear();
    scenes_.clear();
    overflowSheet_ = false;
    sheetStarted_ = false;
    return;
  }
  DrawSheet();
  sheetStarted_ = false;
}

// Rows in one column are drawn as they come; the rows of a block that part
// in two columns the same way are drawn column by column, so that each
// column's text follows on in the page's text.
void PdfWriter::DrawColumns(const std::function<double(std::size_t)>& baselineOf) {
  Drawing& d = *drawing_;
  for (std::size_t r = 0; r < sheet_.size();) {
    const int split = splits_[r];
    std::size_t end = r + 1;
    while (split > 0 && end < sheet_.size() && splits_[end] == split)
      ++end;
    const std::size_t at = static_cast<std::size_t>(split);
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, split > 0 ? at : kGridColumns},
                                   std::pair<std::size_t, std::size_t>{at, split > 0 ? kGridColumns : at}}) {
      if (from >= to || !RunShown(r, end, from, to)) continue;
      // Each column of a block is a paragraph of the document's structure,
      // so that a reader that reads aloud or reflows follows the columns.
      cairo_tag_begin(d.cr, "P", "");
      for (std::size_t k = r; k < end; ++k) {
        DrawRun(sheet_[k], from, to, false, baselineOf(k));
        DrawRun(sheet_[k], from, to, true, baselineOf(k));
      }
      cairo_tag_end(d.cr, "P");
    }
    r = end;
  }
}

// The sheet's scenes become bookmarks and its printed number its label.
void PdfWriter::MarkSheet() {
  Drawing& d = *drawing_;
  for (const SceneRow& scene : scenes_)
    packer_.AddBookmark(pages_ - 1, scene.title, d.left,
                        d.pageHeight - (d.top + static_cast<double>(scene.row) * d.lineHeight));
  scenes_.clear();
  // A page without a number of its own goes on from the page before.
  const int label = label_ > 0 ? label_ : lastLabel_ > 0 ? lastLabel_ + 1 : 0;
  // Until a printed number differs from the page's place in the document,
  // the pages are labelled by their places (also those before any number).
  ownLabels_ = ownLabels_ || (label > 0 && label != pages_);
  packer_.AddPageLabel(ownLabels_ && label > 0 ? label : pages_);
  lastLabel_ = label;
  label_ = 0;
}

void PdfWriter::DrawSheet() {
  LayOut();
  Drawing& d = *drawing_;
  overflowSheet_ = false;
  if (partPages_ == std::max(settings_.pagesPerPart, 1)) {
    ClosePart();
    OpenPart();
  }
  if (!tagged_) {
    cairo_tag_begin(d.cr, "Document", "");
    tagged_ = true;
  }
  cairo_save(d.cr);
  // Nothing is drawn in the margins, where office printers cannot print.
  cairo_rectangle(d.cr, kMargin, kMargin, d.pageWidth - 2 * kMargin, d.pageHeight - 2 * kMargin);
  cairo_clip(d.cr);
  DrawWatermark();
  cairo_set_source_rgb(d.cr, 0, 0, 0);
  struct Underline {
    double x0, x1, y; // y: the top of the bar
  };
  std::vector<Underline> underlines;
  const auto baselineOf = [&](std::size_t r) { return d.top + static_cast<double>(r) * d.lineHeight + d.baseline; };
  for (std::size_t r = 0; r < sheet_.size(); ++r) {
    const Row& row = sheet_[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!row[c].underline) continue;
      std::size_t end = c;
      while (end < row.size() && row[end].underline)
        ++end;
      underlines.push_back({d.left + static_cast<double>(c) * d.cellWidth,
                            d.left + static_cast<double>(end) * d.cellWidth, baselineOf(r) + d.underlineOffset});
      c = end - 1;
    }
  }
  DrawColumns(baselineOf);
  // The revision marks after the text, in red: a mark of its own in the
  // page's text, where a reader finds it at the line's end.
  cairo_set_source_rgb(d.cr, 0.8, 0, 0);
  for (std::size_t r = 0; r < sheet_.size(); ++r)
    for (std::size_t c = 0; c < sheet_[r].size(); ++c)
      if (sheet_[r][c].revision) DrawRun(sheet_[r], c, c + 1, false, baselineOf(r), true);
  cairo_set_source_rgb(d.cr, 0, 0, 0);
  // Each underline is a filled bar of the underline's thickness: four
  // numbers in the PDF and no line style to set up on every page.
  for (const Underline& u : underlines) {
    cairo_rectangle(d.cr, u.x0, u.y, u.x1 - u.x0, d.underlineThickness);
    cairo_fill(d.cr);
  }
  cairo_restore(d.cr);
  ++pages_;
  ++partPages_;
  MarkSheet();
  cairo_show_page(d.cr);
  sheet_.clear();
  splits_.clear();
  Check();
}

// Whether any cell of rows [first, last) within cells [from, to) shows.
bool PdfWriter::RunShown(std::size_t first, std::size_t last, std::size_t from, std::size_t to) const {
  for (std::size_t r = first; r < last; ++r)
    for (std::size_t c = from; c < std::min(to, sheet_[r].size()); ++c) {
      const Cell& cell = sheet_[r][c];
      if ((!cell.text.empty() && cell.text != " ") || (!cell.over.empty() && cell.over != " ")) return true;
    }
  return false;
}

void PdfWriter::DrawWatermark() {
  if (settings_.watermark.empty()) return;
  Drawing& d = *drawing_;
  if (d.watermark == nullptr) {
    // Its outline once, as large as fits along the page's diagonal.
    PangoLayout* layout = pango_layout_new(d.context);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold,sans-serif Bold");
    constexpr double kProbe = 100;
    pango_font_description_set_absolute_size(font, kProbe * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    const std::string text = ValidUtf8(settings_.watermark);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double width = std::max(1.0, ink.width / double{PANGO_SCALE});
    const double height = std::max(1.0, ink.height / double{PANGO_SCALE});
    const double diagonal = std::hypot(d.pageWidth, d.pageHeight);
    const double scale = std::min(0.7 * diagonal / width, 0.2 * d.pageHeight / height);
    cairo_save(d.cr);
    cairo_new_path(d.cr);
    cairo_translate(d.cr, d.pageWidth / 2, d.pageHeight / 2);
    cairo_rotate(d.cr, -std::atan2(d.pageHeight, d.pageWidth));
    cairo_scale(d.cr, scale, scale);
    cairo_move_to(d.cr, -(ink.x / double{PANGO_SCALE} + width / 2), -(ink.y / double{PANGO_SCALE} + height / 2));
    pango_cairo_update_layout(d.cr, layout);
    pango_cairo_layout_path(d.cr, layout);
    cairo_restore(d.cr);
    d.watermark = cairo_copy_path(d.cr);
    cairo_new_path(d.cr);
    g_object_unref(layout);
  }
  cairo_new_path(d.cr);
  cairo_append_path(d.cr, d.watermark);
  cairo_set_source_rgb(d.cr, 0.85, 0.85, 0.85);
  cairo_fill(d.cr);
}

// The characters of cells [from, to) of a row (or the characters struck
// over them) as one text, each centred on its cells of the grid whatever
// its glyph's own width; a wide character is drawn as wide as its two
// cells, so that the text of a run of them reads without gaps.
void PdfWriter::DrawRun(const Row& row, std::size_t from, std::size_t to, bool over, double baseline,
                        bool revision) {
  Drawing& d = *drawing_;
  to = std::min(to, row.size());
  if (from >= to) return;
  const auto wide = [&](std::size_t c) {
    const std::string& s = row[c].text;
    return settings_.encoding == TextEncoding::utf8 && !s.empty() &&
           CellsOf(DecodeUtf8(s.substr(0, SequenceLength(static_cast<unsigned char>(s[0]))))) == 2;
  };
  static const std::string kNone;
  const auto content = [&](std::size_t c) -> const std::string& {
    if (row[c].revision != revision) return kNone;
    return over ? row[c].over : row[c].text;
  };
  const auto shown = [&](std::size_t c) { return !content(c).empty() && content(c) != " "; };
  std::size_t first = from;
  std::size_t last = to;
  while (first < last && !shown(first))
    ++first;
  while (last > first && !shown(last - 1))
    --last;
  if (first == last) return;
  // Blanks between words keep the text of a run together.
  std::string text;
  std::vector<std::size_t> cellAt; // the cell of each byte of `text`
  for (std::size_t c = first; c < last; ++c) {
    const std::string& s = content(c);
    if (s.empty() && c > 0 && wide(c - 1)) continue; // the right half of a wide character
    const std::string_view piece = s.empty() ? std::string_view(" ") : std::string_view(s);
    text += piece;
    cellAt.insert(cellAt.end(), piece.size(), c);
  }

  GList* items = pango_itemize(d.context, text.data(), 0, static_cast<int>(text.size()), nullptr, nullptr);
  PangoGlyphString* glyphs = pango_glyph_string_new();
  PangoGlyphString* part = pango_glyph_string_new();
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = static_cast<PangoItem*>(node->data);
    pango_shape_with_flags(text.data() + item->offset, item->length, text.data(),
                           static_cast<int>(text.size()), &item->analysis, glyphs, PANGO_SHAPE_NONE);
    // Glyphs of one cluster keep their places relative to each other. A
    // cluster is centred on its cells; a wide one is stretched across them.
    // Clusters that are stretched alike are drawn together.
    std::vector<Cluster> clusters;
    for (int start = 0; start < glyphs->num_glyphs;) {
      const int cluster = glyphs->log_clusters[start];
      int end = start;
      double advance = 0;
      while (end < glyphs->num_glyphs && glyphs->log_clusters[end] == cluster) {
        advance += glyphs->glyphs[end].geometry.width;
        ++end;
      }
      const std::size_t cell = cellAt[static_cast<std::size_t>(item->offset + cluster)];
      const bool stretched = wide(cell) && content(cell) == row[cell].text && advance > 0;
      const double span = (stretched ? 2 : 1) * d.cellWidth * PANGO_SCALE;
      const double stretch = stretched ? span / advance : 1.0;
      const double pen = static_cast<double>(cell) * d.cellWidth * PANGO_SCALE + (stretched ? 0 : (span - advance) / 2);
      clusters.push_back({start, end, pen, stretch});
      start = end;
    }
    missingGlyphs_ += ShowClusters(d.cr, d.left, baseline, item->analysis.font, glyphs, part, clusters);
  }
  pango_glyph_string_free(part);
  pango_glyph_string_free(glyphs);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(&pango_item_free));
}

void PdfWriter::Finish() {
  if (finished_) return;
  form_.Close();
  finished_ = true;
  if (!pendingUtf8_.empty()) {
    pendingUtf8_.clear();
    TakeCharacter(kReplacement);
  }
  if (!line_.empty()) EndLine();
  // Blank lines that ran over from the last sheet make no page.
  if (overflowSheet_ && SheetBlank()) sheet_.clear();
  if (!sheet_.empty() || pages_ == 0) DrawSheet();
  SetTitle(settings_.title);
  packer_.LastPart();
  ClosePart();
  try {
    packer_.Finish();
  } catch (const std::system_error& e) {
    TemporaryFileFailed(e);
  }
}

} // namespace pdf
