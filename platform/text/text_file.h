// Text files as the program reads and writes them.
//
// Reading: lines end in CR LF, LF or CR; a byte 26 (Ctrl-Z) ends the text, as
// on DOS. A line can be read whole, cut at a limit (the rest of it skipped),
// or in pieces of bounded size, so that a line of any length is read in
// bounded memory. With tab expansion on, every tab becomes the blanks up to
// the next multiple of 8 columns, counted from the start of its line. Writing: every line ends with CR LF and
// no end-of-file byte is added. Both sides buffer their I/O; failures raise platform::IoError.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/io_error.h"
#include "platform/text/text_width.h"

namespace platform {

// A file that another thread is still writing. Its writer tells how many of
// its bytes are in the file and when it is complete; a reader that follows
// it waits for what is not there yet.
class GrowingFile {
public:
  // The first `size` bytes are in the file.
  void Published(std::uint64_t size);
  // Nothing more comes (also after a failure).
  void Finished();
  // Waits until the file holds more than `offset` bytes or is complete;
  // returns the bytes it holds.
  std::uint64_t WaitBeyond(std::uint64_t offset);

private:
  std::mutex mutex_;
  std::condition_variable grown_;
  std::uint64_t size_ = 0;
  bool finished_ = false;
};

class TextReader {
public:
  TextReader();
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens `path` for reading. Returns false (and leaves errno set) when the
  // file cannot be opened; a directory counts as a file that cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Every file opened from here on is classified (a UTF-8 byte-order mark is
  // skipped) and its text converted to the run's encoding, which the first
  // file that is not plain ASCII sets. Tabs then count cells in a UTF-8 file.
  // A file open already (and not read yet) is classified at once. A UTF-8
  // file with a few bytes that are not UTF-8 reads each of them as "?", and
  // their places are added to the run's.
  void DecodeInto(RunEncoding* run);
  TextEncoding FileEncoding() const { return fileEncoding_; }

  // A script's text from here on: every control byte in it other than tab,
  // the line ends and the byte 26 is shown in the cell it stands in, the
  // blanks backspace and form feed as a blank, any other as "?". So no
  // output ever moves a column, ends a page or rings for a byte of text.
  void ShowControls(bool on) { showControls_ = on; }
  // Where ShowControls changed a byte: its offset in the file and the byte
  // it was. With a list given, each such byte is added to it once, in the
  // order of the file, however often its part of the file is read again;
  // its owner takes the places it has dealt with out of it.
  struct ControlPlace {
    std::uint64_t offset = 0;
    unsigned char byte = 0;
  };
  void ListControls(std::vector<ControlPlace>* places) {
    controlPlaces_ = places;
    controlsListedTo_ = 0;
  }

  // Reads `file` as its writer publishes it: the end of the text is where
  // the complete file ends. Until Close.
  void Follow(GrowingFile* file) { growing_ = file; }

  // Tabs become blanks from here on (off after construction). With
  // `cellColumns` each character counts the terminal cells it takes (a
  // UTF-8 text); otherwise each byte is a column.
  void ExpandTabs(bool on, bool cellColumns = false) {
    expandTabs_ = on;
    cellColumns_ = cellColumns;
  }

  // True when no further line can be read: the physical end of the file, or a
  // byte 26 is next. The rest of a line read only in part is skipped first.
  bool AtEnd() {
    if (midLine_) SkipRestOfLine();
    return pos_ < end_ ? buffer_[pos_] == 26 : AtEndSlow();
  }

  // Once AtEnd() is true: what a Ctrl-Z left unread. `bytes` counts the
  // bytes after it, 0 when only blanks, line ends and Ctrl-Z follow (a DOS
  // file ends that way) or when the text ran to the end of the file;
  // `inLine` says whether the Ctrl-Z stood after text on its line.
  struct TextAfterEnd {
    std::uint64_t bytes = 0;
    bool inLine = false;
  };
  TextAfterEnd TextAfterCtrlZ();

  // Reads the next line without its line end, keeping at most `maxLength`
  // bytes. Returns false, with `line` empty, at the end of the text.
  bool ReadLine(std::string& line, std::size_t maxLength = std::string::npos) {
    const bool read = ReadLineBytes(line, maxLength);
    if (convert_ != Conversion::none) Convert(line);
    return read;
  }

  // How a piece of a long line ends.
  enum class PieceEnd {
    anywhere,    // after exactly `limit` bytes
    beforeBlank, // before a blank that follows a non-blank where there is one
                 // in the second half of the piece, never inside a UTF-8
                 // sequence
  };
  // Reads the next piece of the current line, or the first piece of the next
  // line: at most about `limit` bytes (a tab's blanks may go up to 7 over).
  // LineContinues() then says whether more of the same line follows. Returns
  // false, with `piece` empty, at the end of the text.
  bool ReadPiece(std::string& piece, std::size_t limit, PieceEnd end) {
    const bool read = ReadPieceBytes(piece, limit, end);
    if (convert_ != Conversion::none) Convert(piece);
    return read;
  }
  bool LineContinues() const { return midLine_; }
  // The piece size the readers of scripts and printed files use: long
  // enough for every line a writer types, short enough to keep memory flat.
  static constexpr std::size_t kPieceSize = 1 << 16;
  void SkipRestOfLine();

  // Back to the first line.
  void Rewind();

  // If the next read would return line k (counted from 0), afterwards it
  // returns line k - n, or line 0 when k - n < 0. Works on the file alone:
  // it scans backwards over the line ends before the read position.
  void StepBackLines(std::uint64_t n);

  // Byte offset of the next read.
  std::uint64_t Position() const { return bufferStart_ + pos_; }
  // The next read starts at `offset`, a line's start as Position() gave it.
  void Seek(std::uint64_t offset) { SeekTo(offset); }

private:
  enum class Conversion : std::uint8_t { none, cp437ToUtf8, utf8ToCp437 };
  bool AtEndSlow();
  bool ReadLineBytes(std::string& line, std::size_t maxLength);
  bool ReadPieceBytes(std::string& piece, std::size_t limit, PieceEnd end);
  void Convert(std::string& text);
  void Classify();
  // Appends bytes of the current line to `out` until its line end (consumed;
  // returns true) or until `out` holds `limit` bytes (returns false).
  bool AppendLine(std::string& out, std::size_t limit);
  void ConsumeLineEnd();
  void CountColumns(std::string_view text);
  void ResetLine();
  bool Fill();                      // refills the buffer at the read position; false at physical end
  int ByteAt(std::uint64_t offset); // -1 before the start or past the end
  void SeekTo(std::uint64_t offset);

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t bufferStart_ = 0; // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::unique_ptr<char[]> back_; // block cache for backward scans
  std::uint64_t backStart_ = 0;
  std::size_t backEnd_ = 0;
  RunEncoding* run_ = nullptr;
  TextEncoding fileEncoding_ = TextEncoding::ascii;
  Conversion convert_ = Conversion::none;
  bool repair_ = false; // a UTF-8 file with bytes that are not: each is read as "?"
  bool showControls_ = false;
  std::vector<ControlPlace>* controlPlaces_ = nullptr;
  std::uint64_t controlsListedTo_ = 0; // the file's bytes up to here are listed
  std::uint64_t textStart_ = 0; // after a byte-order mark
  bool expandTabs_ = false;
  bool cellColumns_ = false;
  bool midLine_ = false;     // a line has been read in part
  std::string held_;         // read from the line, not yet handed out
  std::uint64_t column_ = 0; // columns of the current line read so far
  GrowingFile* growing_ = nullptr;
};

// Where a TextWriter hands its bytes when it writes no file: a program that
// draws what a printer would receive. Printer control codes come separately
// through TakeCodes, so that the sink can tell them from text.
// What a formatted output knows of its pages besides their bytes: where a
// page with a printed number begins, where a scene opens, where the columns
// of a row part. A sink that draws the pages (a PDF) gets each at its place
// in the bytes, the row being written; a file gets nothing of it.
struct OutputMark {
  enum class Kind {
    page,    // the page being written has the printed number `number`
    scene,   // a scene opens on this row: `label` is its number, `text` its first words
    columns, // from this row on, the right-hand column starts at cell `number` (0: one column)
    revision, // the next character written is a revision mark
  };
  Kind kind = Kind::page;
  int number = 0;
  std::string_view label;
  std::string_view text;
};

class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual void Take(std::string_view bytes) = 0;
  virtual void TakeCodes(std::string_view codes) = 0;
  virtual void TakeMark(const OutputMark& /*mark*/) {}
  // The copies an output asked for, and those it is to write into the sink:
  // a sink that stands for a file makes one, whoever receives it copies it.
  virtual int CopiesToWrite(int asked) { return asked; }
};

// Copies n bytes; the short copies of single lines stay inline.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  char a[16];
  char b[16];
  if (n >= 16 && n <= 32) {
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 16, 16);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 16, b, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(a, from, 8);
    std::memcpy(b, from + n - 8, 8);
    std::memcpy(to, a, 8);
    std::memcpy(to + n - 8, b, 8);
  } else if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

class WriteBehind;

// What a printer port's writer does while the port takes nothing: a printer
// that is busy or switched off, a pipe that no one reads.
class PortWait {
public:
  virtual ~PortWait() = default;
  // The port at `fd` takes nothing now: returns once it may take bytes
  // again, or, with `fd` -1 (a port that cannot be watched, or cannot be
  // opened yet), once it is worth trying again. False when the job is to be
  // abandoned: the writer then drops everything until it is closed.
  virtual bool Wait(int fd, const std::string& path) = 0;
  // The port takes bytes again after a wait.
  virtual void Resumed() {}
};

// A wait that abandons at once: for the end of the program, when no one is
// left to wait for a port.
PortWait& GiveUpOnBlockedPort();

// Writes text to a file, a sink or a printer port, through a buffer. The
// buffers of a plain file are written by a thread of their own while the
// next one fills, so a failure may be raised a buffer late, but always by
// Flush or Close at the latest.
class TextWriter {
public:
  TextWriter();
  ~TextWriter(); // closes without raising; call Close() to see errors
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates (truncating) `path`. Returns false, errno set, on failure.
  bool Create(const std::string& path);
  // Takes over an open descriptor. With `owns` false it is never closed.
  void Attach(int fd, const std::string& path, bool owns);
  // Hands every byte to `sink` (which the caller owns and finishes) instead
  // of a file.
  void AttachSink(ByteSink& sink, const std::string& path);
  // A printer port: every failure is the printer failure (code 160). The
  // printer gets its form page by page: what is buffered is written at every
  // form feed, and at least every kPrinterChunk bytes where a form has no
  // pages (a prompter across perfs). The program then waits for a slow
  // printer a page at a time, and a key is answered within a page.
  void SetPrinter(bool printer) {
    printer_ = printer;
    limit_ = printer ? kPrinterChunk : kBufferSize;
  }
  void SetPlace(ErrorPlace place) { place_ = place; }
  // A port that may take nothing for a while is written without blocking
  // (its descriptor O_NONBLOCK); `wait` is asked whenever it takes nothing.
  // Without one the writer blocks until it takes the bytes, as a command
  // writing into a pipe does.
  void SetPortWait(PortWait* wait) { portWait_ = wait; }
  // The port's job was abandoned while the port took nothing: what is
  // written from then on is dropped.
  bool PortAbandoned() const { return portAbandoned_; }
  // Tells `file` how far the bytes are written, and when the file is closed
  // or dropped, for a reader in another thread. Waits for a buffer on its
  // way to the file told before (a failure of it is dropped: change only
  // before writing, after Close, or when the file is being dropped).
  void PublishTo(GrowingFile* file);

  bool IsOpen() const { return fd_ >= 0 || sink_ != nullptr; }
  const std::string& Path() const { return path_; }

  void Put(char c) {
    if (used_ >= limit_) Flush();
    buffer_[used_++] = c;
    if (printer_ && c == '\f') {
      ++formFeeds_;
      Flush();
    }
  }
  void Write(std::string_view text) {
    // Most writes are short and fit: they stay inline.
    if (text.size() <= limit_ - used_) {
      CopyBytes(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      WriteLong(text);
    }
    if (printer_ && !text.empty() && std::memchr(text.data(), '\f', text.size()) != nullptr) {
      formFeeds_ += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\f'));
      Flush();
    }
  }
  void WriteBlanks(std::size_t count) {
    // The few blanks between columns, inline.
    static constexpr char kBlanks[] = "                                ";
    if (count < sizeof kBlanks && count <= limit_ - used_) {
      std::memcpy(buffer_.get() + used_, kBlanks, count);
      used_ += count;
    } else {
      WriteManyBlanks(count);
    }
  }
  // Printer control codes: written as they are to a file, handed apart from
  // the text to a sink.
  void WriteCodes(std::string_view codes);
  void EndLine() { Write("\r\n"); }
  // Hands `mark` to a sink after the bytes written before it; a file or a
  // port gets nothing.
  void Mark(const OutputMark& mark) {
    if (!TakesMarks()) return;
    Flush();
    sink_->TakeMark(mark);
  }
  // Whether marks reach a drawing of the pages: what is made only for one
  // can be left unmade for a file.
  bool TakesMarks() const { return sink_ != nullptr; }
  // The copies of an output to write here when `asked` are asked for.
  int CopiesToWrite(int asked) const { return sink_ != nullptr ? sink_->CopiesToWrite(asked) : asked; }
  void Flush();
  void Close();
  // Drops what is still buffered and closes without writing it.
  void Discard();
  // Whether the file can be started over: a regular file of the writer's own.
  bool CanRestart() const;
  // Starts the file over, empty (when CanRestart).
  void Restart();
  // Bytes handed to Put/Write since the file was opened.
  std::uint64_t BytesWritten() const { return flushed_ + used_; }
  // A printer's form feeds since it was opened: the pages it has been sent.
  std::uint64_t FormFeeds() const { return formFeeds_; }

private:
  static constexpr std::size_t kBufferSize = 1 << 18;
  static constexpr std::size_t kPrinterChunk = 4096; // about a page of text
  [[noreturn]] void Fail(int err);
  void WriteLong(std::string_view text);
  void WriteManyBlanks(std::size_t count);
  // A full buffer of a file goes to the writing thread while the next one
  // fills; every other write waits for it first.
  void HandOver();
  void Settle();      // waits for the write handed over; raises its failure
  void SettleQuiet(); // waits for it; a failure is dropped with the file
  void WriteOut(const char* data, std::size_t size);

  int fd_ = -1;
  ByteSink* sink_ = nullptr;
  bool owns_ = true;
  bool printer_ = false;
  std::string path_;
  ErrorPlace place_{};
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t limit_ = kBufferSize; // written out when this much is buffered
  std::uint64_t flushed_ = 0;
  std::uint64_t formFeeds_ = 0;
  std::unique_ptr<WriteBehind> behind_; // started at the first full buffer of a file
  GrowingFile* growing_ = nullptr;
  PortWait* portWait_ = nullptr;
  bool portAbandoned_ = false;
  bool writingOut_ = false; // a wait inside WriteOut may end the program, which flushes again
};

} // namespace platform
