#include "printing/print_existing.h"

#include <algorithm>

#include "formatter/script_text.h"

#include "formatter/output_layer.h"

namespace printing {

namespace {

class ExistingPrinter {
public:
  ExistingPrinter(platform::TextWriter& out, formatter::RunEvents& events,
                  const PrintExistingSettings& settings, std::uint64_t& progressCount, bool utf8)
      : out_(out), events_(events), settings_(settings), progress_(progressCount), utf8_(utf8) {}

  bool Abandoned() const { return abandoned_; }
  // The poll before a copy: a key waiting may abandon the run.
  void Poll() {
    if (!abandoned_ && events_.CheckAbandon()) abandoned_ = true;
  }

  void AsciiCopy(platform::TextReader& in, const std::string& fullName);
  void FormattedCopy(platform::TextReader& in);

private:
  // Every character sent is followed by the abandon poll.
  void Send(std::string_view text) {
    for (char c : text) {
      if (abandoned_) return;
      out_.Put(c);
      if (events_.CheckAbandon()) abandoned_ = true;
    }
  }
  void CountLine() { events_.ShowProgress(++progress_); }
  void AsciiHeader(const std::string& fullName, int page) {
    std::string header = fullName;
    if (header.size() < 76) header.resize(76, ' ');
    Send(header + std::to_string(page) + "\r\n\r\n");
  }

  // A printed file is read in pieces: a line of any length is printed whole.
  static void ReadPiece(platform::TextReader& in, std::string& piece) {
    in.ReadPiece(piece, kPieceSize, platform::TextReader::PieceEnd::anywhere);
  }
  // A multiple of the 80 characters of a row of an ASCII copy.
  static constexpr std::size_t kPieceSize = 80 * 512;
  // Where the row of an ASCII copy that starts at line[from] ends: after 80
  // characters, in a UTF-8 file after the characters of 80 cells.
  std::size_t RowEnd(std::string_view line, std::size_t from) const {
    if (!utf8_) return from + std::min<std::size_t>(80, line.size() - from);
    return from + formatter::CutCells(line.substr(from), 80, true).size();
  }

  platform::TextWriter& out_;
  formatter::RunEvents& events_;
  const PrintExistingSettings& settings_;
  std::uint64_t& progress_;
  bool abandoned_ = false;
  bool utf8_ = false; // the file printed is UTF-8
  std::string next_;
};

void ExistingPrinter::AsciiCopy(platform::TextReader& in, const std::string& fullName) {
  int page = 1;
  int count = 2;
  AsciiHeader(fullName, page);
  bool pageOpen = true; // a page has begun and not been ejected yet
  std::string line;
  bool waiting = false; // part of a line still to print
  std::size_t from = 0;
  while (!abandoned_ && (waiting || !in.AtEnd())) {
    if (!waiting) {
      ReadPiece(in, line);
      from = 0;
      waiting = true;
    }
    // A tab's blanks can make a piece longer than its multiple of 80: a row
    // is then made up with the next piece.
    while (RowEnd(line, from) == line.size() && in.LineContinues()) {
      line.erase(0, from);
      from = 0;
      ReadPiece(in, next_);
      line += next_;
    }
    if (!pageOpen) {
      AsciiHeader(fullName, page);
      count = 2;
      pageOpen = true;
    }
    CountLine();
    const std::size_t piece = RowEnd(line, from) - from;
    Send(std::string_view(line).substr(from, piece));
    from += piece;
    waiting = from < line.size() || in.LineContinues();
    ++count;
    if (count != 60) Send("\r\n");
    if (count == 60) {
      Send("\r\f");
      pageOpen = false;
      // The pause is for the next page; after the last one nothing follows.
      if (settings_.pauseBetweenPages && (waiting || !in.AtEnd())) formatter::PrintPause(events_, out_);
      ++page;
    }
  }
  // A page that was just ejected is not ejected again: that would feed an
  // empty sheet.
  if (pageOpen) Send("\r\f");
}

void ExistingPrinter::FormattedCopy(platform::TextReader& in) {
  int count = 0;
  std::string line;
  bool readAhead = false;
  while (!abandoned_ && (readAhead || !in.AtEnd())) {
    if (!readAhead) ReadPiece(in, line);
    readAhead = false;
    CountLine();
    Send(line);
    while (in.LineContinues() && !abandoned_) {
      ReadPiece(in, line);
      Send(line);
    }
    ++count;
    if (count != 60) Send("\r\n");
    if (count == 60 && !in.AtEnd()) {
      count = 0;
      Send("\r\f");
      // The empty lines that fill the file's own page are dropped; the next
      // sheet starts with the next page's first line.
      while (!in.AtEnd()) {
        ReadPiece(in, line);
        if (!line.empty()) {
          readAhead = true;
          break;
        }
      }
      // The pause is for the next sheet: fill lines alone make none.
      if (readAhead && settings_.pauseBetweenPages) formatter::PrintPause(events_, out_);
    }
  }
  if (count > 0) Send("\r\f");
}

} // namespace

PrintResult PrintExistingFile(PrintKind kind, platform::TextReader& in, const std::string& fullName,
                              const PrintExistingSettings& settings, platform::TextWriter& out,
                              formatter::RunEvents& events, std::uint64_t& progressCount) {
  // The file alone is the run: a byte-order mark is skipped, and tabs count
  // cells in a UTF-8 file.
  platform::RunEncoding encoding;
  in.DecodeInto(&encoding);
  in.DecodeInto(nullptr); // classified now; nothing later converts
  ExistingPrinter printer(out, events, settings, progressCount,
                          in.FileEncoding() == platform::TextEncoding::utf8);
  in.ExpandTabs(true);
  const int copies = out.CopiesToWrite(std::max(settings.copies, 1));
  for (int copy = 1; copy <= copies; ++copy) {
    // Every copy counts its lines from 0.
    progressCount = 0;
    events.ClearProgress();
    printer.Poll();
    if (printer.Abandoned()) break;
    in.Rewind();
    if (kind == PrintKind::ascii)
      printer.AsciiCopy(in, fullName);
    else
      printer.FormattedCopy(in);
    if (printer.Abandoned()) break;
    if (copy < copies && settings.pauseBetweenPages) formatter::PrintPause(events, out);
  }
  bool abandoned = printer.Abandoned();
  if (abandoned) out.Write("\r\f");
  return abandoned ? PrintResult::abandoned : PrintResult::done;
}

} // namespace printing
