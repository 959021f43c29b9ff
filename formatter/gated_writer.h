// Where formatted text goes: it is written only while printing is on (the
// pages or scenes before the start are laid out and counted, not written)
// and until printing is abandoned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/text/text_file.h"

namespace formatter {

class GatedWriter {
public:
  // `abandoned` is the run's flag: nothing more is written once it is on.
  GatedWriter(platform::TextWriter& out, const bool& abandoned) : out_(out), abandoned_(abandoned) {}

  bool printingOn = true; // lines are really written

  bool Writing() const { return printingOn && !abandoned_; }
  void Put(char c) {
    if (Writing()) out_.Put(c);
  }
  void Write(std::string_view text) {
    if (Writing()) out_.Write(text);
  }
  void WriteBlanks(long count) {
    if (Writing() && count > 0) out_.WriteBlanks(static_cast<std::size_t>(count));
  }
  void EndLine() { Write("\r\n"); }
  // What a drawing of the pages learns besides the bytes (platform::OutputMark),
  // while printing is on.
  void MarkPage(int number) {
    if (Writing()) out_.Mark({platform::OutputMark::Kind::page, number, {}, {}});
  }
  // Marks are wanted: printing is on and a drawing of the pages takes them.
  bool Marking() const { return Writing() && out_.TakesMarks(); }
  void MarkScene(std::string_view number, std::string_view text) {
    if (Writing()) out_.Mark({platform::OutputMark::Kind::scene, 0, number, text});
  }
  // The next character is a revision mark (drawn in its colour).
  void MarkRevision() {
    if (Writing()) out_.Mark({platform::OutputMark::Kind::revision, 0, {}, {}});
  }
  // Ends a line of revised text that fills `column` cells: "*" in column
  // 78, or a blank after a line that reaches it. The mark stands at the
  // right edge of the 80 columns, clear of the text's end (75 at most) and
  // of a printer's last column.
  static constexpr std::size_t kRevisionMarkColumn = 78;
  void WriteRevisionMark(std::size_t column) {
    WriteBlanks(std::max(1L, static_cast<long>(kRevisionMarkColumn) - 1 - static_cast<long>(column)));
    MarkRevision();
    Put('*');
  }
  // Rows from here on part at cell `split` (0: one column); told only when
  // it changes.
  void MarkColumns(int split) {
    if (!Writing() || split == markedSplit_) return;
    markedSplit_ = split;
    out_.Mark({platform::OutputMark::Kind::columns, split, {}, {}});
  }

protected:
  platform::TextWriter& out_; // the output itself, for what is written whatever the gate says

private:
  const bool& abandoned_;
  int markedSplit_ = 0;
};

} // namespace formatter
