/*
 * Builds the text of a synthetic script in memory and writes text to disk. MakeScript appends
 * lines to one Writer, whose single random engine makes all the choices, so the result depends on
 * the shape and on the order of the draws. A draw that is added, dropped or moved shifts the
 * numbers that later choices get, and so changes the script the benchmarks measure.
 */
#include "bench/script_generator.h"

#include <cstdio>
#include <random>
#include <string_view>

namespace bench {

namespace {

constexpr std::string_view kWords[] = {
    "the",     "river",  "light",    "mountain", "spring",   "water",      "a",       "of",     "and",
    "slowly",  "across", "valley",   "morning",  "city",     "farmer",     "bridge",  "we",     "see",
    "wide",    "shot",   "close-up", "camera",   "pans",     "towards",    "evening", "stone",  "old",
    "mill",    "turns",  "children", "play",     "beside",   "bank",       "boats",   "drift",  "under",
    "lights",  "begin",  "to",       "shine",    "narrator", "remembers",  "winter",  "summer", "fields",
    "harvest", "market", "voices",   "music",    "rises",    "softly",     "above",   "roofs",  "is",
    "was",     "will",   "every",    "year",     "hundred",  "kilometres", "journey", "sea",    "home",
};
constexpr std::string_view kPlaces[] = {"MOUNTAIN SPRING", "VALLEY",  "FARMHOUSE", "OLD MILL",
                                        "BRIDGE",          "HARBOUR", "MARKET",    "CITY WATERFRONT"};
constexpr std::string_view kTimes[] = {"DAWN", "MORNING", "NOON", "DUSK", "NIGHT"};

class Writer {
public:
  explicit Writer(unsigned seed) : random_(seed) {}

  std::string text;

  void Line(std::string_view line) {
    text += line;
    text += "\r\n";
  }
  // `words` words of text, underlining a word now and then when `underline`.
  std::string Words(int words, bool underline) {
    std::string out;
    for (int i = 0; i < words; ++i) {
      if (i > 0) out += ' ';
      std::string_view word = kWords[random_() % std::size(kWords)];
      // When underline is false the && stops before its draw, so such text takes one number a word
      // from the engine, not two.
      if (underline && random_() % 40 == 0) {
        out += '_';
        out += word;
        out += '_';
      } else {
        out += word;
      }
    }
    if (random_() % 3 == 0) out += '.';
    return out;
  }
  // A paragraph of `lines` source lines, the first behind `command`.
  void Paragraph(std::string_view command, int lines, bool underline) {
    for (int i = 0; i < lines; ++i) {
      std::string line = i == 0 ? std::string(command) : std::string();
      line += Words(6 + static_cast<int>(random_() % 10), underline);
      Line(line);
    }
  }
  // Gives 0 to sides - 1; sides must not be 0. The standard fixes the sequence of mt19937 but not
  // the results of its distributions, hence the plain remainder.
  unsigned Roll(unsigned sides) { return static_cast<unsigned>(random_() % sides); }

private:
  std::mt19937 random_;
};

} // namespace

std::string MakeScript(const ScriptShape& shape) {
  Writer w(shape.seed);
  // The size is tested only between scenes, so the text runs past shape.bytes; the extra 4096
  // bytes leave room for that.
  if (shape.scenes == 0) w.text.reserve(shape.bytes + 4096);
  w.Line(".HE River of Light");
  w.Line(".TL1 RIVER OF LIGHT");
  w.Line(".TL2 A documentary");
  w.Line(".PN 1");
  w.Line("");
  for (int scene = 1;; ++scene) {
    std::string slug = ".V# EXT. ";
    slug += kPlaces[w.Roll(std::size(kPlaces))];
    slug += " - ";
    slug += kTimes[w.Roll(std::size(kTimes))];
    w.Line(slug);
    w.Paragraph("", 1 + static_cast<int>(w.Roll(2)), false);
    w.Paragraph(".A ", 1 + static_cast<int>(w.Roll(4)), true);
    w.Line("");
    // Counts from 1 because the opening pair above is the first paragraph: 6 gives five more.
    for (int p = 1; p < shape.paragraphsPerScene; ++p) {
      const unsigned kind = w.Roll(20);
      if (kind == 0) {
        w.Paragraph(".W ", 1, false);
      } else if (kind == 1) {
        w.Line(".CO");
        w.Paragraph("", 2, false);
      } else {
        w.Paragraph(".V ", 1 + static_cast<int>(w.Roll(2)), false);
        w.Paragraph(".A ", 1 + static_cast<int>(w.Roll(4)), true);
      }
      w.Line("");
    }
    // Tested at the end, so even a tiny size yields one whole scene.
    if (shape.scenes > 0 ? scene >= shape.scenes : w.text.size() >= shape.bytes) break;
  }
  // A member is not moved implicitly on return; without std::move the whole script would be
  // copied.
  return std::move(w.text);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write; its result also
  // reports a failed last flush.
  return std::fclose(file) == 0 && written;
}

} // namespace bench
