// The scene index: the composed text of a script, its lines kept in a file of
// fixed-size records, the first record of every scene, and the scenes sorted
// by their descriptions.
//
// A scene-sort run prepares once (the split and the composer in scene-sort
// mode write the composed ".asc" text and fill the scene table), indexes and
// sorts once (IndexScenes copies the composed text into the ".ran" record
// file and deletes it), and then lists as often as the user asks. The scene
// texts stay on disk and are read back by record number, so a listing in any
// order holds no more than a few lines in memory. SceneSortData owns every
// temporary file of the run and deletes them on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/page_text.h"
#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace scenesort {

// The ".ran" file: one record per line of the composed text. A record of
// single-byte text is 81 bytes, a length byte (0 to 80) followed by 80
// character bytes of which the first `length` are the line; longer lines are
// cut to 80 characters. A record of UTF-8 text holds 80 cells the same way,
// the line cut after a whole character: a two-byte length (low byte first)
// and kUtf8TextSize bytes, room for 80 cells of four-byte characters with
// their combining marks. Records are numbered from 0.
class RecordFile {
public:
  static constexpr std::size_t kTextSize = 80;
  static constexpr std::size_t kUtf8TextSize = 510;

  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Creates a new, empty record file under a work-file name, for lines of
  // single-byte or of UTF-8 text.
  void Create(const std::string& outputFolder, bool utf8 = false);
  bool Utf8() const { return utf8_; }
  // Keeps the first 80 characters of `line` (80 cells of UTF-8 text).
  void Append(std::string_view line);
  // Completes the file and opens it for reading.
  void FinishWriting();
  std::int64_t Count() const { return count_; }
  // Reads record `index` (0 to Count() - 1).
  void Read(std::int64_t index, std::string& line);
  const std::string& Path() const { return file_.Path(); }
  bool Exists() const { return file_.Exists(); }
  // Closes and deletes the file.
  void Remove();

private:
  static constexpr std::int64_t kBlockRecords = 256;
  platform::TextWriter writer_;
  platform::TempFile file_;
  int readFd_ = -1;
  bool utf8_ = false;
  std::size_t textSize_ = kTextSize;
  std::size_t lengthSize_ = 1; // the bytes of a record's length
  std::size_t recordSize_ = kTextSize + 1;
  std::int64_t count_ = 0;
  std::unique_ptr<char[]> block_; // records blockFirst_ .. blockFirst_ + blockCount_ - 1
  std::int64_t blockFirst_ = 0;
  std::int64_t blockCount_ = 0;
};

// Everything a scene-sort run keeps from its preparation to its last listing.
struct SceneSortData {
  formatter::SceneTable scenes;
  formatter::ComposerState page; // heading, titles and column headings of the script
  platform::TempFile composed;   // the ".asc" composed text, until indexed
  RecordFile records;            // the ".ran" record file, once indexed
  bool prepared = false;         // the composed text is complete
  bool indexed = false;          // the records are written and the scenes sorted
  bool utf8 = false;             // the script's text is UTF-8

  // Deletes the files and forgets the scenes.
  void Reset();
};

struct PrepareContext {
  formatter::ScriptSettings& settings;
  formatter::SplitState& split;
  formatter::OutputSettings& output;
  formatter::RunEvents& events;
};

enum class PrepareResult {
  completed,
  chainError,        // the split met a chain it cannot follow; the notice was given
  pageLengthWarning, // the page is not 8 lines longer than its lines; the warning was given
};

// Splits and composes the source in scene-sort mode into the composed text
// of `data`, recording the scenes. `source` is open and split.sourcePath
// names it; it is closed on return. The column work files are gone on return;
// after a failure nothing of the run is left and there is nothing to list.
PrepareResult PrepareSceneSort(PrepareContext& context, platform::TextReader& source, SceneSortData& data);

// The first line of a scene: a digit 1 to 9 in column 6.
bool IsSceneLine(std::string_view line);

// Copies the composed text into the record file, notes the first record of
// each of the (at most 500) scenes, deletes the composed text, and turns a
// description beginning with "[" into the key between the brackets.
void IndexScenes(SceneSortData& data, formatter::OutputSettings& output, formatter::RunEvents& events);

// Entry `a` is listed before entry `b`: its description is less (compared as
// unsigned bytes, a prefix first), or equal with a smaller number.
bool ComesBefore(const formatter::SceneEntry& a, const formatter::SceneEntry& b);

// Sorts the scene table in place: a Shell sort with halving gaps, whose
// order of equal entries the listing keeps.
void SortScenes(formatter::SceneTable& scenes, formatter::OutputSettings& output,
                formatter::RunEvents& events);

} // namespace scenesort
