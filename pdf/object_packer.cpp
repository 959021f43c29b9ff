#include "pdf/object_packer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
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

std::string Compress(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  // Held until the end: no more than its own size.
  out.resize(size);
  out.shrink_to_fit();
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

// The value of `key` in a trailer's dictionary, up to the next key.
std::string ValueOf(const std::string& dictionary, std::string_view key) {
  std::size_t at = dictionary.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  std::size_t end = at;
  int nesting = 0;
  for (; end < dictionary.size(); ++end) {
    const char c = dictionary[end];
    if (c == '[' || c == '<') ++nesting;
    if (c == ']' || c == '>') {
      if (nesting == 0) break;
      --nesting;
    }
    if (c == '/' && nesting == 0) break;
  }
  return Tightened(dictionary.substr(at, end - at));
}

// A reader numbers a page by the label range that starts at or before it,
// and the ranges must begin with one at the first page. cairo writes a
// range only from the first page whose label is not its place in the
// document; the pages before it are numbered 1, 2, ... and get a range of
// plain decimal numbers of their own at the start. The labels are the
// number tree whose values are dictionaries of their own (the structure's
// parent tree has references and arrays).
std::string WithFirstLabelRange(std::string object) {
  constexpr std::string_view kTree = "<< /Nums [";
  if (object.compare(0, kTree.size(), kTree) != 0) return object;
  std::size_t i = kTree.size();
  while (i < object.size() && IsBlank(object[i]))
    ++i;
  const std::size_t first = i;
  while (i < object.size() && object[i] >= '0' && object[i] <= '9')
    ++i;
  const std::string_view key = std::string_view(object).substr(first, i - first);
  while (i < object.size() && IsBlank(object[i]))
    ++i;
  if (key.empty() || key == "0" || object.compare(i, 2, "<<") != 0) return object;
  object.insert(first, "0 << /S /D >> ");
  return object;
}

} // namespace

void ObjectPacker::Emit(std::string_view bytes) {
  out_ += bytes.size();
  sink_(bytes);
}

ObjectPacker::Entry& ObjectPacker::EntryOf(int number) {
  const auto n = static_cast<std::size_t>(number);
  if (entries_.size() <= n) entries_.resize(n + 1);
  return entries_[n];
}

bool ObjectPacker::TakeLine(std::string& line) {
  const std::size_t end = in_.find('\n');
  if (end == std::string::npos) return false;
  line.assign(in_, 0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  in_.erase(0, end + 1);
  return true;
}

void ObjectPacker::Write(std::string_view bytes) {
  in_ += bytes;
  std::string line;
  for (;;) {
    switch (mode_) {
    case Mode::top:
      if (!TakeLine(line)) return;
      if (ObjectLine(line, number_, generation_)) {
        mode_ = Mode::object;
        scan_ = 0;
        depth_ = 0;
        escaped_ = comment_ = false;
      } else if (line == "xref") {
        mode_ = Mode::xref;
      } else if (line == "trailer") {
        mode_ = Mode::trailer;
      } else if (!line.empty()) {
        // The header, or what is not cairo's: as it came.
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
    case Mode::xref: // the offsets are those of the file before it was packed
      if (!TakeLine(line)) return;
      if (line == "trailer") mode_ = Mode::trailer;
      break;
    case Mode::trailer:
      if (!TakeLine(line)) return;
      if (line == "startxref")
        mode_ = Mode::done;
      else
        trailer_ += line + "\n";
      break;
    case Mode::done:
      in_.clear();
      return;
    }
  }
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
      if (generation_ != 0) {
        PassObject(number_, scan_ + 6);
      } else {
        AddSmall(number_, std::string_view(in_).substr(0, scan_));
        in_.erase(0, scan_ + 6);
      }
      mode_ = Mode::top;
      return true;
    }
    if (at.substr(0, 6) == "stream" && (at[6] == '\n' || at.substr(6, 2) == "\r\n")) {
      PassObject(number_, scan_ + (at[6] == '\n' ? 7 : 8));
      mode_ = Mode::streamData;
      return true;
    }
  }
  return false;
}

// The object's text up to `end` goes out as it came, at its offset.
void ObjectPacker::PassObject(int number, std::size_t end) {
  EntryOf(number) = {1, out_, static_cast<std::uint32_t>(generation_)};
  Emit(std::to_string(number) + " " + std::to_string(generation_) + " obj\n");
  Emit(std::string_view(in_).substr(0, end));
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

void ObjectPacker::AddSmall(int number, std::string_view body) {
  EntryOf(number) = {2, packed_.size(), static_cast<std::uint32_t>(batchObjects_)};
  table_ += std::to_string(number) + " " + std::to_string(batch_.size()) + " ";
  batch_ += WithFirstLabelRange(Tightened(body));
  batch_ += '\n';
  if (++batchObjects_ == kObjectsPerStream) Seal();
}

void ObjectPacker::Seal() {
  if (batchObjects_ == 0) return;
  table_.back() = '\n';
  packed_.push_back({Compress(table_ + batch_), batchObjects_, table_.size()});
  table_.clear();
  batch_.clear();
  batchObjects_ = 0;
}

void ObjectPacker::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!in_.empty() && mode_ != Mode::done) {
    // Not cairo's ending: what is left goes out as it came.
    Emit(in_);
    in_.clear();
  }
  Seal();
  // The object streams and the cross-reference stream take the numbers
  // after cairo's own.
  const std::string size = ValueOf(trailer_, "/Size");
  const int base = std::max(static_cast<int>(entries_.size()), std::atoi(size.c_str()));
  for (std::size_t k = 0; k < packed_.size(); ++k) {
    const int number = base + static_cast<int>(k);
    const Packed& p = packed_[k];
    EntryOf(number) = {1, out_, 0};
    Emit(std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(p.objects) + " /First " +
         std::to_string(p.first) + " /Filter /FlateDecode /Length " + std::to_string(p.data.size()) +
         " >>\nstream\n");
    Emit(p.data);
    Emit("\nendstream\nendobj\n");
  }
  for (Entry& e : entries_)
    if (e.type == 2) e.field += static_cast<std::uint64_t>(base);
  const int xref = base + static_cast<int>(packed_.size());
  const std::uint64_t xrefAt = out_;
  EntryOf(xref) = {1, xrefAt, 0};
  EntryOf(0) = {0, 0, 65535};
  int width = 1;
  while ((std::max<std::uint64_t>(xrefAt, static_cast<std::uint64_t>(xref)) >> (8 * width)) != 0)
    ++width;
  // Each row against the one before (the PNG "Up" predictor): offsets that
  // climb and indexes that count compress to little.
  const std::size_t columns = 1 + static_cast<std::size_t>(width) + 2;
  std::string rows;
  rows.reserve(entries_.size() * (columns + 1));
  std::string previous(columns, '\0'), row(columns, '\0');
  for (const Entry& e : entries_) {
    row[0] = static_cast<char>(e.type);
    for (int b = 0; b < width; ++b)
      row[static_cast<std::size_t>(1 + b)] = static_cast<char>((e.field >> (8 * (width - 1 - b))) & 0xFF);
    row[columns - 2] = static_cast<char>((e.index >> 8) & 0xFF);
    row[columns - 1] = static_cast<char>(e.index & 0xFF);
    rows += '\2';
    for (std::size_t b = 0; b < columns; ++b)
      rows += static_cast<char>(static_cast<unsigned char>(row[b]) - static_cast<unsigned char>(previous[b]));
    previous.swap(row);
  }
  const std::string data = Compress(rows);
  std::string dictionary = "<< /Type /XRef /Size " + std::to_string(entries_.size());
  for (const char* key : {"/Root", "/Info", "/ID"}) {
    const std::string value = ValueOf(trailer_, key);
    if (!value.empty()) dictionary += std::string(" ") + key + " " + value;
  }
  dictionary += " /W [1 " + std::to_string(width) + " 2] /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " +
                std::to_string(columns) + " >> /Length " + std::to_string(data.size()) + " >>";
  Emit(std::to_string(xref) + " 0 obj\n" + dictionary + "\nstream\n");
  Emit(data);
  Emit("\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
}

} // namespace pdf
