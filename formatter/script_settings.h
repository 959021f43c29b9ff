// The settings and state a formatting run works on.
//
// ScriptSettings holds what the dot commands of a script set; SplitState the
// column split's progress through the source; OutputSettings the options of
// one output and the run flags the drivers share. The main loop resets all of
// them before every run, so nothing of one script carries over to the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formatter/script_warnings.h"
#include "platform/text/text_width.h"

namespace formatter {

struct RevisedLines; // formatter/revision_diff.h

// A printed page is 80 columns wide; titles are centred on it.
inline constexpr int kPageColumns = 80;

struct ScriptSettings {
  // The encoding of the run's text (UTF-8 or code page 437), set as its
  // files are read; widths are counted in cells when it is UTF-8.
  platform::RunEncoding encoding;
  bool doubleSpacing = false;            // .DS
  bool audioDoubleSpacing = false;       // .SD
  int leftWidth = 30;                    // .CW: 20..40
  int rightWidth = 30;                   // 60 - leftWidth
  std::string printerStartCodes;         // .PR1, at most 80
  std::string printerEndCodes;           // .PR2, at most 80
  std::string heading;                   // .HE, .HD, at most 100
  std::array<std::string, 3> titleLines; // .TL1 - .TL3, at most 100 each
  int pageLength = 66;                   // .PL
  int linesPerPage = 58;                 // .NL, .PL
  bool numberFirstPage = false;          // .PN
  int firstPageNumber = 1;               // .PN: 1..999
  int sceneNumber = 0;                   // .SN; counted up by scene markers
  std::string leftHeading = "-VIDEO-";   // .LH, .SL
  std::string rightHeading = "-AUDIO-";  // .RH
};

// A file a chain led to, as a run records it: an output that reuses the
// run's work later must not replace it either.
struct ChainedFile {
  std::string name; // the chain name as the script gives it, upper-cased
  std::string path; // the file opened for it
};

struct SplitState {
  char currentColumn = ' '; // ' ' before the first switch, 'V' or 'A'
  char previousColumn = ' ';
  std::string pendingText; // unfinished last piece of the current paragraph
  // Lines written to each work file since the last balancing. They grow with
  // the length of a paragraph and must not wrap.
  std::int64_t leftCount = 0;
  std::int64_t rightCount = 0;
  bool blockStart = true;  // no text since the last paragraph break
  bool switchLine = false; // the current source line is a column switch
  bool headingMarkerWritten = false;
  bool spacingBalanced = true;
  bool descriptionPending = false; // scene sort: a scene opened on an AUDIO line
  std::string sourcePath;          // the file being read (changes with a chain)
  std::string sourceName;          // name and extension of the file first selected
  std::string outputPath;          // the file the output replaces, if known: no chain may lead to it
  // The files the chain led to, in the order read: an output made later
  // from the same work files may replace none of them.
  std::vector<ChainedFile> chainedFiles;
  // What the split found worth telling the writer; it changes no output.
  ScriptWarnings warnings;
};

// Where an output goes. The words the option screens show for it live on
// those screens.
enum class Destination { printer, screen, disk, pdf };

// A PDF is drawn from the bytes a printer would receive: both destinations
// get the printer form (page ends, underline overprints, codes, copies).
inline bool PrinterForm(Destination destination) {
  return destination == Destination::printer || destination == Destination::pdf;
}

struct OutputSettings {
  // The destination chosen on the option screen (two-column output and scene
  // sort), and the destination of the output being made: the prompter and
  // the printing of existing files set it when they open theirs. The
  // interactive drivers start at the printer; a run that sets nothing writes
  // what a disk file gets.
  Destination printTo = Destination::disk;
  int startPage = 1;
  int stopPage = 999; // 999 stands for the last page
  int copies = 1;
  bool pauseBetweenPages = false;
  std::string printerPort = "LPT1";
  // Two-column output: each scene's start and length in the margin under its
  // number, and the running time after the last line.
  bool timingMargin = false;
  // Two-column output: the source lines changed since an earlier version
  // (none: no marks), marked with "*" at the page's right edge, and the
  // revision's label at the end of the page heading.
  std::shared_ptr<const RevisedLines> revisedLines;
  std::string revisionLabel;
  // Interactive runs: the older script chosen for the marks (empty: none),
  // and the watermark behind every page of the run's PDF outputs.
  std::string revisedFrom;
  std::string watermark;

  // Scene-sort options; the scene sort's destination is printTo.
  int linesPerScene = 5; // 9999 stands for all lines
  bool separateGroupPages = false;
  int sortCopies = 1;

  // Run flags.
  // The printer port's pages become a PDF (a port mapped to a ".pdf" file,
  // or the print spooler): no pause for paper.
  bool printerIsPdf = false;
  // The interactive disk file is named "*.pdf": it is drawn as a PDF.
  bool diskIsPdf = false;
  bool abandonRequested = false;
  // The job was abandoned while the printer port took nothing: the port
  // gets nothing more of it.
  bool portAbandoned = false;
  bool anotherRun = false;
  bool screenFileReady = false;
  bool skipping = false;
  bool titleDoubleSpacing = false;
  bool sceneSortMode = false;
  bool prompterMode = false;
  std::uint64_t progressCount = 0; // lines processed; never wraps
  std::string outputName;          // name and extension of the disk output
  // The folder of the output file, "" when there is none: the work files go
  // there when the current directory cannot take them.
  std::string outputFolder;

  // The script's page geometry, kept aside while the scene sort composes
  // without page breaks.
  int savedPageLength = 66;
  int savedLinesPerPage = 58;
};

// A scene recorded by the split in scene-sort mode.
struct SceneEntry {
  int number = 0;
  std::string description; // the sort key: upper case, no underscores, at most 50
  std::int64_t firstRecord = 0;
  // How long the scene reads, in milliseconds, when the run was timed.
  std::optional<std::int64_t> length;
};

struct SceneTable {
  static constexpr int kMaxScenes = 500;
  std::vector<SceneEntry> entries; // at most kMaxScenes, in the order opened
  int sceneCount() const { return static_cast<int>(entries.size()); }
  void Clear() { entries.clear(); }
};

} // namespace formatter
