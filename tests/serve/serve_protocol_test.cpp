/*
 * Checks what passes between the prompter server and its clients: messages read into commands, the
 * text sent as JSON, and the address and token it is reached by. ParseClientMessage returns an
 * empty optional for input it refuses, so the tests look at that before they read a command. The
 * last test runs ldd on the built program, so it needs that binary in the build directory.
 */
#include "serve/serve_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "serve/serve_api.h"

namespace {

using prompter::CommandKind;

TEST(ServeProtocol, MessagesOfTheFormsAreReadAndEveryOtherIsDropped) {
  // The defaults serve two kinds of rows: refused messages, where kind and value are not looked
  // at, and commands without a number, whose value must be 0.
  struct Case {
    const char* text;
    bool read;
    CommandKind kind = CommandKind::pause;
    double value = 0;
  } cases[] = {
      {R"({"t":"play"})", true, CommandKind::play},
      {R"({"t":"toggle"})", true, CommandKind::toggle},
      {R"({"t":"rate","wpm":180})", true, CommandKind::rate, 180},
      {R"({"t":"jump","unit":12})", true, CommandKind::jump, 12},
      {R"({"t":"scene","n":3})", true, CommandKind::scene, 3},
      {R"({"t":"countdown","s":5})", true, CommandKind::countdown, 5},
      {R"({"t":"restart"})", true, CommandKind::restartScene},
      {R"({"t":"rate","wpm":5})", false},          // below the slowest
      {R"({"t":"rate","wpm":"fast"})", false},     // not a number
      {R"({"t":"rate"})", false},                  // no value
      {R"({"t":"jump","unit":-1})", false},
      {R"({"t":"countdown","s":1e308})", false},
      {R"({"t":"play","x":1})", false},            // a field too many
      {R"({"t":"quit"})", false},                  // no such command
      {R"({"t":7})", false},
      {R"(["play"])", false},
      {R"({"t":"play")", false},                   // cut off
      {"", false},
      {"\xff\xfe", false},
  };
  for (const Case& c : cases) {
    const auto message = serve::ParseClientMessage(c.text, 1024);
    // Compared before the message is used, since a refused one holds nothing to read. The ASSERT
    // also ends the test if a message is wrongly refused.
    ASSERT_EQ(message.has_value(), c.read) << c.text;
    if (!message) continue;
    EXPECT_FALSE(message->ping);
    EXPECT_EQ(message->command.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(message->command.value, c.value) << c.text;
  }
  // A ping is told apart by its flag and carries the client's time, not a command to compare.
  const auto ping = serve::ParseClientMessage(R"({"t":"ping","c":1234.5})", 1024);
  ASSERT_TRUE(ping);
  EXPECT_TRUE(ping->ping);
  EXPECT_DOUBLE_EQ(ping->clientTime, 1234.5);
  // The size limit holds for a message of a good form too.
  const std::string padded = R"({"t":"ping","c":1)" + std::string(2000, '0') + "}";
  EXPECT_FALSE(serve::ParseClientMessage(padded, 1024));
}

TEST(ServeProtocol, RandomMessagesAreDroppedOrReadInRange) {
  // The fixed seed gives the same messages on every run, so a failure can be repeated.
  std::mt19937 random(24);
  const std::string pieces[] = {"{", "}", "[", "]", "\"t\"", ":", ",", "\"play\"", "\"rate\"", "\"wpm\"", "\"jump\"",
                                "\"unit\"", "1e400", "-0", "990", "\"\\u0000\"", "null", "true", "\xc3", "\"ping\"",
                                "\"c\"", " ", "1.5"};
  int read = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    // Runs of up to 1999 open brackets try deep nesting as well as lengths on both sides of the
    // 1024 limit. When n is also a multiple of 3, the block below replaces them.
    if (n % 7 == 0) text = std::string(random() % 2000, '[');
    if (n % 3 == 0) {
      // Near the forms: a name and a field of the table, a value of any kind.
      const char* names[] = {"rate", "jump", "scene", "countdown", "ping", "play"};
      const char* fields[] = {"wpm", "unit", "n", "s", "c"};
      // The numbers lie inside, on and just outside the accepted ranges, such as 990 and 991 for a
      // rate, next to values of the wrong type.
      const nlohmann::json values[] = {150, -3, 1e300, "150", nullptr, 2.5, 60, 990, 991};
      nlohmann::json message{{"t", names[random() % 6]}};
      // One message in four, on average, goes without its field; the others get a name that often
      // does not belong to the command.
      if (random() % 4 != 0) message[fields[random() % 5]] = values[random() % 9];
      text = message.dump();
    }
    const auto message = serve::ParseClientMessage(text, 1024);
    if (!message) continue;
    // Counted because the checks below run only for accepted messages; if all were dropped, the
    // loop would pass without checking anything.
    ++read;
    if (message->command.kind == CommandKind::rate) {
      EXPECT_GE(message->command.value, prompter::kStateMinRate);
      EXPECT_LE(message->command.value, prompter::kStateMaxRate);
    }
    EXPECT_TRUE(std::isfinite(message->command.value));
  }
  EXPECT_GT(read, 0); // the pieces do make messages now and then
}

TEST(ServeProtocol, TheTextDocumentCarriesWordsTimesAndScenes) {
  prompter::PromptText text;
  formatter::SceneTiming scene;
  scene.number = 4;
  scene.firstVideoLine = "Caf\xc3\xa9";
  formatter::ParagraphTiming paragraph;
  paragraph.count.words = 2;
  paragraph.runs.push_back({formatter::SpokenKind::word, 150, 2});
  // Two words at 150 a minute take 2 * 400 = 800 ms, so the document must list the unit starts 0
  // and 400.
  paragraph.length = scene.length = text.timing.total = 800;
  scene.paragraphs.push_back(paragraph);
  text.timing.scenes.push_back(scene);
  // The first word has unit -1 and so adds no entry to the times, though it keeps its place among
  // the words. The second holds a byte that is not valid UTF-8.
  text.paragraphs.push_back({4, true, {{"SFX:", -1, 0, false, false}, {"_bad\xff", 0, 1, true, false}, {"x", 1, 1}}});
  prompter::CompletePromptText(text);
  const auto document = nlohmann::json::parse(serve::TextDocument(text, 3));
  EXPECT_EQ(document["tv"], 3);
  EXPECT_EQ(document["times"], nlohmann::json::array({0, 400}));
  EXPECT_EQ(document["scenes"][0]["n"], 4);
  EXPECT_EQ(document["scenes"][0]["video"], "Caf\xc3\xa9");
  EXPECT_EQ(document["paragraphs"][0]["w"][1][3], 1); // emphasis
  // A byte that is not UTF-8 cannot break the document.
  EXPECT_EQ(document["paragraphs"][0]["w"][1][0], "_bad\xef\xbf\xbd");
}

TEST(ServeAddress, PortsAndAddressesAreRead) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080},      {"0.0.0.0:80", true, "0.0.0.0", 80}, {"[::1]:9000", true, "::1", 9000},
      {"localhost:0", true, "localhost", 0}, {"70000", false, "", 0},            {"x:80", true, "x", 80},
      {":80", false, "", 0},                 {"::1:80", false, "", 0},           {"80a", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host, error;
    int port = -1;
    EXPECT_EQ(serve::ParseServeAddress(c.text, host, port, error), c.ok) << c.text;
    if (!c.ok) {
      // A refused address must come with an error text; host and port are not looked at then.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
  EXPECT_TRUE(serve::IsLoopback("127.0.0.1"));
  EXPECT_TRUE(serve::IsLoopback("::1"));
  EXPECT_FALSE(serve::IsLoopback("0.0.0.0"));
  // A set drops duplicates, so 20 entries at the end mean that no two tokens were equal. Each is
  // 32 lower-case hexadecimal digits, or 128 bits.
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string token = serve::MakeToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 20u);
}

} // namespace

namespace {

// Only a run that serves maps the server's libraries.
TEST(ServeModule, TheProgramLinksNoneOfTheServersLibraries) {
  // ldd lists the libraries linked at build time, including those that other libraries bring in,
  // but not ones loaded while running. Its error output is joined in so that a failure shows it.
  const std::string command = "ldd " + std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe 2>&1";
  std::string listing;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    ::pclose(pipe);
  }
  // Checked first, because an empty listing, as when ldd could not run, would pass both checks
  // below.
  ASSERT_NE(listing.find("libc.so"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("qrencode"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("boost"), std::string::npos) << listing;
}

} // namespace
