// The live prompter's memory on a 100 MB script: the peak resident memory
// of a take that starts, runs a little, is resized a few times (each width
// wrapped from the reading position), jumps far on and back and leaves. The
// take runs in a child process of its own, so that the script's making is
// not counted; the figure is set beside the script's size.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "bench/child_run.h"
#include "bench/script_generator.h"
#include "platform/terminal/headless_terminal.h"
#include "prompter/live_script.h"
#include "screens/live_prompter.h"

namespace {

void NoSignals(int) {}

int Take(const std::string& path) {
  prompter::LiveSource source;
  if (!source.Load(path, formatter::SilentEvents())) return 1;
  platform::HeadlessTerminal term(platform::HeadlessTerminal::DefaultInfo(), {25, 80});
  term.RecordScreens(false);
  term.Type(" ");
  term.Pass(20000);
  const int sizes[][2] = {{40, 120}, {20, 60}, {50, 200}, {30, 100}, {25, 80}};
  for (const auto& size : sizes) {
    term.ResizeTo(size[0], size[1]);
    term.Pass(5000);
  }
  term.Type("\x1b");
  term.Pass(100);
  term.Type("20000\r"); // far into the script, wrapped as it goes
  term.Type("\x1b[5~");
  term.Type("\x1b[H"); // and back to the start
  term.ResizeTo(40, 120);
  term.Type("\x1b[6~");
  term.Type("q");
  screens::RunLivePrompter(term, source, {}, NoSignals);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--take") == 0) return Take(argv[2]);
  bench::ScriptShape shape;
  // A smaller script in MB as the argument, for a quick look.
  shape.bytes = (argc == 2 ? std::stoul(argv[1]) : 100u) * 1024 * 1024;
  const std::string path = "LIVE_MEMORY_BENCH.ASC";
  if (!bench::WriteText(path, bench::MakeScript(shape))) return 1;
  struct stat st {};
  ::stat(path.c_str(), &st);
  const bench::ChildRun run = bench::RunChild({"/proc/self/exe", "--take", path}, ".");
  std::remove(path.c_str());
  if (run.status != 0) {
    std::printf("the take failed (%d)\n", run.status);
    return 1;
  }
  const double scriptMb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  const double peakMb = static_cast<double>(run.peakKilobytes) / 1024.0;
  std::printf("live prompter, %.1f MB script, six widths, jumps on and back: peak %.1f MB"
              " (%+.1f MB over the script's size) in %.1f s\n",
              scriptMb, peakMb, peakMb - scriptMb, run.seconds);
  return 0;
}
