#include "shell/batch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "formatter/two_column_job.h"
#include "platform/dos_path.h"
#include "platform/fatal_error.h"
#include "platform/temp_files.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"
#include "platform/text_width.h"
#include "printing/print_existing.h"
#include "prompter/live_script.h"
#include "prompter/prompter_run.h"
#include "scenesort/scene_listing.h"
#include "screens/live_prompter.h"
#include "shell/batch_options.h"
#include "shell/batch_output.h"
#include "shell/script_check.h"
#include "shell/start_messages.h"

namespace shell {

namespace {

constexpr const char* kProgram = "folioframe";

void Say(const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
}

// Notices of a batch run go to standard error in the program's own words.
class BatchEvents : public formatter::RunEvents {
public:
  void Notice(formatter::NoticeKind, const std::string& message) override { Say(message); }
  void PageLengthWarning(int linesPerPage, int pageLength) override {
    Say("You're currently set for " + std::to_string(linesPerPage) + " lines per page and a page length of " +
        std::to_string(pageLength) +
        " lines. The page must be at least 8 lines longer than the number of lines per page. "
        "You'll have to change either or both of your .NL and .PL lines.");
  }
};

void PrintWarnings(const formatter::ScriptWarnings& warnings, std::ostream& out, bool withNotices) {
  for (const std::string& line : formatter::WarningLines(warnings, withNotices))
    out << line << '\n';
}

// The script's warnings go to standard error once the run is over, however
// it ends, unless -q; what a notice of the run has said is not said again.
class WarningsAtEnd {
public:
  WarningsAtEnd(formatter::ScriptWarnings& warnings, const BatchOptions& options)
      : warnings_(warnings), quiet_(options.quiet) {
    SetWarningPaper(warnings, options.paper);
  }
  ~WarningsAtEnd() {
    if (!quiet_) PrintWarnings(warnings_, std::cerr, false);
  }
  WarningsAtEnd(const WarningsAtEnd&) = delete;
  WarningsAtEnd& operator=(const WarningsAtEnd&) = delete;

private:
  const formatter::ScriptWarnings& warnings_;
  bool quiet_;
};

extern "C" void OnTerminationSignal(int signal) {
  platform::UnlinkTempFilesSignalSafe();
  ::_exit(128 + signal);
}

// A crash removes the work files too, then ends as the signal would have
// ended the program (the handler is reset before it runs).
extern "C" void OnCrashSignal(int signal) {
  platform::UnlinkTempFilesSignalSafe();
  ::raise(signal);
}

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    ::sigaction(signal, &action, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
    ::sigaction(signal, &crash, nullptr);
}

std::string DefaultOutputName(const std::string& source, const std::string& extension) {
  return platform::WithExtension(source, extension);
}

// How a batch output ended.
enum class BatchEnd {
  complete,
  endedBeforeStart, // the text ended before the start page or scene: nothing was printed
  failed,           // a notice or a warning said why
};

// Keeps a complete output in place of the file it is for, and discards any
// other; `endedBeforeStart` tells what ended before the start. Returns the
// exit status.
int FinishOutput(BatchOutput& target, BatchEnd end, const char* endedBeforeStart) {
  if (end == BatchEnd::endedBeforeStart) Say(std::string(endedBeforeStart) + std::string(kNothingPrinted));
  if (end != BatchEnd::complete) {
    target.Discard();
    return 1;
  }
  target.Commit();
  if (target.Pdf() != nullptr && target.Pdf()->MissingGlyphs() > 0) Say(kMissingGlyphsNotice);
  return 0;
}

template <typename Result> BatchEnd EndOf(Result result, Result endedBeforeStart) {
  if (result == Result::done) return BatchEnd::complete;
  return result == endedBeforeStart ? BatchEnd::endedBeforeStart : BatchEnd::failed;
}

// Whether the run draws its output as a PDF: with --pdf, or for an OUTPUT
// whose name ends in ".pdf".
bool MakesPdf(const BatchOptions& options) {
  return options.pdf || (options.outputGiven && NamesPdf(options.output));
}

// A batch run writes the bytes of a disk output, or with --printer those of
// the printer port, or with --pdf those drawn as a PDF.
formatter::Destination BatchDestination(const BatchOptions& options) {
  if (MakesPdf(options)) return formatter::Destination::pdf;
  return options.printer ? formatter::Destination::printer : formatter::Destination::disk;
}

std::string SourceTitle(const BatchOptions& options) {
  return platform::DosUpper(platform::DosBaseName(options.source));
}

// The output drawn as a PDF when the run makes one, titled with the source's
// name; with `script`, on the grid of its page length and titled with its
// heading, as they stand once the output has begun.
void DrawAsPdfIfAsked(BatchOutput& target, const BatchOptions& options,
                      const formatter::ScriptSettings* script) {
  if (!MakesPdf(options)) return;
  pdf::PdfSettings settings;
  settings.paper = options.paper;
  settings.title = SourceTitle(options);
  target.DrawAsPdf(settings);
  if (script == nullptr) return;
  pdf::PdfDocument& writer = *target.Pdf();
  writer.BeforeFirstRow([&writer, script, title = settings.title] {
    writer.SetGridLines(script->pageLength);
    writer.SetEncoding(script->encoding.Utf8() ? pdf::TextEncoding::utf8 : pdf::TextEncoding::cp437);
    writer.SetTitle(PdfTitle(script->heading, title));
  });
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Where a batch run reads and writes: `source` is opened on the SOURCE, and
// the OUTPUT is by default the source's name with `extension` (or "PDF"), or
// without an extension standard output, save for a PDF.
struct BatchPaths {
  int status = 0;     // 0, or the exit status when the source cannot be read or the output would replace it
  std::string source; // the SOURCE as the file system names it
  std::string output; // "-" for standard output
};

BatchPaths ResolvePaths(const BatchOptions& options, const char* extension, platform::TextReader& source) {
  BatchPaths paths;
  paths.source = platform::ResolveDosPath(options.source);
  if (!source.Open(paths.source)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    paths.status = 1;
    return paths;
  }
  const char* defaultExtension = options.pdf ? kPdfExtension : extension;
  paths.output =
      options.outputGiven ? (options.output == "-" ? "-" : platform::ResolveDosPath(options.output))
      : defaultExtension  ? platform::ResolveDosPath(DefaultOutputName(options.source, defaultExtension))
                          : "-";
  if (paths.output != "-" && SameFile(paths.output, paths.source)) {
    Say("You can't overwrite your source file!");
    paths.status = 2;
  }
  return paths;
}

// Whether the pages asked for end before they start; says so.
bool StopsBeforeStart(const formatter::OutputSettings& output) {
  if (output.stopPage >= output.startPage) return false;
  Say(formatter::kStopBeforeStart);
  return true;
}

// Opens the output of a batch run, drawn as a PDF when the run makes one (see
// DrawAsPdfIfAsked); false after the message why it cannot be opened.
bool OpenTarget(BatchOutput& target, const std::string& outputPath, const BatchOptions& options,
                const formatter::ScriptSettings* script = nullptr) {
  if (!target.Open(outputPath)) {
    Say("can't create " + outputPath + ": " + std::strerror(errno));
    return false;
  }
  target.Writer().SetPrinter(false);
  target.Writer().SetPlace({1, 20});
  DrawAsPdfIfAsked(target, options, script);
  return true;
}

// Reads the script at `path` (the SOURCE as the file system names it) for
// its warnings alone. False when it cannot be opened.
bool CheckSource(const BatchOptions& options, const std::string& path, formatter::SplitState& split) {
  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  return CheckScriptSource(path, options.paper, split);
}

int RunTwoColumn(const BatchOptions& options) {
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  BatchEvents events;
  formatter::TwoColumnJob job(settings, split, output, scenes, events);
  const WarningsAtEnd warnings(split.warnings, options);

  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, "TWO", source);
  if (paths.status != 0) return paths.status;

  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  split.blockStart = true;
  split.headingMarkerWritten = false;
  output.printTo = BatchDestination(options);
  output.copies = options.copies;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  output.titleDoubleSpacing = true;
  if (StopsBeforeStart(output)) return 1;
  output.skipping = output.startPage != 1;

  auto fromFirstPage = [](const formatter::ScriptSettings& script, formatter::OutputSettings& out) {
    if (out.startPage < script.firstPageNumber) out.startPage = script.firstPageNumber;
  };
  BatchOutput target;
  formatter::ComposeResult result = formatter::ComposeResult::done;
  const bool opened = !MakesPdf(options); // a PDF takes its title from the script
  if (opened) {
    if (!OpenTarget(target, paths.output, options)) return 1;
    output.outputName = target.Name();
  }
  if (opened && target.Writer().CanRestart()) {
    // A file is written while the script is still being split.
    const formatter::TwoColumnJob::Overlapped run =
        job.SplitAndCompose(source, target.Writer(), fromFirstPage);
    if (run.split == formatter::SplitResult::abandoned) return 1;
    result = run.compose;
  } else {
    if (job.Split(source) == formatter::SplitResult::abandoned) return 1;
    fromFirstPage(settings, output);
    if (!opened) {
      if (!OpenTarget(target, paths.output, options, &settings)) return 1;
      output.outputName = target.Name();
    }
    result = job.Compose(target.Writer());
  }
  return FinishOutput(target, EndOf(result, formatter::ComposeResult::endedBeforeStartPage),
                      kScriptEndsBeforeStartPage.data());
}

int RunPrompter(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, "PRM", source);
  if (paths.status != 0) return paths.status;
  formatter::ScriptSettings script;
  prompter::PrompterSettings settings;
  prompter::PrompterHeader header;
  BatchEvents events;
  settings.printTo = BatchDestination(options);
  settings.copies = options.copies;
  settings.startScene = options.startScene;
  settings.stopScene = options.stopScene;
  settings.columnPosition = options.position;
  settings.columnWidth = options.width;
  settings.lineSpacing = options.spacing;
  settings.acrossPerfs = options.acrossPerfs;

  // The prompter reads the script in passes of its own: a check pass finds
  // what the split would warn of.
  formatter::SplitState checked;
  const WarningsAtEnd warnings(checked.warnings, options);
  if (!options.quiet) CheckSource(options, paths.source, checked);

  BatchOutput target;
  if (!OpenTarget(target, paths.output, options, &script)) return 1;
  prompter::PrompterContext context{script, settings, header, target.Name(), events};
  const prompter::PrompterResult result = prompter::RunPrompterOutput(context, paths.source, target.Writer());
  return FinishOutput(target, EndOf(result, prompter::PrompterResult::startSceneNotReached),
                      kScriptEndsBeforeStartScene.data());
}

int RunSceneSort(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, "SRT", source);
  if (paths.status != 0) return paths.status;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  BatchEvents events;
  output.printTo = BatchDestination(options);
  output.sortCopies = options.copies;
  output.linesPerScene = options.linesPerScene;
  output.separateGroupPages = options.groupPages;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  if (StopsBeforeStart(output)) return 1;

  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  const WarningsAtEnd warnings(split.warnings, options);
  scenesort::SceneSortData data; // deletes every temporary file of the sort on the way out
  scenesort::PrepareContext prepare{settings, split, output, events};
  if (scenesort::PrepareSceneSort(prepare, source, data) != scenesort::PrepareResult::completed) return 1;

  BatchOutput target;
  if (!OpenTarget(target, paths.output, options, &settings)) return 1;
  output.outputName = target.Name();
  scenesort::ListingContext listing{settings, output, events};
  const scenesort::ListingResult result = scenesort::RunSceneSortOutput(listing, data, target.Writer());
  return FinishOutput(target, EndOf(result, scenesort::ListingResult::endedBeforeStartPage),
                      kSortListEndsBeforeStartPage.data());
}

// --check: the script's warnings on standard output, nothing written.
// Exit status 0 when there is none, 1 when there are (or the script cannot
// be read).
int RunCheck(const BatchOptions& options) {
  formatter::SplitState split;
  if (!CheckSource(options, platform::ResolveDosPath(options.source), split)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  PrintWarnings(split.warnings, std::cout, true);
  std::cout.flush();
  return split.warnings.Empty() ? 0 : 1;
}

// The bytes the printer port receives when the interactive program prints an
// existing file: a plain text file in a page layout of its own, or with
// --formatted a file that has its pages. The page headers carry the file's
// name as given, in capitals, as the interactive program prints it.
int RunPrintFile(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, nullptr, source);
  if (paths.status != 0) return paths.status;
  const std::string fullName = platform::DosUpper(options.source);
  BatchOutput target;
  if (!OpenTarget(target, paths.output, options)) return 1;
  // An existing file is printed as it is, in the encoding of its bytes.
  if (target.Pdf() != nullptr && platform::ClassifyFile(paths.source) == platform::TextEncoding::utf8)
    target.Pdf()->SetEncoding(pdf::TextEncoding::utf8);
  printing::PrintExistingSettings settings;
  settings.copies = options.copies;
  std::uint64_t lines = 0;
  printing::PrintExistingFile(options.formatted ? printing::PrintKind::formatted : printing::PrintKind::ascii,
                              source, fullName, settings, target.Writer(), formatter::SilentEvents(), lines);
  return FinishOutput(target, BatchEnd::complete, "");
}

// The live prompter on the terminal the program runs in. Nothing is written
// but the screen; the terminal is restored at every end, signals included.
int RunLive(const BatchOptions& options) {
  const std::string sourcePath = platform::ResolveDosPath(options.source);
  if (::access(sourcePath.c_str(), R_OK) != 0) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  if (const char* term = std::getenv("TERM"); !platform::TerminalAddressesCursor(term)) {
    Say("the terminal (TERM=" + std::string(term ? term : "") +
        ") cannot place the cursor, and the live prompter needs one that can");
    return 1;
  }
  // Told once the terminal is back, as standard error cannot be seen before.
  formatter::SplitState checked;
  const WarningsAtEnd warnings(checked.warnings, options);
  if (!options.quiet) CheckSource(options, sourcePath, checked);
  prompter::LiveSource source;
  source.lineSpacing = options.spacing;
  BatchEvents events;
  if (!source.Load(sourcePath, events)) return 1;
  // A start scene the script never reaches is told before the screen is
  // touched, as the prompter output tells it (any width has the same scenes).
  if (options.startScene > 1 || options.durationSeconds > 0) {
    prompter::LiveScript script(source, 60);
    std::optional<std::size_t> startLine;
    if (options.startScene > 1) {
      startLine = script.SceneFrom(options.startScene);
      if (!startLine) {
        Say("The script ends before the start scene.");
        return 1;
      }
    }
    // A time the pace limits cannot keep is said before the screen is used,
    // and again on its bottom line.
    if (options.durationSeconds > 0) {
      const double from = startLine ? script.PositionOfLine(*startLine) : 0.0;
      const prompter::DurationPace pace = prompter::PaceForDuration(
          static_cast<double>(script.TotalWords()) - from, options.durationSeconds);
      if (pace.held) Say(prompter::PaceHeldNotice(options.durationSeconds, pace));
    }
  }
  platform::Terminal term;
  if (!term.Open(platform::TerminalInfoFromEnvironment())) {
    Say(std::string("cannot use the terminal (") + std::strerror(errno) + "); the live prompter needs one");
    return 1;
  }
  screens::LivePrompterOptions live;
  live.wordsPerMinute = options.speed;
  live.durationSeconds = options.durationSeconds;
  live.startScene = options.startScene > 1 ? options.startScene : 0;
  screens::RunLivePrompter(term, source, live, [](int signo) { platform::EmergencyExit(signo); });
  term.Restore();
  return 0;
}

void PrintHelp() {
  std::cout << "Usage: folioframe [C|M]\n"
               "       folioframe --two-column SOURCE [-o OUTPUT] [--printer] [--copies N]\n"
               "                  [--start-page N] [--stop-page N]\n"
               "       folioframe --prompter SOURCE [-o OUTPUT] [--printer] [--copies N]\n"
               "                  [--start-scene N] [--stop-scene N] [--position centered|left|right]\n"
               "                  [--width N] [--spacing single|double|triple] [--across-perfs yes|no]\n"
               "       folioframe --scene-sort SOURCE [-o OUTPUT] [--printer] [--copies N]\n"
               "                  [--lines N|all] [--group-pages yes|no] [--start-page N] [--stop-page N]\n"
               "       folioframe --print-file FILE [--formatted] [--copies N] [-o OUTPUT]\n"
               "  each also with [--pdf] [--paper letter|a4]\n"
               "       folioframe --prompt SOURCE [--spacing single|double|triple] [--start-scene N]\n"
               "                  [--speed WPM | --duration MM:SS]\n"
               "       folioframe --check SOURCE [--paper letter|a4]\n"
               "\n"
               "Without arguments, folioframe starts the interactive program; the single\n"
               "argument C or M chooses the colour or monochrome display and skips the\n"
               "display test. Any other command line is the batch mode, where options and\n"
               "SOURCE may stand in any order and an option's value may also be given as\n"
               "--option=VALUE (--two-column=SOURCE names the source).\n"
               "\n"
               "Batch mode formats SOURCE and writes the bytes a disk output would get:\n"
               "  --two-column SOURCE  a two-column AV script (default OUTPUT: NAME.TWO)\n"
               "  --prompter SOURCE    the AUDIO text as a teleprompter column (NAME.PRM)\n"
               "  --scene-sort SOURCE  the scenes sorted by their first VIDEO line (NAME.SRT)\n"
               "  --print-file FILE    the bytes the printer receives when FILE is printed as\n"
               "                       it is: a text file with a header and 58 lines a page,\n"
               "                       or with --formatted an output file or the manual, 60\n"
               "                       lines a sheet (default OUTPUT: standard output)\n"
               "  -o, --output OUTPUT  the file to write; - is standard output. An existing\n"
               "                       file is replaced only once the new output is complete.\n"
               "  --printer            the bytes a printer port would receive instead\n"
               "                       (form feeds, underline overprints, printer codes)\n"
               "  --pdf                the pages the printer would print, drawn as a PDF\n"
               "                       (default OUTPUT: NAME.PDF); so is an OUTPUT whose name\n"
               "                       ends in .pdf\n"
               "  --paper letter|a4    the PDF's paper (default: the locale's, else letter)\n"
               "  --copies N           copies for the printer or the PDF (1-999)\n"
               "Two-column output and scene sort:\n"
               "  --start-page N       first page to print (default: the first page)\n"
               "  --stop-page N        last page to print (999: the last page)\n"
               "Prompter output:\n"
               "  --start-scene N      first scene to print (default: the first scene)\n"
               "  --stop-scene N       last scene to print (9999: the last scene)\n"
               "  --position WHERE     the column centered (default), left or right\n"
               "  --width N            column width, 15-60 characters (default 24)\n"
               "  --spacing HOW        single, double (default) or triple line spacing\n"
               "  --across-perfs yes|no  yes (default): no page breaks; no: pages with headers\n"
               "Scene sort:\n"
               "  --lines N|all        lines printed of each scene, 1-9999 or all (default 5)\n"
               "  --group-pages yes|no   scenes of one description on pages of their own\n"
               "                       (default no)\n"
               "\n"
               "The live prompter, --prompt SOURCE, scrolls the prompter text over the whole\n"
               "terminal (20 x 6 or more) at the reader's pace; the reading line is marked\n"
               "by an arrow a third of the way down. It starts paused.\n"
               "  --spacing HOW        single, double (default) or triple line spacing\n"
               "  --start-scene N      the scene at the arrow to begin with (default: the start)\n"
               "  --speed WPM          words a minute, 10-990 (default 150)\n"
               "  --duration MM:SS     the pace that ends the script (from the start scene on)\n"
               "                       in this time\n"
               "Its keys: Space, Enter or F5 pause and resume; Esc pauses (and never leaves);\n"
               "Up/Down, +/- or Left/Right change the speed by 10 words a minute; PgUp/PgDn a\n"
               "scene back or on; Home the start; a scene number and Enter jump to it; B or .\n"
               "blank the screen and show it again; R reverses the colours; the mouse wheel\n"
               "moves the text by hand; Q leaves (while scrolling, press it twice within two\n"
               "seconds). Mirroring is left to the prompter monitor's own setting.\n"
               "\n"
               "The script check, --check SOURCE, reads SOURCE and its chain, writes nothing\n"
               "and lists on standard output, one line each as FILE:LINE: message, what a\n"
               "writer would want to know: unknown dot commands, headings and titles cut at\n"
               "their limit, a .CH file missing, control bytes, a Ctrl-Z that ends the text\n"
               "early, a .PL that makes the PDF's type smaller than 6 pt (on --paper). Exit\n"
               "status 0 when there is nothing to tell, 1 when there is. The other runs of a\n"
               "script tell the same on standard error after the run;\n"
               "  -q, --quiet          leaves them out\n"
               "\n"
               "  --help               show this help\n"
               "  --version            show the version\n"
               "\n"
               "A script is UTF-8 or code page 437: valid UTF-8 with a multi-byte character is\n"
               "UTF-8, any other byte above 127 means code page 437. A run writes in the\n"
               "encoding of the first file that is not plain ASCII and converts chained files\n"
               "(a character code page 437 lacks becomes \"?\"). UTF-8 widths count terminal\n"
               "cells. A tab is the blanks up to the next multiple of 8 columns; lines may be\n"
               "of any length.\n"
               "\n"
               "Exit status: 0 output written; 1 the script could not be formatted or there was\n"
               "nothing to print (nothing is written then); 2 usage error, or an OUTPUT that is\n"
               "the SOURCE itself.\n";
}

} // namespace

bool IsBatchCommand(int argc, char** argv) {
  return IsBatchCommand(std::vector<std::string>(argv + 1, argv + argc));
}

int RunBatch(int argc, char** argv) {
  const BatchCommand command = ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
  case BatchAction::help:
    PrintHelp();
    return 0;
  case BatchAction::version:
    std::cout << "folioframe " << FOLIOFRAME_VERSION << '\n';
    return 0;
  case BatchAction::usageError:
    Say(command.error + " (try 'folioframe --help')");
    return 2;
  case BatchAction::run:
    break;
  }
  InstallSignalCleanup();
  const BatchOptions& options = command.options;
  // A PDF that cannot be drawn is known before anything is read or written.
  if (std::string why; options.mode != BatchMode::live && options.mode != BatchMode::check && MakesPdf(options) && !pdf::PdfModuleLoads(why)) {
    Say(why);
    return 1;
  }
  try {
    switch (options.mode) {
    case BatchMode::prompter:
      return RunPrompter(options);
    case BatchMode::sceneSort:
      return RunSceneSort(options);
    case BatchMode::printFile:
      return RunPrintFile(options);
    case BatchMode::live:
      return RunLive(options);
    case BatchMode::check:
      return RunCheck(options);
    default:
      return RunTwoColumn(options);
    }
  } catch (const platform::FatalError& error) {
    Say(platform::DescribeFatalError(error));
    return 1;
  }
}

} // namespace shell
