// One PDF made of the PDFs cairo writes, with its small objects packed.
//
// cairo keeps a record of every page, structure element and bookmark of a
// surface until the surface is finished, so a long document is drawn as a
// sequence of parts, each a cairo PDF of a bounded number of pages. The
// packer takes each part's output as it comes, in pieces of any size, and
// makes one file of them: every part's objects get numbers of the whole
// file; the parts' page trees hang under one /Pages root; the parts'
// structure trees become one, a "Document" holding every part's elements,
// with one parent tree whose keys are the pages' places in the whole file;
// the bookmarks and the page labels the packer writes itself, from what the
// caller tells it as pages are drawn; one /Info (the last part's) and one
// catalog.
//
// Objects that carry a stream (page contents, fonts) pass through as they
// are, their dictionaries renumbered; the others go, without comments or
// runs of blanks, into compressed object streams of a few hundred each,
// written as soon as they are full, and the cross reference table into a
// compressed cross-reference stream (PDF 1.5). What is held across parts
// is a few numbers for each part; the cross-reference entries and the long
// lists of the file's end wait in unlinked temporary files once there are
// many (packer_files.h).
//
// The input of a part is what cairo writes: one object after another, each
// opening with a line "N 0 obj" and closing with "endobj", a stream's data
// between "stream" and "endstream", then the cross-reference table and the
// trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/packer_files.h"

namespace pdf {

class ObjectPacker {
public:
  using Sink = std::function<void(std::string_view)>;
  // `sink` receives the packed file in order; what it throws goes on to
  // the caller of Write or Finish. Failures of the temporary file are
  // thrown as std::system_error. The long lists of the file's end (the
  // document's structure elements, the label ranges) go to a temporary
  // file past `held` numbers each.
  static constexpr std::size_t kNumbersHeld = 16384;
  explicit ObjectPacker(Sink sink, std::size_t held = kNumbersHeld);
  ~ObjectPacker();
  ObjectPacker(const ObjectPacker&) = delete;
  ObjectPacker& operator=(const ObjectPacker&) = delete;

  // Before the first byte of each part, the first one included.
  void BeginPart();
  void Write(std::string_view bytes);
  // The part being written is the last: its /Info is the document's.
  void LastPart() { keepInfo_ = true; }

  // A bookmark at the end of the outline, to `page` (counted from 0 in
  // the whole document, at most the page being drawn) at the point (x, y)
  // of the page's PDF space. `title` is UTF-8.
  void AddBookmark(int page, std::string_view title, double x, double y);
  // The label of the next page, a decimal number, called once for each
  // page in order.
  void AddPageLabel(int number);

  // After the last part: the catalog, the document's trees, what is left
  // to pack and the cross-reference stream.
  void Finish();

private:
  enum class Mode { top, object, streamData, xref, trailer, done };
  struct Pending {
    std::uint32_t number;
    int page;
    std::uint32_t pageObject; // 0 until the page has gone by
    std::string title;
    double x, y;
  };
  struct LabelRange {
    int page, number;
    bool repeated; // every page of it has the number, else they count on from it
  };
  struct Leaf {
    std::uint32_t number;
    int first, last; // its keys
  };

  void Emit(std::string_view bytes);
  bool TakeLine(std::string& line);
  bool TakeObject();
  bool TakeStreamData();
  void TakeTrailer();
  void AddSmall(std::uint32_t number, std::string_view body);
  void PassObject(std::size_t end);
  void Seal();
  void WriteCrossReferenceStream(std::uint32_t catalog);
  void WriteOutlineItems(bool all);
  // The object `number`, its text `open`, the text of the spill's numbers
  // (`group` at a time), then `close`: packed with the rest when the
  // numbers were few, else alone in an object stream compressed as it is
  // written.
  void WriteGathered(std::uint32_t number, const std::string& open, NumberSpill& spill, std::size_t group,
                     const std::function<std::string(const std::uint32_t*)>& text, std::string_view close);
  std::uint32_t Next(); // a new object number of the file
  std::uint32_t Global(std::uint64_t local);
  void Bind(std::uint64_t local, std::uint32_t number); // the part's `local` is the file's `number`
  std::string Renumbered(std::string_view text);
  // The part's object `local`, its text tightened: rewritten, or dropped.
  void TakeSmall(std::uint32_t local, std::string text);
  void SetEntry(std::uint32_t number, std::uint64_t entry);
  std::uint64_t EntryAt(std::uint32_t number) { return entries_.At(number); }

  Sink sink_;
  std::string in_;        // received and not yet handled
  std::uint64_t out_ = 0; // bytes sent to the sink
  Mode mode_ = Mode::done;
  int number_ = 0; // of the object being received, in its part
  int generation_ = 0;
  std::size_t scan_ = 0; // how far the object's text in in_ has been read
  int depth_ = 0;        // of the parentheses of a string being read there
  bool escaped_ = false; // a backslash in that string came last
  bool comment_ = false; // a comment is being read
  std::string trailer_;  // the part's trailer's dictionary
  bool headerWritten_ = false;
  bool keepInfo_ = false;
  bool finished_ = false;

  // Numbers of the whole file: an entry each. An entry is 0 for free,
  // offset << 2 | 1 in the file, (stream << 8 | index) << 2 | 2 in an
  // object stream.
  EntryTable entries_;
  std::uint32_t next_ = 1;
  std::vector<std::uint32_t> map_; // the part's numbers to the file's, 0 unmapped

  // The object stream being gathered.
  std::string table_; // "number offset ..."
  std::string batch_; // and its objects
  std::vector<std::uint32_t> batchNumbers_;

  // The document's objects, numbered when first needed.
  std::uint32_t pagesRoot_ = 0, info_ = 0, outlines_ = 0, structRoot_ = 0, document_ = 0;
  std::vector<std::uint32_t> partRoots_; // each part's page tree
  std::vector<Leaf> parentLeaves_;       // each part's parent tree
  int pages_ = 0;                        // in the parts before this one
  int partPages_ = 0;                    // seen of this one
  int partRoot_ = 0;                     // its page tree's count

  std::deque<Pending> pending_; // bookmarks waiting for their page or the next
  std::uint32_t firstItem_ = 0, lastItem_ = 0;
  int items_ = 0;

  LabelRange range_{0, 0, false}; // the last one begun
  int lastLabel_ = 0;
  int labelled_ = 0;    // pages with a label so far
  NumberSpill ranges_;  // page, number and repetition of each label range
  NumberSpill children_; // of the document
};

} // namespace pdf
