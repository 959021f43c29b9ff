/*
 * Names and creates the temporary files that hold laid-out lines, and defines how those lines are
 * marked. CreateWorkFile walks the folders from WorkFolders, tries time-based names in each and
 * attaches the caller's writer to the first file it can create. WorkFileWriter marks special lines
 * by their leading bytes and ClassifyWorkLine interprets the same bytes, so the two must agree on
 * values and order. IsWorkFileName recognises the names again when leftovers are looked for.
 */
#include "formatter/work_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/fatal_error.h"

namespace formatter {

namespace {
char Base36(int value) {
  return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
}

// Steps the time in a name, not a calendar: every month has 31 days, and 31 December 23:59:59
// wraps to 1 January 00:00:00. A full cycle is therefore 12 * 31 * 24 * 3600 seconds, which is the
// bound of the loop in CreateWorkFile.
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

// Only the first byte matters, because ClassifyWorkLine looks no further than the front of a line.
bool NeedsEscape(std::string_view text) {
  if (text.empty()) return false;
  char c = text[0];
  return c == kHeadingMarker || c == kFullWidthMarker || c == kNewPageMarker || c == kSceneMarker ||
         c == kTextEscape || c == kRevisedMarker;
}
} // namespace

// 31 December, 09:05:07 gives "!CV90507". The name carries no year, so the same one can come round
// again.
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

bool IsWorkFileName(std::string_view name) {
  static constexpr std::string_view kExtensions[] = {".lft", ".rit", ".vue", ".asc", ".ran"};
  auto within = [](char c, char low, char high) { return c >= low && c <= high; };
  // A character outside 0-9 and A-Z becomes -1, below every low bound used here, so it fails. 'C'
  // is 12 and passes as a month; 'D' is 13 and does not.
  auto base36 = [&](char c, int low, int high) {
    const int value = within(c, '0', '9') ? c - '0' : within(c, 'A', 'Z') ? c - 'A' + 10 : -1;
    return value >= low && value <= high;
  };
  if (name.size() != 12 || name[0] != '!') return false;
  if (!base36(name[1], 1, 12) || !base36(name[2], 1, 31) || !base36(name[3], 0, 23)) return false;
  if (!within(name[4], '0', '5') || !within(name[5], '0', '9') || !within(name[6], '0', '5') ||
      !within(name[7], '0', '9'))
    return false;
  for (std::string_view extension : kExtensions)
    if (name.substr(8) == extension) return true;
  return false;
}

std::vector<std::string> WorkFolders(const std::string& outputFolder) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string candidates[] = {".", outputFolder, tmp != nullptr && *tmp != '\0' ? tmp : "/tmp"};
  std::vector<std::string> folders;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& folder : candidates) {
    if (folder.empty()) continue;
    struct stat st {};
    // Folders are compared by device and inode, so "." and an absolute path to the same directory
    // count once. A folder that stat cannot reach is still listed, which lets CreateWorkFile
    // report why it failed.
    if (::stat(folder.c_str(), &st) == 0) {
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
    }
    // The current directory is left implicit: the files are named from it.
    folders.push_back(folder == "." ? "" : folder);
  }
  return folders;
}

namespace {
// Whether a failure to create a file says that its folder cannot be written,
// so that another folder may serve.
bool FolderRefuses(int err) {
  // A missing folder counts too, since WorkFolders keeps one it could not stat. Other errors, such
  // as a full disk, are raised by CreateWorkFile without trying another folder.
  return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FolderForMessage(const std::string& folder) {
  if (!folder.empty()) return folder;
  char* cwd = ::getcwd(nullptr, 0);
  std::string here = cwd != nullptr ? cwd : ".";
  std::free(cwd);
  return here;
}
} // namespace

platform::TempFile CreateWorkFile(const std::string& extension, platform::TextWriter& writer,
                                  const std::string& outputFolder) {
  platform::TempFile file;
  platform::FatalError refused;
  for (const std::string& folder : WorkFolders(outputFolder)) {
    platform::DateTime when = platform::Now();
    int err = EEXIST;
    std::string path;
    // Every name of a year of seconds is tried before giving up.
    for (int attempt = 0; attempt < 12 * 31 * 24 * 3600 && err == EEXIST; ++attempt, NextSecond(when)) {
      path = InFolder(folder, MakeWorkFileName(when) + extension);
      int fd = file.Create(path);
      if (fd >= 0) {
        writer.Attach(fd, path, true);
        return file;
      }
      err = errno;
      if (err != EEXIST && !FolderRefuses(err))
        platform::RaiseCreateError(err, platform::place::createWorkFile, path);
    }
    // Still EEXIST here means that every name in the cycle was taken; this is raised as an error
    // instead of moving on to the next folder.
    if (err == EEXIST) platform::RaiseIoError(EEXIST, true, platform::place::workFileTaken, path);
    // The first folder refused, the current directory, is the one the error
    // screen names.
    if (refused.path.empty()) {
      refused = platform::CreateError(err, platform::place::createWorkFile, path);
      refused.description = "can't create a work file in ";
    } else {
      refused.description += ", nor in ";
    }
    refused.description += FolderForMessage(folder) + " (" + std::strerror(err) + ")";
  }
  throw refused;
}

// The revision byte goes before the escape byte, the order in which ClassifyWorkLine removes them.
// Revised text that starts with \x11 is written as \x11 \x10 \x11 and comes back with its own \x11
// intact.
void WorkFileWriter::ColumnLine(std::string_view text, bool revised) {
  if (revised) out_.Put(kRevisedMarker);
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

void WorkFileWriter::FullWidthLine(std::string_view text, bool revised) {
  if (revised) out_.Put(kRevisedMarker);
  out_.Put(kFullWidthMarker);
  out_.Write(text);
  out_.EndLine();
}

// Changes `line` in place: revision and escape bytes are removed, but a scene or full-width line
// keeps its marker, so its content starts at index 1.
WorkLine ClassifyWorkLine(std::string& line, bool* revised) {
  if (revised != nullptr) *revised = false;
  if (line.empty()) return WorkLine::column;
  if (line[0] == kRevisedMarker) {
    line.erase(0, 1);
    if (revised != nullptr) *revised = true;
    if (line.empty()) return WorkLine::column;
  }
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
