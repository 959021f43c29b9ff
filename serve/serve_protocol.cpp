/*
 * Turns page messages into commands, and the server's state and script into JSON, keeping no state
 * of its own. ParseClientMessage works as a filter: the input passes checks of size, shape, type
 * and range in turn, and failing one gives nullopt, without an exception for bad JSON. The other
 * functions build one JSON text each. Those that carry script or notice text replace invalid UTF-8
 * in it, where the library's default would be to throw.
 */
#include "serve/serve_protocol.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace serve {

namespace {

using nlohmann::json;
using prompter::CommandKind;

// The commands a page may send: the name, the field of its value (none
// when it takes none) and the value's range.
struct CommandForm {
  std::string_view name;
  CommandKind kind;
  const char* field;
  double low;
  double high;
};

// Parsing stops at the first entry with the name, so names must stay unique. Both bounds of a
// range are allowed values.
constexpr CommandForm kCommands[] = {
    {"play", CommandKind::play, nullptr, 0, 0},
    {"pause", CommandKind::pause, nullptr, 0, 0},
    {"toggle", CommandKind::toggle, nullptr, 0, 0},
    {"faster", CommandKind::faster, nullptr, 0, 0},
    {"slower", CommandKind::slower, nullptr, 0, 0},
    {"rate", CommandKind::rate, "wpm", prompter::kStateMinRate, prompter::kStateMaxRate},
    {"jump", CommandKind::jump, "unit", 0, 1e12},
    {"scene", CommandKind::scene, "n", 0, 99999},
    {"next", CommandKind::nextScene, nullptr, 0, 0},
    {"previous", CommandKind::previousScene, nullptr, 0, 0},
    {"restart", CommandKind::restartScene, nullptr, 0, 0},
    {"start", CommandKind::start, nullptr, 0, 0},
    {"countdown", CommandKind::countdown, "s", 0, 60},
};

} // namespace

std::optional<ClientMessage> ParseClientMessage(std::string_view text, std::size_t maxBytes) {
  if (text.size() > maxBytes) return std::nullopt;
  // Bad JSON gives a discarded value instead of an exception; it is not an object, so the next
  // test refuses it.
  const json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // There is room for the type and one value: a rate with its wpm has two members, and a third
  // refuses the message.
  if (!message.is_object() || message.size() > 2) return std::nullopt;
  const auto type = message.find("t");
  if (type == message.end() || !type->is_string()) return std::nullopt;
  const std::string& name = type->get_ref<const std::string&>();
  // A number of the form asked for: finite, in range.
  auto number = [&](const char* field, double low, double high) -> std::optional<double> {
    const auto it = message.find(field);
    if (it == message.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    // A value out of range is refused, not clamped: a countdown of 60 passes, 61 gives nullopt.
    if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
  };
  ClientMessage parsed;
  if (name == "ping") {
    const auto time = number("c", -1e15, 1e15);
    if (!time) return std::nullopt;
    parsed.ping = true;
    parsed.clientTime = *time;
    return parsed;
  }
  for (const CommandForm& form : kCommands) {
    if (form.name != name) continue;
    parsed.command.kind = form.kind;
    if (form.field == nullptr) {
      // A command without a value must stand alone, so play with a second member is refused.
      if (message.size() != 1) return std::nullopt;
      return parsed;
    }
    const auto value = number(form.field, form.low, form.high);
    if (!value) return std::nullopt;
    parsed.command.value = *value;
    return parsed;
  }
  return std::nullopt;
}

std::string HelloMessage(Role role, std::int64_t serverNow) {
  return json{{"t", "hello"}, {"role", role == Role::control ? "control" : "display"}, {"s", serverNow}}.dump();
}

// The page gets its own time back beside the server's, so it can work out the round trip and the
// clock difference without remembering its pings.
std::string PongMessage(double clientTime, std::int64_t serverNow) {
  return json{{"t", "pong"}, {"c", clientTime}, {"s", serverNow}}.dump();
}

// `cur` is the position at `serverNow`, the same instant that is sent as `s`, so the two must come
// from one reading of the clock. `text` has to be the script the state belongs to, since its clock
// gives the position.
std::string StateMessage(const prompter::PrompterState& state, const prompter::PromptText& text,
                         std::int64_t serverNow) {
  return json{{"t", "state"},
              {"v", state.version},
              {"tv", state.textVersion},
              {"playing", state.playing},
              {"wpm", state.wordsPerMinute},
              {"unit", state.unit},
              {"anchor", state.anchorMs},
              {"start", state.startMs},
              {"run", state.runMs},
              {"s", serverNow},
              {"cur", prompter::PositionAt(state, text.clock, serverNow)}}
      .dump();
}

std::string TextChangedMessage(std::uint64_t textVersion) {
  return json{{"t", "text"}, {"tv", textVersion}}.dump();
}

std::string NoticeMessage(const std::string& text) {
  // The first three arguments repeat the defaults, only to reach the error handler.
  return json{{"t", "notice"}, {"text", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TextDocument(const prompter::PromptText& text, std::uint64_t textVersion) {
  json paragraphs = json::array();
  for (const prompter::PromptParagraph& paragraph : text.paragraphs) {
    json words = json::array();
    for (const prompter::PromptWord& word : paragraph.words) {
      // [text, first unit, units, flags]: 1 emphasis, 2 glued to the word before
      const int flags = (word.emphasis ? 1 : 0) | (word.glue ? 2 : 0);
      // The flags add up: a word both emphasised and glued gets 1 | 2 = 3. The fields are known by
      // place alone, so their order is part of the format.
      words.push_back(json::array({word.text, word.unit, word.units, flags}));
    }
    paragraphs.push_back(json{{"scene", paragraph.scene}, {"opens", paragraph.opensScene}, {"w", std::move(words)}});
  }
  json times = json::array();
  const prompter::UnitClock& clock = text.clock;
  // The index in the array is the unit's number, so no unit may be skipped. The cast sends whole
  // numbers, cutting off any fraction.
  for (std::uint64_t n = 0; n < clock.Units(); ++n)
    times.push_back(static_cast<std::int64_t>(clock.TimeOf(static_cast<double>(n))));
  json scenes = json::array();
  for (const formatter::SceneTiming& scene : text.timing.scenes)
    scenes.push_back(json{{"n", scene.number},
                          {"unit", scene.firstUnit},
                          {"start", scene.start},
                          {"length", scene.length},
                          {"video", scene.firstVideoLine}});
  return json{{"tv", textVersion},
              {"base", clock.BaseRate()},
              {"total", clock.Total()},
              {"times", std::move(times)},
              {"scenes", std::move(scenes)},
              {"paragraphs", std::move(paragraphs)}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace serve
