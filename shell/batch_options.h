// The batch mode's command line: which kind of output, its source, where it
// goes and the settings of that output, read from the arguments in any order.
//
// Every option lives in one table in batch_options.cpp: a name, whether it
// takes a value, the kinds of output it applies to, the function that gives
// its value to `BatchOptions` and its line of --help, from which the usage
// and the help text are made. A new option is one row there and a field here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "formatter/subtitles.h"
#include "formatter/timing_report.h"
#include "pdf/pdf_document.h"
#include "prompter/live_script.h"
#include "prompter/prompter_settings.h"

namespace shell {

enum class BatchMode { none, twoColumn, prompter, sceneSort, printFile, live, check, times, subtitles };

struct BatchOptions {
  BatchMode mode = BatchMode::none;
  std::string modeOption; // as typed, for messages
  std::string source;
  std::string output;
  bool outputGiven = false;
  bool printer = false;
  bool pdf = false; // --pdf; an OUTPUT ending in ".pdf" also makes a PDF
  pdf::Paper paper = pdf::DefaultPaper();
  bool formatted = false; // print-file: a file that has its pages
  bool quiet = false;     // -q: the script's warnings are not told
  int copies = 1;
  // The PDF's author, subject and keywords, over those of the environment,
  // and its watermark.
  std::optional<std::string> author;
  std::optional<std::string> subject;
  std::optional<std::string> keywords;
  std::string watermark;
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
  // The live prompter (with startScene and spacing).
  int speed = prompter::kLiveDefaultSpeed; // words a minute
  bool speedGiven = false;
  int durationSeconds = 0; // above 0: the pace that ends the script (or the range) in this time
  int countdown = 0;       // above 0: seconds counted down before the text moves
  // Two-column output: the timing margin and the running time.
  bool timing = false;
  // --serve: the prompter pages, on this address and port; --watch.
  std::string serve;
  std::string serveHost;
  int servePort = 0;
  bool serveTokens = false; // --tokens: on the loopback too
  bool watch = false;
  // Scene sort.
  int linesPerScene = 5;
  bool groupPages = false;
  bool sceneLengths = false; // each listed scene's length (m:ss) beside its number
  // The timing report: reading rates given here win over the script's.
  std::optional<int> wordsPerMinute;
  std::optional<int> charactersPerMinute;
  formatter::TimingFormat timesFormat = formatter::TimingFormat::text;
  // An earlier version of the script: the timing report lists the scenes
  // whose length changed since; the two-column and the prompter output mark
  // the lines changed since.
  std::string revisedFrom;
  // Those outputs with revisedFrom: the label in the page headings (none
  // given: the date).
  std::optional<std::string> revision;
  // Subtitles: --format, else the OUTPUT's extension, else SubRip.
  std::optional<formatter::SubtitleFormat> subtitleFormat;
};

enum class BatchAction { run, help, version, usageError };

struct BatchCommand {
  BatchAction action = BatchAction::usageError;
  BatchOptions options;
  std::string error; // with usageError: one line naming the problem
};

// The interactive program starts with no argument or with the single
// argument C or M (either case); every other command line is the batch mode.
bool IsBatchCommand(const std::vector<std::string>& args);

// An argument as a message of the batch mode shows it, so that the message
// stays one line of sensible length: cut after at most 80 bytes (never
// inside a UTF-8 character) and marked "..." then, and a control character,
// a line end among them, shown as "?".
std::string EchoArgument(std::string_view argument);

// Reads the arguments after the program name. Options and SOURCE stand in
// any order; an option with a value takes it as the next argument or as
// `--option=value`; "--" ends the options. The first problem found, in the
// order of the arguments, is the usage error.
BatchCommand ParseBatchArguments(const std::vector<std::string>& args);

// What `folioframe --help` prints.
std::string BatchHelpText();

} // namespace shell
