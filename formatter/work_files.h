// The column work files and the names of the program's temporary files.
//
// The split writes the VIDEO column to the left work file (".lft") and the
// AUDIO column to the right one (".rit"), line for line in step. The left file
// also carries one-character marker lines: the column-heading marker (219),
// new-page markers (254), scene lines (255 and the number) and full-width
// lines (253 and the text). Every left line that is not a marker has exactly
// one partner, the next unread line of the right file.
//
// Column text that itself begins with a marker byte (or with the escape byte)
// is written behind an escape byte and read back without it, so text can
// never pass for a marker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/temp_files.h"
#include "platform/text/text_file.h"

namespace formatter {

constexpr char kHeadingMarker = '\xDB';   // 219
constexpr char kFullWidthMarker = '\xFD'; // 253
constexpr char kNewPageMarker = '\xFE';   // 254
constexpr char kSceneMarker = '\xFF';     // 255
constexpr char kTextEscape = '\x10';
// Before a column or full-width line that holds revised text.
constexpr char kRevisedMarker = '\x11';

// "!" and seven characters from the month, day, hour (base-36 digits),
// minute and second (two decimal digits each).
std::string MakeWorkFileName(const platform::DateTime& when);
std::string MakeWorkFileName();

// Whether `name` is one that MakeWorkFileName and an extension of a work
// file give ("!C1A2345.lft").
bool IsWorkFileName(std::string_view name);

// The folders a run's work files may go to, best first: the current
// directory; where that cannot be written, `outputFolder` (the folder of the
// output file, "" for none); else $TMPDIR, or /tmp without it. A folder is
// named once, however it is reached.
std::vector<std::string> WorkFolders(const std::string& outputFolder);

// Creates a temporary file `name + extension` with `name` from
// MakeWorkFileName, in the first of WorkFolders(outputFolder) that lets it be
// created. A name already taken (another copy of the program in the same
// folder and second) gives way to the next second's name. The writer is
// attached to the new file; the returned owner deletes it. A failure to
// create is a fatal error; where no folder could be written, it names every
// one and why.
platform::TempFile CreateWorkFile(const std::string& extension, platform::TextWriter& writer,
                                  const std::string& outputFolder);

enum class WorkLine { column, headingMarker, newPage, scene, fullWidth };

// Writes the lines of one work file.
class WorkFileWriter {
public:
  explicit WorkFileWriter(platform::TextWriter& out) : out_(out) {}
  void ColumnLine(std::string_view text, bool revised = false);
  void EmptyLine() { out_.EndLine(); }
  void HeadingMarker();
  void NewPageMarker();
  void SceneLine(int sceneNumber);
  void FullWidthLine(std::string_view text, bool revised = false);

private:
  platform::TextWriter& out_;
};

// The kind of a line read from a work file. An escaped column line loses its
// escape byte here, a revised line its revision byte (`revised` tells it).
WorkLine ClassifyWorkLine(std::string& line, bool* revised = nullptr);

} // namespace formatter
