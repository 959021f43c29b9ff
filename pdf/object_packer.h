// The PDF as cairo writes it, with its small objects packed together.
//
// cairo writes every object of a PDF as plain text of its own: each page's
// dictionary, its resources, the length of its content, every bookmark.
// Their text is most of the file's size beside the compressed page
// contents. The packer takes cairo's output as it comes, in pieces of any
// size, and passes the objects that carry a stream (page contents, fonts)
// through as they are; the others go, without comments or runs of blanks,
// into compressed object streams of a few hundred each, and the cross
// reference table into a compressed cross-reference stream (PDF 1.5). Only
// the small objects are held until the end, and those compressed.
//
// The input is what cairo writes: one object after another, each opening
// with a line "N 0 obj" and closing with "endobj", a stream's data between
// "stream" and "endstream", then the cross-reference table and the trailer.
// What the packer does not recognise it passes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class ObjectPacker {
public:
  using Sink = std::function<void(std::string_view)>;
  // `sink` receives the packed file in order; what it throws goes on to
  // the caller of Write or Finish.
  explicit ObjectPacker(Sink sink) : sink_(std::move(sink)) {}

  void Write(std::string_view bytes);
  // After the last of cairo's output: the object streams and the
  // cross-reference stream.
  void Finish();

private:
  enum class Mode { top, object, streamData, xref, trailer, done };
  struct Entry {
    std::uint8_t type = 0;  // 0 free, 1 in the file, 2 in an object stream
    std::uint64_t field = 0; // its offset, or the number of its object stream
    std::uint32_t index = 0; // its place in that stream
  };
  struct Packed {
    std::string data; // compressed
    int objects = 0;
    std::size_t first = 0; // where the objects start after the stream's table
  };

  void Emit(std::string_view bytes);
  bool TakeLine(std::string& line);
  bool TakeObject();
  bool TakeStreamData();
  void AddSmall(int number, std::string_view body);
  void PassObject(int number, std::size_t end);
  void Seal();
  Entry& EntryOf(int number);

  Sink sink_;
  std::string in_;      // received and not yet handled
  std::uint64_t out_ = 0; // bytes sent to the sink
  Mode mode_ = Mode::top;
  int number_ = 0;      // of the object being received
  int generation_ = 0;
  std::size_t scan_ = 0; // how far the object's text in in_ has been read
  int depth_ = 0;        // of the parentheses of a string being read there
  bool escaped_ = false; // a backslash in that string came last
  bool comment_ = false; // a comment is being read
  std::string trailer_; // the trailer's dictionary
  std::vector<Entry> entries_;
  std::vector<Packed> packed_;
  std::string table_; // the batch being gathered: "number offset ..."
  std::string batch_; // and its objects
  int batchObjects_ = 0;
  bool finished_ = false;
};

} // namespace pdf
