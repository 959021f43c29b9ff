// The prompter on a 50 MB script: the folioframe program end to end (both
// passes over the source, the output written to a file), the engine alone
// in this process, and `fold -s -w 24` over the same file in the same run as
// the yardstick. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/child_run.h"
#include "bench/script_generator.h"
#include "prompter/prompter_run.h"

namespace {

constexpr int kRounds = 5;

void Check(const bench::ChildRun& run, const char* what) {
  if (run.status != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", what, run.status);
    std::exit(1);
  }
}

} // namespace

int main() {
  char pattern[] = "/tmp/prompter-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  double megabytes = 0;
  {
    // Made and dropped before any child starts: a child forked from a process
    // holding 50 MB would count them as its own.
    const std::string script = bench::MakeScript({});
    if (!bench::WriteText((dir / "BIG.ASC").string(), script)) return 1;
    megabytes = static_cast<double>(script.size()) / (1024.0 * 1024.0);
  }

  // The two programs take turns, each writing a new file, so that both meet
  // the same load on the machine and the same state of the page cache.
  double program = 1e9, fold = 1e9;
  long programPeak = 0;
  for (int i = 0; i < kRounds; ++i) {
    std::filesystem::remove(dir / "BIG.PRM");
    bench::ChildRun p =
        bench::RunChild({FOLIOFRAME_PATH, "--prompter", "BIG.ASC", "-o", "BIG.PRM"}, dir.string());
    Check(p, "folioframe --prompter");
    program = std::min(program, p.seconds);
    programPeak = std::max(programPeak, p.peakKilobytes);
    std::filesystem::remove(dir / "fold.out");
    bench::ChildRun f =
        bench::RunChild({"fold", "-s", "-w", "24", "BIG.ASC"}, dir.string(), (dir / "fold.out").string());
    Check(f, "fold");
    fold = std::min(fold, f.seconds);
  }
  const auto prmSize = std::filesystem::file_size(dir / "BIG.PRM");
  const auto foldSize = std::filesystem::file_size(dir / "fold.out");

  double engine = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    formatter::ScriptSettings script;
    prompter::PrompterSettings settings;
    settings.printTo = formatter::Destination::disk;
    prompter::PrompterHeader header;
    platform::TextWriter out;
    std::filesystem::remove(dir / "engine.prm");
    out.Create((dir / "engine.prm").string());
    prompter::PrompterContext context{script, settings, header, "ENGINE.PRM", formatter::SilentEvents()};
    const auto start = std::chrono::steady_clock::now();
    prompter::RunPrompterOutput(context, (dir / "BIG.ASC").string(), out);
    out.Close();
    engine =
        std::min(engine, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  std::printf("input: %.1f MB script; prompter output %.1f MB, fold output %.1f MB\n", megabytes,
              static_cast<double>(prmSize) / (1024.0 * 1024.0),
              static_cast<double>(foldSize) / (1024.0 * 1024.0));
  std::printf("folioframe --prompter (program): %7.1f ms  %6.0f MB/s  peak %ld KB\n", program * 1e3,
              megabytes / program, programPeak);
  std::printf("prompter engine (in process):    %7.1f ms  %6.0f MB/s\n", engine * 1e3, megabytes / engine);
  std::printf("fold -s -w 24 (same file):       %7.1f ms  %6.0f MB/s\n", fold * 1e3, megabytes / fold);
  std::printf("prompter / fold time:            %7.2f (best of %d runs each; target at most 1.0)\n",
              program / fold, kRounds);

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
