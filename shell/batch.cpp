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
#include "printing/print_existing.h"
#include "prompter/prompter_run.h"
#include "scenesort/scene_listing.h"
#include "shell/batch_output.h"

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

std::optional<long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

// A usage problem, in words, or empty.
using UsageError = std::string;

std::optional<long> NumberArgument(const std::string& option, const std::string& text, long low, long high,
                                   UsageError& error) {
  auto value = ParseNumber(text);
  if (!value || *value < low || *value > high) {
    error = "invalid value for " + option + ": '" + text + "' (a number from " + std::to_string(low) +
            " to " + std::to_string(high) + ")";
    return std::nullopt;
  }
  return value;
}

enum class Mode { none, twoColumn, prompter, sceneSort, printFile };

struct BatchOptions {
  Mode mode = Mode::none;
  std::string modeOption; // as typed, for messages
  std::string source;
  std::string output;
  bool outputGiven = false;
  bool printer = false;
  bool formatted = false; // print-file: a file that has its pages
  int copies = 1;
  // Two-column and scene sort.
  int startPage = 1;
  int stopPage = 999;
  // Prompter.
  int startScene = 1;
  int stopScene = prompter::kLastScene;
  std::string position = "Centered";
  int width = 24;
  std::string spacing = "Double";
  bool acrossPerfs = true;
  // Scene sort.
  int linesPerScene = 5;
  bool groupPages = false;
};

// The options that take a value, and the kinds of output each applies to.
struct OptionSpec {
  const char* name;
  bool twoColumn, prompter, sceneSort, printFile;
};
constexpr OptionSpec kValueOptions[] = {
    {"--copies", true, true, true, true},          {"--start-page", true, false, true, false},
    {"--stop-page", true, false, true, false},     {"--start-scene", false, true, false, false},
    {"--stop-scene", false, true, false, false},   {"--position", false, true, false, false},
    {"--width", false, true, false, false},        {"--spacing", false, true, false, false},
    {"--across-perfs", false, true, false, false}, {"--lines", false, false, true, false},
    {"--group-pages", false, false, true, false},
};

const OptionSpec* FindValueOption(const std::string& name) {
  for (const OptionSpec& spec : kValueOptions)
    if (name == spec.name) return &spec;
  return nullptr;
}

bool Applies(const OptionSpec& spec, Mode mode) {
  return (mode == Mode::twoColumn && spec.twoColumn) || (mode == Mode::prompter && spec.prompter) ||
         (mode == Mode::sceneSort && spec.sceneSort) || (mode == Mode::printFile && spec.printFile);
}

// One of `words` (compared without regard to case), given back as spelt in
// `words`; empty if none matches.
std::string Word(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (platform::SameDosName(text, word)) return word;
  return {};
}

// Gives the value of one option to `options`; returns the usage problem.
UsageError ApplyValue(const std::string& option, const std::string& text, BatchOptions& options) {
  UsageError error;
  auto number = [&](long low, long high) { return NumberArgument(option, text, low, high, error); };
  auto choice = [&](std::initializer_list<const char*> words, const char* expected) {
    std::string word = Word(text, words);
    if (word.empty()) error = "invalid value for " + option + ": '" + text + "' (" + expected + ")";
    return word;
  };
  if (option == "--copies") {
    if (auto n = number(1, 999)) options.copies = static_cast<int>(*n);
  } else if (option == "--start-page") {
    if (options.mode == Mode::sceneSort) {
      if (auto n = number(1, 999)) options.startPage = static_cast<int>(*n);
    } else if (auto n = number(-32768, 999)) {
      // A start below the first page number becomes the first page number.
      options.startPage = static_cast<int>(std::max(*n, 1L));
    }
  } else if (option == "--stop-page") {
    // 999 and more is the last page.
    if (auto n = number(-32768, 32767)) options.stopPage = static_cast<int>(std::min(*n, 999L));
  } else if (option == "--start-scene") {
    // A start below the first scene number starts at the first scene.
    if (auto n = number(-32768, prompter::kLastScene))
      options.startScene = static_cast<int>(std::max(*n, 1L));
  } else if (option == "--stop-scene") {
    // 9999 and more is the last scene.
    if (auto n = number(-32768, 32767))
      options.stopScene = static_cast<int>(std::min<long>(*n, prompter::kLastScene));
  } else if (option == "--position") {
    std::string word = choice({"Centered", "Left", "Right"}, "centered, left or right");
    if (!word.empty()) options.position = word;
  } else if (option == "--width") {
    if (auto n = number(15, 60)) options.width = static_cast<int>(*n);
  } else if (option == "--spacing") {
    std::string word = choice({"Single", "Double", "Triple"}, "single, double or triple");
    if (!word.empty()) options.spacing = word;
  } else if (option == "--across-perfs" || option == "--group-pages") {
    std::string word = choice({"Yes", "No"}, "yes or no");
    if (!word.empty())
      (option == "--across-perfs" ? options.acrossPerfs : options.groupPages) = word == "Yes";
  } else if (option == "--lines") {
    if (!Word(text, {"all"}).empty()) {
      options.linesPerScene = 9999;
    } else if (auto n = NumberArgument(option, text, 1, 9999, error)) {
      options.linesPerScene = static_cast<int>(*n);
    } else {
      error += ", or all";
    }
  }
  return error;
}

// Fills `options` from the arguments; returns the usage problem, if any.
UsageError ParseArguments(const std::vector<std::string>& args, BatchOptions& options) {
  UsageError error;
  std::vector<std::pair<std::string, std::string>> values; // read once the kind of output is known
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    auto takeValue = [&](std::string& into) {
      if (hasValue) {
        into = value;
      } else if (i + 1 < args.size()) {
        into = args[++i];
      } else {
        error = "option " + arg + " needs a value";
        return false;
      }
      return true;
    };
    const Mode mode = arg == "--two-column"   ? Mode::twoColumn
                      : arg == "--prompter"   ? Mode::prompter
                      : arg == "--scene-sort" ? Mode::sceneSort
                      : arg == "--print-file" ? Mode::printFile
                                              : Mode::none;
    if (mode != Mode::none) {
      if (options.mode != Mode::none) error = "choose one kind of output";
      options.mode = mode;
      options.modeOption = arg;
      if (hasValue) options.source = value;
    } else if (arg == "-o" || arg == "--output") {
      options.outputGiven = takeValue(options.output);
    } else if (arg == "--printer") {
      options.printer = true;
    } else if (arg == "--formatted") {
      options.formatted = true;
    } else if (FindValueOption(arg) != nullptr) {
      std::string text;
      if (takeValue(text)) values.emplace_back(arg, text);
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      error = "unknown option " + arg;
    } else if (options.source.empty()) {
      options.source = arg;
    } else {
      error = "more than one source file: " + arg;
    }
  }
  if (error.empty() && options.mode == Mode::none)
    error = "choose a kind of output: --two-column, --prompter, --scene-sort or --print-file";
  if (error.empty() && options.formatted && options.mode != Mode::printFile)
    error = "option --formatted does not apply to " + options.modeOption;
  for (const auto& [option, text] : values) {
    if (!error.empty()) break;
    if (!Applies(*FindValueOption(option), options.mode))
      error = "option " + option + " does not apply to " + options.modeOption;
    else
      error = ApplyValue(option, text, options);
  }
  if (error.empty() && options.source.empty()) error = "no source file given";
  return error;
}

std::string DefaultOutputName(const std::string& source, const std::string& extension) {
  std::string base(platform::DosBaseName(source));
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  return platform::DosUpper(base) + "." + extension;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int RunTwoColumn(const BatchOptions& options) {
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  BatchEvents events;
  formatter::TwoColumnJob job(settings, split, output, scenes, events);

  const std::string sourcePath = platform::ResolveDosPath(options.source);
  platform::TextReader source;
  if (!source.Open(sourcePath)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  const std::string outputPath =
      options.outputGiven ? (options.output == "-" ? "-" : platform::ResolveDosPath(options.output))
                          : platform::ResolveDosPath(DefaultOutputName(options.source, "TWO"));
  if (outputPath != "-" && SameFile(outputPath, sourcePath)) {
    Say("You can't overwrite your source file!");
    return 2;
  }

  split.sourcePath = options.source;
  split.sourceName = platform::DosUpper(platform::DosBaseName(options.source));
  split.blockStart = true;
  split.headingMarkerWritten = false;
  output.printTo = options.printer ? "Printer" : "Disk";
  output.toPrinter = options.printer;
  output.copies = options.copies;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  output.titleDoubleSpacing = true;
  if (output.stopPage < output.startPage) {
    Say("You're set to STOP printing before you START!");
    return 1;
  }
  output.skipping = output.startPage != 1;

  if (job.Split(source) == formatter::SplitResult::abandoned) return 1;
  if (output.startPage < settings.firstPageNumber) output.startPage = settings.firstPageNumber;

  BatchOutput target;
  if (!target.Open(outputPath)) {
    Say("can't create " + outputPath + ": " + std::strerror(errno));
    return 1;
  }
  target.Writer().SetPrinter(false);
  target.Writer().SetPlace({1, 20});
  output.outputName = target.Name();
  const formatter::ComposeResult result = job.Compose(target.Writer());
  if (result == formatter::ComposeResult::endedBeforeStartPage)
    Say("The script ends before the start page: nothing was printed.");
  if (result != formatter::ComposeResult::done) {
    target.Discard();
    return 1;
  }
  target.Commit();
  return 0;
}

// Where a batch run reads and writes. Returns 0, or the exit status when the
// source cannot be read or the output would replace it.
int ResolvePaths(const BatchOptions& options, const std::string& extension, std::string& sourcePath,
                 std::string& outputPath) {
  sourcePath = platform::ResolveDosPath(options.source);
  platform::TextReader source;
  if (!source.Open(sourcePath)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  outputPath = options.outputGiven ? (options.output == "-" ? "-" : platform::ResolveDosPath(options.output))
                                   : platform::ResolveDosPath(DefaultOutputName(options.source, extension));
  if (outputPath != "-" && SameFile(outputPath, sourcePath)) {
    Say("You can't overwrite your source file!");
    return 2;
  }
  return 0;
}

bool OpenTarget(BatchOutput& target, const std::string& outputPath) {
  if (!target.Open(outputPath)) {
    Say("can't create " + outputPath + ": " + std::strerror(errno));
    return false;
  }
  target.Writer().SetPrinter(false);
  target.Writer().SetPlace({1, 20});
  return true;
}

int RunPrompter(const BatchOptions& options) {
  std::string sourcePath, outputPath;
  if (int status = ResolvePaths(options, "PRM", sourcePath, outputPath); status != 0) return status;
  formatter::ScriptSettings script;
  prompter::PrompterSettings settings;
  prompter::PrompterHeader header;
  BatchEvents events;
  settings.printTo = options.printer ? "Printer" : "Disk";
  settings.copies = options.copies;
  settings.startScene = options.startScene;
  settings.stopScene = options.stopScene;
  settings.columnPosition = options.position;
  settings.columnWidth = options.width;
  settings.lineSpacing = options.spacing;
  settings.acrossPerfs = options.acrossPerfs;

  BatchOutput target;
  if (!OpenTarget(target, outputPath)) return 1;
  prompter::PrompterContext context{
      script,        settings,
      header,        options.printer ? formatter::Destination::printer : formatter::Destination::disk,
      target.Name(), events};
  const prompter::PrompterResult result = prompter::RunPrompterOutput(context, sourcePath, target.Writer());
  if (result == prompter::PrompterResult::startSceneNotReached)
    Say("The script ends before the start scene: nothing was printed.");
  if (result != prompter::PrompterResult::done) {
    target.Discard();
    return 1;
  }
  target.Commit();
  return 0;
}

int RunSceneSort(const BatchOptions& options) {
  std::string sourcePath, outputPath;
  if (int status = ResolvePaths(options, "SRT", sourcePath, outputPath); status != 0) return status;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  BatchEvents events;
  output.sortPrintTo = options.printer ? "Printer" : "Disk";
  output.toPrinter = options.printer;
  output.sortCopies = options.copies;
  output.linesPerScene = options.linesPerScene;
  output.separateGroupPages = options.groupPages;
  output.startPage = options.startPage;
  output.stopPage = options.stopPage;
  if (output.stopPage < output.startPage) {
    Say("You're set to STOP printing before you START!");
    return 1;
  }

  platform::TextReader source;
  if (!source.Open(sourcePath)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  split.sourcePath = options.source;
  split.sourceName = platform::DosUpper(platform::DosBaseName(options.source));
  scenesort::SceneSortData data; // deletes every temporary file of the sort on the way out
  scenesort::PrepareContext prepare{settings, split, output, events};
  if (scenesort::PrepareSceneSort(prepare, source, data) != scenesort::PrepareResult::completed) return 1;

  BatchOutput target;
  if (!OpenTarget(target, outputPath)) return 1;
  output.outputName = target.Name();
  scenesort::ListingContext listing{settings, output, events};
  const scenesort::ListingResult result = scenesort::RunSceneSortOutput(listing, data, target.Writer());
  if (result == scenesort::ListingResult::endedBeforeStartPage)
    Say("The sort list ends before the start page: nothing was printed.");
  if (result != scenesort::ListingResult::done) {
    target.Discard();
    return 1;
  }
  target.Commit();
  return 0;
}

// The bytes the printer port receives when the interactive program prints an
// existing file: a plain text file in a page layout of its own, or with
// --formatted a file that has its pages. The page headers carry the file's
// name as given, in capitals, as the program's file dialog holds it.
int RunPrintFile(const BatchOptions& options) {
  const std::string sourcePath = platform::ResolveDosPath(options.source);
  platform::TextReader source;
  if (!source.Open(sourcePath)) {
    Say("can't read " + options.source + ": " + std::strerror(errno));
    return 1;
  }
  const std::string outputPath =
      !options.outputGiven || options.output == "-" ? "-" : platform::ResolveDosPath(options.output);
  if (outputPath != "-" && SameFile(outputPath, sourcePath)) {
    Say("You can't overwrite your source file!");
    return 2;
  }
  const std::string fullName = platform::DosUpper(options.source);
  BatchOutput target;
  if (!OpenTarget(target, outputPath)) return 1;
  printing::PrintExistingSettings settings;
  settings.copies = options.copies;
  std::uint64_t lines = 0;
  printing::PrintExistingFile(options.formatted ? printing::PrintKind::formatted : printing::PrintKind::ascii,
                              source, fullName, settings, target.Writer(), formatter::SilentEvents(), lines);
  target.Commit();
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
               "\n"
               "Without options, folioframe starts the interactive program; C or M chooses\n"
               "the colour or monochrome display and skips the display test.\n"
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
               "  --copies N           copies for the printer (1-999)\n"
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
               "  --help               show this help\n"
               "  --version            show the version\n"
               "\n"
               "Exit status: 0 output written; 1 the script could not be formatted or there was\n"
               "nothing to print (nothing is written then); 2 usage error.\n";
}

} // namespace

bool IsBatchCommand(int argc, char** argv) {
  return argc > 1 && argv[1][0] == '-';
}

int RunBatch(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::cout << "folioframe " << FOLIOFRAME_VERSION << '\n';
      return 0;
    }
  }
  InstallSignalCleanup();
  BatchOptions options;
  if (UsageError error = ParseArguments(args, options); !error.empty()) {
    Say(error);
    std::cerr << "Try 'folioframe --help' for more information.\n";
    return 2;
  }
  try {
    switch (options.mode) {
    case Mode::prompter:
      return RunPrompter(options);
    case Mode::sceneSort:
      return RunSceneSort(options);
    case Mode::printFile:
      return RunPrintFile(options);
    default:
      return RunTwoColumn(options);
    }
  } catch (const platform::FatalError& error) {
    Say(platform::DescribeFatalError(error));
    return 1;
  }
}

} // namespace shell
