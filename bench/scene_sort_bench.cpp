// The scene sort end to end (split and compose into the composed text, index
// into the record file, sort, list) on a script of 500 scenes and on a 50 MB
// script, with the peak resident memory of the program. The scene texts stay
// in the record file, so the memory does not grow with the script. Prints
// figures; asserts nothing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/child_run.h"
#include "bench/script_generator.h"

namespace {

constexpr int kRounds = 3;

void Measure(const char* label, const bench::ScriptShape& shape, const std::filesystem::path& dir,
             const std::vector<std::string>& options) {
  double megabytes = 0;
  {
    // Dropped before the children start: a child forked from a process
    // holding the script would count it as its own.
    const std::string script = bench::MakeScript(shape);
    if (!bench::WriteText((dir / "SORT.ASC").string(), script)) std::exit(1);
    megabytes = static_cast<double>(script.size()) / (1024.0 * 1024.0);
  }
  std::vector<std::string> argv = {FOLIOFRAME_PATH, "--scene-sort", "SORT.ASC", "-o", "SORT.SRT"};
  argv.insert(argv.end(), options.begin(), options.end());
  bench::ChildRun best;
  best.seconds = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    std::filesystem::remove(dir / "SORT.SRT");
    bench::ChildRun run = bench::RunChild(argv, dir.string());
    if (run.status != 0) {
      std::fprintf(stderr, "%s: the scene sort failed (status %d)\n", label, run.status);
      std::exit(1);
    }
    if (run.seconds < best.seconds) best.seconds = run.seconds;
    best.peakKilobytes = std::max(best.peakKilobytes, run.peakKilobytes);
  }
  std::printf(
      "%-34s %7.1f MB in %8.1f ms  %6.0f MB/s  peak %5ld KB (%.1f MB; target under 8 MB)  listing %.2f MB\n",
      label, megabytes, best.seconds * 1e3, megabytes / best.seconds, best.peakKilobytes,
      static_cast<double>(best.peakKilobytes) / 1024.0,
      static_cast<double>(std::filesystem::file_size(dir / "SORT.SRT")) / (1024.0 * 1024.0));
}

} // namespace

int main() {
  char pattern[] = "/tmp/scene-sort-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const bench::ChildRun baseline = bench::RunChild({FOLIOFRAME_PATH, "--version"}, dir.string(), "/dev/null");
  std::printf("folioframe --version: peak %ld KB (the program itself)\n", baseline.peakKilobytes);
  Measure("500 scenes, 5 lines each", {.scenes = 500}, dir, {});
  Measure("500 scenes, all lines", {.scenes = 500}, dir, {"--lines", "all"});
  Measure("50 MB script, all lines", {}, dir, {"--lines", "all"});
  // Few scenes: nearly the whole script goes into the record file.
  Measure("50 MB script in 400 scenes, all", {.scenes = 400, .paragraphsPerScene = 537}, dir,
          {"--lines", "all"});
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
