/*
 * Keeps column text and marker lines apart in a work file through the first byte of each line.
 * WorkFileWriter puts a marker or escape byte in front where one is needed, and ClassifyWorkLine
 * reads that byte back to tell the kinds apart. Both must agree on the same set of bytes.
 * CreateWorkFile names the files from the clock and steps through later seconds until a name is
 * free.
 */
#include "formatter/work_files.h"

#include <cerrno>

namespace formatter {

namespace {
char Base36(int value) {
  return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
}

// Only distinct names matter, not real dates: each month counts 31 days and the year stays as it
// is, so the sequence returns to its start after 12 * 31 * 24 * 3600 steps.
void NextSecond(platform::DateTime& t) {
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++t.day <= 31) return;
  t.day = 1;
  if (++t.month > 12) t.month = 1;
}

bool NeedsEscape(std::string_view text) {
  if (text.empty()) return false;
  char c = text[0];
  return c == kHeadingMarker || c == kFullWidthMarker || c == kNewPageMarker || c == kSceneMarker ||
         c == kTextEscape;
}
} // namespace

// December 31 at 23:59:07 gives "!CVN5907".
std::string MakeWorkFileName(const platform::DateTime& when) {
  std::string name = "!";
  name += Base36(when.month);
  name += Base36(when.day);
  name += Base36(when.hour);
  name += static_cast<char>('0' + when.minute / 10 % 10);
  name += static_cast<char>('0' + when.minute % 10);
  name += static_cast<char>('0' + when.second / 10 % 10);
  name += static_cast<char>('0' + when.second % 10);
  return name;
}

std::string MakeWorkFileName() {
  return MakeWorkFileName(platform::Now());
}

platform::TempFile CreateWorkFile(const std::string& extension, platform::TextWriter& writer) {
  platform::DateTime when = platform::Now();
  platform::TempFile file;
  // Every name of a year of seconds is tried before giving up.
  for (int attempt = 0; attempt < 12 * 31 * 24 * 3600; ++attempt) {
    std::string path = MakeWorkFileName(when) + extension;
    int fd = file.Create(path);
    if (fd >= 0) {
      writer.Attach(fd, path, true);
      return file;
    }
    // Only a name already taken is worth another try; other errors would come back for each name.
    if (errno != EEXIST) platform::RaiseCreateError(errno, {2, 20}, path);
    NextSecond(when);
  }
  platform::RaiseIoError(EEXIST, true, {2, 21}, MakeWorkFileName(when) + extension);
}

void WorkFileWriter::ColumnLine(std::string_view text) {
  // Text starting with the escape byte is escaped too: a line of 10h 'A' is stored as 10h 10h 'A',
  // and reading removes just the first.
  if (NeedsEscape(text)) out_.Put(kTextEscape);
  out_.Write(text);
  out_.EndLine();
}

void WorkFileWriter::HeadingMarker() {
  out_.Put(kHeadingMarker);
  out_.EndLine();
}

void WorkFileWriter::NewPageMarker() {
  out_.Put(kNewPageMarker);
  out_.EndLine();
}

void WorkFileWriter::SceneLine(int sceneNumber) {
  out_.Put(kSceneMarker);
  out_.Write(std::to_string(sceneNumber));
  out_.EndLine();
}

void WorkFileWriter::FullWidthLine(std::string_view text) {
  out_.Put(kFullWidthMarker);
  out_.Write(text);
  out_.EndLine();
}

// Scene and full-width lines keep their marker, so their content starts at index 1.
WorkLine ClassifyWorkLine(std::string& line) {
  if (line.empty()) return WorkLine::column;
  switch (line[0]) {
  case kHeadingMarker:
    return WorkLine::headingMarker;
  case kNewPageMarker:
    return WorkLine::newPage;
  case kSceneMarker:
    return WorkLine::scene;
  case kFullWidthMarker:
    return WorkLine::fullWidth;
  case kTextEscape:
    line.erase(0, 1);
    return WorkLine::column;
  default:
    return WorkLine::column;
  }
}

} // namespace formatter
