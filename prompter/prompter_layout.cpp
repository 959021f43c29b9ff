#include "prompter/prompter_layout.h"

#include <algorithm>
#include <cstring>

#include "formatter/column_wrap.h"
#include "formatter/output_layer.h"
#include "formatter/page_text.h"
#include "formatter/script_text.h"

namespace prompter {

using formatter::Blanks;

PrompterPageText AlignPageText(const std::string& heading, const std::array<std::string, 3>& titles,
                               const PrompterSettings& settings, bool utf8) {
  PrompterPageText text;
  text.headingSet = !heading.empty();
  text.titles = titles;
  if (settings.revisedLines) text.revisionLabel = settings.revisionLabel;
  if (settings.columnPosition == "Left") {
    text.laterHeading = heading;
    text.firstHeading = heading;
    return text;
  }
  const std::string trimmed(formatter::TrimLeading(heading));
  text.laterHeading = Blanks(65 - static_cast<long>(formatter::VisibleLength(trimmed, utf8))) + trimmed;
  text.firstHeading = Blanks(10) + text.laterHeading;
  for (std::string& title : text.titles) {
    if (title.empty()) continue;
    const long v = static_cast<long>(formatter::VisibleLength(title, utf8));
    title = (settings.columnPosition == "Right" && v < 75)
                ? Blanks(75 - v) + title
                : Blanks((formatter::kPageColumns - v) / 2) + title;
  }
  return text;
}

// The page text is held by reference, so it must outlive the layout; geometry and page settings
// are copied.
PrompterLayout::PrompterLayout(platform::TextWriter& out, formatter::RunEvents& events,
                               formatter::Destination destination, const PrompterGeometry& geometry,
                               const PrompterPageText& text, const PrompterPage& page)
    : GatedWriter(out, abandoned_), events_(events), printer_(formatter::PrinterForm(destination)),
      screen_(destination == formatter::Destination::screen), geometry_(geometry), text_(text), page_(page) {}

void PrompterLayout::StartCopy(int firstSceneOffset, bool printing) {
  pageNumber = 1;
  lineOnPage = 0;
  sceneNumber = firstSceneOffset;
  pendingText.clear();
  underlineOn = false;
  scenePending = false;
  topOfPage = true;
  printingOn = printing;
  lines_ = 0;
  lineRevised = false;
  pendingRevised_ = revisedLine_ = removalPending_ = false;
}

void PrompterLayout::MarkScene(const std::string& number, std::string_view words) {
  if (!Writing()) return;
  std::string text(formatter::TrimBlanks(words));
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  GatedWriter::MarkScene(number, text);
}

void PrompterLayout::Poll() {
  if (printer_ && !abandoned_ && events_.CheckAbandon()) abandoned_ = true;
}

void PrompterLayout::CountLine() {
  ++lines_;
  events_.ShowProgress(lines_);
}

void PrompterLayout::Wrap(std::string_view text, bool more) {
  // The first line written holds the pending text, the rest only this
  // source line's, as in a column of the two-column script.
  bool revised = pendingRevised_ || lineRevised;
  pendingRevised_ = revised;
  const std::string_view rest = formatter::WrapView(
      text, {.width = static_cast<std::size_t>(geometry_.columnWidth), .more = more, .utf8 = page_.utf8},
      [&](std::string_view piece) {
        revisedLine_ = revised;
        if (!abandoned_) TextLine(piece);
        revised = pendingRevised_ = lineRevised;
        if (geometry_.spacingLines > 0) Spacing();
      });
  // `rest` may view pendingText itself: it is copied before that changes.
  carry_.assign(rest);
  // Unlike a column of the two-column script, no second blank follows a
  // full stop: the reader's eye needs none in a narrow column.
  if (!more && !carry_.empty() && !formatter::IsBlank(carry_.back()) && carry_.back() != '-') carry_ += ' ';
  pendingText.swap(carry_);
  if (pendingText.empty()) pendingRevised_ = false;
}

void PrompterLayout::Flush() {
  revisedLine_ = pendingRevised_;
  if (!abandoned_) TextLine(pendingText);
  if (geometry_.spacingLines > 0) Spacing();
  pendingText.clear();
  pendingRevised_ = false;
}

void PrompterLayout::TextLine(std::string_view piece) {
  EmitLine(piece);
  EndLine();
  ++lineOnPage;
  Poll();
  // The check comes before the caller's Spacing, so that spacing after the last line of a page can
  // be dropped.
  if (!page_.acrossPerfs) PageCheck();
}

void PrompterLayout::BareAudioLine() {
  EndLine();
  ++lineOnPage;
  if (!page_.acrossPerfs) PageCheck();
  Poll();
}

void PrompterLayout::EmitLine(std::string_view piece) {
  piece = formatter::TrimTrailing(piece);
  // Only a line with text takes a mark; a line laid out but not written
  // (before the start scene) takes it with it.
  const bool revised = !piece.empty() && (revisedLine_ || removalPending_);
  if (!piece.empty()) removalPending_ = false;
  revisedLine_ = false;
  long before = 0; // columns written in front of the text
  if (scenePending) {
    // The first line of a scene follows one empty line, at the top of a page too.
    EndLine();
    ++lineOnPage;
    if (!page_.acrossPerfs) PageCheck();
    Poll();
    MarkScene(std::to_string(sceneNumber), piece);
    if (geometry_.numberedMargin) {
      const std::string number = std::to_string(sceneNumber);
      const long digits = static_cast<long>(number.size());
      WriteBlanks(5);
      Write(number);
      WriteBlanks(geometry_.margin - 5 - digits);
      before = std::max<long>(geometry_.margin, 5 + digits);
    }
    scenePending = false;
    topOfPage = false;
  } else if (geometry_.numberedMargin) {
    WriteBlanks(geometry_.margin);
    before = geometry_.margin;
  }
  if (!Writing()) {
    // Nothing is written, but the underline state still follows the text.
    for (char c : piece)
      if (c == '_') underlineOn = !underlineOn;
    return;
  }
  const std::size_t cells = revised ? formatter::VisibleLength(piece, page_.utf8) : 0;
  if (!printer_) {
    // Screen and disk: the text without its underscores.
    for (;;) {
      const void* mark = std::memchr(piece.data(), '_', piece.size());
      if (mark == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(mark) - piece.data());
      Write(piece.substr(0, at));
      underlineOn = !underlineOn;
      piece.remove_prefix(at + 1);
    }
    Write(piece);
    if (revised) WriteRevisionMark(static_cast<std::size_t>(before) + cells);
    return;
  }
  underline_.assign(static_cast<std::size_t>(before), ' ');
  underlineUsed_ = false;
  WriteUnderlined(piece, underlineOn);
  if (revised) WriteRevisionMark(static_cast<std::size_t>(before) + cells);
  Overprint();
}

// The state is passed in because body text carries it from line to line while headers use their
// own. "_ab_ c" prints as "ab c" with two marks followed by two blanks.
void PrompterLayout::WriteUnderlined(std::string_view text, bool& on) {
  // One underline mark a cell, under the cells of its character.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_') {
      on = !on;
      ++i;
      continue;
    }
    std::size_t cells = 0;
    const std::size_t end = formatter::NextCharacter(text, i, page_.utf8, cells);
    Write(text.substr(i, end - i));
    if (printer_) {
      underline_.append(cells, on ? '_' : ' ');
      if (on) underlineUsed_ = true;
    }
    i = end;
  }
}

void PrompterLayout::Overprint() {
  if (printer_ && underlineUsed_) {
    Put('\r');
    Write(underline_);
  }
}

void PrompterLayout::WriteHeaderLine(std::string_view text, std::string_view after) {
  underline_.clear();
  underlineUsed_ = false;
  bool on = false;
  WriteUnderlined(text, on);
  Write(after);
  Overprint();
}

void PrompterLayout::WriteLabelledHeading(std::string heading, const std::string& after) {
  formatter::MakeRoomForLabel(heading, after.size(), text_.revisionLabel, page_.utf8);
  const std::size_t used = formatter::VisibleLength(heading, page_.utf8) + after.size();
  WriteHeaderLine(heading, after + formatter::RevisionLabelAfter(used, text_.revisionLabel, page_.utf8));
}

// Makes no page check: the count may pass linesPerPage here, and the break then comes after the
// next text line.
void PrompterLayout::Spacing() {
  if (!topOfPage) {
    for (int i = 0; i < geometry_.spacingLines && !abandoned_; ++i) {
      EndLine();
      ++lineOnPage;
      CountLine();
      Poll();
    }
  }
  // Only the spacing of the line that ended a page is dropped.
  topOfPage = false;
}

void PrompterLayout::PageCheck() {
  if (abandoned_ || lineOnPage < page_.linesPerPage) return;
  pageNumber = std::min(pageNumber + 1, 999);
  if (printer_ && printingOn) {
    Write("\r\f");
    Poll();
  } else {
    for (; lineOnPage < page_.pageLength; ++lineOnPage)
      EndLine();
  }
  lineOnPage = 0;
  if (printingOn) {
    if (printer_ && page_.pauseBetweenPages) formatter::PrintPause(events_, out_);
    MarkPage(pageNumber);
    std::string header;
    if (geometry_.numberedMargin) header = Blanks(pageNumber < 10 ? 2 : pageNumber < 100 ? 1 : 0);
    header += text_.laterHeading;
    WriteLabelledHeading(std::move(header), "  Page " + std::to_string(pageNumber));
    Write("\r\n\r\n\r\n");
    lineOnPage = 3;
  }
  topOfPage = true;
}

void PrompterLayout::TitleBlock() {
  topOfPage = true;
  MarkPage(pageNumber);
  // The first page names the revision its marks are of, on a line of its
  // own where the script sets no heading.
  if ((text_.headingSet || !text_.revisionLabel.empty()) && !abandoned_) {
    WriteLabelledHeading(text_.firstHeading);
    Write("\r\n\r\n\r\n");
    lineOnPage += 3;
    Poll();
  }
  bool anyTitle = false;
  for (const std::string& title : text_.titles) {
    if (title.empty() || abandoned_) continue;
    anyTitle = true;
    WriteHeaderLine(title);
    EndLine();
    ++lineOnPage;
    Poll();
  }
  if (anyTitle && !abandoned_) {
    Write("\r\n\r\n");
    lineOnPage += 2;
    Poll();
  }
}

void PrompterLayout::EndOfCopy() {
  if (abandoned_) return;
  if (printer_ && printingOn) {
    Write("\r\f");
  } else if (screen_ && printingOn) {
    Put('\r');
  } else {
    // Across perfs the count runs over many pages; a copy that ends exactly
    // on a page boundary needs no empty page after it.
    if (lineOnPage > page_.pageLength) {
      // With 66-line pages, 140 lines leave 8 on the last page, and 58 empty lines follow; 132
      // lines become 66, and none follow.
      lineOnPage %= page_.pageLength;
      if (lineOnPage == 0) lineOnPage = page_.pageLength;
    }
    for (; lineOnPage < page_.pageLength; ++lineOnPage)
      EndLine();
  }
}

} // namespace prompter
