// The prompter column: how the audio text handed over by the output pass
// becomes output lines.
//
// PrompterLayout wraps the text to the column width, places each line after
// the margin with the scene number in it, renders underlining (a printer gets
// the line, a carriage return and the underline marks; screen and disk get
// the text without underscores), adds the line spacing, breaks pages with a
// page header unless printing across perfs, writes the title block and ends
// each copy. It writes only while printing is on; the page and line counts
// advance in the same way when it is off. It owns no file: the caller opens
// and closes the output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/gated_writer.h"
#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"
#include "prompter/prompter_settings.h"

namespace prompter {

// The heading and title lines as laid out for one run.
struct PrompterPageText {
  bool headingSet = false;
  std::string laterHeading; // the heading part of the header of later pages
  std::string firstHeading; // the heading of the first page
  std::array<std::string, 3> titles;
  // Ends the first page's heading and every page header at column 78 (a
  // revision's marks are on); without a heading the first page has a line
  // of its own for it.
  std::string revisionLabel;
};

// Aligns the heading (its last visible character in column 65, column 75 on
// the first page) and the title lines (centred on 80 columns, or ending in
// column 75 for "Right"). With "Left" they stay as they are.
PrompterPageText AlignPageText(const std::string& heading, const std::array<std::string, 3>& titles,
                               const PrompterSettings& settings, bool utf8 = false);

struct PrompterPage {
  int pageLength = 66;
  int linesPerPage = 58;
  bool acrossPerfs = true;
  bool pauseBetweenPages = false;
  bool utf8 = false; // the text is UTF-8: widths in cells
};

class PrompterLayout : private formatter::GatedWriter {
public:
  PrompterLayout(platform::TextWriter& out, formatter::RunEvents& events, formatter::Destination destination,
                 const PrompterGeometry& geometry, const PrompterPageText& text, const PrompterPage& page);

  // Run state of one copy.
  int pageNumber = 1;
  std::int64_t lineOnPage = 0; // grows with the whole copy when across perfs
  int sceneNumber = 0;
  std::string pendingText; // audio text not yet printed
  bool underlineOn = false;
  bool scenePending = false; // the next line printed opens a scene
  bool topOfPage = true;
  using formatter::GatedWriter::printingOn;
  // Revision marks: the source line whose text is handed over next holds a
  // new or changed word. Each line written with text of such a line ends
  // in the mark.
  bool lineRevised = false;
  // Spoken text was removed here: the next line of text written is marked.
  void MarkRemoval() { removalPending_ = true; }

  // Text is held back, to be written with what follows.
  bool Holding() const { return !pendingText.empty() || !carry_.empty(); }
  // Lets the text held back go (a pass that goes on from elsewhere).
  void DropHeld() {
    pendingText.clear();
    carry_.clear();
    pendingRevised_ = false;
  }
  // Resets the run state for a new copy.
  void StartCopy(int firstSceneOffset, bool printing);

  // Writes every full line of `text` and leaves the rest in pendingText.
  // With `more` the text goes on in a further piece of the same line.
  void Wrap(std::string_view text, bool more = false);
  // Writes pendingText as a line of its own and empties it.
  void Flush();
  // The empty line of a bare ".A" line.
  void BareAudioLine();
  // Heading and title lines at the top of the first page.
  void TitleBlock();
  // Finishes the output of one copy: a form feed for the printer, a carriage
  // return for a screen file, a disk file filled to a page boundary.
  void EndOfCopy();

  // Printer only: asks whether printing is to be abandoned.
  void Poll();
  bool Abandoned() const { return abandoned_; }
  // The "Lines" counter: one more line handled.
  void CountLine();
  void ResetLineCount() { lines_ = 0; }

private:
  // One text line: margin, scene number and text, then the line end, the
  // abandon poll and the page check.
  void TextLine(std::string_view piece);
  void EmitLine(std::string_view piece);
  // The scene opening on this line, named by its number and first words.
  void MarkScene(const std::string& number, std::string_view words);
  void Spacing();
  void PageCheck();
  // Writes `text` with underline handling (each "_" toggles `on`) and adds
  // its marks to the underline line.
  void WriteUnderlined(std::string_view text, bool& on);
  // A header or title line: `text` with an underline state of its own, then
  // `after` (not underlined), then the printer's overprint.
  void WriteHeaderLine(std::string_view text, std::string_view after = {});
  // A heading line that ends in the revision label, if there is one: the
  // heading gives up leading blanks to make room for it.
  void WriteLabelledHeading(std::string heading, const std::string& after = {});
  void Overprint();

  formatter::RunEvents& events_;
  const bool printer_;
  const bool screen_;
  const PrompterGeometry geometry_;
  const PrompterPageText& text_;
  const PrompterPage page_;
  bool abandoned_ = false;
  std::uint64_t lines_ = 0;
  std::string carry_;     // the rest of a wrap, on its way to pendingText
  std::string underline_; // the underline line of the printer line being written
  bool underlineUsed_ = false;
  bool pendingRevised_ = false; // pendingText holds text of a revised line
  bool revisedLine_ = false;    // the line being written holds such text
  bool removalPending_ = false; // the next line of text is marked for a removal
};

} // namespace prompter
