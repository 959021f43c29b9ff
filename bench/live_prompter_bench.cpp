// The live prompter on a 1 MB script: the bytes one scroll step sends at
// 80 x 25 and at 200 x 50, how late the steps come at 150 words a minute over
// a minute (on the scripted clock of the headless terminal, so that what is
// measured is the view's own scheduling: when it asks to be woken and what
// it draws then) and once more on the real clock, the time from a key to the
// screen's change, and the time from the start to the first screen. The run
// takes a little over a minute.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "bench/script_generator.h"
#include "platform/terminal/headless_terminal.h"
#include "prompter/live_script.h"
#include "screens/live_prompter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void NoSignals(int) {}

// Scrolls for a minute at 150 words a minute; reports the bytes of each
// step and its lateness against the time the reading position reaches it.
void Scrolling(const prompter::LiveSource& source, int rows, int cols) {
  platform::HeadlessTerminal term(platform::HeadlessTerminal::DefaultInfo(), {rows, cols});
  term.RecordScreens(false);
  term.Type(" ");
  term.Pass(60000);
  term.Type("\x1b");
  term.Pass(100);
  term.Type("q");
  const std::int64_t start = term.Time().NowMs();
  screens::RunLivePrompter(term, source, {}, NoSignals);

  prompter::LiveScript script(source, cols - 4);
  const std::size_t first = script.CueLineAt(0);
  std::size_t steps = 0, maxBytes = 0, totalBytes = 0;
  std::int64_t worstLate = 0;
  for (const platform::RecordedFrame& frame : term.Frames()) {
    // A step is a frame that scrolls the text band.
    if (frame.bytes.find("r\x1b[") == std::string::npos || frame.bytes.find('\n') == std::string::npos)
      continue;
    ++steps;
    maxBytes = std::max(maxBytes, frame.bytes.size());
    totalBytes += frame.bytes.size();
    const double due = static_cast<double>(start) + script.PositionOfLine(first + steps);
    worstLate = std::max(worstLate, frame.atMs - static_cast<std::int64_t>(due + 0.999));
  }
  std::printf("%3d x %-3d  %4zu steps in 60 s; bytes a step: mean %5.1f, most %4zu (%.2f x a line of %d);"
              " latest step %lld ms after its time\n",
              cols, rows, steps, steps ? static_cast<double>(totalBytes) / static_cast<double>(steps) : 0.0,
              maxBytes, static_cast<double>(maxBytes) / cols, cols, static_cast<long long>(worstLate));
}

// The same minute on the real clock: the waits sleep as the view asks, so
// the lateness includes the system's timers. Starts at once, leaves after
// a minute.
class RealClockPort final : public platform::TerminalPort {
public:
  RealClockPort() { info_.mouse = true; }
  const platform::TerminalInfo& Info() const override { return info_; }
  platform::TerminalSize Size() override { return {25, 80}; }
  void Write(std::string_view bytes) override {
    writes_.push_back({platform::SystemClock().NowMs(), std::string(bytes)});
  }
  platform::WaitResult Wait(std::int64_t timeoutMs, std::string& bytes) override {
    platform::TimeSource& clock = platform::SystemClock();
    if (startMs_ < 0) {
      startMs_ = clock.NowMs();
      bytes += " ";
      return platform::WaitResult::input;
    }
    const std::int64_t endMs = startMs_ + 60000;
    const std::int64_t now = clock.NowMs();
    if (now >= endMs) {
      bytes += "qq";
      return platform::WaitResult::input;
    }
    const std::int64_t wait = timeoutMs < 0 ? endMs - now : std::min(timeoutMs, endMs - now);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return platform::WaitResult::timeout;
  }
  int TerminationSignal() const override { return 0; }
  platform::TimeSource& Clock() override { return platform::SystemClock(); }
  void Restore() override {}

  struct Sent {
    std::int64_t atMs;
    std::string bytes;
  };
  std::vector<Sent> writes_;
  std::int64_t startMs_ = -1;

private:
  platform::TerminalInfo info_;
};

void RealClock(const prompter::LiveSource& source) {
  RealClockPort port;
  screens::RunLivePrompter(port, source, {}, NoSignals);
  prompter::LiveScript script(source, 76);
  const std::size_t first = script.CueLineAt(0);
  std::size_t steps = 0;
  std::int64_t worst = 0;
  for (const RealClockPort::Sent& sent : port.writes_) {
    if (sent.bytes.find("r\x1b[") == std::string::npos || sent.bytes.find('\n') == std::string::npos)
      continue;
    ++steps;
    const double due =
        static_cast<double>(port.startMs_) + script.PositionOfLine(first + steps);
    worst = std::max(worst, sent.atMs - static_cast<std::int64_t>(due + 0.999));
  }
  std::printf("real clock, 80 x 25: %zu steps in 60 s, latest step %lld ms after its time\n", steps,
              static_cast<long long>(worst));
}

// A port on the real clock that hands over one key a wait and notes when
// each key was given and when the screen changed after it.
class KeyPort final : public platform::TerminalPort {
public:
  explicit KeyPort(std::deque<std::string> keys) : keys_(std::move(keys)) { info_.mouse = true; }
  const platform::TerminalInfo& Info() const override { return info_; }
  platform::TerminalSize Size() override { return {25, 80}; }
  void Write(std::string_view) override {
    if (firstWrite_ == Clock::time_point{}) firstWrite_ = Clock::now();
    if (pending_) {
      answers_.push_back(Ms(Clock::now() - given_));
      pending_ = false;
    }
  }
  platform::WaitResult Wait(std::int64_t, std::string& bytes) override {
    if (keys_.empty()) return platform::WaitResult::hangup;
    bytes += keys_.front();
    keys_.pop_front();
    given_ = Clock::now();
    pending_ = true;
    return platform::WaitResult::input;
  }
  int TerminationSignal() const override { return 0; }
  platform::TimeSource& Clock() override { return platform::SystemClock(); }
  void Restore() override {}

  std::vector<double> answers_;
  Clock::time_point firstWrite_{};

private:
  platform::TerminalInfo info_;
  std::deque<std::string> keys_;
  Clock::time_point given_{};
  bool pending_ = false;
};

} // namespace

int main() {
  bench::ScriptShape shape;
  shape.bytes = 1024 * 1024;
  const std::string path = "LIVE_BENCH.ASC";
  if (!bench::WriteText(path, bench::MakeScript(shape))) return 1;

  // Start-up: the header pass, the first lines wrapped, the first screen.
  {
    KeyPort port({"q"});
    const Clock::time_point start = Clock::now();
    prompter::LiveSource source;
    source.Load(path, formatter::SilentEvents());
    screens::RunLivePrompter(port, source, {}, NoSignals);
    std::printf("start-up on a 1 MB script: first screen after %.2f ms\n", Ms(port.firstWrite_ - start));
  }

  prompter::LiveSource source;
  source.lineSpacing = "Double";
  source.Load(path, formatter::SilentEvents());
  Scrolling(source, 25, 80);
  Scrolling(source, 50, 200);

  // Keys, paused: scene jumps far into the script (wrapped as they go),
  // speed, blanking, colours, the wheel.
  {
    std::deque<std::string> keys = {"\x1b[6~",       "\x1b[6~",       "300\r", "\x1b[5~", "\x1b[H", "900\r",
                                    "\x1b[A",        "\x1b[B",        "b",     "b",       "r",      "r",
                                    "\x1b[<65;5;5M", "\x1b[<64;5;5M", "2\r",   " ",       " ",      "q"};
    const std::size_t count = keys.size();
    KeyPort port(std::move(keys));
    screens::RunLivePrompter(port, source, {}, NoSignals);
    std::vector<double> a = port.answers_;
    std::sort(a.begin(), a.end());
    if (!a.empty())
      std::printf("key to screen (%zu keys): median %.3f ms, slowest %.3f ms\n", count, a[a.size() / 2],
                  a.back());
  }
  RealClock(source);
  std::remove(path.c_str());
  return 0;
}
