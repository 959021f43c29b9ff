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
#include "shell/batch_output.h"

namespace shell {

namespace {

constexpr const char* kProgram = "folioframe";

void Say(const std::string& message) { std::cerr << kProgram << ": " << message << '\n'; }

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

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);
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
    error = "invalid value for " + option + ": '" + text + "' (a number from " + std::to_string(low) + " to " +
            std::to_string(high) + ")";
    return std::nullopt;
  }
  return value;
}

struct BatchOptions {
  std::string mode;
  std::string source;
  std::string output;
  bool outputGiven = false;
  bool printer = false;
  int copies = 1;
  int startPage = 1;
  int stopPage = 999;
};

// Fills `options` from the arguments; returns the usage problem, if any.
UsageError ParseArguments(const std::vector<std::string>& args, BatchOptions& options) {
  UsageError error;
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
    auto number = [&](long low, long high) -> std::optional<long> {
      std::string text;
      if (!takeValue(text)) return std::nullopt;
      return NumberArgument(arg, text, low, high, error);
    };
    if (arg == "--two-column") {
      if (!options.mode.empty()) error = "choose one kind of output";
      options.mode = "two-column";
      if (hasValue) options.source = value;
    } else if (arg == "-o" || arg == "--output") {
      options.outputGiven = takeValue(options.output);
    } else if (arg == "--printer") {
      options.printer = true;
    } else if (arg == "--copies") {
      if (auto n = number(1, 999)) options.copies = static_cast<int>(*n);
    } else if (arg == "--start-page") {
      // A start below the first page number becomes the first page number.
      if (auto n = number(-32768, 999)) options.startPage = static_cast<int>(std::max(*n, 1L));
    } else if (arg == "--stop-page") {
      // 999 and more is the last page.
      if (auto n = number(-32768, 32767)) options.stopPage = static_cast<int>(std::min(*n, 999L));
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      error = "unknown option " + arg;
    } else if (options.source.empty()) {
      options.source = arg;
    } else {
      error = "more than one source file: " + arg;
    }
  }
  if (error.empty() && options.mode.empty()) error = "choose a kind of output, for example --two-column";
  if (error.empty() && options.source.empty()) error = "no source file given";
  return error;
}

std::string DefaultOutputName(const std::string& source, const std::string& extension) {
  std::string base(platform::DosBaseName(source));
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  return platform::DosUpper(base) + "." + extension;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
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

void PrintHelp() {
  std::cout << "Usage: folioframe [C|M]\n"
               "       folioframe --two-column SOURCE [-o OUTPUT] [--printer] [--copies N]\n"
               "                  [--start-page N] [--stop-page N]\n"
               "\n"
               "Without options, folioframe starts the interactive program; C or M chooses\n"
               "the colour or monochrome display and skips the display test.\n"
               "\n"
               "Batch mode formats SOURCE and writes the bytes a disk output would get:\n"
               "  --two-column SOURCE  a two-column AV script (default OUTPUT: NAME.TWO)\n"
               "  -o, --output OUTPUT  the file to write; - is standard output. An existing\n"
               "                       file is replaced only once the new output is complete.\n"
               "  --printer            the bytes a printer port would receive instead\n"
               "                       (form feeds, underline overprints, printer codes)\n"
               "  --copies N           copies for the printer (1-999)\n"
               "  --start-page N       first page to print (default: the first page)\n"
               "  --stop-page N        last page to print (999: the last page)\n"
               "  --help               show this help\n"
               "  --version            show the version\n"
               "\n"
               "Exit status: 0 output written; 1 the script could not be formatted or there was\n"
               "nothing to print; 2 usage error.\n";
}

} // namespace

bool IsBatchCommand(int argc, char** argv) { return argc > 1 && argv[1][0] == '-'; }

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
    return RunTwoColumn(options);
  } catch (const platform::FatalError& error) {
    Say(platform::DescribeFatalError(error));
    return 1;
  }
}

} // namespace shell
