#include "shell/batch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "formatter/output_result.h"
#include "formatter/revision_diff.h"
#include "formatter/subtitles.h"
#include "formatter/timing.h"
#include "formatter/timing_report.h"
#include "formatter/two_column_job.h"
#include "output/leftover_files.h"
#include "output/output.h"
#include "platform/system/dos_path.h"
#include "platform/system/fatal_error.h"
#include "platform/system/temp_files.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"
#include "platform/text/text_width.h"
#include "printing/print_existing.h"
#include "prompter/live_script.h"
#include "prompter/prompter_run.h"
#include "scenesort/scene_listing.h"
#include "screens/live_prompter.h"
#include "shell/batch_options.h"
#include "shell/script_check.h"
#include "shell/live_serve.h"

namespace shell {

namespace {

constexpr const char* kProgram = "folioframe";

void Say(const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
}

// Notices of a batch run go to standard error in the program's own words.
class BatchEvents : public formatter::RunEvents {
public:
  void Notice(formatter::NoticeKind kind, const std::string& message) override {
    if (kind == formatter::NoticeKind::chainIsTheOutput) chainedToOutput_ = true;
    Say(message);
  }
  // The exit status of a run that could not be made: a chain to the output
  // is refused as the source itself is.
  int FailureStatus() const { return chainedToOutput_ ? 2 : 1; }
  // In the form of a compiler's places, so that an editor can go to them.
  void NotUtf8(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines)
      std::cerr << line << '\n';
  }
  void PageLengthWarning(int linesPerPage, int pageLength) override {
    Say("You're currently set for " + std::to_string(linesPerPage) + " lines per page and a page length of " +
        std::to_string(pageLength) +
        " lines. The page must be at least 8 lines longer than the number of lines per page. "
        "You'll have to change either or both of your .NL and .PL lines.");
  }

private:
  bool chainedToOutput_ = false;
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
  // A reader that has gone (`| head`) ends the program as it ends other
  // tools, without a word, once the work files are gone.
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGPIPE})
    ::sigaction(signal, &crash, nullptr);
}

// Keeps a made output in place of the file it is for, and discards any
// other; what it has to tell, and what ended before the start, are said.
// Returns the exit status.
int FinishOutput(output::Output& target, formatter::OutputResult result, int failureStatus = 1) {
  using formatter::OutputEnd;
  if (result.end == OutputEnd::nothingToPrint) Say(std::string(result.cause) + std::string(formatter::kNothingPrinted));
  const output::Ending ending = result.end == OutputEnd::made             ? output::Ending::made
                                : result.end == OutputEnd::nothingToPrint ? output::Ending::nothingToPrint
                                : result.end == OutputEnd::abandoned      ? output::Ending::abandoned
                                                                          : output::Ending::failed;
  if (const output::Ended ended = target.End(ending); !ended.notice.empty()) Say(ended.notice);
  if (result.end == OutputEnd::made) return 0;
  return result.end == OutputEnd::nothingToPrint ? 1 : failureStatus;
}

// Whether the run draws its output as a PDF: with --pdf, or for an OUTPUT
// whose name ends in ".pdf".
bool MakesPdf(const BatchOptions& options) {
  if (options.mode == BatchMode::subtitles) return false; // a subtitle file is text, whatever its name
  return options.pdf || (options.outputGiven && output::NamesPdf(options.output));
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

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard output as a file that a run could destroy: the file it is
// redirected to, or empty for a terminal, a pipe or a device.
std::string StandardOutputFile() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return "/dev/stdout";
}

// Where a batch run reads and writes: `source` is opened on the SOURCE, and
// the OUTPUT is by default the source's name with `extension` (or "PDF"), or
// without an extension standard output, save for a PDF.
struct BatchPaths {
  int status = 0;      // 0, or the exit status when the source cannot be read or the output would replace it
  std::string source;  // the SOURCE as the file system names it
  std::string output;  // "-" for standard output
  std::string guarded; // the file the output replaces, if any: no file of the script may be it
  std::string folder;  // the output's folder, where work files go when the current directory can't take them
};

// The OUTPUT of a run: exactly the name given (another case is another file),
// or in a folder given as a name ending in "/" the name it would have by
// default. Empty after the message why there is none.
std::string OutputPath(const BatchOptions& options, output::Kind kind, int& status) {
  const char* defaultExtension = output::DefaultExtension(kind, options.pdf);
  if (!options.outputGiven)
    return defaultExtension ? output::DefaultOutputName(options.source, kind, options.pdf) : "-";
  const std::string& given = options.output;
  if (given == "-" || given.back() != '/') return given;
  struct stat st {};
  const int err = ::stat(given.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err != 0) {
    Say("can't write into " + EchoArgument(given) + ": " + std::strerror(err));
    status = 1;
    return {};
  }
  if (defaultExtension == nullptr) {
    Say("name the file to write in " + EchoArgument(given) + ": " + options.modeOption +
        " has no name of its own for it");
    status = 2;
    return {};
  }
  return given + output::DefaultOutputName(options.source, kind, options.pdf);
}

BatchPaths ResolvePaths(const BatchOptions& options, output::Kind kind, platform::TextReader& source) {
  BatchPaths paths;
  paths.source = platform::ResolveDosPath(options.source);
  if (!source.Open(paths.source)) {
    Say("can't read " + EchoArgument(options.source) + ": " + std::strerror(errno));
    paths.status = 1;
    return paths;
  }
  paths.output = OutputPath(options, kind, paths.status);
  if (paths.status != 0) return paths;
  paths.guarded = paths.output == "-" ? StandardOutputFile() : paths.output;
  if (!paths.guarded.empty() && SameFile(paths.guarded, paths.source)) {
    Say("You can't overwrite your source file!");
    paths.status = 2;
    return paths;
  }
  // Where this run puts its files, an earlier one that was killed may have
  // left its own.
  paths.folder = output::OutputFolder(paths.output);
  if (const int removed = output::RemoveLeftoverFiles(paths.folder); removed > 0)
    Say(output::LeftoverFilesNotice(removed));
  return paths;
}

// Whether the pages asked for end before they start; says so.
bool StopsBeforeStart(const formatter::OutputSettings& output) {
  if (output.stopPage >= output.startPage) return false;
  Say(formatter::kStopBeforeStart);
  return true;
}

// Opens the output of a batch run, drawn as a PDF when the run makes one,
// titled with the source's name; with `script`, on the grid of its page
// length and titled with its heading, as they stand once the output has
// begun. False after the message why it cannot be opened.
bool OpenTarget(output::Output& target, const std::string& outputPath, const BatchOptions& options,
                const formatter::ScriptSettings* script = nullptr) {
  output::Request request;
  request.destination = outputPath == "-" ? output::Destination::standardOutput : output::Destination::file;
  request.path = outputPath;
  request.pdf = MakesPdf(options);
  request.pdfSettings.paper = options.paper;
  request.pdfSettings.title = SourceTitle(options);
  pdf::TakeMetadataFromEnvironment(request.pdfSettings);
  if (options.author) request.pdfSettings.author = *options.author;
  if (options.subject) request.pdfSettings.subject = *options.subject;
  if (options.keywords) request.pdfSettings.keywords = *options.keywords;
  request.pdfSettings.watermark = options.watermark;
  request.script = script;
  if (!target.Open(request)) {
    const int err = target.OpenError();
    // A name under /dev that is not there is a missing device, never a file to make.
    Say((err == ENODEV ? "no such device: " : "can't create " + EchoArgument(outputPath) + ": ") +
        (err == ENODEV ? EchoArgument(outputPath) : std::string(std::strerror(err))));
    return false;
  }
  return true;
}

// Reads the script at `path` (the SOURCE as the file system names it) for
// its warnings alone. False when it cannot be opened.
bool CheckSource(const BatchOptions& options, const std::string& path, formatter::SplitState& split) {
  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  return CheckScriptSource(path, options.paper, split);
}

// The timing reads the script beside (or after) the split: a pipe could not
// give it to both.
bool ReadableTwice(const std::string& path, const char* option, const BatchOptions& options) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
  Say(std::string(option) + " needs a SOURCE that is a file: " + EchoArgument(options.source) + " is read twice");
  return false;
}

// --revised-from on the two-column and the prompter output: the lines to
// mark, the script's first file named `sourceName` as the output's pass
// names it, and the label. The source is read once more for it.
int ReadRevision(const BatchOptions& options, const std::string& sourcePath, const std::string& sourceName,
                 std::shared_ptr<const formatter::RevisedLines>& lines, std::string& label) {
  if (options.revisedFrom.empty()) {
    if (options.revision) {
      Say("--revision labels the marks of --revised-from: give that too");
      return 2;
    }
    return 0;
  }
  if (!ReadableTwice(sourcePath, "--revised-from", options)) return 2;
  std::string unreadable;
  lines = formatter::ReadRevisedLines(options.revisedFrom, sourcePath, sourceName, unreadable);
  if (!lines) {
    Say("Cannot read " + unreadable + ": " + std::strerror(errno));
    return 1;
  }
  label = options.revision ? *options.revision : formatter::DefaultRevisionLabel(platform::OutputDate());
  return 0;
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
  const BatchPaths paths = ResolvePaths(options, output::Kind::twoColumn, source);
  if (paths.status != 0) return paths.status;

  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  split.outputPath = paths.guarded;
  split.blockStart = true;
  split.headingMarkerWritten = false;
  output.printTo = BatchDestination(options);
  output.outputFolder = paths.folder;
  output.copies = options.copies;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  output.titleDoubleSpacing = true;
  if (StopsBeforeStart(output)) return 1;
  output.skipping = output.startPage != 1;
  if (options.timing) {
    if (!ReadableTwice(paths.source, "--timing", options)) return 2;
    job.KeepTime({.wordsPerMinute = options.wordsPerMinute, .charactersPerMinute = options.charactersPerMinute});
    output.timingMargin = true;
  }
  if (const int status = ReadRevision(options, paths.source, options.source, output.revisedLines, output.revisionLabel);
      status != 0)
    return status;

  auto fromFirstPage = [](const formatter::ScriptSettings& script, formatter::OutputSettings& out) {
    if (out.startPage < script.firstPageNumber) out.startPage = script.firstPageNumber;
  };
  output::Output target;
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
    if (run.split == formatter::SplitResult::abandoned) return events.FailureStatus();
    result = run.compose;
  } else {
    if (job.Split(source) == formatter::SplitResult::abandoned) return events.FailureStatus();
    fromFirstPage(settings, output);
    if (!opened) {
      if (!OpenTarget(target, paths.output, options, &settings)) return 1;
      output.outputName = target.Name();
    }
    result = job.Compose(target.Writer());
  }
  return FinishOutput(target, formatter::ResultOf(result));
}

int RunPrompter(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, output::Kind::prompter, source);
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
  // The output pass names the script's first file by the path it reads.
  if (const int status = ReadRevision(options, paths.source, paths.source, settings.revisedLines,
                                      settings.revisionLabel);
      status != 0)
    return status;

  // The prompter reads the script in passes of its own: a check pass finds
  // what the split would warn of.
  formatter::SplitState checked;
  const WarningsAtEnd warnings(checked.warnings, options);
  if (!options.quiet) CheckSource(options, paths.source, checked);

  output::Output target;
  if (!OpenTarget(target, paths.output, options, &script)) return 1;
  prompter::PrompterContext context{script, settings, header, target.Name(), events, paths.guarded};
  const prompter::PrompterResult result = prompter::RunPrompterOutput(context, paths.source, target.Writer());
  return FinishOutput(target, prompter::ResultOf(result), events.FailureStatus());
}

// Each scene of the table gets the length the timing model gives it: the
// timing opens scenes where the split does, so the table's order is the
// timing's. False when the script could not be timed (a chain the split
// followed cannot fail here unless the files changed in between).
bool TimeSceneTable(const std::string& path, const BatchOptions& options, formatter::SceneTable& scenes) {
  platform::TextReader source;
  if (!source.Open(path)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return false;
  }
  formatter::TimingOptions timingOptions;
  timingOptions.wordsPerMinute = options.wordsPerMinute;
  timingOptions.charactersPerMinute = options.charactersPerMinute;
  timingOptions.scenesOnly = true;
  std::size_t opened = 0;
  timingOptions.sceneTimed = [&](const formatter::SceneTiming& scene) {
    if (opened < scenes.entries.size()) scenes.entries[opened].length = scene.length;
    ++opened;
  };
  formatter::ScriptTiming timing;
  BatchEvents events;
  return formatter::TimeScript(source, options.source, timingOptions, timing, events) ==
         formatter::TimingResult::completed;
}

int RunSceneSort(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, output::Kind::sceneSort, source);
  if (paths.status != 0) return paths.status;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  BatchEvents events;
  output.printTo = BatchDestination(options);
  output.outputFolder = paths.folder;
  output.sortCopies = options.copies;
  output.linesPerScene = options.linesPerScene;
  output.separateGroupPages = options.groupPages;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  if (StopsBeforeStart(output)) return 1;
  if (options.sceneLengths && !ReadableTwice(paths.source, "--scene-lengths", options)) return 2;

  split.sourcePath = options.source;
  split.sourceName = SourceTitle(options);
  const WarningsAtEnd warnings(split.warnings, options);
  split.outputPath = paths.guarded;
  scenesort::SceneSortData data; // deletes every temporary file of the sort on the way out
  scenesort::PrepareContext prepare{settings, split, output, events};
  if (scenesort::PrepareSceneSort(prepare, source, data) != scenesort::PrepareResult::completed)
    return events.FailureStatus();
  if (options.sceneLengths && !TimeSceneTable(paths.source, options, data.scenes)) return 1;

  output::Output target;
  if (!OpenTarget(target, paths.output, options, &settings)) return 1;
  output.outputName = target.Name();
  scenesort::ListingContext listing{settings, output, events};
  const scenesort::ListingResult result = scenesort::RunSceneSortOutput(listing, data, target.Writer());
  return FinishOutput(target, scenesort::ResultOf(result));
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
  const BatchPaths paths = ResolvePaths(options, output::Kind::printFile, source);
  if (paths.status != 0) return paths.status;
  const std::string fullName = platform::DosUpper(options.source);
  output::Output target;
  if (!OpenTarget(target, paths.output, options)) return 1;
  // An existing file is printed as it is, in the encoding of its bytes.
  if (target.Pdf() != nullptr && platform::ClassifyFile(paths.source) == platform::TextEncoding::utf8)
    target.Pdf()->SetEncoding(pdf::TextEncoding::utf8);
  printing::PrintExistingSettings settings;
  settings.copies = options.copies;
  std::uint64_t lines = 0;
  printing::PrintExistingFile(options.formatted ? printing::PrintKind::formatted : printing::PrintKind::ascii,
                              source, fullName, settings, target.Writer(), formatter::SilentEvents(), lines);
  return FinishOutput(target, {formatter::OutputEnd::made});
}

// The live prompter on the terminal the program runs in. Nothing is written
// but the screen; the terminal is restored at every end, signals included.
int RunLive(const BatchOptions& options) {
  const std::string sourcePath = platform::ResolveDosPath(options.source);
  if (::access(sourcePath.c_str(), R_OK) != 0) {
    Say("can't read " + EchoArgument(options.source) + ": " + std::strerror(errno));
    return 1;
  }
  if (const char* term = std::getenv("TERM"); options.serve.empty() && !platform::TerminalAddressesCursor(term)) {
    Say("the terminal (TERM=" + EchoArgument(term ? term : "") +
        ") cannot place the cursor, and the live prompter needs one that can");
    return 1;
  }
  // Told once the terminal is back, as standard error cannot be seen before.
  formatter::SplitState checked;
  const WarningsAtEnd warnings(checked.warnings, options);
  if (!options.quiet) CheckSource(options, sourcePath, checked);
  prompter::LiveSource source;
  source.lineSpacing = options.spacing;
  source.rates.wordsPerMinute = options.wordsPerMinute;
  source.rates.charactersPerMinute = options.charactersPerMinute;
  BatchEvents events;
  if (!source.Load(sourcePath, events)) return 1;
  if (!options.serve.empty()) return RunServedLive(options, sourcePath, source);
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
      const double to = prompter::RangeEnd(source, options.stopScene < prompter::kLastScene ? options.stopScene : 0);
      const prompter::DurationPace pace = prompter::PaceForDuration(
          std::max(to - from, 0.0) * source.WordsPerMinute() / 60000.0, options.durationSeconds);
      if (pace.held) Say(prompter::PaceHeldNotice(options.durationSeconds, pace));
    }
  }
  platform::Terminal term;
  if (!term.Open(platform::TerminalInfoFromEnvironment())) {
    Say(std::string("cannot use the terminal (") + std::strerror(errno) + "); the live prompter needs one");
    return 1;
  }
  screens::LivePrompterOptions live;
  live.wordsPerMinute = options.speedGiven ? options.speed : 0;
  live.durationSeconds = options.durationSeconds;
  live.startScene = options.startScene > 1 ? options.startScene : 0;
  live.stopScene = options.stopScene < prompter::kLastScene ? options.stopScene : 0;
  live.countdownSeconds = options.countdown;
  screens::RunLivePrompter(term, source, live, [](int signo) { platform::EmergencyExit(signo); });
  term.Restore();
  return 0;
}

// The timing report of SOURCE on standard output; the lines the timing
// could not read are told on standard error and the report is made anyway.
int RunTimes(const BatchOptions& options) {
  platform::TextReader source;
  const BatchPaths paths = ResolvePaths(options, output::Kind::times, source);
  if (paths.status != 0) return paths.status;
  formatter::TimingOptions timingOptions;
  timingOptions.wordsPerMinute = options.wordsPerMinute;
  timingOptions.charactersPerMinute = options.charactersPerMinute;
  formatter::ScriptTiming timing;
  BatchEvents events;
  if (formatter::TimeScript(source, options.source, timingOptions, timing, events) ==
      formatter::TimingResult::abandoned)
    return 1;
  for (const std::string& warning : timing.warnings)
    Say(warning);
  std::string report = formatter::TimingReport(timing, options.timesFormat, options.source);
  if (!options.revisedFrom.empty()) {
    if (options.timesFormat != formatter::TimingFormat::text) {
      Say("--revised-from lists its scenes as text: leave out --format");
      return 2;
    }
    platform::TextReader older;
    if (!older.Open(options.revisedFrom)) {
      Say("Cannot read " + options.revisedFrom + ": " + std::strerror(errno));
      return 1;
    }
    formatter::ScriptTiming olderTiming;
    if (formatter::TimeScript(older, options.revisedFrom, timingOptions, olderTiming, events) ==
        formatter::TimingResult::abandoned)
      return 1;
    report += formatter::SceneLengthReport(formatter::SceneLengthChanges(olderTiming, timing), options.revisedFrom);
  }
  output::Output target;
  if (!OpenTarget(target, "-", options)) return 1;
  target.Writer().Write(report);
  return FinishOutput(target, {formatter::OutputEnd::made});
}

// Whether `path` ends in ".vtt", in any case.
bool NamesWebVtt(const std::string& path) {
  return path.size() >= 4 && platform::SameDosName(path.substr(path.size() - 4), ".vtt");
}

// Whether the file at `path` may be replaced by subtitles made under their
// default name: it is a subtitle file, or empty. The scene sort's listing
// has the same default name (NAME.SRT) and is not lost to them.
bool HoldsSubtitles(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return true;
  char head[64];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  const std::string_view text(head, got);
  if (text.empty() || text.starts_with("WEBVTT")) return true;
  // SubRip: a cue number, then its times.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  return digits > 0 && text.find("-->") != std::string_view::npos;
}

// Timed subtitles of the spoken words: SubRip, or WebVTT by --format or an
// OUTPUT ending in .vtt.
int RunSubtitles(const BatchOptions& options) {
  platform::TextReader source;
  const formatter::SubtitleFormat format =
      options.subtitleFormat.value_or(options.outputGiven && NamesWebVtt(options.output)
                                          ? formatter::SubtitleFormat::vtt
                                          : formatter::SubtitleFormat::srt);
  const BatchPaths paths = ResolvePaths(options, format == formatter::SubtitleFormat::vtt ? output::Kind::webVtt : output::Kind::subRip, source);
  if (paths.status != 0) return paths.status;
  if (!options.outputGiven && !HoldsSubtitles(paths.output)) {
    Say(EchoArgument(paths.output) + " is there and holds no subtitles (a scene sort?): name the output with -o");
    return 1;
  }
  formatter::SpokenWords words;
  formatter::TimingOptions timingOptions;
  timingOptions.wordsPerMinute = options.wordsPerMinute;
  timingOptions.charactersPerMinute = options.charactersPerMinute;
  timingOptions.sink = &words;
  formatter::ScriptTiming timing;
  BatchEvents events;
  if (formatter::TimeScript(source, options.source, timingOptions, timing, events) ==
      formatter::TimingResult::abandoned)
    return events.FailureStatus();
  for (const std::string& warning : timing.warnings)
    Say(warning);
  const std::vector<formatter::SubtitleCue> cues = formatter::MakeCues(timing, words);
  if (cues.empty()) {
    Say(EchoArgument(options.source) + " has no spoken AUDIO words: no subtitles written");
    return 1;
  }
  output::Output target;
  if (!OpenTarget(target, paths.output, options)) return 1;
  target.Writer().Write(formatter::SubtitleFile(cues, format));
  return FinishOutput(target, {formatter::OutputEnd::made});
}

void PrintHelp() {
  std::cout << BatchHelpText();
}

// A reader that has gone ends the program as SIGPIPE ends other tools.
int EndForClosedPipe() {
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
  return 128 + SIGPIPE; // where the signal is blocked
}

// The exit status after help or the version went to standard output: a
// write that failed is an error, told in one line.
int StandardOutputWritten() {
  std::cout.flush();
  if (std::cout) return 0;
  const int err = errno;
  if (err == EPIPE) return EndForClosedPipe();
  Say(std::string("can't write standard output: ") + std::strerror(err != 0 ? err : EIO));
  return 1;
}

} // namespace

bool IsBatchCommand(int argc, char** argv) {
  return IsBatchCommand(std::vector<std::string>(argv + 1, argv + argc));
}

int RunBatch(int argc, char** argv) {
  const BatchCommand command = ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
  case BatchAction::help:
    errno = 0; // what a failed write leaves is the reason told
    PrintHelp();
    return StandardOutputWritten();
  case BatchAction::version:
    errno = 0;
    std::cout << "folioframe " << FOLIOFRAME_VERSION << '\n';
    return StandardOutputWritten();
  case BatchAction::usageError:
    Say(command.error + " (try 'folioframe --help')");
    return 2;
  case BatchAction::run:
    break;
  }
  InstallSignalCleanup();
  const BatchOptions& options = command.options;
  // A PDF that cannot be drawn is known before anything is read or written.
  if (std::string why; options.mode != BatchMode::live && options.mode != BatchMode::check && MakesPdf(options) && !output::PdfAvailable(why)) {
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
    case BatchMode::times:
      return RunTimes(options);
    case BatchMode::subtitles:
      return RunSubtitles(options);
    default:
      return RunTwoColumn(options);
    }
  } catch (const platform::FatalError& error) {
    // The output's files are gone by now, as they are after a signal.
    if (error.systemError == EPIPE) return EndForClosedPipe();
    platform::FatalError told = error;
    told.path = EchoArgument(told.path);
    Say(platform::DescribeFatalError(told));
    return 1;
  }
}

} // namespace shell
