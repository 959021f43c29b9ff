/*
 * Turns a script into composed text, stores that text as fixed-size records and orders its scenes
 * by description. PrepareSceneSort must complete first; IndexScenes then consumes the composed
 * file and gives each scene its first record, and SortScenes reorders only the table, never the
 * records. All of them share SceneSortData. RecordFile is written once from start to end, switched
 * over by FinishWriting, and then read by record number through a block buffer.
 */
#include "scenesort/scene_index.h"

#include "formatter/script_text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "formatter/column_work_files.h"
#include "formatter/compose.h"
#include "formatter/split.h"
#include "formatter/work_files.h"

namespace scenesort {

// The block holds records of either size.
RecordFile::RecordFile() : block_(new char[kBlockRecords * (kUtf8TextSize + 2)]) {}

RecordFile::~RecordFile() {
  if (readFd_ >= 0) ::close(readFd_);
}

// Any earlier file is dropped first, so one object can serve several runs. A record takes 1 + 80 =
// 81 bytes, or 2 + 510 = 512 for UTF-8.
void RecordFile::Create(const std::string& outputFolder, bool utf8) {
  Remove();
  utf8_ = utf8;
  textSize_ = utf8 ? kUtf8TextSize : kTextSize;
  lengthSize_ = utf8 ? 2 : 1;
  recordSize_ = lengthSize_ + textSize_;
  count_ = 0;
  file_ = formatter::CreateWorkFile(".ran", writer_, outputFolder);
  writer_.SetPlace(platform::place::writeSceneRecords);
}

void RecordFile::Append(std::string_view line) {
  static constexpr char kFill[kUtf8TextSize] = {};
  if (utf8_) line = formatter::CutCells(line, kTextSize, true);
  std::size_t length = std::min(line.size(), textSize_);
  // Only a stack of combining marks fills the bytes before the cells: the
  // cut still ends after a whole character.
  if (utf8_)
    while (length > 0 && length < line.size() && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80)
      --length;
  // The length goes low byte first: 300 is stored as 44, then 1, since 300 = 256 + 44.
  writer_.Put(static_cast<char>(length & 0xFF));
  if (lengthSize_ == 2) writer_.Put(static_cast<char>(length >> 8));
  writer_.Write(line.substr(0, length));
  // Zero bytes pad each record to its full size, because Read finds a record by multiplying its
  // index. "ABC" in single-byte text becomes 3, the three letters and 77 zeros.
  writer_.Write(std::string_view(kFill, textSize_ - length));
  ++count_;
}

void RecordFile::FinishWriting() {
  // Closed before the file is opened for reading, so that the reader finds every appended record.
  writer_.Close();
  readFd_ = ::open(file_.Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (readFd_ < 0) platform::RaiseIoError(errno, false, platform::place::openSceneRecords, file_.Path());
  blockFirst_ = blockCount_ = 0;
}

void RecordFile::Read(std::int64_t index, std::string& line) {
  line.clear();
  // An index out of range, or a file not yet open for reading, gives an empty line rather than an
  // error.
  if (index < 0 || index >= count_ || readFd_ < 0) return;
  if (index < blockFirst_ || index >= blockFirst_ + blockCount_) {
    // Scenes are read forwards from their first record: a block starting at
    // the record asked for serves the lines that follow.
    const std::size_t want = static_cast<std::size_t>(std::min(kBlockRecords, count_ - index)) * recordSize_;
    std::size_t got = 0;
    while (got < want) {
      ssize_t n = ::pread(
          readFd_, block_.get() + got, want - got,
          static_cast<off_t>(index * static_cast<std::int64_t>(recordSize_) + static_cast<off_t>(got)));
      // pread may return fewer bytes than asked or be interrupted by a signal; both just go round
      // again, and only zero bytes means the end.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) platform::RaiseIoError(errno, false, platform::place::readSceneRecords, file_.Path());
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < want)
      platform::RaiseIoError(EIO, false, platform::place::sceneRecordsCutShort,
                             file_.Path()); // the file was cut short
    blockFirst_ = index;
    blockCount_ = static_cast<std::int64_t>(want / recordSize_);
  }
  const char* record = block_.get() + (index - blockFirst_) * static_cast<std::int64_t>(recordSize_);
  // Without the unsigned cast, a length byte above 127 could turn negative and widen to a huge
  // size.
  std::size_t length = static_cast<unsigned char>(record[0]);
  if (lengthSize_ == 2) length |= static_cast<std::size_t>(static_cast<unsigned char>(record[1])) << 8;
  line.assign(record + lengthSize_, std::min(length, textSize_));
}

// Also usable on a file still being written. readFd_ goes back to -1 so that neither a second call
// nor the destructor closes the descriptor again.
void RecordFile::Remove() {
  writer_.Discard();
  if (readFd_ >= 0) ::close(readFd_);
  readFd_ = -1;
  file_.Remove();
  count_ = 0;
  blockFirst_ = blockCount_ = 0;
}

void SceneSortData::Reset() {
  scenes.Clear();
  page = {};
  composed.Remove();
  records.Remove();
  prepared = indexed = false;
}

PrepareResult PrepareSceneSort(PrepareContext& c, platform::TextReader& source, SceneSortData& data) {
  data.Reset();
  c.split.blockStart = true;
  c.split.headingMarkerWritten = false;
  c.split.descriptionPending = false;
  c.output.sceneSortMode = true;
  c.output.titleDoubleSpacing = true;
  c.output.progressCount = 0;
  c.events.ClearProgress();

  formatter::ColumnWorkFiles work;
  work.Create(c.output.outputFolder);
  formatter::SplitContext split{c.settings, c.split, c.output, data.scenes, c.events};
  if (formatter::SplitColumns(split, source, work.Left(), work.Right()) ==
      formatter::SplitResult::abandoned) {
    data.Reset();
    return PrepareResult::chainError;
  }
  work.FinishWriting();
  data.utf8 = c.settings.encoding.Utf8();

  // The composed text involves no printer and no screen: one copy, no pause,
  // no abandon question, whatever the listing's destination.
  formatter::OutputSettings composing = c.output;
  // These changes are made to a copy, so the caller's destination, copies and abandon state stay
  // as they were. The progress count and saved page lengths are copied back below, since the
  // listing restores its page size from them.
  composing.printTo = formatter::Destination::disk;
  composing.copies = 1;
  composing.skipping = false;
  composing.abandonRequested = false;
  platform::TextWriter out;
  data.composed = formatter::CreateWorkFile(".asc", out, c.output.outputFolder);
  out.SetPlace(platform::place::writeComposedScenes);
  formatter::ComposeContext compose{c.settings, composing, data.page, c.events};
  const formatter::ComposeResult result =
      formatter::ComposePages(compose, work.LeftPath(), work.RightPath(), out);
  c.output.progressCount = composing.progressCount;
  c.output.savedPageLength = composing.savedPageLength;
  c.output.savedLinesPerPage = composing.savedLinesPerPage;
  if (result != formatter::ComposeResult::done) {
    out.Discard();
    data.Reset();
    return PrepareResult::pageLengthWarning;
  }
  out.Close();
  // Set only once the composed file is closed; a listing refuses to run without it.
  data.prepared = true;
  return PrepareResult::completed;
}

namespace {
// More than the bytes of 80 cells of any text but a pathological one.
constexpr std::size_t kUtf8LineBytes = 4096;
} // namespace

// The test looks at the first digit of a number starting in column 6, so scene 12 matches by its
// "1". Lines shorter than six bytes never match.
bool IsSceneLine(std::string_view line) {
  return line.size() >= 6 && line[5] >= '1' && line[5] <= '9';
}

void IndexScenes(SceneSortData& data, formatter::OutputSettings& output, formatter::RunEvents& events) {
  platform::TextReader composed;
  if (!composed.Open(data.composed.Path()))
    platform::RaiseIoError(errno, false, platform::place::openComposedScenes, data.composed.Path());
  data.records.Create(output.outputFolder, data.utf8);
  auto& entries = data.scenes.entries;
  std::int64_t count = 0;
  std::string line;
  auto readLine = [&] {
    // A UTF-8 line is cut by its cells when it is stored.
    composed.ReadLine(line, data.utf8 ? kUtf8LineBytes : RecordFile::kTextSize);
    ++output.progressCount;
    events.ShowProgress(output.progressCount);
  };
  while (!composed.AtEnd() && count < formatter::SceneTable::kMaxScenes) {
    readLine();
    if (IsSceneLine(line)) {
      ++count;
      // The nth scene line belongs to the nth table entry, whatever number it shows. Count() is
      // taken before the line is appended, so it is that line's own index. Scene lines beyond the
      // table are stored but not noted.
      if (count <= static_cast<std::int64_t>(entries.size()))
        entries[count - 1].firstRecord = data.records.Count();
    }
    data.records.Append(line);
  }
  // The 500th scene keeps all its lines; every later scene is left out.
  while (!composed.AtEnd()) {
    readLine();
    if (IsSceneLine(line)) break;
    data.records.Append(line);
  }
  composed.Close();
  data.composed.Remove();
  // Only scenes whose line was found can be listed.
  if (static_cast<std::int64_t>(entries.size()) > count) entries.resize(static_cast<std::size_t>(count));

  // "[KEY] rest" sorts under KEY.
  for (formatter::SceneEntry& entry : entries) {
    // "[KITCHEN] night" becomes "KITCHEN". Without a closing bracket the rest of the description
    // is the key, and either way it is cut to 50 characters, or 50 cells in UTF-8.
    if (entry.description.empty() || entry.description[0] != '[') continue;
    std::string key = entry.description.substr(1);
    if (std::size_t close = key.find(']'); close != std::string::npos) key.resize(close);
    if (data.utf8)
      key = std::string(formatter::CutCells(key, 50, true));
    else if (key.size() > 50)
      key.resize(50);
    entry.description = std::move(key);
  }
  data.records.FinishWriting();
  // Later listings see this flag and skip both indexing and sorting, which matters because the
  // composed text is already deleted.
  data.indexed = true;
}

// "Zoo" comes before "apple" because byte 90 is less than 97, and "Bar" before "Barn" as its
// prefix. Two entries alike in description and number give false both ways round.
bool ComesBefore(const formatter::SceneEntry& a, const formatter::SceneEntry& b) {
  const std::size_t n = std::min(a.description.size(), b.description.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a.description[i]);
    const auto y = static_cast<unsigned char>(b.description[i]);
    if (x != y) return x < y;
  }
  if (a.description.size() != b.description.size()) return a.description.size() < b.description.size();
  return a.number < b.number;
}

void SortScenes(formatter::SceneTable& scenes, formatter::OutputSettings& output,
                formatter::RunEvents& events) {
  auto& e = scenes.entries;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(e.size());
  // Ten entries are passed over with gaps 5, 2 and 1; an empty table or a single entry gets no
  // pass. The last gap of 1 is what completes the order.
  for (std::ptrdiff_t gap = count / 2; gap > 0; gap /= 2) {
    ++output.progressCount;
    events.ShowProgress(output.progressCount);
    for (std::ptrdiff_t i = gap; i < count; ++i) {
      for (std::ptrdiff_t j = i - gap; j >= 0; j -= gap) {
        // Entries before i are already ordered at this gap, so the first pair in order ends the
        // walk. Fully equal entries do not count as in order and are swapped, so relaxing this
        // test would change their order in the listing.
        if (ComesBefore(e[j], e[j + gap])) break;
        std::swap(e[j], e[j + gap]);
      }
    }
  }
}

} // namespace scenesort
