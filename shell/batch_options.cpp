#include "shell/batch_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "platform/dos_path.h"

namespace shell {

namespace {

// A usage problem, in words, or empty.
using UsageError = std::string;

// The kinds of output an option applies to.
enum ModeSet : unsigned {
  kTwoColumn = 1u << 0,
  kPrompter = 1u << 1,
  kSceneSort = 1u << 2,
  kPrintFile = 1u << 3,
  kLive = 1u << 4, // the live prompter: on the terminal, no output file
  kTimes = 1u << 5, // the timing report, on standard output
  kPaged = kTwoColumn | kSceneSort,
  kOutputs = kTwoColumn | kPrompter | kSceneSort | kPrintFile,
  kEveryMode = kOutputs | kLive | kTimes,
};

unsigned Bit(BatchMode mode) {
  switch (mode) {
  case BatchMode::twoColumn:
    return kTwoColumn;
  case BatchMode::prompter:
    return kPrompter;
  case BatchMode::sceneSort:
    return kSceneSort;
  case BatchMode::printFile:
    return kPrintFile;
  case BatchMode::live:
    return kLive;
  case BatchMode::times:
    return kTimes;
  case BatchMode::none:
    break;
  }
  return 0;
}

enum class OptionKind {
  chooseMode, // picks the kind of output; `--mode=SOURCE` also names the source
  flag,       // no value
  value,      // the next argument or `--option=value`
  help,
  version,
};

// One option's value on its way into the options; `text` is empty for a flag.
struct OptionValue {
  const std::string& option; // as typed, for messages
  const std::string& text;
};

using ApplyValue = UsageError (*)(const OptionValue&, BatchOptions&);

struct OptionSpec {
  const char* name;
  const char* shortName; // or nullptr
  OptionKind kind;
  unsigned modes;             // the kinds of output it applies to
  BatchMode chooses;          // chooseMode: the kind of output
  ApplyValue apply = nullptr; // flag and value
};

std::optional<long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

// A number from `low` to `high`; `range` says in words what the option takes
// where the bare bounds would mislead (a start far below 1 is taken as the first).
std::optional<long> Number(const OptionValue& value, long low, long high, UsageError& error,
                           const char* range = nullptr) {
  auto number = ParseNumber(value.text);
  if (!number || *number < low || *number > high) {
    error = "invalid value for " + value.option + ": '" + value.text + "' (" +
            (range ? std::string(range)
                   : "a number from " + std::to_string(low) + " to " + std::to_string(high)) +
            ")";
    return std::nullopt;
  }
  return number;
}

// One of `words` (compared without regard to case), given back as spelt in
// `words`; empty and `error` set if none matches.
std::string Choice(const OptionValue& value, std::initializer_list<const char*> words, const char* expected,
                   UsageError& error) {
  for (const char* word : words)
    if (platform::SameDosName(value.text, word)) return word;
  error = "invalid value for " + value.option + ": '" + value.text + "' (" + expected + ")";
  return {};
}

std::optional<bool> YesNo(const OptionValue& value, UsageError& error) {
  std::string word = Choice(value, {"Yes", "No"}, "yes or no", error);
  if (word.empty()) return std::nullopt;
  return word == "Yes";
}

UsageError SetOutput(const OptionValue& value, BatchOptions& options) {
  options.output = value.text;
  options.outputGiven = true;
  return {};
}

UsageError SetPrinter(const OptionValue&, BatchOptions& options) {
  options.printer = true;
  return {};
}

UsageError SetPdf(const OptionValue&, BatchOptions& options) {
  options.pdf = true;
  return {};
}

UsageError SetPaper(const OptionValue& value, BatchOptions& options) {
  if (pdf::ParsePaper(value.text, options.paper)) return {};
  return "invalid value for " + value.option + ": '" + value.text + "' (letter or a4)";
}

UsageError SetFormatted(const OptionValue&, BatchOptions& options) {
  options.formatted = true;
  return {};
}

UsageError SetCopies(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, 1, 999, error)) options.copies = static_cast<int>(*n);
  return error;
}

UsageError SetStartPage(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (options.mode == BatchMode::sceneSort) {
    if (auto n = Number(value, 1, 999, error)) options.startPage = static_cast<int>(*n);
  } else if (auto n = Number(value, -32768, 999, error, "a page number from 1 to 999")) {
    // A start below the first page number becomes the first page number.
    options.startPage = static_cast<int>(std::max(*n, 1L));
  }
  return error;
}

UsageError SetStopPage(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // 999 and more is the last page.
  if (auto n = Number(value, -32768, 32767, error, "a page number from 1 to 999, 999 meaning the last page"))
    options.stopPage = static_cast<int>(std::min(*n, 999L));
  return error;
}

UsageError SetStartScene(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // A start below the first scene number starts at the first scene.
  if (auto n = Number(value, -32768, prompter::kLastScene, error, "a scene number from 1 to 9999"))
    options.startScene = static_cast<int>(std::max(*n, 1L));
  return error;
}

UsageError SetStopScene(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // 9999 and more is the last scene.
  if (auto n =
          Number(value, -32768, 32767, error, "a scene number from 1 to 9999, 9999 meaning the last scene"))
    options.stopScene = static_cast<int>(std::min<long>(*n, prompter::kLastScene));
  return error;
}

UsageError SetPosition(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  std::string word = Choice(value, {"Centered", "Left", "Right"}, "centered, left or right", error);
  if (!word.empty()) options.position = word;
  return error;
}

UsageError SetWidth(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, 15, 60, error)) options.width = static_cast<int>(*n);
  return error;
}

UsageError SetSpacing(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  std::string word = Choice(value, {"Single", "Double", "Triple"}, "single, double or triple", error);
  if (!word.empty()) options.spacing = word;
  return error;
}

UsageError SetAcrossPerfs(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto yes = YesNo(value, error)) options.acrossPerfs = *yes;
  return error;
}

UsageError SetLines(const OptionValue& value, BatchOptions& options) {
  if (platform::SameDosName(value.text, "all")) {
    options.linesPerScene = 9999;
    return {};
  }
  UsageError error;
  if (auto n = Number(value, 1, 9999, error))
    options.linesPerScene = static_cast<int>(*n);
  else
    error += ", or all";
  return error;
}

UsageError SetGroupPages(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto yes = YesNo(value, error)) options.groupPages = *yes;
  return error;
}

UsageError SetSpeed(const OptionValue& value, BatchOptions& options) {
  if (options.durationSeconds > 0) return "use --speed or --duration, not both";
  UsageError error;
  if (auto n = Number(value, prompter::kLiveMinSpeed, prompter::kLiveMaxSpeed, error)) {
    options.speed = static_cast<int>(*n);
    options.speedGiven = true;
  }
  return error;
}

UsageError SetDuration(const OptionValue& value, BatchOptions& options) {
  if (options.speedGiven) return "use --speed or --duration, not both";
  // MM:SS, the minutes any number, the seconds two digits.
  const std::string& text = value.text;
  const std::size_t colon = text.find(':');
  const bool shaped =
      colon != std::string::npos && colon > 0 && colon <= 4 && text.size() == colon + 3 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); }) &&
      text.find(':', colon + 1) == std::string::npos;
  const int minutes = shaped ? std::atoi(text.substr(0, colon).c_str()) : 0;
  const int seconds = shaped ? std::atoi(text.substr(colon + 1).c_str()) : 0;
  if (!shaped || seconds > 59 || minutes * 60 + seconds == 0)
    return "option " + value.option + " needs a time as MM:SS, not " + text;
  options.durationSeconds = minutes * 60 + seconds;
  return {};
}

UsageError SetWordsPerMinute(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, formatter::kLowestRate, formatter::kHighestWordRate, error))
    options.wordsPerMinute = static_cast<int>(*n);
  return error;
}

UsageError SetCharactersPerMinute(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, formatter::kLowestRate, formatter::kHighestCharacterRate, error))
    options.charactersPerMinute = static_cast<int>(*n);
  return error;
}

UsageError SetTimesFormat(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  const std::string word = Choice(value, {"text", "csv", "json"}, "text, csv or json", error);
  if (word == "csv") options.timesFormat = formatter::TimingFormat::csv;
  if (word == "json") options.timesFormat = formatter::TimingFormat::json;
  if (word == "text") options.timesFormat = formatter::TimingFormat::text;
  return error;
}

using enum OptionKind;
constexpr BatchMode kNoMode = BatchMode::none;

const OptionSpec kOptions[] = {
    {"--two-column", nullptr, chooseMode, kEveryMode, BatchMode::twoColumn},
    {"--prompter", nullptr, chooseMode, kEveryMode, BatchMode::prompter},
    {"--scene-sort", nullptr, chooseMode, kEveryMode, BatchMode::sceneSort},
    {"--print-file", nullptr, chooseMode, kEveryMode, BatchMode::printFile},
    {"--prompt", nullptr, chooseMode, kEveryMode, BatchMode::live},
    {"--times", nullptr, chooseMode, kEveryMode, BatchMode::times},
    {"--output", "-o", value, kOutputs, kNoMode, SetOutput},
    {"--printer", nullptr, flag, kOutputs, kNoMode, SetPrinter},
    {"--pdf", nullptr, flag, kOutputs, kNoMode, SetPdf},
    {"--paper", nullptr, value, kOutputs, kNoMode, SetPaper},
    {"--copies", nullptr, value, kOutputs, kNoMode, SetCopies},
    {"--formatted", nullptr, flag, kPrintFile, kNoMode, SetFormatted},
    {"--start-page", nullptr, value, kPaged, kNoMode, SetStartPage},
    {"--stop-page", nullptr, value, kPaged, kNoMode, SetStopPage},
    {"--start-scene", nullptr, value, kPrompter | kLive, kNoMode, SetStartScene},
    {"--stop-scene", nullptr, value, kPrompter, kNoMode, SetStopScene},
    {"--position", nullptr, value, kPrompter, kNoMode, SetPosition},
    {"--width", nullptr, value, kPrompter, kNoMode, SetWidth},
    {"--spacing", nullptr, value, kPrompter | kLive, kNoMode, SetSpacing},
    {"--speed", nullptr, value, kLive, kNoMode, SetSpeed},
    {"--duration", nullptr, value, kLive, kNoMode, SetDuration},
    {"--across-perfs", nullptr, value, kPrompter, kNoMode, SetAcrossPerfs},
    {"--lines", nullptr, value, kSceneSort, kNoMode, SetLines},
    {"--group-pages", nullptr, value, kSceneSort, kNoMode, SetGroupPages},
    {"--wpm", nullptr, value, kTimes, kNoMode, SetWordsPerMinute},
    {"--cpm", nullptr, value, kTimes, kNoMode, SetCharactersPerMinute},
    {"--format", nullptr, value, kTimes, kNoMode, SetTimesFormat},
    {"--help", "-h", help, kEveryMode, kNoMode},
    {"--version", nullptr, version, kEveryMode, kNoMode},
};

const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& spec : kOptions)
    if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName)) return &spec;
  return nullptr;
}

// An option met on the command line, applied once the kind of output is known.
struct GivenOption {
  const OptionSpec* spec;
  std::string option; // as typed
  std::string text;
};

struct Scan {
  BatchCommand command;
  std::vector<GivenOption> given;
  bool optionsEnded = false; // after "--"
};

void AddSource(Scan& scan, const std::string& source) {
  BatchOptions& options = scan.command.options;
  if (options.source.empty())
    options.source = source;
  else
    scan.command.error = "more than one source file: " + source;
}

void ChooseMode(Scan& scan, const OptionSpec& spec, const std::string& option) {
  BatchOptions& options = scan.command.options;
  if (options.mode != BatchMode::none && options.mode != spec.chooses) {
    scan.command.error = "choose one kind of output: " + options.modeOption + " or " + option;
    return;
  }
  options.mode = spec.chooses;
  options.modeOption = option;
}

// Reads args[i] (and its value, if it takes the next argument). Returns
// false when the scan is over: an error, or help or version asked for.
bool ScanArgument(Scan& scan, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& arg = args[i];
  BatchCommand& command = scan.command;
  if (scan.optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
    AddSource(scan, arg);
    return command.error.empty();
  }
  if (arg == "--") {
    scan.optionsEnded = true;
    return true;
  }
  std::string name = arg;
  std::optional<std::string> attached; // the value of `--option=value`
  if (arg.rfind("--", 0) == 0) {
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      attached = arg.substr(eq + 1);
    }
  }
  const OptionSpec* spec = FindOption(name);
  if (spec == nullptr) {
    command.error = "unknown option " + name;
    return false;
  }
  switch (spec->kind) {
  case help:
  case version:
    if (attached) break;
    command.action = spec->kind == help ? BatchAction::help : BatchAction::version;
    return false;
  case chooseMode:
    ChooseMode(scan, *spec, name);
    if (command.error.empty() && attached) {
      if (attached->empty()) {
        command.error = "option " + name + "= needs a source file";
        return false;
      }
      AddSource(scan, *attached);
    }
    return command.error.empty();
  case flag:
    if (attached) break;
    scan.given.push_back({spec, name, {}});
    return true;
  case value:
    if (!attached) {
      if (i + 1 == args.size()) {
        command.error = "option " + name + " needs a value";
        return false;
      }
      attached = args[++i];
    }
    if (attached->empty()) {
      command.error = "option " + name + " needs a value";
      return false;
    }
    scan.given.push_back({spec, name, *attached});
    return true;
  }
  command.error = "option " + name + " takes no value";
  return false;
}

} // namespace

bool IsBatchCommand(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (args.size() > 1) return true;
  const std::string& only = args[0];
  return !(only == "C" || only == "c" || only == "M" || only == "m");
}

BatchCommand ParseBatchArguments(const std::vector<std::string>& args) {
  Scan scan;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!ScanArgument(scan, args, i)) break;
  BatchCommand& command = scan.command;
  if (command.action != BatchAction::usageError || !command.error.empty()) return command;

  BatchOptions& options = command.options;
  if (options.mode == BatchMode::none) {
    command.error =
        "choose a kind of output: --two-column, --prompter, --scene-sort, --print-file, --prompt or --times";
    return command;
  }
  for (const GivenOption& given : scan.given) {
    if ((given.spec->modes & Bit(options.mode)) == 0)
      command.error = "option " + given.option + " does not apply to " + options.modeOption;
    else
      command.error = given.spec->apply({given.option, given.text}, options);
    if (!command.error.empty()) return command;
  }
  if (options.source.empty()) {
    command.error = "no source file given";
    return command;
  }
  command.action = BatchAction::run;
  return command;
}

} // namespace shell
