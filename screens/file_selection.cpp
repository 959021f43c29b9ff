#include "screens/file_selection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos_dir.h"
#include "platform/dos_path.h"
#include "platform/fatal_error.h"
#include "screens/field_editor.h"
#include "toolkit/dos_errors.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

constexpr std::size_t kMaxEntries = 128;
constexpr std::size_t kShownNameLength = 13;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The current directory, or empty (errno set) when it cannot be read.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

// `typed` made absolute against `cwd`, with "/" separators and "." and ".."
// worked out; a trailing separator is kept.
std::string Absolute(const std::string& typed, const std::string& cwd) {
  std::string path = platform::NormaliseDosPath(typed);
  // An empty path is the current directory itself.
  const bool trailing = path.empty() || path.back() == '/';
  if (path.empty() || path[0] != '/') path = cwd + "/" + path;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(i, next - i);
    i = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& part : parts)
    out += "/" + part;
  if (out.empty()) return "/";
  if (trailing) out += "/";
  return out;
}

// The directory part of a path, up to and including its last separator.
std::string DirectoryPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NamePart(const std::string& path) {
  return std::string(platform::DosBaseName(path));
}

bool IsDirectory(const std::string& diskPath) {
  struct stat st {};
  return !diskPath.empty() && ::stat(diskPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ParentMissing(const std::string& diskPath) {
  std::string dir = DirectoryPart(diskPath);
  if (dir.empty()) return false;
  if (dir.size() > 1) dir.pop_back();
  return !IsDirectory(dir);
}

// The DOS code of opening `diskPath` for reading: 0 when it opens.
int OpenCode(const std::string& diskPath) {
  const int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  const int err = errno;
  if (err == ENOENT && ParentMissing(diskPath)) return platform::dosPathNotFound;
  return platform::DosCodeForErrno(err, false);
}

// Creates `diskPath` as a test and deletes it again: the DOS code of the
// creation, 0 when it worked. A name the file system cannot take is error 2,
// as an illegal name was on DOS.
int CreateTestCode(const std::string& diskPath) {
  const int fd = ::open(diskPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(diskPath.c_str());
    return 0;
  }
  const int err = errno;
  if (err == ENAMETOOLONG || err == EINVAL || err == EILSEQ || err == EEXIST)
    return platform::dosFileNotFound;
  if (err == ENOENT) return ParentMissing(diskPath) ? platform::dosPathNotFound : platform::dosFileNotFound;
  return platform::DosCodeForErrno(err, true);
}

bool Exists(const std::string& diskPath) {
  struct stat st {};
  return ::lstat(diskPath.c_str(), &st) == 0;
}

// The file on disk for a name of the dialog. A name ending in a dot is, as
// on DOS, the name without an extension, unless a file has that very name.
std::string DiskPathFor(const std::string& name) {
  std::string disk = platform::ResolveDosPath(name);
  const std::string base = NamePart(name);
  if (base.size() > 1 && base.back() == '.' && base != ".." && !Exists(disk))
    disk = platform::ResolveDosPath(name.substr(0, name.size() - 1));
  return disk;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void NoticeAt(ToolkitState& tk, int col, int row, const std::string& text, MessageKind kind = msgNotice) {
  tk.device->SetCursorPosition(row, col);
  tk.MessageText = text;
  ShowMessage(tk, kind);
}

// The help line of the file dialogs on status row 6.
void ShowDialogHelp(ScreenContext& ui, int blanks, const std::string& text) {
  ShowStatusLine(ui.tk, 6, Colour(ui.HelpAttr()) + std::string(static_cast<std::size_t>(blanks), ' ') + text);
}

// A starting name for the name box: the full path, or the name as it is
// when the full path would not fit into the box.
std::string StartingName(const std::string& name) {
  const std::string full = ExpandPath(name);
  return full.size() <= 76 ? full : name;
}

// One entry of the picker's list.
struct Entry {
  std::string shown; // as listed: capitals, "\" after a directory, cut to 13
  std::string key;   // the whole name in capitals, for sorting
  std::string name;  // as on disk
  bool directory = false;
};

std::string ShownName(const std::string& name, bool directory) {
  std::string upper = platform::DosUpper(name);
  if (directory) {
    if (upper.size() + 1 > kShownNameLength) upper = upper.substr(0, kShownNameLength - 2) + "~";
    return upper + "\\";
  }
  if (upper.size() > kShownNameLength) upper = upper.substr(0, kShownNameLength - 1) + "~";
  return upper;
}

} // namespace

std::string ExpandPath(const std::string& typed) {
  return platform::DosUpper(Absolute(typed, CurrentDirectory()));
}

std::string ShortenPath(const std::string& path, int maximum) {
  const std::size_t m = static_cast<std::size_t>(std::max(maximum, 4));
  if (path.size() <= m) return path;
  std::string tail = path.substr(path.size() - m + 3);
  const std::size_t cut = tail.find_first_of("/\\", 1);
  if (cut != std::string::npos) tail.erase(0, cut);
  return "..." + tail;
}

void PickFile(ScreenContext& ui, bool singleChoice, bool restore, std::string& mask, std::string& chosen,
              bool& failed, std::string* chosenDiskPath) {
  ToolkitState& tk = ui.tk;
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  const std::uint16_t shape = tk.CursorShape;
  SetCursorShape(tk, 0x2000);
  chosen.clear();
  failed = false;
  auto finish = [&] {
    SetCursorShape(tk, shape);
    if (restore) RestoreScreen(tk, saved, true);
  };

  const std::string cwd = CurrentDirectory();
  if (cwd.empty()) {
    ShowDosError(tk, platform::DosCodeForErrno(errno, false));
    failed = true;
    finish();
    return;
  }
  // The mask as shown, in capitals, and the directory it lists on disk.
  std::string m = Absolute(mask, cwd);
  std::string realDir = platform::ResolveDosPath(DirectoryPart(m));
  if (realDir.empty()) realDir = "/";
  m = platform::DosUpper(m);
  if (!m.empty() && m.back() == '/') {
    m += "*.*";
  } else {
    const std::string name = NamePart(m);
    if (name.find('.') == std::string::npos && !name.empty() && (name.back() == '*' || name.back() == '?'))
      m += ".*";
  }

  std::string chosenDisk;
  for (bool scan = true; scan;) {
    scan = false;
    std::vector<platform::DirEntry> found;
    const int code = platform::FindDosEntries(realDir, NamePart(m), found);
    std::vector<Entry> entries;
    for (const platform::DirEntry& e : found) {
      Entry entry;
      entry.name = e.name;
      entry.directory = e.directory;
      entry.key = platform::DosUpper(e.name) + (e.directory ? "\\" : "");
      entry.shown = ShownName(e.name, e.directory);
      entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::string bottom = "To highlight file, press first letter of name.";
    if (entries.size() > kMaxEntries) {
      entries.resize(kMaxEntries);
      bottom = "Too Many Files";
    } else if (code != 0) {
      ShowDosError(tk, code);
      failed = true;
      finish();
      return;
    }
    if (entries.size() == 1 && entries[0].directory && entries[0].name != ".." && !m.empty() &&
        m.back() != '.') {
      // The mask named a directory: list it.
      realDir = (realDir == "/" ? "" : realDir) + "/" + entries[0].name;
      m += "/*.*";
      scan = true;
      continue;
    }
    std::vector<std::string> shown;
    for (const Entry& e : entries)
      shown.push_back(e.shown);
    if (shown.empty()) shown.push_back("No Files");

    PickListSpec spec;
    spec.items = shown;
    spec.count = static_cast<int>(shown.size());
    spec.rows = 9;
    spec.cols = 4;
    spec.minCellWidth = 13;
    spec.hotMode = 5;
    spec.centred = true;
    spec.frameStyle = frameSingle;
    spec.frameAttr = tk.Palette[33];
    spec.textAttr = tk.Palette[34];
    spec.barAttr = tk.Palette[36];
    const std::string top = ShortenPath(m, 50);
    spec.topTitle = top;
    spec.bottomTitle = bottom;
    spec.topTitleAttr = spec.bottomTitleAttr = tk.Palette[35];
    int boxRow = 0, boxCol = 0, pageTop = 0, sel = 1;
    PickList(tk, spec, boxRow, boxCol, pageTop, sel);
    if (entries.empty() && tk.Command == cmdEnter) tk.Command = cmdExit;
    if (tk.Command != cmdEnter) break;

    const Entry& pick = entries[static_cast<std::size_t>(sel - 1)];
    if (pick.directory || singleChoice) {
      m = DirectoryPart(m);
      if (pick.directory && pick.name == "..") {
        // Up one level: the separator and the directory name before it go.
        if (m.size() > 1) {
          m.pop_back();
          m = DirectoryPart(m);
          if (m.empty()) m = "/";
        }
        const std::size_t cut = realDir.find_last_of('/');
        realDir = cut == std::string::npos || cut == 0 ? "/" : realDir.substr(0, cut);
      }
    }
    if (pick.directory) {
      if (pick.name != "..") {
        m += platform::DosUpper(pick.name) + "/";
        realDir = (realDir == "/" ? "" : realDir) + "/" + pick.name;
      }
      m += "*.*";
      scan = true;
      continue;
    }
    chosen = platform::DosUpper(pick.name);
    chosenDisk = (realDir == "/" ? "" : realDir) + "/" + pick.name;
  }
  if (!chosen.empty()) {
    mask = m;
    if (chosenDiskPath) *chosenDiskPath = chosenDisk;
  }
  finish();
}

void SelectFile(ScreenContext& ui, int width, int row, int col, const std::string& title,
                const std::string& extension, bool restore, bool check, bool mustExist, bool& exists,
                std::string& name, std::string* diskPath) {
  ToolkitState& tk = ui.tk;
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  const int cursorRow = tk.device->CursorRow(), cursorCol = tk.device->CursorCol();
  exists = false;
  std::string working = UpperCaseString(name);
  for (;;) {
    tk.device->SetCursorPosition(cursorRow, cursorCol);
    if (saved) MoveVideo(tk, *saved, tk.ScreenTarget, kScreenBytes);
    ReadText(ui, 76, width, row, col, title, false, 1, working);
    if (tk.Command != cmdEnter) break;

    std::string disk = DiskPathFor(working);
    bool accepted = false, done = false;
    const char last = working.empty() ? '\0' : working.back();
    if (working.empty() || IsDirectory(disk) || working.find_first_of("?*") != std::string::npos ||
        last == ':' || IsSeparator(last)) {
      std::string mask = working, chosen, pickedDisk;
      bool failed = false;
      PickFile(ui, true, true, mask, chosen, failed, &pickedDisk);
      // The picker names a file only when it ends with Enter: that name is
      // accepted as if typed.
      if (failed || tk.Command != cmdEnter || chosen.empty()) continue;
      working = mask + chosen;
      disk = pickedDisk;
      accepted = true;
    } else {
      if (NamePart(working).find('.') == std::string::npos && !extension.empty()) {
        working += "." + extension;
        disk = DiskPathFor(working);
      }
      accepted = true;
    }
    working = UpperCaseString(working);

    if (accepted && check) {
      const int code = OpenCode(disk);
      if (code == 0) {
        exists = true;
      } else if (code == platform::dosFileNotFound) {
        const int created = CreateTestCode(disk);
        if (created == platform::dosFileNotFound) {
          tk.MessageText = "Illegal filename!";
          ShowMessage(tk, msgNotice);
          accepted = false;
        } else if (created != 0) {
          ShowDosError(tk, created);
          accepted = false;
        }
      } else {
        ShowDosError(tk, code);
        accepted = false;
      }
      if (accepted) {
        if (!exists && mustExist) {
          ShowDosError(tk, platform::dosFileNotFound);
          continue;
        }
        done = true;
      }
    } else if (accepted) {
      done = true;
    }
    if (done) {
      name = working;
      if (diskPath) *diskPath = disk;
      tk.Command = cmdEnter;
      break;
    }
  }
  if (restore) RestoreScreen(tk, saved, false);
}

void SelectSourceFile(ScreenContext& ui, SelectedFiles& files, platform::TextReader& source, int mainChoice,
                      const std::string& extension, const std::string& prompt) {
  ToolkitState& tk = ui.tk;
  ShowStatusLine(tk, 1, prompt);
  const bool manual = mainChoice == 9;
  const std::string title = manual ? "FOLIOFRM.DOC LOCATION" : "Filename or Directory Mask";
  std::string name = manual ? "FOLIOFRM.DOC" : "*." + extension;
  ShowDialogHelp(ui, 38,
                 manual ? "Press <ESC> to return to main menu." : "Press <ENTER> to select, <ESC> to exit.");
  name = StartingName(name);
  // Without a manual here, the dialog offers the program's own copy, if
  // the box can hold its path.
  if (manual && !Exists(DiskPathFor(name)) && !files.manualCopy.empty()) {
    const std::string copy = ExpandPath(files.manualCopy);
    if (copy.size() <= 76) name = copy;
  }
  bool exists = false;
  std::string disk;
  SelectFile(ui, 40, 3, 3, title, extension, true, true, true, exists, name, &disk);
  if (tk.Command != cmdEnter) return;
  if (!source.Open(disk)) platform::RaiseIoError(errno, false, {6, 1}, disk);
  files.sourcePath = files.lastSourcePath = name;
  files.sourceDiskPath = disk;
  files.sourceName = platform::DosUpper(platform::DosBaseName(name));
}

void SelectOutputFile(ScreenContext& ui, SelectedFiles& files, const std::string& extension,
                      const std::string& prompt) {
  ToolkitState& tk = ui.tk;
  ClearScreen(tk);
  std::string base = NamePart(files.lastSourcePath);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  std::string name = StartingName(base + "." + extension);
  std::string disk;
  for (;;) {
    ShowStatusLine(tk, 1, prompt);
    ShowDialogHelp(ui, 37, "Press <ENTER> to select, <ESC> to exit.");
    bool exists = false;
    SelectFile(ui, 40, 3, 3, "Filename or Directory Mask", extension, false, false, false, exists, name,
               &disk);
    if (tk.Command != cmdEnter) return;
    if (name == files.sourcePath || SameFile(disk, files.sourceDiskPath)) {
      NoticeAt(tk, 27, 4, "You can't overwrite your source file!");
      continue;
    }
    struct stat st {};
    if (::stat(disk.c_str(), &st) == 0) {
      ClearArea(tk, 6, 6, 1, 80);
      // A long path keeps its tail, the file's own name, within the box.
      NoticeAt(tk, 27, 4, "Overwrite " + ShortenPath(name, 58) + "?", msgVerify);
      if (tk.MessageAnswer != 'Y') continue;
      // The file is written when the output is made; one that may not be
      // written is refused now, before any work is done for it.
      if (::access(disk.c_str(), W_OK) != 0) {
        tk.device->SetCursorPosition(4, 27);
        ShowDosError(tk, platform::DosCodeForErrno(errno, true));
        continue;
      }
      break;
    }
    if (CreateTestCode(disk) == 0) break;
    ClearArea(tk, 6, 6, 1, 80);
    NoticeAt(tk, 27, 4, "Invalid filename.  Try again.");
  }
  files.outputPath = name;
  files.outputDiskPath = disk;
  files.outputName = platform::DosUpper(platform::DosBaseName(name));
  tk.Command = cmdEnter;
}

} // namespace screens
