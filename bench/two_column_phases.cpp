// Times the two passes of the two-column formatter apart: the column split
// (source to work files) and the page composer (work files to output).
//
// Usage: two_column_phases SCRIPT [OUTPUT]
#include <chrono>
#include <cstdio>
#include <string>

#include "formatter/column_work_files.h"
#include "formatter/compose.h"
#include "formatter/split.h"

// Runs both passes once, one after the other, so each figure is a single sample and not a best of
// several. The settings and the output settings are shared by the two passes.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCRIPT [OUTPUT]\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  formatter::ComposerState composer;
  output.titleDoubleSpacing = true;
  platform::TextReader source;
  if (!source.Open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  split.sourcePath = argv[1];
  formatter::ColumnWorkFiles work;
  auto t0 = Clock::now();
  work.Create("");
  formatter::SplitContext sc{settings, split, output, scenes, formatter::SilentEvents()};
  formatter::SplitColumns(sc, source, work.Left(), work.Right());
  // The composer opens the work files by their paths, so writing has to be finished first. Doing
  // it before t1 charges that work to the split.
  work.FinishWriting();
  auto t1 = Clock::now();
  platform::TextWriter out;
  out.Create(argc > 2 ? argv[2] : "PHASES.TWO");
  formatter::ComposeContext cc{settings, output, composer, formatter::SilentEvents()};
  formatter::ComposePages(cc, work.LeftPath(), work.RightPath(), out);
  // Closed before the clock is read, so that finishing the output counts towards the compose time.
  out.Close();
  auto t2 = Clock::now();
  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("split %.1f ms, compose %.1f ms\n", ms(t1 - t0), ms(t2 - t1));
  return 0;
}
