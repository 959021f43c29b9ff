#include "screens/file_selection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "formatter/source_chain.h"
#include "platform/system/dos_dir.h"
#include "platform/system/dos_path.h"
#include "platform/system/fatal_error.h"
#include "platform/text/text_width.h"
#include "screens/field_editor.h"
#include "screens/title_menu.h"
#include "toolkit/dos_errors.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

constexpr std::size_t kShownNameLength = 13;
// The row a question or notice about a typed output name is placed from:
// its box opens under the name box (rows 3 to 5), never across its frame.
constexpr int kBelowNameBox = 5;
// The column the notice of a file the script chains to is placed from: its
// longest text, a name of 12 characters, still fits the screen.
constexpr int kChainNoticeCol = 7;
// The longest name the name box takes: any path Linux can open.
constexpr std::size_t kMaxNameLength = PATH_MAX - 1;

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

// A starting name for the name box: the full path (the box scrolls for a
// long one), or the name as it is when even that is too long.
std::string StartingName(const std::string& name) {
  const std::string full = ExpandPath(name);
  return full.size() <= kMaxNameLength ? full : name;
}

// One entry of the picker's list.
struct Entry {
  std::string shown; // as listed: "\" after a directory, cut to 13
  std::string key;   // the whole name in capitals, for sorting
  std::string name;  // as on disk
  bool directory = false;
};

// A UTF-8 name is listed in its characters, cut between characters; any
// other name shows its bytes.
std::string ShownName(const std::string& name, bool directory) {
  const int room = static_cast<int>(kShownNameLength) - (directory ? 1 : 0);
  std::string shown = name;
  if (toolkit::TextColumns(shown) > room) shown = std::string(toolkit::CutToColumns(shown, room - 1)) + "~";
  return directory ? shown + "\\" : shown;
}

} // namespace

std::string ExpandPath(const std::string& typed) {
  return Absolute(typed, CurrentDirectory());
}

std::string ShortenPath(const std::string& path, int maximum) {
  const std::size_t m = static_cast<std::size_t>(std::max(maximum, 4));
  if (path.size() <= m) return path;
  std::string tail = path.substr(path.size() - m + 3);
  const std::size_t cut = tail.find_first_of("/\\", 1);
  if (cut != std::string::npos) tail.erase(0, cut);
  return "..." + tail;
}

namespace {

// Where the picker is: the mask as shown and the directory it lists on disk.
struct PickerPlace {
  std::string mask;      // absolute, ending in a name mask
  std::string directory; // on disk, without a trailing "/" unless it is "/"
};

std::string JoinDisk(const std::string& directory, const std::string& name) {
  return (directory == "/" ? "" : directory) + "/" + name;
}

// The place a typed mask names: made absolute against `cwd`; a mask ending
// in a separator lists every name, one ending in "*" or "?" without a dot
// every extension.
PickerPlace StartingPlace(const std::string& typed, const std::string& cwd) {
  PickerPlace place;
  const std::string absolute = Absolute(typed, cwd);
  place.directory = platform::ResolveDosPath(DirectoryPart(absolute));
  if (place.directory.empty()) place.directory = "/";
  if (place.directory.size() > 1 && place.directory.back() == '/') place.directory.pop_back();
  // The directory as it is on disk, the name mask as typed.
  place.mask = JoinDisk(place.directory, NamePart(absolute));
  if (!place.mask.empty() && place.mask.back() == '/') {
    place.mask += "*.*";
  } else {
    const std::string name = NamePart(place.mask);
    if (name.find('.') == std::string::npos && !name.empty() && (name.back() == '*' || name.back() == '?'))
      place.mask += ".*";
  }
  return place;
}

// The mask cut back to its directory, ending in "/".
void CutToDirectory(PickerPlace& place) {
  place.mask = DirectoryPart(place.mask);
}

// Into the directory `name` (as on disk) of the place cut back to its
// directory, or up one level for "..": the mask then lists every name.
void EnterDirectory(PickerPlace& place, const std::string& name) {
  if (name == "..") {
    // Up one level: the separator and the directory name before it go.
    if (place.mask.size() > 1) {
      place.mask.pop_back();
      place.mask = DirectoryPart(place.mask);
      if (place.mask.empty()) place.mask = "/";
    }
    const std::size_t cut = place.directory.find_last_of('/');
    place.directory = cut == std::string::npos || cut == 0 ? "/" : place.directory.substr(0, cut);
  } else {
    place.mask += name + "/";
    place.directory = JoinDisk(place.directory, name);
  }
  place.mask += "*.*";
}

// The entries of a place, sorted as listed.
struct Listing {
  std::vector<Entry> entries;
  int code = 0; // the DOS code of a failed search
};

Listing ListDirectory(const PickerPlace& place) {
  std::vector<platform::DirEntry> found;
  Listing listing;
  listing.code = platform::FindDosEntries(place.directory, NamePart(place.mask), found);
  for (const platform::DirEntry& e : found) {
    Entry entry;
    entry.name = e.name;
    entry.directory = e.directory;
    entry.key = platform::DosUpper(e.name) + (e.directory ? "\\" : "");
    entry.shown = ShownName(e.name, e.directory);
    listing.entries.push_back(std::move(entry));
  }
  // Names that differ only in case stand side by side, capitals first.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
  return listing;
}

// A mask that matched a single directory (not "..") names it: the picker
// lists it rather than showing the one entry.
bool NamesOneDirectory(const Listing& listing, const PickerPlace& place) {
  return listing.entries.size() == 1 && listing.entries[0].directory && listing.entries[0].name != ".." &&
         !place.mask.empty() && place.mask.back() != '.';
}

// Shows the list of a place and lets the user choose. Returns the entry
// under the bar when Command is cmdEnter.
const Entry* ChooseEntry(ScreenContext& ui, const PickerPlace& place, const Listing& listing) {
  ToolkitState& tk = ui.tk;
  std::vector<std::string> shown;
  for (const Entry& e : listing.entries)
    shown.push_back(e.shown);
  if (shown.empty()) shown.push_back("No Files");

  PickListSpec spec;
  spec.items = shown;
  spec.count = static_cast<int>(shown.size());
  spec.rows = 9;
  spec.cols = 4;
  spec.minCellWidth = kShownNameLength;
  spec.utf8Items = true;
  spec.hotMode = hotJump;
  spec.centred = true;
  spec.frameStyle = frameSingle;
  spec.frameAttr = tk.Palette[palPickerFrame];
  spec.textAttr = tk.Palette[palPickerText];
  spec.barAttr = tk.Palette[palPickerBar];
  const std::string top = ShortenPath(place.mask, 50);
  spec.topTitle = top;
  spec.bottomTitle = "To highlight file, press first letter of name.";
  spec.topTitleAttr = spec.bottomTitleAttr = tk.Palette[palPickerTitle];
  spec.moreMarks = true;
  if (ui.help) spec.help = [&ui] { ui.help(HelpPlace::picker); };
  // A name cut short in the list ("zz-a-very-lo~") is told whole on the
  // status line.
  spec.onBar = [&](int item) {
    if (listing.entries.empty()) return;
    const Entry& e = listing.entries[static_cast<std::size_t>(item - 1)];
    std::string name = e.name + (e.directory ? "\\" : "");
    if (TextColumns(name) > platform::kScreenCols - 2) name = std::string(CutToColumns(name, platform::kScreenCols - 3)) + "~";
    ShowStatusLine(tk, platform::kScreenRows, " " + name);
  };
  int boxRow = 0, boxCol = 0, pageTop = 0, sel = 1;
  PickList(tk, spec, boxRow, boxCol, pageTop, sel);
  if (listing.entries.empty() && tk.Command == cmdEnter) tk.Command = cmdExit;
  if (tk.Command != cmdEnter) return nullptr;
  return &listing.entries[static_cast<std::size_t>(sel - 1)];
}

} // namespace

PickedFile PickFile(ScreenContext& ui, const std::string& mask, PickOptions options) {
  ToolkitState& tk = ui.tk;
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  const std::uint16_t shape = tk.CursorShape;
  SetCursorShape(tk, kHiddenCursor);
  PickedFile picked;
  auto finish = [&] {
    SetCursorShape(tk, shape);
    if (options.restore) RestoreScreen(tk, saved, true);
    return picked;
  };

  const std::string cwd = CurrentDirectory();
  if (cwd.empty()) {
    ShowDosError(tk, platform::DosCodeForErrno(errno, false));
    picked.failed = true;
    return finish();
  }
  PickerPlace place = StartingPlace(mask, cwd);
  for (;;) {
    const Listing listing = ListDirectory(place);
    if (listing.code != 0) {
      ShowDosError(tk, listing.code);
      picked.failed = true;
      return finish();
    }
    if (NamesOneDirectory(listing, place)) {
      place.directory = JoinDisk(place.directory, listing.entries[0].name);
      place.mask = DirectoryPart(place.mask) + listing.entries[0].name + "/*.*";
      continue;
    }
    const Entry* pick = ChooseEntry(ui, place, listing);
    if (pick == nullptr) break;
    if (pick->directory || options.singleChoice) CutToDirectory(place);
    if (pick->directory) {
      EnterDirectory(place, pick->name);
      continue;
    }
    picked.name = pick->name;
    picked.mask = place.mask;
    picked.diskPath = JoinDisk(place.directory, pick->name);
    break;
  }
  return finish();
}

namespace {

// Looks for the file a checked name stands for, and whether it could be
// created. Shows why a name is refused.
enum class NameCheck { found, missing, refused };

NameCheck CheckName(ToolkitState& tk, const std::string& disk) {
  const int code = OpenCode(disk);
  if (code == 0) return NameCheck::found;
  if (code != platform::dosFileNotFound) {
    ShowDosError(tk, code);
    return NameCheck::refused;
  }
  const int created = CreateTestCode(disk);
  if (created == platform::dosFileNotFound) {
    tk.MessageText = "Illegal filename!";
    ShowMessage(tk, msgNotice);
    return NameCheck::refused;
  }
  if (created != 0) {
    ShowDosError(tk, created);
    return NameCheck::refused;
  }
  return NameCheck::missing;
}

// A name the picker must list: empty, a directory, a mask, a drive or a
// path ending in a separator.
bool NeedsPicker(const std::string& working, const std::string& disk) {
  const char last = working.empty() ? '\0' : working.back();
  return working.empty() || IsDirectory(disk) || working.find_first_of("?*") != std::string::npos ||
         last == ':' || IsSeparator(last);
}

// A name whose file exists in another case takes the file's own name from
// the disk, so that "nature" typed finds and shows NATURE.ASC; the
// directories stay as typed.
std::string AsOnDisk(const std::string& working, const std::string& disk) {
  const std::string typed = NamePart(working), found = NamePart(disk);
  if (typed == found || !platform::SameDosName(typed, found) || !Exists(disk)) return working;
  return DirectoryPart(working) + found;
}

} // namespace

namespace {

// The file named in the box, opened in the user's editor: a mask or a
// directory has no file to open, and only rings the bell.
void EditNamed(ScreenContext& ui, const std::string& typed, const FileDialog& dialog) {
  std::string name = platform::IsAscii(typed) || IsUtf8Text(typed) ? typed : platform::Cp437ToUtf8(typed);
  std::string disk = DiskPathFor(name);
  if (name.empty() || NeedsPicker(name, disk)) {
    Beep(ui.tk);
    return;
  }
  if (NamePart(name).find('.') == std::string::npos && !dialog.extension.empty())
    disk = DiskPathFor(name + "." + platform::ExtensionInCaseOf(NamePart(name), dialog.extension));
  ui.edit(disk);
}

} // namespace

FileChoice SelectFile(ScreenContext& ui, const std::string& name, const FileDialog& dialog) {
  ToolkitState& tk = ui.tk;
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  const int cursorRow = tk.device->CursorRow(), cursorCol = tk.device->CursorCol();
  FileChoice choice{.name = name};
  std::string working = name;
  for (;;) {
    tk.device->SetCursorPosition(cursorRow, cursorCol);
    RestoreScreen(tk, saved, false);
    // The box edits a UTF-8 name by character and any other name by byte,
    // in its code-page-437 characters; a name left as it was keeps its
    // bytes, an edited one is stored in UTF-8 like the names of today's
    // systems (and still finds a file named in code page 437).
    std::string edited = working;
    // F1 opens the manual at the dialog's section ("?" is a wildcard here);
    // F8 the named file in the user's editor.
    TextBoxKeys keys;
    if (ui.help) keys.help = [&ui] { ui.help(HelpPlace::fileBox); };
    if (ui.edit && dialog.editable) keys.edit = [&](const std::string& typed) { EditNamed(ui, typed, dialog); };
    ReadText(ui, kMaxNameLength, dialog.width, dialog.row, dialog.col, dialog.title, false, 1, edited, true,
             keys);
    if (tk.Command != cmdEnter) break;
    if (edited != working)
      working = platform::IsAscii(edited) || IsUtf8Text(edited) ? edited : platform::Cp437ToUtf8(edited);

    std::string disk = DiskPathFor(working);
    if (NeedsPicker(working, disk)) {
      const PickedFile picked = PickFile(ui, working);
      if (picked.failed || tk.Command == cmdExit || picked.name.empty()) continue;
      working = picked.mask + picked.name;
      disk = picked.diskPath;
    } else if (NamePart(working).find('.') == std::string::npos && !dialog.extension.empty()) {
      working += "." + platform::ExtensionInCaseOf(NamePart(working), dialog.extension);
      disk = DiskPathFor(working);
    }
    working = AsOnDisk(working, disk);

    bool exists = false;
    if (dialog.check) {
      const NameCheck found = CheckName(tk, disk);
      if (found == NameCheck::refused) continue;
      exists = found == NameCheck::found;
      if (!exists && dialog.mustExist) {
        ShowDosError(tk, platform::dosFileNotFound);
        continue;
      }
    }
    choice = {.exists = exists, .name = working, .diskPath = disk};
    tk.Command = cmdEnter;
    break;
  }
  if (dialog.restore) RestoreScreen(tk, saved, false);
  return choice;
}

void SelectSourceFile(ScreenContext& ui, SelectedFiles& files, platform::TextReader& source, int mainChoice,
                      const std::string& extension, const std::string& prompt) {
  ToolkitState& tk = ui.tk;
  ShowStatusLine(tk, 1, prompt);
  const bool manual = mainChoice == choicePrintManual;
  // A script, or a text file to print, may be mended before it is used.
  const bool editable = !manual && extension == "ASC";
  const std::string title = manual ? "FOLIOFRM.DOC LOCATION" : "Filename or Directory Mask";
  std::string name = manual ? "FOLIOFRM.DOC" : "*." + extension;
  // "F1 help" and "F8 edit" stand before the dialog's own help text, which
  // keeps its column.
  ShowDialogHelp(ui, 20,
                 std::string(ui.edit && editable ? "F8 edit  " : "         ") +
                     (ui.help ? "F1 help  " : "         ") +
                     (manual ? "Press <ESC> to return to main menu." : "Press <ENTER> to select, <ESC> to exit."));
  name = StartingName(name);
  // Without a manual here, the dialog offers the program's own copy, if
  // the box can hold its path.
  if (manual && !Exists(DiskPathFor(name)) && !files.manualCopy.empty()) {
    const std::string copy = ExpandPath(files.manualCopy);
    if (copy.size() <= kMaxNameLength) name = copy;
  }
  const FileChoice choice = SelectFile(ui, name, {.title = title, .extension = extension, .editable = editable});
  if (tk.Command != cmdEnter) return;
  if (!source.Open(choice.diskPath))
    platform::RaiseIoError(errno, false, platform::place::openSource, choice.diskPath);
  files.sourcePath = files.lastSourcePath = choice.name;
  files.sourceDiskPath = choice.diskPath;
  files.sourceName = platform::DosBaseName(choice.name);
}

void SelectOutputFile(ScreenContext& ui, SelectedFiles& files, const std::string& extension,
                      const std::string& prompt, const std::vector<formatter::ChainedFile>& chained) {
  ToolkitState& tk = ui.tk;
  ClearScreen(tk);
  std::string name = StartingName(platform::WithExtension(files.lastSourcePath, extension));
  std::string disk;
  for (;;) {
    ShowStatusLine(tk, 1, prompt);
    ShowDialogHelp(ui, 28, std::string(ui.help ? "F1 help  " : "         ") + "Press <ENTER> to select, <ESC> to exit.");
    const FileChoice choice =
        SelectFile(ui, name, {.extension = extension, .restore = false, .check = false, .mustExist = false});
    if (tk.Command != cmdEnter) return;
    name = choice.name;
    disk = choice.diskPath;
    if (name == files.sourcePath || SameFile(disk, files.sourceDiskPath)) {
      NoticeAt(tk, 27, kBelowNameBox, "You can't overwrite your source file!");
      continue;
    }
    if (const formatter::ChainedFile* part = formatter::FindChainedFile(chained, disk)) {
      NoticeAt(tk, kChainNoticeCol, kBelowNameBox, formatter::ChainsToOutputNotice(part->name));
      continue;
    }
    struct stat st {};
    if (::stat(disk.c_str(), &st) == 0) {
      ClearArea(tk, 6, 6, 1, platform::kScreenCols);
      // A long path keeps its tail, the file's own name, within the box.
      NoticeAt(tk, 27, kBelowNameBox, "Overwrite " + ShortenPath(name, 58) + "?", msgVerify);
      if (tk.MessageAnswer != 'Y') continue;
      // The file is written when the output is made; one that may not be
      // written is refused now, before any work is done for it.
      if (::access(disk.c_str(), W_OK) != 0) {
        tk.device->SetCursorPosition(kBelowNameBox, 27);
        ShowDosError(tk, platform::DosCodeForErrno(errno, true));
        continue;
      }
      break;
    }
    if (CreateTestCode(disk) == 0) break;
    ClearArea(tk, 6, 6, 1, platform::kScreenCols);
    NoticeAt(tk, 27, kBelowNameBox, "Invalid filename.  Try again.");
  }
  files.outputPath = name;
  files.outputDiskPath = disk;
  files.outputName = platform::DosBaseName(name);
  tk.Command = cmdEnter;
}

} // namespace screens
