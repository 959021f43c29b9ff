// The names of outputs: the default name of each kind of output and its
// case, the names that ask for a PDF, the PDF's title, and the hidden name
// of a partial output beside its file.
#pragma once

#include <string>
#include <string_view>

namespace output {

// The kinds of output, each with the extension of its default file.
enum class Kind {
  twoColumn, // "TWO"
  prompter,  // "PRM"
  sceneSort, // "SRT"
  printFile, // an existing file printed: no file of its own
  times,     // the timing report: standard output alone
  subRip,    // subtitles, "SRT" (as the scene sort's, which the subtitles run guards)
  webVtt,    // subtitles, "VTT"
};

// The extension of `kind`'s default file, or of a PDF's when `pdf` (every
// kind may be drawn as one); nullptr for a kind that has no file of its own.
const char* DefaultExtension(Kind kind, bool pdf);

// The default file of `kind` for `source`: the source's name, without its
// folder, with the extension in the case of its old extension or else of
// the name (see platform::WithExtension). Empty for a kind that has none.
std::string DefaultOutputName(const std::string& source, Kind kind, bool pdf);

// The extension of a PDF output's default name.
extern const char* const kPdfExtension;

// Whether an output file's name asks for a PDF: it ends in ".pdf", in any case.
bool NamesPdf(const std::string& path);

// The title a PDF carries: the script's heading, else the source's name.
std::string PdfTitle(const std::string& heading, const std::string& sourceName);

// Told once after a PDF in which characters that no installed font has
// are drawn as boxes.
extern const char* const kMissingGlyphsNotice;

// The prefix of a partial output beside its file.
inline constexpr std::string_view kPartialPrefix = ".folioframe-";

// Whether `name` is one that a partial output beside its file gets
// (".folioframe-" and six letters or digits).
bool IsPartialOutputName(std::string_view name);

} // namespace output
