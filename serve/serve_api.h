// The prompter server: the display and control pages of the live prompter,
// served over HTTP and WebSocket from the program's one prompter state.
//
// The serving code, with its network, JSON and QR libraries, lives in a
// module of its own (folioframe-serve.so) loaded only when a run asks to
// serve, so that no other run maps those libraries. It is looked for as the
// PDF module is: beside the program's executable, then in the program's
// library folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "prompter/prompter_state.h"

namespace serve {

struct ServeSettings {
  std::string host = "127.0.0.1";
  int port = 0; // 0: a free port, chosen by the system
  // Tokens are needed when the server can be reached from other machines:
  // the control token opens every page, the display token the display alone.
  bool tokens = false;
  std::string controlToken;
  std::string displayToken;
  std::size_t maxConnections = 32;
  std::size_t maxMessageBytes = 1024;
};

struct ServeStats {
  std::uint64_t dropped = 0; // messages not of the protocol's forms
  std::uint64_t refused = 0; // requests refused: a wrong token, origin or path
  int connections = 0;       // open now
};

class PromptServer {
public:
  virtual ~PromptServer() = default;
  virtual int Port() const = 0;
  virtual ServeStats Stats() const = 0;
  // A sentence every page shows (a new version of the script that cannot
  // be read); empty clears it.
  virtual void Notice(const std::string& text) = 0;
};

// The module's entry points.
inline constexpr const char* kServeEntryPoint = "folioframe_start_prompt_server_v1";
inline constexpr const char* kQrEntryPoint = "folioframe_qr_text_v1";
using StartServerFunction = PromptServer* (*)(prompter::PrompterHub* hub, const ServeSettings* settings,
                                              std::string* error);
using QrTextFunction = bool (*)(const std::string* text, std::string* drawn);

// Loads the module and starts serving; none, with `error` set, when the
// module is missing or the address cannot be bound.
std::unique_ptr<PromptServer> StartPromptServer(prompter::PrompterHub& hub, const ServeSettings& settings,
                                                std::string& error);
// `text` as a QR code drawn with half-block characters, two modules a row,
// with its quiet zone; empty when the module cannot draw it.
std::string QrText(const std::string& text);

// "PORT", "ADDRESS:PORT" or "[IPV6]:PORT"; false with `error` set for any
// other text. `host` is 127.0.0.1 when none is given.
bool ParseServeAddress(std::string_view text, std::string& host, int& port, std::string& error);
// Whether the address serves this machine alone.
bool IsLoopback(std::string_view host);
// 128 random bits, as 32 hexadecimal digits, from the system's generator.
std::string MakeToken();
// The address a browser opens for a page ("control" or "display").
std::string PageAddress(const ServeSettings& settings, int port, std::string_view page, std::string_view token);

} // namespace serve
