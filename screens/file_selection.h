// File selection: every file the user names goes through one dialog, a
// "Filename or Directory Mask" box in which a path is typed or edited, backed
// by a file picker that lists a directory and lets the user walk through
// directories and choose a file.
//
// Paths are typed as on DOS or as on Linux: "\" and "/" both separate
// directories, a drive prefix such as "C:" names the current file system.
// Names are shown as they are on disk, so "nature.asc" and "NATURE.ASC" in
// one directory are two entries. A typed name matches without regard to
// case where only one file matches; where several differ only in case, the
// exact name wins. The picker lists directories with a "\" after their
// names and "..\" for the directory above. Beside each name the dialog keeps
// the path of the file on disk, so that a name cut short in the picker
// always opens the file that was chosen.
#pragma once

#include <string>
#include <vector>

#include "formatter/script_settings.h"

#include "platform/text/text_file.h"
#include "screens/screen_context.h"

namespace screens {

// The files of the current run.
struct SelectedFiles {
  std::string sourcePath;     // the script as the dialog holds it, for the current run
  std::string sourceDiskPath; // the same file on disk
  std::string lastSourcePath; // kept from run to run: gives the default output name
  std::string sourceName;     // name and extension of sourcePath
  std::string outputPath;     // the output file as the dialog holds it
  std::string outputDiskPath; // where it is to be written on disk
  std::string outputName;     // name and extension of outputPath
  // The running program's own copy of the manual: where the manual's dialog
  // starts when the current directory has no FOLIOFRM.DOC (empty: none).
  std::string manualCopy;
};

// Chooses the file a function reads (mask "*." + extension; with mainChoice
// choicePrintManual the manual, FOLIOFRM.DOC in the current directory or else
// files.manualCopy), checks that it exists and opens it into
// `source`. Command is cmdEnter when a file was chosen and opened, otherwise
// the command that ended the dialog (cmdExit for Esc). A file that exists
// but cannot be opened is a fatal error.
void SelectSourceFile(ScreenContext& ui, SelectedFiles& files, platform::TextReader& source, int mainChoice,
                      const std::string& extension, const std::string& prompt);

// Chooses the file a disk output is written to: never the source itself nor
// a file of `chained` (those the source chains to, as far as they are
// known), an existing file only after "Overwrite ...?" is answered Y and only if it may
// be written, a new one only if it can be created. The file is not created
// here: the caller writes it (outputDiskPath). Command is cmdEnter when a
// file was chosen.
void SelectOutputFile(ScreenContext& ui, SelectedFiles& files, const std::string& extension,
                      const std::string& prompt, const std::vector<formatter::ChainedFile>& chained = {});

// How the dialog is shown and what it checks. A name without an extension
// gets "." + extension.
struct FileDialog {
  int width = 40; // the name box at least this wide
  int row = 3, col = 3;
  std::string title = "Filename or Directory Mask";
  std::string extension{};
  bool restore = true;   // put back the screen the dialog covered
  bool check = true;     // look for the file (FileChoice::exists)
  bool mustExist = true; // with check: a missing file is refused
  bool editable = false;  // F8 opens the named file in the user's editor (a script)
};

// What the dialog ended with. Unless Command is cmdEnter, `name` is the name
// the dialog started with and nothing else is set.
struct FileChoice {
  bool exists = false;
  std::string name{};     // the chosen name, as the dialog holds it
  std::string diskPath{}; // the same file on disk
};

// The dialog itself: the name box, starting on `name`, and the picker for
// masks and directories.
FileChoice SelectFile(ScreenContext& ui, const std::string& name, const FileDialog& dialog);

struct PickOptions {
  bool singleChoice = true; // end at the first file chosen, the mask cut back to its directory
  bool restore = true;      // put back the screen the picker covered
};

// What the picker ended with. `name` is empty when no file was chosen.
struct PickedFile {
  bool failed = false;  // a directory could not be listed (the error was shown)
  std::string name;     // the chosen file's name
  std::string mask;     // with single choice, the chosen file's directory, ending in "/"
  std::string diskPath; // the chosen file on disk
};

// The picker on `mask` (a name with "*" and "?", a directory, or empty for
// the current directory). Command is cmdEnter when a file was chosen.
PickedFile PickFile(ScreenContext& ui, const std::string& mask, PickOptions options = {});

// The path itself if it has at most `maximum` characters, else "..." and its
// tail, starting at a directory separator where one is left.
std::string ShortenPath(const std::string& path, int maximum);

// `typed` as a full path: the current directory in front of a relative
// path, "/" between directories, "." and ".." worked out.
std::string ExpandPath(const std::string& typed);

} // namespace screens
