// The messages of the prompter pages, in JSON over the WebSocket.
//
// A page sends {"t":"ping","c":TIME} to measure its clock against the
// server's, and, when it may control, a command: {"t":"play"}, {"t":"rate",
// "wpm":150}, {"t":"jump","unit":120}, {"t":"scene","n":3}... (the table in
// serve_protocol.cpp). The server sends "hello", "pong", "state", "text" (a
// new version to fetch) and "notice". A message that is not one of these
// forms, or is longer than the limit, is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "prompter/prompter_state.h"

namespace serve {

enum class Role { display, control };

struct ClientMessage {
  bool ping = false;
  double clientTime = 0; // ping: the page's clock when it sent it
  prompter::Command command;
};

// The message in `text`, or none when it is not of the protocol or larger
// than `maxBytes`.
std::optional<ClientMessage> ParseClientMessage(std::string_view text, std::size_t maxBytes);

std::string HelloMessage(Role role, std::int64_t serverNow);
std::string PongMessage(double clientTime, std::int64_t serverNow);
std::string StateMessage(const prompter::PrompterState& state, const prompter::PromptText& text,
                         std::int64_t serverNow);
std::string TextChangedMessage(std::uint64_t textVersion);
std::string NoticeMessage(const std::string& text);
// The script as the pages show it: paragraphs of words, the unit times,
// the scenes with their start and length.
std::string TextDocument(const prompter::PromptText& text, std::uint64_t textVersion);

} // namespace serve
