#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "serve/serve_api.h"

namespace serve {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ModulePlaces() {
  std::vector<fs::path> places;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !program.empty()) {
    const fs::path bin = program.parent_path();
    places.push_back(bin / FOLIOFRAME_SERVE_MODULE);
    places.push_back((bin / FOLIOFRAME_SERVE_MODULE_FROM_BINDIR / FOLIOFRAME_SERVE_MODULE).lexically_normal());
  }
  places.push_back(fs::path(FOLIOFRAME_SERVE_MODULE_DIR) / FOLIOFRAME_SERVE_MODULE);
  return places;
}

struct Module {
  StartServerFunction start = nullptr;
  QrTextFunction qr = nullptr;
  std::string why;
};

Module Load() {
  Module module;
  for (const fs::path& place : ModulePlaces()) {
    std::error_code ec;
    if (!fs::is_regular_file(place, ec)) continue;
    // Kept loaded to the end: the server runs as long.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      module.why = std::string("can't serve the prompter: ") + (error != nullptr ? error : place.string());
      return module;
    }
    void* start = ::dlsym(handle, kServeEntryPoint);
    void* qr = ::dlsym(handle, kQrEntryPoint);
    if (start == nullptr || qr == nullptr) {
      module.why = "can't serve the prompter: " + place.string() + " is not this version's server module";
      return module;
    }
    module.start = reinterpret_cast<StartServerFunction>(start);
    module.qr = reinterpret_cast<QrTextFunction>(qr);
    return module;
  }
  const std::vector<fs::path> places = ModulePlaces();
  module.why = "can't serve the prompter: its module " FOLIOFRAME_SERVE_MODULE " is neither beside the program nor in " +
               places[places.size() > 1 ? 1 : 0].parent_path().string();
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
    host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      error = "an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
  }
  int value = -1;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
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
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string address = "http://" + host + ":" + std::to_string(port) + "/" + std::string(page);
  if (!token.empty()) address += "?t=" + std::string(token);
  return address;
}

} // namespace serve
