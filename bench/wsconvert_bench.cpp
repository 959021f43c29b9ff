// Converting a 50 MB WordStar-like document: the wsconvert program end to end
// (dialogue through a pipe, the ASCII file written and flushed to disk), the
// conversion loop alone, and `tr -d` over the same file in the same run as
// the yardstick. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

#include "wsconvert/convert.h"

namespace {

// Builds one synthetic document, stores it in a temporary directory, and times the in-memory loop
// on it and on random bytes, then tr and the whole program through the shell. The timings all go
// through Seconds, and the shell commands also through Check, which ends the run on a nonzero
// status.
constexpr std::size_t kSize = 50 * 1024 * 1024;
constexpr int kRounds = 3;

// Justified WordStar text: words whose last letter has the high bit set,
// soft spaces, soft and hard returns, dot commands, print controls, tabs.
std::string MakeDocument() {
  // The fixed seed gives the same document on every run, so figures can be compared between runs.
  std::mt19937 random(1984);
  std::string text;
  text.reserve(kSize + 256);
  std::size_t column = 0;
  while (text.size() < kSize) {
    if (random() % 400 == 0) {
      text += ".pa\r\n";
      continue;
    }
    std::size_t length = 1 + random() % 9;
    for (std::size_t i = 0; i < length; ++i) {
      char c = static_cast<char>('a' + random() % 26);
      if (i + 1 == length) c = static_cast<char>(c | 0x80);
      text += c;
    }
    // Counts the word and one blank; a second blank or a control byte added below is not counted,
    // so line lengths vary a little around the limit.
    column += length + 1;
    unsigned roll = static_cast<unsigned>(random() % 100);
    if (roll == 0) text += '\x02'; // bold
    if (roll == 1) text += '\t';
    if (column > 64) {
      text += (random() % 6 == 0) ? "\r\n" : "\x8D\n";
      column = 0;
    } else {
      text += (roll < 30) ? "\xA0 " : " ";
    }
  }
  // Pads to a multiple of 128. A size already a multiple gets 128 more bytes, so at least one 0x1A
  // is present for main to find as the end of the text.
  text.append(128 - text.size() % 128, '\x1A');
  return text;
}

double Seconds(const std::function<void()>& run) {
  // Keeps the fastest round, the one least disturbed by other load.
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Check(int status, const char* what) {
  if (status != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", what, status);
    std::exit(1);
  }
}

} // namespace

int main() {
  char pattern[] = "/tmp/wsconvert-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string document = MakeDocument();
  {
    std::ofstream out(dir / "BIG.WS", std::ios::binary);
    out << document;
  }
  const std::string in = (dir / "BIG.WS").string();
  const double megabytes = static_cast<double>(document.size()) / (1024.0 * 1024.0);

  const std::string converted = wsconvert::ConvertWordStar(document);
  std::string buffer(2 * document.size(), '\0');
  // The loop gets only the bytes before the padding.
  const std::size_t text = document.find('\x1A');
  double loop = Seconds([&] {
    wsconvert::ConvertBlock(reinterpret_cast<const unsigned char*>(document.data()), text,
                            reinterpret_cast<unsigned char*>(buffer.data()));
  });

  // The worst case for the word-at-a-time path: random bytes, no runs.
  std::string noise(document.size(), '\0');
  std::mt19937 random(26);
  for (char& c : noise)
    c = static_cast<char>(random());
  double noiseLoop = Seconds([&] {
    wsconvert::ConvertBlock(reinterpret_cast<const unsigned char*>(noise.data()), noise.size(),
                            reinterpret_cast<unsigned char*>(buffer.data()));
  });

  // In octal, the set spares only 015 (carriage return) and 040 to 176 (printable ASCII); the C
  // locale makes the ranges plain byte values.
  const std::string tr = "LC_ALL=C tr -d '\\000-\\014\\016-\\037\\177-\\377' < '" + in + "' > '" +
                         (dir / "tr.out").string() + "'";
  double trTime = Seconds([&] { Check(std::system(tr.c_str()), "tr"); });

  // printf answers the program's prompts through the pipe. Since cd runs first, a relative
  // WSCONVERT_PATH would be looked up in the temporary directory.
  const std::string program =
      "cd '" + dir.string() + "' && printf 'big.ws\\nbig.asc\\ny\\n' | '" WSCONVERT_PATH "' > /dev/null";
  double programTime = Seconds([&] { Check(std::system(program.c_str()), "wsconvert"); });

  // Compares sizes only, using the file left by the last round.
  const bool same = std::filesystem::file_size(dir / "BIG.ASC") == converted.size();
  std::printf("input: %.1f MB WordStar text, %zu bytes out\n", megabytes, converted.size());
  std::printf("conversion loop (in memory): %7.1f ms  %7.0f MB/s\n", loop * 1e3, megabytes / loop);
  std::printf("conversion loop, random bytes: %6.1f ms  %7.0f MB/s\n", noiseLoop * 1e3,
              megabytes / noiseLoop);
  std::printf("wsconvert (whole program):   %7.1f ms  %7.0f MB/s%s\n", programTime * 1e3,
              megabytes / programTime, same ? "" : "  (OUTPUT SIZE DIFFERS)");
  std::printf("tr -d (same file):           %7.1f ms  %7.0f MB/s\n", trTime * 1e3, megabytes / trTime);
  std::printf("wsconvert / tr -d time:      %7.2f (best of %d runs each)\n", programTime / trTime, kRounds);

  // With an error code passed in, a failed cleanup does not throw.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
