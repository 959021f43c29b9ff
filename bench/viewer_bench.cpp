// The screen-file viewer on a screen file of one million lines: how long each
// of End, Home, PgDn and PgUp, a search (the text typed, then Enter, n and N
// through the whole file) and a jump to a page take to answer, and the peak
// memory.
//
// A terminal port of its own feeds one key a wait and notes the time of each
// wait, so the time between two waits is the answer to the key in between.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/terminal/text_device.h"
#include "screens/screen_file_viewer.h"
#include "toolkit/screen.h"

namespace {

class TimedPort final : public platform::TerminalPort {
public:
  explicit TimedPort(std::deque<std::string> keys) : keys_(std::move(keys)) {}
  const platform::TerminalInfo& Info() const override { return info_; }
  platform::TerminalSize Size() override { return {}; }
  void Write(std::string_view bytes) override { sent_ += bytes.size(); }
  platform::WaitResult Wait(std::int64_t timeoutMs, std::string& bytes) override {
    // Only a wait without limit is the program waiting for the next key.
    if (timeoutMs >= 0) return platform::WaitResult::timeout;
    waits_.push_back(std::chrono::steady_clock::now());
    if (keys_.empty()) return platform::WaitResult::hangup;
    bytes += keys_.front();
    keys_.pop_front();
    return platform::WaitResult::input;
  }
  int TerminationSignal() const override { return 0; }
  platform::TimeSource& Clock() override { return platform::SystemClock(); }
  void Restore() override {}
  const std::vector<std::chrono::steady_clock::time_point>& Waits() const { return waits_; }

private:
  platform::TerminalInfo info_;
  std::deque<std::string> keys_;
  std::vector<std::chrono::steady_clock::time_point> waits_;
  std::size_t sent_ = 0;
};

} // namespace

int main() {
  const char* path = "VIEWER_BENCH.VUE";
  {
    std::FILE* f = std::fopen(path, "wb");
    for (int i = 0; i < 1000000; ++i)
      std::fprintf(f, "          %-30s     line %d of the screen file\r\n", "VIDEO TEXT", i);
    std::fputc('\r', f);
    std::fclose(f);
  }
  std::vector<std::pair<std::string, std::string>> steps = {
      {"End", "\x1b[F"}, {"PgUp", "\x1b[5~"}, {"Home", "\x1b[H"}, {"PgDn", "\x1b[6~"},
      {"End", "\x1b[F"}, {"Home", "\x1b[H"}};
  // A text found half-way, then none after it and none before it: each of
  // n and N reads half of the file.
  auto type = [&](const std::string& text) {
    for (char c : text)
      steps.emplace_back(std::string("type ") + c, std::string(1, c));
  };
  type("/LINE 500000 OF");
  steps.emplace_back("search Enter (to line 500000)", "\r");
  steps.emplace_back("n (none after it)", "n");
  steps.emplace_back("N (none before it)", "N");
  type("g12000");
  steps.emplace_back("page Enter (to page 12000)", "\r");
  steps.emplace_back("Esc", "\x1b");
  std::deque<std::string> keys;
  for (const auto& step : steps)
    keys.push_back(step.second);
  TimedPort port(keys);
  platform::TextDevice device(port);
  toolkit::ToolkitState tk(device);
  toolkit::InitToolkit(tk);
  formatter::OutputSettings output;
  output.screenFileReady = false;
  screens::ScreenFileViewer viewer;
  viewer.pageLength = 66;
  screens::ScreenContext ui(tk);
  const auto start = std::chrono::steady_clock::now();
  screens::ShowScreenFile(ui, output, viewer, path);
  const auto& waits = port.Waits();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("counting 1000000 lines and the first page: %.1f ms\n", ms(start, waits.front()));
  double slowest = 0;
  for (std::size_t i = 0; i + 1 < waits.size() && i < steps.size() - 1; ++i) {
    const double took = ms(waits[i], waits[i + 1]);
    slowest = std::max(slowest, took);
    if (steps[i].first.rfind("type ", 0) != 0) std::printf("%-30s %7.2f ms\n", steps[i].first.c_str(), took);
  }
  std::printf("slowest key: %.2f ms (goal: 50 ms)\n", slowest);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::remove(path);
  return 0;
}
