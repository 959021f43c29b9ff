#include "shell/live_serve.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/fatal_error.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"
#include "prompter/prompter_state.h"
#include "prompter/script_watch.h"
#include "screens/live_prompter.h"
#include "serve/serve_api.h"

namespace shell {

namespace {

void Say(const std::string& message) {
  std::cerr << "folioframe: " << message << '\n';
}

// The addresses of this machine that others can reach, for a server on
// every address.
std::vector<std::string> OwnAddresses(bool ipv6) {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    if (at->ifa_addr == nullptr) continue;
    const int family = at->ifa_addr->sa_family;
    if (family != AF_INET && !(ipv6 && family == AF_INET6)) continue;
    char host[NI_MAXHOST];
    const socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (::getnameinfo(at->ifa_addr, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    const std::string name = host;
    if (serve::IsLoopback(name) || name.find('%') != std::string::npos) continue;
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  }
  ::freeifaddrs(list);
  return found;
}

// Reports of the watch: told at once without a terminal, else kept for
// when the terminal is given back; every page shows them.
struct WatchReports {
  std::mutex mutex;
  std::vector<std::string> kept;
  bool onTerminal = false;
};

// The pace to start at: --speed, or the one that reads the rest from the
// start scene in the --duration asked.
int StartingRate(const BatchOptions& options, const prompter::PromptText& text) {
  if (options.durationSeconds <= 0) return options.speed;
  double from = 0;
  for (const prompter::SceneStart& scene : text.scenes)
    if (options.startScene > 1 && scene.number >= options.startScene) {
      from = text.clock.TimeOf(static_cast<double>(scene.firstUnit));
      break;
    }
  const double rest = static_cast<double>(text.clock.Total()) - from;
  return static_cast<int>(std::lround(rest / (options.durationSeconds * 1000.0) * text.clock.BaseRate()));
}

// The address, and the tokens where the pages need them: another machine
// can reach any address but the loopback. This machine's own users are
// trusted as they are with its files. False after the message why not.
bool MakeServeSettings(const BatchOptions& options, serve::ServeSettings& settings) {
  settings.host = options.serveHost;
  settings.port = options.servePort;
  settings.tokens = options.serveTokens || !serve::IsLoopback(settings.host);
  if (!settings.tokens) return true;
  settings.controlToken = serve::MakeToken();
  settings.displayToken = serve::MakeToken();
  if (settings.controlToken.empty() || settings.displayToken.empty()) {
    Say(std::string("can't make the tokens: ") + std::strerror(errno));
    return false;
  }
  return true;
}

// The addresses, one a line, on standard output, and a QR code of the
// control page where it needs its token.
void PrintAddresses(const serve::ServeSettings& settings, int port) {
  std::vector<std::string> hosts{settings.host};
  if (settings.host == "0.0.0.0" || settings.host == "::") hosts = OwnAddresses(settings.host == "::");
  if (hosts.empty()) hosts.push_back(settings.host);
  for (const std::string& host : hosts) {
    serve::ServeSettings shown = settings;
    shown.host = host;
    std::cout << "Prompter display: " << serve::PageAddress(shown, port, "display", settings.displayToken) << '\n';
    std::cout << "Prompter control: " << serve::PageAddress(shown, port, "control", settings.controlToken) << '\n';
  }
  if (settings.tokens) {
    serve::ServeSettings shown = settings;
    shown.host = hosts.front();
    const std::string code = serve::QrText(serve::PageAddress(shown, port, "control", settings.controlToken));
    if (!code.empty()) std::cout << "The control page, for a phone or tablet:\n" << code;
  }
  std::cout.flush();
}

// The terminal's reading told to the shared prompter when a key changed it,
// and the shared reading it then shows. Both count the timing model's time
// over the same spoken units, so a position passes as it is.
screens::LiveReading ShareReading(prompter::PrompterHub& hub, const screens::LiveReading& mine, bool changed) {
  prompter::PrompterState state;
  std::shared_ptr<const prompter::PromptText> now;
  hub.Snapshot(state, now);
  const std::int64_t at = hub.NowMs();
  if (changed) {
    prompter::PrompterState next = state;
    next.unit = now->clock.UnitAt(mine.position);
    next.runMs = prompter::RunAt(state, at);
    next.playing = mine.running;
    next.wordsPerMinute = std::clamp(static_cast<int>(std::lround(mine.wordsPerMinute)), prompter::kStateMinRate,
                                     prompter::kStateMaxRate);
    next.anchorMs = next.startMs = at;
    state = hub.Publish(next);
  }
  screens::LiveReading shared;
  shared.running = state.playing && at >= state.startMs;
  shared.wordsPerMinute = state.wordsPerMinute;
  shared.position = now->clock.TimeOf(prompter::PositionAt(state, now->clock, at));
  return shared;
}

} // namespace

int RunServedLive(const BatchOptions& options, const std::string& sourcePath, const prompter::LiveSource& source) {
  formatter::TimingOptions timingOptions;
  auto text = std::make_shared<prompter::PromptText>();
  std::string error;
  if (!prompter::LoadPromptText(sourcePath, timingOptions, *text, error)) {
    Say(error);
    return 1;
  }
  const int rate = StartingRate(options, *text);
  prompter::PrompterHub hub(text, rate);
  if (options.startScene > 1) hub.Do({prompter::CommandKind::scene, static_cast<double>(options.startScene)});

  serve::ServeSettings settings;
  if (!MakeServeSettings(options, settings)) return 1;
  // The server's thread and the watch's leave the signals to this one.
  sigset_t ending;
  sigemptyset(&ending);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signo);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  std::unique_ptr<serve::PromptServer> server = serve::StartPromptServer(hub, settings, error);
  if (!server) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Say(error);
    return 1;
  }
  WatchReports reports;
  std::unique_ptr<prompter::ScriptWatch> watch;
  if (options.watch) {
    watch = std::make_unique<prompter::ScriptWatch>(hub, sourcePath, timingOptions, [&](const std::string& what) {
      server->Notice(what);
      std::lock_guard lock(reports.mutex);
      if (what.empty()) return;
      if (reports.onTerminal)
        reports.kept.push_back(what);
      else
        Say(what);
    });
  }

  PrintAddresses(settings, server->Port());

  const bool terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) &&
                        platform::TerminalAddressesCursor(std::getenv("TERM"));
  if (!terminal) {
    // No terminal to prompt on: the pages alone, until a signal.
    int signo = 0;
    sigwait(&ending, &signo);
    watch.reset();
    server.reset();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return 0;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  platform::Terminal term;
  if (!term.Open(platform::TerminalInfoFromEnvironment())) {
    Say(std::string("cannot use the terminal (") + std::strerror(errno) + "); the live prompter needs one");
    return 1;
  }
  {
    std::lock_guard lock(reports.mutex);
    reports.onTerminal = true;
  }
  screens::LivePrompterOptions live;
  live.wordsPerMinute = rate;
  // The terminal shows the shared reading; its keys change it for all.
  live.shared = [&hub](const screens::LiveReading& mine, bool changed) { return ShareReading(hub, mine, changed); };
  screens::RunLivePrompter(term, source, live, [](int signo) { platform::EmergencyExit(signo); });
  term.Restore();
  watch.reset();
  server.reset();
  std::lock_guard lock(reports.mutex);
  for (const std::string& what : reports.kept) Say(what);
  return 0;
}

} // namespace shell
