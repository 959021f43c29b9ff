#include "pdf/object_packer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <zlib.h>

namespace pdf {

namespace {

// Objects a stream: enough to compress well, few enough that a reader that
// wants one bookmark or page does not inflate much besides.
constexpr int kObjectsPerStream = 200;
// Bytes of stream data held back in case "endstream" is cut across pieces.
constexpr std::size_t kStreamTail = 32;

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
  return IsBlank(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && s.size() <= 10 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t NumberOf(std::string_view digits) {
  std::uint64_t n = 0;
  for (char c : digits)
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  return n;
}

std::string Ref(std::uint32_t number) {
  return std::to_string(number) + " 0 R";
}

// A number of a page's space as short as it reads the same to a millionth.
std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  while (s.back() == '0')
    s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Compresses what it is given piece by piece, the compressed bytes to `out`.
class Deflater {
public:
  explicit Deflater(std::function<void(std::string_view)> out) : out_(std::move(out)) {
    if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  void Add(std::string_view text) { Run(text, Z_NO_FLUSH); }
  void End() { Run({}, Z_FINISH); }

private:
  void Run(std::string_view text, int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z_.avail_in = static_cast<uInt>(text.size());
    unsigned char buffer[16384];
    int status;
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      status = deflate(&z_, flush);
      if (status == Z_STREAM_ERROR) throw std::bad_alloc();
      const std::size_t made = sizeof buffer - z_.avail_out;
      if (made > 0) out_(std::string_view(reinterpret_cast<const char*>(buffer), made));
    } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  z_stream z_{};
  std::function<void(std::string_view)> out_;
};

std::string Compress(std::string_view text) {
  std::string out;
  Deflater deflater([&](std::string_view bytes) { out += bytes; });
  deflater.Add(text);
  deflater.End();
  return out;
}

// An object's text without comments, each run of blanks outside its strings
// one space: what a reader makes of it is unchanged.
std::string Tightened(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  int depth = 0;
  bool escaped = false;
  bool blank = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (depth > 0) {
      out += c;
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      continue;
    }
    if (c == '%') {
      while (i + 1 < body.size() && body[i + 1] != '\n' && body[i + 1] != '\r')
        ++i;
      blank = true;
      continue;
    }
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
    if (c == '(') depth = 1;
  }
  return out;
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
  while (i < s.size() && IsBlank(s[i]))
    ++i;
  return i;
}

// The end of the token of tightened text that starts at `i`: a string, a
// hex string, a name, a delimiter, or a run of regular characters.
std::size_t TokenEnd(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i;
  const char c = s[i];
  if (c == '(') {
    int depth = 0;
    for (; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '(') {
        ++depth;
      } else if (s[i] == ')' && --depth == 0) {
        return i + 1;
      }
    }
    return s.size();
  }
  if (c == '<' || c == '>') {
    if (i + 1 < s.size() && s[i + 1] == c) return i + 2;
    if (c == '>') return i + 1;
    const std::size_t end = s.find('>', i);
    return end == std::string_view::npos ? s.size() : end + 1;
  }
  if (std::strchr("[]{})", c) != nullptr) return i + 1;
  ++i; // a name's slash, or the first regular character
  while (i < s.size() && !IsDelimiter(s[i]))
    ++i;
  return i;
}

// The end of the value that starts at `i`: a dictionary or an array as a
// whole, "N G R" as one.
std::size_t ValueEnd(std::string_view s, std::size_t i) {
  const std::size_t end = TokenEnd(s, i);
  const std::string_view token = s.substr(i, end - i);
  if (token == "<<" || token == "[") {
    const std::string_view close = token == "[" ? "]" : ">>";
    std::size_t at = SkipBlanks(s, end);
    while (at < s.size() && s.substr(at, close.size()) != close)
      at = SkipBlanks(s, ValueEnd(s, at));
    return std::min(s.size(), at + close.size());
  }
  if (IsDigits(token)) {
    const std::size_t g = SkipBlanks(s, end);
    const std::size_t gEnd = TokenEnd(s, g);
    const std::size_t r = SkipBlanks(s, gEnd);
    if (IsDigits(s.substr(g, gEnd - g)) && TokenEnd(s, r) == r + 1 && s[r] == 'R') return r + 1;
  }
  return std::max(end, i + 1);
}

struct Item {
  std::string_view key, value;
  std::size_t valueAt; // where the value starts in the dictionary
};

// The entries of a tightened dictionary "<< /Key value ... >>".
std::vector<Item> Entries(std::string_view dictionary) {
  std::vector<Item> items;
  if (dictionary.substr(0, 2) != "<<") return items;
  std::size_t i = SkipBlanks(dictionary, 2);
  while (i < dictionary.size() && dictionary[i] == '/') {
    const std::size_t keyEnd = TokenEnd(dictionary, i);
    const std::size_t at = SkipBlanks(dictionary, keyEnd);
    if (at >= dictionary.size() || dictionary.substr(at, 2) == ">>") break;
    const std::size_t end = ValueEnd(dictionary, at);
    items.push_back({dictionary.substr(i, keyEnd - i), dictionary.substr(at, end - at), at});
    i = SkipBlanks(dictionary, end);
  }
  return items;
}

std::string_view ValueOf(const std::vector<Item>& items, std::string_view key) {
  for (const Item& item : items)
    if (item.key == key) return item.value;
  return {};
}

// The object number of a reference "N G R", 0 if it is none.
std::uint64_t Referenced(std::string_view value) {
  const std::size_t end = TokenEnd(value, 0);
  if (!IsDigits(value.substr(0, end)) || ValueEnd(value, 0) != value.size()) return 0;
  return NumberOf(value.substr(0, end));
}

// The references of an array "[ N G R ... ]", or of the one reference.
std::vector<std::uint64_t> References(std::string_view value) {
  std::vector<std::uint64_t> numbers;
  if (value.substr(0, 1) != "[") {
    if (const std::uint64_t n = Referenced(value)) numbers.push_back(n);
    return numbers;
  }
  for (std::size_t i = SkipBlanks(value, 1); i < value.size() && value[i] != ']';) {
    const std::size_t end = ValueEnd(value, i);
    if (const std::uint64_t n = Referenced(value.substr(i, end - i))) numbers.push_back(n);
    i = SkipBlanks(value, end);
  }
  return numbers;
}

// The line "N G obj", its number and generation.
bool ObjectLine(std::string_view line, int& number, int& generation) {
  number = 0;
  generation = 0;
  std::size_t i = 0;
  const auto digits = [&](int& value) {
    const std::size_t start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - start < 9)
      value = value * 10 + (line[i++] - '0');
    return i > start;
  };
  if (!digits(number) || i >= line.size() || line[i++] != ' ' || !digits(generation)) return false;
  return line.substr(i) == " obj";
}

// A PDF text string of UTF-8 text: literal when it is ASCII, else UTF-16BE
// with its byte order mark, in hex.
std::string TextString(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out = "(";
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  std::string out = "<FEFF";
  const auto unit = [&](unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", value & 0xFFFF);
    out += hex;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? lead : lead & (0x7Fu >> n);
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out + ">";
}

} // namespace

ObjectPacker::ObjectPacker(Sink sink, std::size_t held)
    : sink_(std::move(sink)), entries_(held / 1024), ranges_(std::max<std::size_t>(held, 3)),
      children_(std::max<std::size_t>(held, 1)) {
  pagesRoot_ = Next();
}

ObjectPacker::~ObjectPacker() = default;

void ObjectPacker::Emit(std::string_view bytes) {
  out_ += bytes.size();
  sink_(bytes);
}

std::uint32_t ObjectPacker::Next() {
  const std::uint32_t number = next_++;
  entries_.Add(number);
  return number;
}

void ObjectPacker::SetEntry(std::uint32_t number, std::uint64_t entry) {
  entries_.Set(number, entry);
}

std::uint32_t ObjectPacker::Global(std::uint64_t local) {
  // A part's numbers are below its /Size: the map is as large as the part.
  if (local >= (std::uint64_t{1} << 31)) throw std::runtime_error("PDF object number out of range");
  const auto n = static_cast<std::size_t>(local);
  if (map_.size() <= n) map_.resize(n + 1, 0);
  if (map_[n] == 0) map_[n] = Next();
  return map_[n];
}

// The text with every reference "N G R" outside strings and names
// renumbered to the file's numbers.
void ObjectPacker::Bind(std::uint64_t local, std::uint32_t number) {
  const auto n = static_cast<std::size_t>(local);
  if (map_.size() <= n) map_.resize(n + 1, 0);
  map_[n] = number;
}

std::string ObjectPacker::Renumbered(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    if (IsBlank(text[i])) {
      out += text[i++];
      continue;
    }
    const std::size_t end = TokenEnd(text, i);
    const std::string_view token = text.substr(i, end - i);
    if (IsDigits(token)) {
      const std::size_t after = ValueEnd(text, i);
      if (after > end && text[after - 1] == 'R') {
        out += Ref(Global(NumberOf(token)));
        i = after;
        continue;
      }
    }
    out += token;
    i = std::max(end, i + 1);
  }
  return out;
}

bool ObjectPacker::TakeLine(std::string& line) {
  const std::size_t end = in_.find('\n');
  if (end == std::string::npos) return false;
  line.assign(in_, 0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  in_.erase(0, end + 1);
  return true;
}

void ObjectPacker::BeginPart() {
  if (finished_) return;
  pages_ += partPages_;
  partPages_ = 0;
  map_.clear();
  map_.shrink_to_fit();
  in_.clear();
  trailer_.clear();
  mode_ = Mode::top;
}

void ObjectPacker::Write(std::string_view bytes) {
  if (mode_ == Mode::done) return; // after a part's end, before the next
  in_ += bytes;
  std::string line;
  for (;;) {
    switch (mode_) {
    case Mode::top:
      if (!TakeLine(line)) return;
      if (ObjectLine(line, number_, generation_)) {
        headerWritten_ = true;
        mode_ = Mode::object;
        scan_ = 0;
        depth_ = 0;
        escaped_ = comment_ = false;
      } else if (line == "xref") {
        mode_ = Mode::xref;
      } else if (line == "trailer") {
        mode_ = Mode::trailer;
      } else if (!line.empty() && !headerWritten_) {
        // The first part's header, as it came; the later parts' go.
        Emit(line);
        Emit("\n");
      }
      break;
    case Mode::object:
      if (!TakeObject()) return;
      break;
    case Mode::streamData:
      if (!TakeStreamData()) return;
      break;
    case Mode::xref: // the offsets are those of the part as cairo wrote it
      if (!TakeLine(line)) return;
      if (line == "trailer") mode_ = Mode::trailer;
      break;
    case Mode::trailer:
      if (!TakeLine(line)) return;
      if (line == "startxref")
        TakeTrailer();
      else
        trailer_ += line + "\n";
      break;
    case Mode::done:
      in_.clear();
      return;
    }
  }
}

void ObjectPacker::TakeTrailer() {
  mode_ = Mode::done;
  if (!keepInfo_ || info_ != 0) return;
  const std::string trailer = Tightened(trailer_);
  if (const std::uint64_t info = Referenced(ValueOf(Entries(trailer), "/Info"))) info_ = Global(info);
}

// Reads on in the object's text; false while its end has not come.
bool ObjectPacker::TakeObject() {
  for (; scan_ < in_.size(); ++scan_) {
    const char c = in_[scan_];
    if (comment_) {
      comment_ = c != '\n' && c != '\r';
      continue;
    }
    if (depth_ > 0) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '(')
        ++depth_;
      else if (c == ')')
        --depth_;
      continue;
    }
    if (c == '(') {
      depth_ = 1;
      continue;
    }
    if (c == '%') {
      comment_ = true;
      continue;
    }
    if ((c != 'e' && c != 's') || (scan_ > 0 && !IsDelimiter(in_[scan_ - 1]))) continue;
    // A keyword may start here: wait for the bytes that tell.
    if (in_.size() - scan_ < 9) return false;
    const std::string_view at = std::string_view(in_).substr(scan_);
    if (at.substr(0, 6) == "endobj" && IsDelimiter(at[6])) {
      TakeSmall(static_cast<std::uint32_t>(number_), Tightened(std::string_view(in_).substr(0, scan_)));
      in_.erase(0, scan_ + 6);
      mode_ = Mode::top;
      return true;
    }
    if (at.substr(0, 6) == "stream" && (at[6] == '\n' || at.substr(6, 2) == "\r\n")) {
      const std::size_t keyword = at[6] == '\n' ? 7 : 8;
      PassObject(scan_);
      in_.erase(0, keyword);
      mode_ = Mode::streamData;
      return true;
    }
  }
  return false;
}

// The stream's dictionary, up to `end` of in_, goes out renumbered, at its
// offset; its data follows as it comes.
void ObjectPacker::PassObject(std::size_t end) {
  const std::uint32_t number = Global(static_cast<std::uint32_t>(number_));
  const std::string dictionary = Renumbered(Tightened(std::string_view(in_).substr(0, end)));
  SetEntry(number, out_ << 2 | 1);
  Emit(std::to_string(number) + " 0 obj\n" + dictionary + "\nstream\n");
  in_.erase(0, end);
}

// Stream data passes through until "endstream" and the object's "endobj".
// Compressed data could hold those words by chance only with a likelihood
// of less than one in 2^100.
bool ObjectPacker::TakeStreamData() {
  const std::size_t end = in_.find("endstream");
  if (end == std::string::npos) {
    if (in_.size() > kStreamTail) {
      Emit(std::string_view(in_).substr(0, in_.size() - kStreamTail));
      in_.erase(0, in_.size() - kStreamTail);
    }
    return false;
  }
  std::size_t after = end + 9;
  while (after < in_.size() && IsBlank(in_[after]))
    ++after;
  if (in_.size() - after < 6) return false;
  if (in_.compare(after, 6, "endobj") != 0) {
    // The word inside the data after all.
    Emit(std::string_view(in_).substr(0, end + 9));
    in_.erase(0, end + 9);
    return true;
  }
  Emit(std::string_view(in_).substr(0, after + 6));
  Emit("\n");
  in_.erase(0, after + 6);
  mode_ = Mode::top;
  return true;
}

void ObjectPacker::TakeSmall(std::uint32_t local, std::string text) {
  const std::vector<Item> items = Entries(text);
  const std::string_view type = ValueOf(items, "/Type");
  if (type == "/Catalog" || type == "/StructTreeRoot") return; // the file has one of its own
  if (type == "/StructElem" && ValueOf(items, "/S") == "/Document") {
    // The part's document element is the file's: its children, and the
    // part's structure root it names, are the file's own.
    if (document_ == 0) document_ = Next();
    if (structRoot_ == 0) structRoot_ = Next();
    const std::uint64_t root = Referenced(ValueOf(items, "/P"));
    const auto mapped = [&](std::uint64_t n) { return n < map_.size() && map_[n] != 0; };
    if (mapped(local) || root == 0 || mapped(root))
      throw std::runtime_error("PDF structure element referred to before it was written");
    Bind(local, document_);
    Bind(root, structRoot_);
    for (std::uint64_t child : References(ValueOf(items, "/K"))) {
      children_.Add(Global(child));
    }
    return;
  }
  const bool info = type.empty() && !ValueOf(items, "/Producer").empty();
  if (info && !keepInfo_) return; // only the last part's
  const std::uint32_t number = Global(local);
  std::string body = Renumbered(text);
  if (info) {
    info_ = number;
  } else if (type == "/Pages" && ValueOf(items, "/Parent").empty()) {
    body.insert(2, " /Parent " + Ref(pagesRoot_));
    partRoots_.push_back(number);
  } else if (type == "/Page") {
    // Its key in the parent tree: its place in the whole file.
    const int page = pages_ + partPages_++;
    for (const Item& item : Entries(body))
      if (item.key == "/StructParents" && IsDigits(item.value)) {
        const std::string key = std::to_string(static_cast<std::uint64_t>(pages_) + NumberOf(item.value));
        body.replace(item.valueAt, item.value.size(), key); // the views into body end here
        break;
      }
    for (Pending& p : pending_)
      if (p.page == page) p.pageObject = number;
    WriteOutlineItems(false);
  } else if (text.compare(0, 10, "<< /Nums [") == 0) {
    // The part's parent tree, keyed by its pages: a leaf of the file's.
    std::string nums = "<< /Nums [";
    const std::string_view array = ValueOf(items, "/Nums");
    Leaf leaf{number, -1, -1};
    for (std::size_t i = SkipBlanks(array, 1); i < array.size() && array[i] != ']';) {
      const std::size_t keyEnd = TokenEnd(array, i);
      const std::size_t at = SkipBlanks(array, keyEnd);
      const std::size_t end = ValueEnd(array, at);
      const int key = pages_ + static_cast<int>(NumberOf(array.substr(i, keyEnd - i)));
      if (leaf.first < 0) leaf.first = key;
      leaf.last = key;
      nums += " " + std::to_string(key) + " " + Renumbered(array.substr(at, end - at));
      i = SkipBlanks(array, end);
    }
    if (leaf.first >= 0) {
      body = nums + " ] /Limits [" + std::to_string(leaf.first) + " " + std::to_string(leaf.last) + "] >>";
      parentLeaves_.push_back(leaf);
    }
  }
  AddSmall(number, body);
}

void ObjectPacker::AddSmall(std::uint32_t number, std::string_view body) {
  table_ += std::to_string(number) + " " + std::to_string(batch_.size()) + " ";
  batch_ += body;
  batch_ += '\n';
  batchNumbers_.push_back(number);
  if (batchNumbers_.size() == kObjectsPerStream) Seal();
}

// The gathered objects go out as an object stream at once: its number is
// taken now, so nothing of it waits for the end.
void ObjectPacker::Seal() {
  if (batchNumbers_.empty()) return;
  const std::uint32_t number = Next();
  for (std::size_t k = 0; k < batchNumbers_.size(); ++k)
    SetEntry(batchNumbers_[k], ((std::uint64_t{number} << 8 | k) << 2) | 2);
  table_.back() = '\n';
  const std::string data = Compress(table_ + batch_);
  SetEntry(number, out_ << 2 | 1);
  Emit(std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(batchNumbers_.size()) + " /First " +
       std::to_string(table_.size()) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
       " >>\nstream\n");
  Emit(data);
  Emit("\nendstream\nendobj\n");
  table_.clear();
  batch_.clear();
  batchNumbers_.clear();
}

void ObjectPacker::AddBookmark(int page, std::string_view title, double x, double y) {
  if (finished_) return;
  if (outlines_ == 0) outlines_ = Next();
  pending_.push_back({Next(), page, 0, std::string(title), x, y});
  WriteOutlineItems(false);
}

// Each bookmark is written once its page has gone by and the next one is
// known (or, at the end, there is none).
void ObjectPacker::WriteOutlineItems(bool all) {
  while (!pending_.empty() && (pending_.size() > 1 || all)) {
    const Pending& p = pending_.front();
    if (p.pageObject == 0 && !all) return;
    std::string item = "<< /Title " + TextString(p.title) + " /Parent " + Ref(outlines_);
    if (lastItem_ != 0) item += " /Prev " + Ref(lastItem_);
    if (pending_.size() > 1) item += " /Next " + Ref(pending_[1].number);
    if (p.pageObject != 0)
      item += " /Dest [" + Ref(p.pageObject) + " /XYZ " + Coordinate(p.x) + " " + Coordinate(p.y) + " 0]";
    AddSmall(p.number, item + " >>");
    if (firstItem_ == 0) firstItem_ = p.number;
    lastItem_ = p.number;
    ++items_;
    pending_.pop_front();
  }
}

void ObjectPacker::AddPageLabel(int number) {
  if (finished_) return;
  number = std::max(number, 1);
  const int page = labelled_++;
  // A range goes on while the numbers count on with the pages, or while
  // they stay the same in one that began with a repetition.
  if (page > 0 && number == range_.number + (range_.repeated ? 0 : page - range_.page)) return;
  range_ = {page, number, page > 0 && number == lastLabel_};
  lastLabel_ = number;
  for (const std::uint32_t n : {static_cast<std::uint32_t>(page), static_cast<std::uint32_t>(number),
                                static_cast<std::uint32_t>(range_.repeated)})
    ranges_.Add(n);
}

void ObjectPacker::WriteGathered(std::uint32_t number, const std::string& open, NumberSpill& spill,
                                 std::size_t group, const std::function<std::string(const std::uint32_t*)>& text,
                                 std::string_view close) {
  if (!spill.Spilled()) {
    std::string body = open;
    spill.Read(group, [&](const std::uint32_t* numbers, std::size_t count) {
      for (std::size_t k = 0; k + group <= count; k += group)
        body += text(numbers + k);
    });
    AddSmall(number, body + std::string(close));
    return;
  }
  const std::uint32_t stream = Next();
  const std::uint32_t length = Next();
  SetEntry(number, (std::uint64_t{stream} << 8) << 2 | 2);
  const std::string table = std::to_string(number) + " 0\n";
  SetEntry(stream, out_ << 2 | 1);
  Emit(std::to_string(stream) + " 0 obj\n<< /Type /ObjStm /N 1 /First " + std::to_string(table.size()) +
       " /Filter /FlateDecode /Length " + Ref(length) + " >>\nstream\n");
  std::uint64_t size = 0;
  {
    Deflater deflater([&](std::string_view bytes) {
      size += bytes.size();
      Emit(bytes);
    });
    deflater.Add(table + open);
    spill.Read(group, [&](const std::uint32_t* numbers, std::size_t count) {
      std::string piece;
      for (std::size_t k = 0; k + group <= count; k += group)
        piece += text(numbers + k);
      deflater.Add(piece);
    });
    deflater.Add(close);
    deflater.End();
  }
  Emit("\nendstream\nendobj\n");
  AddSmall(length, std::to_string(size));
}

void ObjectPacker::Finish() {
  if (finished_) return;
  finished_ = true;
  pages_ += partPages_;
  partPages_ = 0;
  WriteOutlineItems(true);
  const std::uint32_t catalog = Next();
  std::string root = "<< /Type /Catalog /Pages " + Ref(pagesRoot_);
  // The page tree: the parts' trees under one root.
  std::string kids;
  for (std::uint32_t part : partRoots_)
    kids += " " + Ref(part);
  AddSmall(pagesRoot_, "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages_) + " >>");
  if (outlines_ != 0) {
    root += " /Outlines " + Ref(outlines_);
    AddSmall(outlines_, "<< /Type /Outlines /First " + Ref(firstItem_) + " /Last " + Ref(lastItem_) + " /Count " +
                            std::to_string(items_) + " >>");
  }
  if (labelled_ > 0) {
    const std::uint32_t labels = Next();
    root += " /PageLabels " + Ref(labels);
    // Flat, as readers take page labels best: a range a record of three.
    WriteGathered(labels, "<< /Nums [", ranges_, 3, [](const std::uint32_t* r) {
      const std::string number = std::to_string(r[1]);
      return " " + std::to_string(r[0]) +
             (r[2] != 0 ? " << /P (" + number + ") >>" : r[1] == 1 ? " << /S /D >>" : " << /S /D /St " + number + " >>");
    }, " ] >>");
  }
  if (document_ != 0) {
    WriteGathered(document_, "<< /Type /StructElem /S /Document /P " + Ref(structRoot_) + " /K [", children_, 1,
                  [](const std::uint32_t* child) { return " " + Ref(*child); }, " ] >>");
    const std::uint32_t parents = Next();
    std::string leaves;
    for (const Leaf& leaf : parentLeaves_)
      leaves += " " + Ref(leaf.number);
    AddSmall(parents, "<< /Kids [" + leaves + " ] >>");
    AddSmall(structRoot_, "<< /Type /StructTreeRoot /ParentTree " + Ref(parents) + " /ParentTreeNextKey " +
                              std::to_string(pages_) + " /K [" + Ref(document_) + "] >>");
    root += " /StructTreeRoot " + Ref(structRoot_) + " /MarkInfo << /Marked true >>";
  }
  AddSmall(catalog, root + " >>");
  Seal();
  WriteCrossReferenceStream(catalog);
}

// The cross-reference stream, the file's last object, and the trailer's
// last lines.
void ObjectPacker::WriteCrossReferenceStream(std::uint32_t catalog) {
  const std::uint32_t xref = Next();
  const std::uint64_t xrefAt = out_;
  SetEntry(xref, xrefAt << 2 | 1);
  SetEntry(0, 0);
  int width = 1;
  while ((std::max<std::uint64_t>(xrefAt, xref) >> (8 * width)) != 0)
    ++width;
  // Each row against the one before (the PNG "Up" predictor): offsets that
  // climb and indexes that count compress to little.
  const std::size_t columns = 1 + static_cast<std::size_t>(width) + 2;
  std::string data;
  {
    Deflater deflater([&](std::string_view bytes) { data += bytes; });
    std::string rows;
    std::string previous(columns, '\0'), row(columns, '\0');
    for (std::uint32_t n = 0; n < next_; ++n) {
      const std::uint64_t e = EntryAt(n);
      const unsigned type = static_cast<unsigned>(e & 3);
      const std::uint64_t field = type == 2 ? e >> 10 : e >> 2;
      const unsigned index = n == 0 ? 65535 : type == 2 ? static_cast<unsigned>((e >> 2) & 0xFF) : 0;
      row[0] = static_cast<char>(type);
      for (int b = 0; b < width; ++b)
        row[static_cast<std::size_t>(1 + b)] = static_cast<char>((field >> (8 * (width - 1 - b))) & 0xFF);
      row[columns - 2] = static_cast<char>((index >> 8) & 0xFF);
      row[columns - 1] = static_cast<char>(index & 0xFF);
      rows += '\2';
      for (std::size_t b = 0; b < columns; ++b)
        rows += static_cast<char>(static_cast<unsigned char>(row[b]) - static_cast<unsigned char>(previous[b]));
      previous.swap(row);
      if (rows.size() >= 65536) {
        deflater.Add(rows);
        rows.clear();
      }
    }
    deflater.Add(rows);
    deflater.End();
  }
  std::string dictionary = "<< /Type /XRef /Size " + std::to_string(next_) + " /Root " + Ref(catalog);
  if (info_ != 0) dictionary += " /Info " + Ref(info_);
  dictionary += " /W [1 " + std::to_string(width) + " 2] /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " +
                std::to_string(columns) + " >> /Length " + std::to_string(data.size()) + " >>";
  Emit(std::to_string(xref) + " 0 obj\n" + dictionary + "\nstream\n");
  Emit(data);
  Emit("\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
}

} // namespace pdf
