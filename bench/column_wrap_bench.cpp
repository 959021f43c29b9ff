// Times the column wrap alone on the text lines of a script: how fast the
// lines of a paragraph are measured and cut, in single-byte and UTF-8 text.
//
// Usage: column_wrap_bench SCRIPT [WIDTH [ROUNDS]]
// Takes the text after ".A " and ".V " (or ".V# ") at the start of a line,
// wraps each such line at WIDTH (default 30) as a UTF-8 text, ROUNDS times
// (default 7), and prints the best time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formatter/column_wrap.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCRIPT [WIDTH [ROUNDS]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const std::size_t width = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 30;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const char* prefix : {".A ", ".V# ", ".V "}) {
      if (line.rfind(prefix, 0) == 0) {
        texts.push_back(line.substr(std::string(prefix).size()));
        bytes += texts.back().size();
        break;
      }
    }
  }
  double best = 1e300;
  std::size_t lines = 0;
  for (int round = 0; round < rounds; ++round) {
    lines = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts)
      formatter::WrapView(text, {.width = width, .utf8 = true}, [&](std::string_view) { ++lines; });
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("%zu text lines, %zu bytes, width %zu: %zu column lines, best of %d %.1f ms (%.2f ns a byte)\n",
              texts.size(), bytes, width, lines, rounds, best, best * 1e6 / static_cast<double>(bytes));
  return 0;
}
