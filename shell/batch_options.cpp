/*
 * Turns the arguments of a batch run into a BatchCommand, and builds the help text from the same
 * option table. The work has two passes, because options may stand before the argument that picks
 * the kind of output: ScanArgument sorts the arguments and records options with their values in a
 * Scan, then ParseBatchArguments picks the table row that fits the chosen mode and calls its
 * setter. Setters write into BatchOptions and report trouble as a sentence, and the first such
 * sentence ends the parse. Conditions between options are tested last, when all values are in
 * place.
 */
#include "shell/batch_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "platform/system/dos_path.h"
#include "serve/serve_api.h"

namespace shell {

namespace {

// A usage problem, in words, or empty.
using UsageError = std::string;

// The kinds of output an option applies to.
enum ModeSet : unsigned {
  // One bit for each mode, so that a table row can name a set of them. The unions further down
  // serve as shorthand in kOptions and also as keys for the help: OutputOptions compares a row's
  // output bits with kPaged or kMarked for equality, not for overlap.
  kTwoColumn = 1u << 0,
  kPrompter = 1u << 1,
  kSceneSort = 1u << 2,
  kPrintFile = 1u << 3,
  kLive = 1u << 4, // the live prompter: on the terminal, no output file
  kCheck = 1u << 5, // the script's warnings alone
  kPaged = kTwoColumn | kSceneSort,
  kMarked = kTwoColumn | kPrompter, // revision marks
  kOutputs = kTwoColumn | kPrompter | kSceneSort | kPrintFile,
  kScripts = kTwoColumn | kPrompter | kSceneSort | kLive, // read a script and warn
  kTimes = 1u << 6, // the timing report, on standard output
  kSubtitles = 1u << 7, // timed subtitles of the spoken words
  // FindOption's default mask, so a new mode bit has to be added here. An option whose row had
  // just the missing bit would be reported as unknown.
  kEveryMode = kOutputs | kLive | kCheck | kTimes | kSubtitles,
};

// Gives 0 for none, a mask that overlaps with no row. ParseBatchArguments turns none away before
// it asks for the bit.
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
  case BatchMode::check:
    return kCheck;
  case BatchMode::times:
    return kTimes;
  case BatchMode::subtitles:
    return kSubtitles;
  case BatchMode::none:
    break;
  }
  return 0;
}

// The kind steers ScanArgument. Flags and values are recorded and applied later; the other kinds
// take effect during the scan itself and have no setter.
enum class OptionKind {
  chooseMode, // picks the kind of output; `--mode=SOURCE` also names the source
  flag,       // no value
  value,      // the next argument or `--option=value`
  help,
  version,
  endOptions, // "--": every argument after it is the source
};

// One option's value on its way into the options; `text` is empty for a flag.
struct OptionValue {
  // Both members are borrowed from the caller's GivenOption and last for the setter call, so a
  // setter copies whatever it keeps.
  const std::string& option; // as typed, for messages
  const std::string& text;
};

using ApplyValue = UsageError (*)(const OptionValue&, BatchOptions&);

// One option, the one place it is declared: the parser and --help both read
// it. `help` is the text of its line in --help (nullptr: not listed there);
// an option that also applies to the live prompter is listed there too, with
// `liveHelp` where its meaning differs.
struct OptionSpec {
  // Not unique: rows may share a name if their modes don't overlap. FindOption returns the first
  // that fits.
  const char* name;
  const char* shortName; // or nullptr
  const char* argument;  // what its value is, in the usage and the help; or nullptr
  OptionKind kind;
  // Decides two things at once: whether the option is accepted with the chosen mode, and in which
  // usage lines and help sections it appears.
  unsigned modes;    // the kinds of output it applies to
  BatchMode chooses; // chooseMode: the kind of output
  ApplyValue apply;  // flag and value
  const char* help;
  const char* liveHelp = nullptr;
};

// Takes the whole text as a decimal number or nothing: "7a" and "7 " fail because strtol stops
// before the end. Leading blanks and a sign are accepted by strtol, so "+7" is 7 and "-3" is left
// for the caller's range to judge.
std::optional<long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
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
  // Both bounds are inclusive. On success `error` is left alone, which lets the setters return it
  // as it is: still empty means accepted.
  auto number = ParseNumber(value.text);
  if (!number || *number < low || *number > high) {
    error = "invalid value for " + value.option + ": '" + EchoArgument(value.text) + "' (" +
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
  // Returning the table's spelling rather than the typed one lets callers compare with == and
  // store one form: "LEFT" comes back as "Left".
  for (const char* word : words)
    if (platform::SameDosName(value.text, word)) return word;
  error = "invalid value for " + value.option + ": '" + EchoArgument(value.text) + "' (" + expected + ")";
  return {};
}

// The empty optional stands for a bad word, with `error` set, so that it can't be mistaken for no.
std::optional<bool> YesNo(const OptionValue& value, UsageError& error) {
  std::string word = Choice(value, {"Yes", "No"}, "yes or no", error);
  if (word.empty()) return std::nullopt;
  return word == "Yes";
}

// outputGiven records that the option was there at all. The text is not empty here, since
// ScanArgument refuses an empty value; a repeated option overwrites the earlier one.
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

// ParsePaper is handed the field to fill; its false result becomes the message.
UsageError SetPaper(const OptionValue& value, BatchOptions& options) {
  if (pdf::ParsePaper(value.text, options.paper)) return {};
  return "invalid value for " + value.option + ": '" + EchoArgument(value.text) + "' (letter or a4)";
}

UsageError SetQuiet(const OptionValue&, BatchOptions& options) {
  options.quiet = true;
  return {};
}

UsageError SetFormatted(const OptionValue&, BatchOptions& options) {
  options.formatted = true;
  return {};
}

// The usual shape of the numeric setters: the field is written only if the number passed, and the
// range check also makes the narrowing from long to int harmless.
UsageError SetCopies(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, 1, 999, error)) options.copies = static_cast<int>(*n);
  return error;
}

UsageError SetAuthor(const OptionValue& value, BatchOptions& options) {
  options.author = value.text;
  return {};
}

UsageError SetSubject(const OptionValue& value, BatchOptions& options) {
  options.subject = value.text;
  return {};
}

UsageError SetKeywords(const OptionValue& value, BatchOptions& options) {
  options.keywords = value.text;
  return {};
}

UsageError SetWatermark(const OptionValue& value, BatchOptions& options) {
  options.watermark = value.text;
  return {};
}

UsageError SetStartPage(const OptionValue& value, BatchOptions& options) {
  // The same range for every paged output; a start below the script's first
  // page number (.PN) starts at that page.
  UsageError error;
  // The wording passed here replaces the bare bounds in the message.
  if (auto n = Number(value, 1, 999, error, "a page number from 1 to 999"))
    options.startPage = static_cast<int>(*n);
  return error;
}

UsageError SetStopPage(const OptionValue& value, BatchOptions& options) {
  // The accepted range is wider than the page numbers, so 1200 is taken and lowered to 999, while
  // 40000 lies above 32767 and is refused.
  UsageError error;
  // 999 and more is the last page.
  if (auto n = Number(value, -32768, 32767, error, "a page number from 1 to 999, 999 meaning the last page"))
    options.stopPage = static_cast<int>(std::min(*n, 999L));
  return error;
}

UsageError SetStartScene(const OptionValue& value, BatchOptions& options) {
  // Here the low end is the lenient one: -5 becomes 1, but a number above kLastScene is an error,
  // unlike in SetStopScene.
  UsageError error;
  // A start below the first scene number starts at the first scene.
  if (auto n = Number(value, -32768, prompter::kLastScene, error, "a scene number from 1 to 9999"))
    options.startScene = static_cast<int>(std::max(*n, 1L));
  return error;
}

UsageError SetStopScene(const OptionValue& value, BatchOptions& options) {
  // 12000 is accepted and lowered to kLastScene. std::min needs its type spelled out because the
  // constant need not be a long.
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
  // An unmatched word comes back empty and must not be stored, or it would wipe the default.
  if (!word.empty()) options.position = word;
  return error;
}

UsageError SetWidth(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // 15 and 60 themselves are accepted. The help line in kOptions repeats these bounds as text, so
  // a change here needs one there too.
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
  // "all" is tested before the number, which it would fail as. It is stored as 9999, the largest
  // number allowed, so the two can't be told apart afterwards.
  if (platform::SameDosName(value.text, "all")) {
    options.linesPerScene = 9999;
    return {};
  }
  UsageError error;
  // On failure the extra words are appended to Number's finished message, which gives "... (a
  // number from 1 to 9999), or all".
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

UsageError SetSceneLengths(const OptionValue&, BatchOptions& options) {
  options.sceneLengths = true;
  return {};
}

UsageError SetSpeed(const OptionValue& value, BatchOptions& options) {
  // Together with the matching test in SetDuration this catches the pair in either order, as
  // whichever is applied second finds the other's mark. A stored duration is above 0, so that test
  // is enough here; the speed has its own flag.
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
  // The colon's place fixes the length: one to four digits before it, exactly two after. "12:30"
  // has its colon at 2 and a size of 5, which is 2 + 3; "1:5" has a size of 3 where 4 is needed
  // and is refused. The last test rules out a second colon, which the character test would let
  // pass.
  const bool shaped =
      colon != std::string::npos && colon > 0 && colon <= 4 && text.size() == colon + 3 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); }) &&
      text.find(':', colon + 1) == std::string::npos;
  // The conversion runs only on text of the right shape, so atoi sees nothing but digits. With at
  // most four minute digits the total stays below 600000 seconds and fits an int.
  const int minutes = shaped ? std::atoi(text.substr(0, colon).c_str()) : 0;
  const int seconds = shaped ? std::atoi(text.substr(colon + 1).c_str()) : 0;
  // A length of 0:00 is refused because durationSeconds above 0 is how SetSpeed knows that a
  // duration was given. "12:30" passes and is stored as 750.
  if (!shaped || seconds > 59 || minutes * 60 + seconds == 0)
    return "option " + value.option + " needs a time as MM:SS, not " + EchoArgument(text);
  options.durationSeconds = minutes * 60 + seconds;
  return {};
}

UsageError SetCountdown(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  if (auto n = Number(value, 1, 10, error)) options.countdown = static_cast<int>(*n);
  return error;
}

UsageError SetWordsPerMinute(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // The bounds come from the formatter's constants, while the help line in kOptions states them in
  // figures; the two have to be kept in step by hand.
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

UsageError SetTiming(const OptionValue&, BatchOptions& options) {
  options.timing = true;
  return {};
}

UsageError SetTimesFormat(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  // For a bad word the result is empty and none of the three tests holds, so the format stays as
  // it was and the error goes back.
  const std::string word = Choice(value, {"text", "csv", "json"}, "text, csv or json", error);
  if (word == "csv") options.timesFormat = formatter::TimingFormat::csv;
  if (word == "json") options.timesFormat = formatter::TimingFormat::json;
  if (word == "text") options.timesFormat = formatter::TimingFormat::text;
  return error;
}

UsageError SetRevisedFrom(const OptionValue& value, BatchOptions& options) {
  options.revisedFrom = value.text;
  return {};
}

UsageError SetRevision(const OptionValue& value, BatchOptions& options) {
  options.revision = value.text;
  return {};
}

UsageError SetSubtitleFormat(const OptionValue& value, BatchOptions& options) {
  UsageError error;
  const std::string word = Choice(value, {"srt", "vtt"}, "srt or vtt", error);
  // Assigned only on a match, so without the option the field keeps what it was initialized with.
  if (word == "srt") options.subtitleFormat = formatter::SubtitleFormat::srt;
  if (word == "vtt") options.subtitleFormat = formatter::SubtitleFormat::vtt;
  return error;
}

UsageError SetServe(const OptionValue& value, BatchOptions& options) {
  // The address is split into locals first, so that options are written only after the whole text
  // has been accepted.
  std::string host, error;
  int port = 0;
  if (!serve::ParseServeAddress(value.text, host, port, error))
    return "invalid value for " + value.option + ": '" + EchoArgument(value.text) + "' (" + error + ")";
  // The text is kept next to its parts because ParseBatchArguments reads a non-empty `serve` as
  // the sign that the option was given.
  options.serve = value.text;
  options.serveHost = host;
  options.servePort = port;
  return {};
}

// This setter and SetWatch don't look for --serve, which may come later on the command line;
// ParseBatchArguments tests for it after all options are applied.
UsageError SetTokens(const OptionValue&, BatchOptions& options) {
  options.serveTokens = true;
  return {};
}

UsageError SetWatch(const OptionValue&, BatchOptions& options) {
  options.watch = true;
  return {};
}

using enum OptionKind;
// Fills the `chooses` column of rows that don't choose a mode, where it is not read.
constexpr BatchMode kNoMode = BatchMode::none;

// The order of the rows is the order in the usage and the help. Rows that share a name must have
// separate modes, and also the same kind, because the scan decides from the first of them whether
// a value follows, before the mode is known. A chooseMode row needs its `argument`, and a flag or
// value row its `help`: the help builders turn them into strings, and just OutputOptions skips a
// missing help text.
const OptionSpec kOptions[] = {
    {"--two-column", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::twoColumn, nullptr,
     "a two-column AV script (default OUTPUT: NAME.TWO)"},
    {"--prompter", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::prompter, nullptr,
     "the AUDIO text as a teleprompter column (NAME.PRM)"},
    {"--scene-sort", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::sceneSort, nullptr,
     "the scenes sorted by their first VIDEO line (NAME.SRT)"},
    {"--print-file", nullptr, "FILE", chooseMode, kEveryMode, BatchMode::printFile, nullptr,
     "the bytes the printer receives when FILE is printed as it is: a text file with a header and 58 "
     "lines a page, or with --formatted an output file or the manual, 60 lines a sheet (default OUTPUT: "
     "standard output)"},
    {"--prompt", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::live, nullptr, nullptr},
    {"--check", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::check, nullptr, nullptr},
    {"--times", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::times, nullptr, nullptr},
    {"--subtitles", nullptr, "SOURCE", chooseMode, kEveryMode, BatchMode::subtitles, nullptr, nullptr},
    {"--quiet", "-q", nullptr, flag, kScripts, kNoMode, SetQuiet, "leaves them out"},
    {"--output", "-o", "OUTPUT", value, kOutputs | kSubtitles, kNoMode, SetOutput,
     "the file to write; - is standard output. An existing file is replaced only once the new output is "
     "complete."},
    {"--printer", nullptr, nullptr, flag, kOutputs, kNoMode, SetPrinter,
     "the bytes a printer port would receive instead (form feeds, underline overprints, printer codes)"},
    {"--pdf", nullptr, nullptr, flag, kOutputs, kNoMode, SetPdf,
     "the pages the printer would print, drawn as a PDF (default OUTPUT: NAME.PDF); so is an OUTPUT whose "
     "name ends in .pdf"},
    {"--paper", nullptr, "letter|a4", value, kOutputs | kCheck, kNoMode, SetPaper,
     "the PDF's paper (default: the locale's, else letter)"},
    {"--copies", nullptr, "N", value, kOutputs, kNoMode, SetCopies,
     "copies for the printer (1-999); a PDF holds one"},
    {"--author", nullptr, "TEXT", value, kOutputs, kNoMode, SetAuthor,
     "the PDF's author (default: $FOLIOFRAME_PDF_AUTHOR)"},
    {"--subject", nullptr, "TEXT", value, kOutputs, kNoMode, SetSubject,
     "the PDF's subject (default: $FOLIOFRAME_PDF_SUBJECT)"},
    {"--keywords", nullptr, "TEXT", value, kOutputs, kNoMode, SetKeywords,
     "the PDF's keywords (default: $FOLIOFRAME_PDF_KEYWORDS)"},
    {"--watermark", nullptr, "TEXT", value, kOutputs, kNoMode, SetWatermark,
     "TEXT large, light and diagonal behind every page of the PDF (DRAFT)"},
    {"--formatted", nullptr, nullptr, flag, kPrintFile, kNoMode, SetFormatted,
     "FILE is an output file or the manual: 60 lines a sheet, the lines that fill its pages dropped"},
    {"--start-page", nullptr, "N", value, kPaged, kNoMode, SetStartPage,
     "first page to print (default: the first page)"},
    {"--stop-page", nullptr, "N", value, kPaged, kNoMode, SetStopPage, "last page to print (999: the last page)"},
    {"--start-scene", nullptr, "N", value, kPrompter | kLive, kNoMode, SetStartScene,
     "first scene to print (default: the first scene)",
     "the scene at the arrow to begin with (default: the start)"},
    {"--stop-scene", nullptr, "N", value, kPrompter | kLive, kNoMode, SetStopScene,
     "last scene to print (9999: the last scene)",
     "the last scene: the text stops after it (default: the end)"},
    {"--position", nullptr, "centered|left|right", value, kPrompter, kNoMode, SetPosition,
     "the column centered (default), left or right"},
    {"--width", nullptr, "N", value, kPrompter, kNoMode, SetWidth, "column width, 15-60 characters (default 24)"},
    {"--spacing", nullptr, "single|double|triple", value, kPrompter | kLive, kNoMode, SetSpacing,
     "single, double (default) or triple line spacing"},
    {"--across-perfs", nullptr, "yes|no", value, kPrompter, kNoMode, SetAcrossPerfs,
     "yes (default): no page breaks; no: pages with headers"},
    {"--lines", nullptr, "N|all", value, kSceneSort, kNoMode, SetLines,
     "lines printed of each scene, 1-9999 or all (default 5)"},
    {"--group-pages", nullptr, "yes|no", value, kSceneSort, kNoMode, SetGroupPages,
     "scenes of one description on pages of their own (default no)"},
    {"--scene-lengths", nullptr, nullptr, flag, kSceneSort, kNoMode, SetSceneLengths,
     "each scene's length (m:ss, at the rates of --wpm and --cpm) under its number, or before it when the "
     "line under has no room"},
    {"--speed", nullptr, "WPM", value, kLive, kNoMode, SetSpeed,
     "words a minute, 10-990 (default: the script's words rate, 150 unless .WM or --wpm says)"},
    {"--duration", nullptr, "MM:SS", value, kLive, kNoMode, SetDuration,
     "the pace that reads the scenes from --start-scene to --stop-scene in this time; not with --speed"},
    {"--countdown", nullptr, "N", value, kLive, kNoMode, SetCountdown,
     "count N seconds down (1-10) in big digits before the text moves, at each start"},
    {"--timing", nullptr, nullptr, flag, kTwoColumn, kNoMode, SetTiming,
     "each scene's start and length in the margin under its number, and after the last line the running "
     "time against the script's .TT target (at the rates of --wpm and --cpm)"},
    {"--serve", nullptr, "PORT|ADDRESS:PORT", value, kLive, kNoMode, SetServe,
     "serves a display page and a control page of the same prompter to browsers (default address "
     "127.0.0.1; any other address needs the tokens printed); the terminal is one more controller"},
    {"--tokens", nullptr, nullptr, flag, kLive, kNoMode, SetTokens,
     "with --serve: the pages need the printed tokens on the loopback address too"},
    {"--watch", nullptr, nullptr, flag, kLive, kNoMode, SetWatch,
     "with --serve: a new version of the script saved on disk replaces the text on every page, on the same word"},
    {"--format", nullptr, "text|csv|json", value, kTimes, kNoMode, SetTimesFormat,
     "text (default), csv (RFC 4180) or json"},
    {"--revised-from", nullptr, "OLD", value, kTimes, kNoMode, SetRevisedFrom,
     "an earlier version of SOURCE: after the report, the scenes whose length changed since (paired by "
     "their first VIDEO lines), with the old and the new length; text only"},
    {"--revised-from", nullptr, "OLD", value, kMarked, kNoMode, SetRevisedFrom,
     "an earlier version of SOURCE: every line with new or changed text is marked with * at the page's "
     "right edge (red in a PDF), a removed paragraph on the line after it (in the prompter's, one that held "
     "AUDIO text)"},
    {"--revision", nullptr, "TEXT", value, kMarked, kNoMode, SetRevision,
     "with --revised-from: the revision's label at the end of every page heading (default: the date); a "
     "prompter output without a heading has it on a first line of its own"},
    {"--format", nullptr, "srt|vtt", value, kSubtitles, kNoMode, SetSubtitleFormat,
     "SubRip or WebVTT (default: from OUTPUT's extension, else srt)"},
    {"--wpm", nullptr, "N", value, kTimes | kSubtitles | kLive | kTwoColumn | kSceneSort, kNoMode, SetWordsPerMinute,
     "words a minute, 10-990 (default 150, the pace of broadcast narration; over the script's .WM)"},
    {"--cpm", nullptr, "N", value, kTimes | kSubtitles | kLive | kTwoColumn | kSceneSort, kNoMode, SetCharactersPerMinute,
     "characters a minute, 10-3000 (default 300, the pace of Japanese broadcast reading; over the script's "
     ".CM)"},
    {"--help", "-h", nullptr, help, kEveryMode, kNoMode, nullptr, "show this help"},
    {"--version", nullptr, nullptr, version, kEveryMode, kNoMode, nullptr, "show the version"},
    {"--", nullptr, nullptr, endOptions, kEveryMode, kNoMode, nullptr,
     "ends the options: an argument after it is the source, even one that begins with -"},
};

// The option of that name; one name may have a row for each kind of output
// it means something different to (--format): with `modes`, the row for them.
const OptionSpec* FindOption(const std::string& name, unsigned modes = kEveryMode) {
  // Names must match in full; there are no abbreviations. With the default mask the first row of a
  // shared name is returned, which is good enough to learn the kind but not yet the right setter.
  for (const OptionSpec& spec : kOptions)
    if ((name == spec.name || (spec.shortName != nullptr && name == spec.shortName)) && (spec.modes & modes) != 0)
      return &spec;
  return nullptr;
}

// An option met on the command line, applied once the kind of output is known.
struct GivenOption {
  // Points into the static kOptions table. For a shared name it may be the row of another mode,
  // and is then looked up again before use.
  const OptionSpec* spec;
  std::string option; // as typed
  std::string text;
};

// What the scan has gathered so far. The source and the mode go straight into command.options,
// whereas flags and values wait in `given`.
struct Scan {
  BatchCommand command;
  std::vector<GivenOption> given;
  bool optionsEnded = false; // after "--"
};

void AddSource(Scan& scan, const std::string& source) {
  BatchOptions& options = scan.command.options;
  // An empty source counts as none yet: a lone "" is stored without complaint and ends as "no
  // source file given".
  if (options.source.empty())
    options.source = source;
  else
    scan.command.error = "more than one source file: " + EchoArgument(source);
}

void ChooseMode(Scan& scan, const OptionSpec& spec, const std::string& option) {
  BatchOptions& options = scan.command.options;
  // Naming the same mode twice is allowed, so `--check --check=FILE` works; two different modes
  // are an error that quotes both as typed.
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
  // A lone "-" is a source and not an option, and after "--" so is everything else. The later
  // tests don't look at those arguments.
  if (scan.optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
    AddSource(scan, arg);
    return command.error.empty();
  }
  std::string name = arg;
  // Kept apart from an empty string on purpose: `--output=` has an empty value and is an error,
  // while `--output` has none and takes the next argument.
  std::optional<std::string> attached; // the value of `--option=value`
  // Only long options are split, so `-o=x` is looked up whole and is unknown. The cut is at the
  // first equals sign, which leaves later ones in the value: `--author=a=b` gives "a=b".
  if (arg.rfind("--", 0) == 0) {
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      attached = arg.substr(eq + 1);
    }
  }
  // No mode mask here, since the argument that chooses the mode may still follow.
  const OptionSpec* spec = FindOption(name);
  if (spec == nullptr) {
    command.error = "unknown option " + EchoArgument(name);
    return false;
  }
  // A `break` inside this switch means a value was attached to an option that takes none; it leads
  // to the message after the switch. The regular ends of each case return directly.
  switch (spec->kind) {
  case help:
  case version:
    if (attached) break;
    command.action = spec->kind == help ? BatchAction::help : BatchAction::version;
    // False stops the scan without an error. What follows --help is not read, and no mode or
    // source is required.
    return false;
  case chooseMode:
    ChooseMode(scan, *spec, name);
    if (command.error.empty() && attached) {
      // Checked here because AddSource would take the empty text as no source and stay silent.
      if (attached->empty()) {
        command.error = "option " + name + "= needs a source file";
        return false;
      }
      AddSource(scan, *attached);
    }
    return command.error.empty();
  case endOptions:
    if (attached) break;
    scan.optionsEnded = true;
    return true;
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
      // Moves the caller's index on, so that the value isn't read again as an argument. The next
      // argument is taken whatever it looks like, which `-o -` and negative numbers depend on; it
      // also means that `-o --pdf` names a file "--pdf".
      attached = args[++i];
    }
    // Catches both forms, `--output=` and `--output ""`, so setters of value options can rely on a
    // text that isn't empty.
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

// The help text: a usage line for each kind of output and a line for each
// option, both made from kOptions, between paragraphs of prose.
constexpr std::size_t kHelpWidth = 79;
// Counted from 0: a label is padded to 23 characters and the text follows.
constexpr std::size_t kHelpTextColumn = 23;

// `words` filled into lines of kHelpWidth, the first starting with `first`,
// the others indented by `indent` blanks.
std::string Filled(std::string first, const std::string& words, std::size_t indent) {
  std::string out, line = std::move(first);
  // False at the start of each line, where no blank is due before the word. It also keeps a word
  // too long for the width from being wrapped again and leaving an empty line; such a word simply
  // runs over.
  bool lineHasWords = false;
  for (std::size_t i = 0; i < words.size();) {
    // Without a further blank find gives npos, which min turns into the end of the text; the step
    // to end + 1 then finishes the loop.
    const std::size_t end = std::min(words.find(' ', i), words.size());
    const std::string word = words.substr(i, end - i);
    i = end + 1;
    // The 1 is the blank before the word: on a line of 70, a word of 8 makes 79 and fits, a word
    // of 9 goes to the next line. Sizes are in bytes.
    if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line = std::string(indent, ' ');
      lineHasWords = false;
    }
    line += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
  }
  return out + line + "\n";
}

std::string HelpLine(const OptionSpec& spec, const char* text) {
  std::string label = "  ";
  if (spec.shortName != nullptr) label += std::string(spec.shortName) + ", ";
  label += spec.name;
  if (spec.argument != nullptr) label += std::string(" ") + spec.argument;
  // Leaves at least two blanks after the label. "  -o, --output OUTPUT" has 21 characters and gets
  // 2; "  --position centered|left|right" has 32, past the column, so its text starts at 34 while
  // the lines below it still start at 23.
  label += label.size() + 1 < kHelpTextColumn ? std::string(kHelpTextColumn - label.size(), ' ') : "  ";
  return Filled(label, text, kHelpTextColumn);
}

std::string UsageLines() {
  std::string usage = "Usage: folioframe [C|M]\n";
  const std::string lead = "       folioframe ";
  for (const OptionSpec& mode : kOptions) {
    if (mode.kind != chooseMode) continue;
    std::string words = std::string(mode.name) + " " + mode.argument;
    // Rows that share a name have separate modes, so the option shows up once in a mode's usage,
    // with the argument that belongs to that mode.
    for (const OptionSpec& spec : kOptions)
      if ((spec.kind == flag || spec.kind == value) && (spec.modes & Bit(mode.chooses)) != 0)
        words += std::string(" [") + (spec.shortName != nullptr ? spec.shortName : spec.name) +
                 (spec.argument != nullptr ? std::string(1, '\x01') + spec.argument : "") + "]";
    // A bracket is filled as one word: its blank is held apart until then.
    std::string lines = Filled(lead, words, lead.size());
    std::replace(lines.begin(), lines.end(), '\x01', ' ');
    usage += lines;
  }
  for (const OptionSpec& spec : kOptions)
    if (spec.kind == help || spec.kind == version) usage += lead + spec.name + "\n";
  return usage;
}

// The options listed under `heading` (none: no heading): those for the
// outputs that apply to exactly `outputs` of them; the timing report's
// lists its own.
std::string OutputOptions(const char* heading, unsigned outputs) {
  // Bits outside kOutputs are masked off before the comparison: --start-scene, for the prompter
  // and the live prompter, lands under kPrompter. Rows that choose a mode carry every bit and so
  // are exempt from the kTimes test, which keeps --wpm and --cpm out. A row with a combination of
  // outputs that BatchHelpText doesn't ask for is left out here, as --quiet is, so a new
  // combination needs a call of its own.
  std::string text = heading != nullptr ? std::string(heading) + "\n" : "";
  for (const OptionSpec& spec : kOptions)
    if (spec.help != nullptr && (spec.kind == chooseMode || spec.kind == flag || spec.kind == value) &&
        (spec.modes & kOutputs) == outputs && (spec.kind == chooseMode || (spec.modes & kTimes) == 0))
      text += HelpLine(spec, spec.help);
  return text;
}

std::string LiveOptions() {
  // Takes every flag or value with the live bit, including those already listed for an output,
  // such as --spacing. Where `liveHelp` is set it replaces the text written for the printed
  // output.
  std::string text;
  for (const OptionSpec& spec : kOptions)
    if ((spec.kind == flag || spec.kind == value) && (spec.modes & kLive) != 0)
      text += HelpLine(spec, spec.liveHelp != nullptr ? spec.liveHelp : spec.help);
  return text;
}

std::string CheckOptions() {
  // The equality with kScripts picks out --quiet. Its text, "leaves them out", completes the
  // sentence about warnings that stands just before this list in BatchHelpText, so the list can't
  // be moved without rewording.
  std::string text;
  for (const OptionSpec& spec : kOptions)
    if (spec.kind == flag && spec.modes == kScripts) text += HelpLine(spec, spec.help);
  return text;
}

// The options of one of the modes that read the script's timing.
std::string TimingOptions(unsigned mode) {
  // From the options of the mode, those shared with an output are dropped unless the timing report
  // has them too. For subtitles this leaves out --output, listed earlier, and keeps --wpm, --cpm
  // and the --format row for srt and vtt.
  std::string text;
  for (const OptionSpec& spec : kOptions)
    if ((spec.kind == flag || spec.kind == value) && (spec.modes & mode) != 0 &&
        ((spec.modes & kTimes) != 0 || (spec.modes & kOutputs) == 0))
      text += HelpLine(spec, spec.help);
  return text;
}

std::string OtherOptions() {
  std::string text;
  for (const OptionSpec& spec : kOptions)
    if (spec.kind == help || spec.kind == version || spec.kind == endOptions) text += HelpLine(spec, spec.help);
  return text;
}

} // namespace

// Makes a typed argument fit for a one-line message: it is limited in length, and control
// characters such as a line break or an escape can't reach the terminal.
std::string EchoArgument(std::string_view argument) {
  constexpr std::size_t kEchoBytes = 80;
  std::size_t cut = argument.size();
  if (cut > kEchoBytes) {
    // The byte at `cut` is the first one dropped. If it continues a character, the cut moves back
    // to that character's first byte: with a three-byte character at 79 to 81 it goes from 80 to
    // 79, and the message shows 79 bytes and the dots.
    cut = kEchoBytes;
    // Back to the first byte of a UTF-8 character, which then goes too.
    while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80)
      --cut;
  }
  std::string shown(argument.substr(0, cut));
  // One byte is replaced by one question mark, so `cut` still tells below whether anything was
  // left off. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (cut < argument.size()) shown += "...";
  return shown;
}

// The list starts with the first real argument, without the program's name. A single empty
// argument counts as batch mode.
bool IsBatchCommand(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (args.size() > 1) return true;
  const std::string& only = args[0];
  return !(only == "C" || only == "c" || only == "M" || only == "m");
}

BatchCommand ParseBatchArguments(const std::vector<std::string>& args) {
  Scan scan;
  // The index is passed by reference, as an option may use up the argument after it.
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!ScanArgument(scan, args, i)) break;
  BatchCommand& command = scan.command;
  // An action other than usageError at this point is help or version, set during the scan; these
  // return before the tests for a mode and a source.
  if (command.action != BatchAction::usageError || !command.error.empty()) return command;

  BatchOptions& options = command.options;
  if (options.mode == BatchMode::none) {
    command.error =
        "choose a kind of output: --two-column, --prompter, --scene-sort, --print-file, --prompt, --check, "
        "--times or --subtitles";
    return command;
  }
  // Setters run in the order typed, so the last of several equal options wins.
  for (const GivenOption& given : scan.given) {
    // The recorded row is used if it covers the mode, otherwise the name is looked up again with
    // the mode's bit. In `--subtitles=X --format=vtt` the scan recorded the row of the timing
    // report; the second lookup finds the one for subtitles. No row at all means the option
    // doesn't belong to this mode. The lookup uses the row's long name, so it works for a typed
    // short name too.
    const OptionSpec* spec = (given.spec->modes & Bit(options.mode)) != 0
                                 ? given.spec
                                 : FindOption(given.spec->name, Bit(options.mode));
    if (spec == nullptr)
      command.error = "option " + given.option + " does not apply to " + options.modeOption;
    else
      command.error = spec->apply({given.option, given.text}, options);
    if (!command.error.empty()) return command;
  }
  // Tested after the options, so a bad option is reported ahead of a missing source.
  if (options.source.empty()) {
    command.error = "no source file given";
    return command;
  }
  // Has to wait until the setters have run, because --serve may be the last option. If both
  // dependent options are given, the message names --watch.
  if ((options.watch || options.serveTokens) && options.serve.empty()) {
    command.error = std::string(options.watch ? "--watch" : "--tokens") + " needs --serve";
    return command;
  }
  // The one place where a run is approved. The error returns above leave the action at usageError,
  // so the caller can go by the action alone.
  command.action = BatchAction::run;
  return command;
}

// Joins fixed prose, with line breaks set by hand, and lists generated from kOptions. The sets
// passed to OutputOptions must cover the combinations used in the table. Figures in the prose,
// such as key steps and cue lengths, aren't tied to any constant here and have to be updated by
// hand.
std::string BatchHelpText() {
  return UsageLines() +
         "\n"
         "Without arguments, folioframe starts the interactive program; the single\n"
         "argument C or M chooses the colour or monochrome display and skips the\n"
         "display test. Any other command line is the batch mode, where options and\n"
         "SOURCE may stand in any order and an option's value may also be given as\n"
         "--option=VALUE (--two-column=SOURCE names the source).\n"
         "\n"
         "Batch mode formats SOURCE and writes the bytes a disk output would get:\n" +
         OutputOptions(nullptr, kOutputs) + OutputOptions("Two-column output:", kTwoColumn) +
         OutputOptions("Two-column and prompter output:", kMarked) +
         OutputOptions("Two-column output and scene sort:", kPaged) +
         OutputOptions("Prompter output:", kPrompter) + OutputOptions("Scene sort:", kSceneSort) +
         OutputOptions("Printing a file as it is:", kPrintFile) +
         "\n"
         "The live prompter, --prompt SOURCE, scrolls the prompter text over the whole\n"
         "terminal (20 x 6 or more) at the reader's pace; the reading line is marked\n"
         "by an arrow a third of the way down. It starts paused. It reads at the timing\n"
         "model's pace (as --times): labels, sound cues and directions take no time,\n"
         "unspaced text takes its characters' time, a .TM time holds the text; the\n"
         "speed is in words a minute against the script's words rate. The bottom line\n"
         "shows the time run, the time left, the time left in the scene and the speed.\n"
         "The text holds while the terminal is too small or the program is stopped.\n"
         "The take reads copies of the script and its chain made at its start: a script\n"
         "edited or deleted meanwhile changes nothing of it.\n" +
         LiveOptions() +
         "Its keys: Space, Enter or F5 pause and resume; Esc pauses (and never leaves);\n"
         "Up/Down, +/- or Left/Right change the speed by 10 words a minute; PgUp/PgDn a\n"
         "scene back or on; Backspace back to the start of the scene, for a retake;\n"
         "Home the start; a scene number and Enter jump to it; B or . blank the screen\n"
         "and show it again; R reverses the colours; the mouse wheel moves the text by\n"
         "hand; ? lists every key (paused: the main keys on the row above the bottom\n"
         "line); Q or Ctrl-C leaves (while scrolling, press it twice within two seconds).\n"
         "Mirroring is left to the prompter monitor's own setting.\n"
         "With --serve the same prompter is shown in browsers: ADDRESS:PORT/display\n"
         "(mirrored, sized and spaced in each browser) and /control, every page on the\n"
         "same word. Without a terminal it serves until interrupted.\n"
         "\n"
         "The script check, --check SOURCE, reads SOURCE and its chain, writes nothing\n"
         "and lists on standard output, one line each as FILE:LINE: message, what a\n"
         "writer would want to know: unknown dot commands, headings and titles cut at\n"
         "their limit, a .CH file missing, control bytes, a Ctrl-Z that ends the text\n"
         "early, a .PL that makes the PDF's type smaller than 6 pt (on --paper). Exit\n"
         "status 0 when there is nothing to tell, 1 when there is. The other runs of a\n"
         "script tell the same on standard error after the run;\n" +
         CheckOptions() +
         "\n"
         "The timing report, --times SOURCE, gives on standard output one line a scene:\n"
         "its number, start, length, spoken words and characters, the time .TM lines\n"
         "fix, and its first VIDEO line; then the total against the .TT target. Spoken\n"
         "are the AUDIO column's words, less labels (NARRATOR:), what follows a sound\n"
         "cue or a caption (MUSIC:, SFX:, SOUND:, NAT SOUND:, SUPER:) and text in\n"
         "parentheses; text without blanks between words (Chinese, Japanese, Thai)\n"
         "counts by characters. Times are rounded half up to the second.\n" +
         TimingOptions(kTimes) +
         "\n"
         "Subtitles, --subtitles SOURCE, are the spoken words (as --times counts them)\n"
         "as timed cues at the reading rate, a scratch narration track for an editor:\n"
         "SubRip (NAME.srt, CR LF) or WebVTT (an OUTPUT ending in .vtt), UTF-8. A cue\n"
         "has at most two lines of 42 cells and lasts 1 to 7 seconds; cues end at\n"
         "sentence ends, else clause ends; a .TM time longer than its words is a pause.\n"
         "WebVTT cues are named by scene (scene-3-1). -o - writes to standard output.\n" +
         TimingOptions(kSubtitles) +
         "\n" +
         OtherOptions() +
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

} // namespace shell
