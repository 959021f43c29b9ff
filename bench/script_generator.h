// Script sources for the benchmarks: a documentary-like script of a chosen
// size or number of scenes, the same for every run (a fixed seed).
//
// Every scene opens with a VIDEO scene marker and a slug line, then pairs of
// VIDEO and AUDIO paragraphs of ordinary words; some audio words are
// underlined, some paragraphs are full-width lines, some are comments. The
// script begins with a heading, title lines and a page-number command, so
// every formatter meets page furniture, scenes, both columns and full-width
// text.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct ScriptShape {
  // The script ends after the scene in which it reaches this many bytes...
  std::size_t bytes = 50u * 1024 * 1024;
  // ...or after this many scenes, if not 0.
  int scenes = 0;
  int paragraphsPerScene = 6;
  unsigned seed = 1984;
};

std::string MakeScript(const ScriptShape& shape);

// Writes `text` to `path`; returns false on failure.
bool WriteText(const std::string& path, const std::string& text);

} // namespace bench
