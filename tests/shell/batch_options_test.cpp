// The batch command line read into options: argument vectors and what each
// comes to.
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "shell/batch_options.h"

namespace {

using shell::BatchAction;
using shell::BatchMode;
using shell::BatchOptions;
using Args = std::vector<std::string>;

// Brackets let a failure message show an empty argument and one with spaces: {"", "a b"} gives "[]
// [a b] ". An empty vector gives an empty string.
std::string Show(const Args& args) {
  std::string text;
  for (const std::string& arg : args)
    text += "[" + arg + "] ";
  return text;
}

// Both the count and the whole text decide: one C or M in either case is interactive, while
// "Mono", an empty argument and C given twice are batch. This says where a command line goes, not
// that it is valid: "x" is batch here, and the parser then refuses it for lack of a kind of
// output.
TEST(BatchOptions, OnlyNothingOrCOrMStartsTheInteractiveProgram) {
  const std::pair<Args, bool> cases[] = {
      {{}, false},        {{"C"}, false},
      {{"c"}, false},     {{"M"}, false},
      {{"m"}, false},     {{"master.asc"}, true},
      {{"Mono"}, true},   {{"x"}, true},
      {{""}, true},       {{"M", "--two-column"}, true},
      {{"C", "C"}, true},
  };
  for (const auto& [args, batch] : cases)
    EXPECT_EQ(shell::IsBatchCommand(args), batch) << Show(args);
}

TEST(BatchOptions, OptionsAndSourceInAnyOrder) {
  struct Case {
    Args args;
    BatchMode mode;
    std::string source;
    // A plain function pointer, so a check can capture nothing and sees just the options. It is
    // nullptr where mode and source are all there is to prove.
    void (*check)(const BatchOptions&);
  };
  // The source may stand alone or be joined to the kind of output, as in --two-column=s.asc. Some
  // numbers out of range are pulled to the nearest limit instead of refused: stop page 5000
  // becomes 999, stop scene 20000 becomes 9999 and start scene -3 becomes 1. Start page is
  // stricter, as the usage errors below show.
  const Case cases[] = {
      {{"master.asc", "--two-column"}, BatchMode::twoColumn, "master.asc", nullptr},
      {{"-o", "-", "a.asc", "--two-column"},
       BatchMode::twoColumn,
       "a.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.outputGiven && o.output == "-"); }},
      {{"--output=x.two", "--two-column=s.asc", "--printer"},
       BatchMode::twoColumn,
       "s.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.output == "x.two" && o.printer); }},
      {{"--copies=3", "s.asc", "--start-page=2", "--stop-page", "5000", "--two-column"},
       BatchMode::twoColumn,
       "s.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.copies == 3 && o.startPage == 2 && o.stopPage == 999); }},
      {{"s.asc", "--width=20", "--prompter", "--spacing", "SINGLE", "--position=left", "--across-perfs=no"},
       BatchMode::prompter,
       "s.asc",
       [](const BatchOptions& o) {
         // Word values are accepted in any case but kept in one spelling, so SINGLE is compared
         // here as "Single" and left as "Left".
         EXPECT_TRUE(o.width == 20 && o.spacing == "Single" && o.position == "Left" && !o.acrossPerfs);
       }},
      {{"--stop-scene=20000", "--start-scene", "-3", "--prompter", "s.asc"},
       BatchMode::prompter,
       "s.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.startScene == 1 && o.stopScene == 9999); }},
      {{"--lines=all", "--group-pages", "yes", "s.asc", "--scene-sort"},
       BatchMode::sceneSort,
       "s.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.linesPerScene == 9999 && o.groupPages); }},
      {{"--formatted", "notes.txt", "--print-file"},
       BatchMode::printFile,
       "notes.txt",
       [](const BatchOptions& o) { EXPECT_TRUE(o.formatted && !o.outputGiven); }},
      {{"--prompt", "s.asc", "--spacing=triple", "--start-scene", "4", "--speed", "180"},
       BatchMode::live,
       "s.asc",
       [](const BatchOptions& o) {
         // A duration of 0 means that none was given. In the next case 12:05 comes to 12 * 60 + 5
         // = 725 seconds, and speed stays at 150, its value when --speed is absent.
         EXPECT_TRUE(o.spacing == "Triple" && o.startScene == 4 && o.speed == 180 && o.durationSeconds == 0);
       }},
      {{"--duration=12:05", "--prompt=s.asc"},
       BatchMode::live,
       "s.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.durationSeconds == 725 && o.speed == 150); }},
      // After "--" a name that begins with "-" is the source; "-" alone is one anyway.
      {{"--two-column", "--", "-odd.asc"}, BatchMode::twoColumn, "-odd.asc", nullptr},
      {{"-", "--prompter"}, BatchMode::prompter, "-", nullptr},
      // The same kind of output twice is still one kind.
      {{"--two-column", "a.asc", "--two-column"}, BatchMode::twoColumn, "a.asc", nullptr},
      // The next argument is the value, whatever it looks like.
      {{"--two-column", "a.asc", "-o", "--printer"},
       BatchMode::twoColumn,
       "a.asc",
       [](const BatchOptions& o) { EXPECT_TRUE(o.output == "--printer" && !o.printer); }},
  };
  for (const Case& c : cases) {
    // Puts the arguments into every failure message below, also those raised inside a check, which
    // does not know its case.
    SCOPED_TRACE(Show(c.args));
    const shell::BatchCommand command = shell::ParseBatchArguments(c.args);
    // Options of a refused command are not worth comparing, so a failure here ends the whole test
    // and the later cases do not run.
    ASSERT_EQ(command.action, BatchAction::run) << command.error;
    EXPECT_EQ(command.options.mode, c.mode);
    EXPECT_EQ(command.options.source, c.source);
    if (c.check != nullptr) c.check(command.options);
  }
}

TEST(BatchOptions, UsageErrorsNameTheirArgument) {
  const std::pair<Args, std::string> cases[] = {
      {{"-o", "-", "a.asc", "--two-column=b.asc"}, "more than one source file: b.asc"},
      {{"--two-column", "a.asc", "b.asc"}, "more than one source file: b.asc"},
      {{"a.asc", "--two-column", "--bogus"}, "unknown option --bogus"},
      {{"--two-column", "a.asc", "--bogus=1"}, "unknown option --bogus"},
      {{"--two-column", "a.asc", "-x"}, "unknown option -x"},
      {{"--two-column", "a.asc", "-o"}, "option -o needs a value"},
      {{"--two-column", "a.asc", "--copies"}, "option --copies needs a value"},
      {{"--two-column", "a.asc", "--output="}, "option --output needs a value"},
      {{"--two-column=", "a.asc"}, "option --two-column= needs a source file"},
      {{"--two-column", "a.asc", "--printer=yes"}, "option --printer takes no value"},
      {{"--version=2"}, "option --version takes no value"},
      {{"a.asc"}, "choose a kind of output"},
      {{"x"}, "choose a kind of output"},
      {{"--two-column"}, "no source file given"},
      {{"--prompter", "a.asc", "--scene-sort"}, "choose one kind of output: --prompter or --scene-sort"},
      {{"--two-column", "a.asc", "--width", "20"}, "option --width does not apply to --two-column"},
      {{"--prompter", "a.asc", "--width=14"}, "invalid value for --width: '14' (a number from 15 to 60)"},
      {{"--scene-sort", "a.asc", "--lines", "some"}, "(a number from 1 to 9999), or all"},
      {{"--prompter", "a.asc", "--spacing=wide"}, "invalid value for --spacing: 'wide'"},
      {{"--two-column", "a.asc", "--copies", "2x"}, "invalid value for --copies: '2x'"},
      {{"--prompt", "a.asc", "-o", "x"}, "option -o does not apply to --prompt"},
      {{"--prompt", "a.asc", "--copies=2"}, "option --copies does not apply to --prompt"},
      {{"--prompter", "a.asc", "--speed=100"}, "option --speed does not apply to --prompter"},
      {{"--prompt", "a.asc", "--speed=5"}, "invalid value for --speed: '5' (a number from 10 to 990)"},
      {{"--prompt", "a.asc", "--speed=100", "--duration=1:00"}, "use --speed or --duration, not both"},
      {{"--prompt", "a.asc", "--duration=1:00", "--speed=100"}, "use --speed or --duration, not both"},
      {{"--prompt", "a.asc", "--duration=90"}, "option --duration needs a time as MM:SS, not 90"},
      {{"--prompt", "a.asc", "--duration=1:60"}, "needs a time as MM:SS"},
      {{"--prompt", "a.asc", "--duration=0:00"}, "needs a time as MM:SS"},
      {{"--prompt", "a.asc", "--duration=-1:30"}, "needs a time as MM:SS"},
      // Pages and scenes are told as the user counts them.
      {{"--two-column", "a.asc", "--start-page=1000"}, "'1000' (a page number from 1 to 999)"},
      // One range of start pages for every paged output.
      {{"--two-column", "a.asc", "--start-page=-5"}, "'-5' (a page number from 1 to 999)"},
      {{"--two-column", "a.asc", "--start-page=0"}, "'0' (a page number from 1 to 999)"},
      {{"--scene-sort", "a.asc", "--start-page=0"}, "'0' (a page number from 1 to 999)"},
      // What is echoed of an argument is a line of sensible length.
      {{"--two-column", "a.asc", "--" + std::string(131000, 'x')}, "unknown option --xxxx"},
      {{"--two-column", "a.asc", "--paper", "a4\nletter"}, "invalid value for --paper: 'a4?letter'"},
      {{"--two-column", "a.asc", std::string(5000, 'b')}, "more than one source file: bbbb"},
      {{"--prompter", "a.asc", "--start-scene=x"}, "'x' (a scene number from 1 to 9999)"},
      // The first problem in the order of the arguments is the one told.
      {{"--bogus", "--help"}, "unknown option --bogus"},
      {{"--two-column", "a.asc", "--copies=0", "--start-page=x"}, "invalid value for --copies"},
  };
  // The expected text may stand anywhere in the error, so a case can give just the part it is
  // about, such as the range at the end of the message.
  for (const auto& [args, message] : cases) {
    const shell::BatchCommand command = shell::ParseBatchArguments(args);
    EXPECT_EQ(command.action, BatchAction::usageError) << Show(args);
    EXPECT_NE(command.error.find(message), std::string::npos) << Show(args) << ": " << command.error;
    // Holds even when the argument has a line break in it: "a4\nletter" must come back as
    // 'a4?letter'.
    EXPECT_EQ(command.error.find('\n'), std::string::npos) << Show(args);
    // The bound covers the option of 131000 letters and the source name of 5000, so whatever is
    // echoed has to be shortened before it goes into the message.
    EXPECT_LT(command.error.size(), 160u) << Show(args);
  }
}

// The limit of 80 counts bytes, and the dots come on top of it. After 79 letters the two bytes of
// U+00E9 would make 81, so the character is dropped; after 78 they make exactly 80 and it stays.
// Control characters are replaced one for one, so "\r\t" gives two question marks.
TEST(BatchOptions, AnEchoedArgumentIsCutToOneShortLine) {
  const std::string e9 = "\xC3\xA9"; // U+00E9 in UTF-8
  const std::pair<std::string, std::string> cases[] = {
      {"NATURE.ASC", "NATURE.ASC"},
      {std::string(80, 'a'), std::string(80, 'a')},
      {std::string(81, 'a'), std::string(80, 'a') + "..."},
      // A UTF-8 character that does not fit whole goes as a whole.
      {std::string(79, 'a') + e9 + "z", std::string(79, 'a') + "..."},
      {std::string(78, 'a') + e9 + "z", std::string(78, 'a') + e9 + "..."},
      {"two\nlines\r\tand\x7F", "two?lines??and?"},
      {"", ""},
  };
  for (const auto& [argument, shown] : cases)
    EXPECT_EQ(shell::EchoArgument(argument), shown) << argument;
}

// The first argument that settles the matter wins: --help before --bogus is help, while the
// reverse order is a usage error in the test above. A value is taken together with its option
// first, so --help after -o is an output name and the run goes ahead.
TEST(BatchOptions, HelpAndVersionAnywhere) {
  const std::pair<Args, BatchAction> cases[] = {
      {{"--help"}, BatchAction::help},
      {{"a.asc", "-h"}, BatchAction::help},
      {{"--help", "--bogus"}, BatchAction::help},
      {{"--two-column", "a.asc", "--version"}, BatchAction::version},
      {{"-o", "--help", "--two-column", "a.asc"}, BatchAction::run}, // the value of -o
  };
  for (const auto& [args, action] : cases)
    EXPECT_EQ(shell::ParseBatchArguments(args).action, action) << Show(args);
}

// The usage lines of --help, made from the option table, name for each kind
// of output exactly the options the parser takes for it, with values it
// takes; and every option the parser knows has its line in the help.
TEST(BatchOptions, TheHelpNamesWhatTheParserTakes) {
  const std::string help = shell::BatchHelpText();
  // The key is the option that chooses the kind of output, such as --two-column.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> usage; // mode: options, values
  std::set<std::string> listed;
  std::istringstream in(help);
  std::string mode;
  // Group 1 is the option and group 3 its value without the space before it: "[--copies N]" gives
  // "--copies" and "N". A flag leaves group 3 unmatched, which reads as an empty string.
  const std::regex bracket(R"(\[(-[-a-z]*)( ([^\]]+))?\])");
  // Stops at the first empty line, so the usage block is read here and the descriptions after it
  // are not.
  for (std::string line; std::getline(in, line) && !line.empty();) {
    EXPECT_LE(line.size(), 79u) << line;
    std::smatch m;
    // A line that names no kind of output continues the one before it, so mode keeps its value.
    // The pattern depends on the seven spaces before the program name and on a space after the
    // option.
    if (std::regex_search(line, m, std::regex("^       folioframe (--[a-z-]+) "))) mode = m[1];
    for (std::sregex_iterator it(line.begin(), line.end(), bracket), end;
         it != end; ++it) {
      // The first of the words a value may be, a number where it is N.
      std::string value = (*it)[3].str().substr(0, (*it)[3].str().find('|'));
      // One number has to suit every option shown with N or WPM. 30 lies within 15 to 60 for
      // --width and 10 to 990 for --speed; an option with a narrower range needs a line of its
      // own, as --countdown has.
      if (value == "N" || value == "WPM") value = "30";
      if (value == "MM:SS") value = "01:00";
      if (value == "OUTPUT") value = "out.txt";
      if ((*it)[1] == "--countdown") value = "3"; // 1 to 10
      if (value == "PORT") value = "8080";
      usage[mode].emplace_back((*it)[1], value);
    }
  }
  // An option line is indented by exactly two spaces and may open with a short form such as "-o,
  // ". The long form is group 2, and since no letter has to follow its dashes, a bare "--" is
  // found too.
  const std::regex optionLine(R"(\n  (-[-a-z]*, )?(--[-a-z]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), optionLine), end;
       it != end; ++it)
    listed.insert((*it)[2]);
  // If the help changed its layout and the patterns above stopped matching, the loops below would
  // have nothing to check and would pass. The count prevents that, and it must grow with a new
  // kind of output.
  ASSERT_EQ(usage.size(), 8u) << help;
  std::map<std::string, std::string> everyOption; // and a value it takes
  for (const auto& [kind, options] : usage)
    for (const auto& [option, value] : options)
      everyOption[option] = value;
  for (const auto& [kind, options] : usage) {
    std::set<std::string> own;
    for (const auto& [option, value] : options) {
      own.insert(option);
      // Options are tried one at a time, so a failure names the one at fault.
      Args args = {kind, "s.asc", option};
      // Nothing may be added for a flag, because an extra argument would be read as a second
      // source file.
      if (!value.empty()) args.push_back(value);
      // These go with --serve alone.
      if (option == "--watch" || option == "--tokens") args.insert(args.end(), {"--serve", "8080"});
      const shell::BatchCommand command = shell::ParseBatchArguments(args);
      EXPECT_EQ(command.action, BatchAction::run) << Show(args) << command.error;
    }
    // The other direction: an option missing from the usage line of this kind must be refused by
    // the parser.
    for (const auto& [option, value] : everyOption) {
      if (own.count(option) != 0) continue;
      Args args = {kind, "s.asc", option};
      if (!value.empty()) args.push_back(value);
      const shell::BatchCommand command = shell::ParseBatchArguments(args);
      // The wording matters, not just the failure. An option that the parser takes but the usage
      // line omits gives no such message and is caught here.
      EXPECT_NE(command.error.find("does not apply to"), std::string::npos) << kind << " " << option;
    }
  }
  // This list is written by hand on purpose of independence from the table: an option dropped
  // there would vanish from parser and help together, and the loops above would not miss it.
  for (const char* option : {"--two-column", "--prompter", "--scene-sort", "--print-file", "--output", "--printer",
                             "--pdf", "--paper", "--copies", "--formatted", "--start-page", "--stop-page",
                             "--start-scene", "--stop-scene", "--position", "--width", "--spacing", "--across-perfs",
                             "--lines", "--group-pages", "--speed", "--duration", "--help", "--version", "--"})
    EXPECT_EQ(listed.count(option), 1u) << option << " has no line in the help";
}

} // namespace

