/*
 * Loads the server module on first need and passes calls on to its entry points, next to address
 * and token helpers that work without it. Starting a server and drawing a QR code share one load
 * attempt, whose result, good or bad, holds for the rest of the run. A failed load makes the start
 * hand out the kept reason, while the drawing gives only an empty string.
 */
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/system/load_module.h"
#include "serve/serve_api.h"

namespace serve {

namespace {

// Either both pointers are set, or both are null and `why` holds the reason.
struct Module {
  StartServerFunction start = nullptr;
  QrTextFunction qr = nullptr;
  std::string why;
};

Module Load() {
  Module module;
  const std::vector<void*> entries = platform::LoadModule(
      {FOLIOFRAME_SERVE_MODULE, FOLIOFRAME_SERVE_MODULE_FROM_BINDIR, FOLIOFRAME_SERVE_MODULE_DIR}, "server module",
      {kServeEntryPoint, kQrEntryPoint}, module.why);
  if (entries.empty()) {
    module.why = "can't serve the prompter: " + module.why;
  } else {
    // The entries are read in the order of the names passed to LoadModule, so the two must change
    // together.
    module.start = reinterpret_cast<StartServerFunction>(entries[0]);
    module.qr = reinterpret_cast<QrTextFunction>(entries[1]);
  }
  return module;
}

const Module& Loaded() {
  static const Module module = Load();
  return module;
}

} // namespace

std::unique_ptr<PromptServer> StartPromptServer(prompter::PrompterHub& hub, const ServeSettings& settings,
                                                std::string& error) {
  const Module& module = Loaded();
  if (module.start == nullptr) {
    error = module.why;
    return nullptr;
  }
  // The module hands over ownership with a plain pointer; null, after a failed start, makes an
  // empty unique_ptr.
  return std::unique_ptr<PromptServer>(module.start(&hub, &settings, &error));
}

std::string QrText(const std::string& text) {
  const Module& module = Loaded();
  std::string drawn;
  if (module.qr == nullptr || !module.qr(&text, &drawn)) return {};
  return drawn;
}

bool ParseServeAddress(std::string_view text, std::string& host, int& port, std::string& error) {
  host = "127.0.0.1";
  std::string_view portText = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
    // For [::1]:8080 the bracket closes at 4, so the host is the 3 characters from 1 and the port
    // starts at 6.
    host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
    // The split is at the last colon, so ::1:8080 leaves ::1 here, which is refused for want of
    // brackets.
    if (host.find(':') != std::string::npos) {
      error = "an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
  }
  int value = -1;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // from_chars stops at the first character it can't use, so 80x is caught by `end`, and -5 by the
  // range.
  if (ec != std::errc() || end != portText.data() + portText.size() || value < 0 || value > 65535 ||
      portText.empty()) {
    error = "a port from 0 to 65535, or ADDRESS:PORT";
    return false;
  }
  if (host.empty()) {
    error = "an address before the port, or the port alone";
    return false;
  }
  port = value;
  return true;
}

bool IsLoopback(std::string_view host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string MakeToken() {
  unsigned char bytes[16];
  std::size_t have = 0;
  while (have < sizeof bytes) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal; any other error
    // gives an empty token.
    const ssize_t got = ::getrandom(bytes + have, sizeof bytes - have, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    have += static_cast<std::size_t>(got);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

std::string PageAddress(const ServeSettings& settings, int port, std::string_view page, std::string_view token) {
  std::string host = settings.host;
  if (host == "0.0.0.0" || host == "::") host = "HOST"; // told to the user as a place to fill in
  // A colon here means a bare IPv6 address, which a URL needs in brackets: ::1 becomes [::1].
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string address = "http://" + host + ":" + std::to_string(port) + "/" + std::string(page);
  if (!token.empty()) address += "?t=" + std::string(token);
  return address;
}

} // namespace serve
