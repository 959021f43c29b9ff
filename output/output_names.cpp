/*
 * Derives default names and titles for outputs and recognises the names of partial ones.
 * DefaultOutputName builds on DefaultExtension, where a PDF request wins over the kind. A kind
 * without an extension of its own gives null there and an empty name here, so callers must handle
 * both.
 */
#include "output/output_names.h"

#include "platform/system/dos_path.h"

namespace output {

namespace {

struct KindName {
  Kind kind;
  const char* extension;
};

constexpr KindName kKindNames[] = {
    {Kind::twoColumn, "TWO"},
    {Kind::prompter, "PRM"},
    {Kind::sceneSort, "SRT"},
    {Kind::printFile, nullptr},
    {Kind::times, nullptr},
    {Kind::subRip, "SRT"},
    {Kind::webVtt, "VTT"},
};

} // namespace

const char* const kPdfExtension = "PDF";
const char* const kMissingGlyphsNotice = "Characters that no installed font has show as boxes in the PDF.";

const char* DefaultExtension(Kind kind, bool pdf) {
  if (pdf) return kPdfExtension;
  for (const KindName& name : kKindNames)
    if (name.kind == kind) return name.extension;
  return nullptr;
}

std::string DefaultOutputName(const std::string& source, Kind kind, bool pdf) {
  const char* extension = DefaultExtension(kind, pdf);
  return extension == nullptr ? std::string() : platform::WithExtension(source, extension);
}

bool NamesPdf(const std::string& path) {
  // The size test rejects a bare ".pdf", while "a.pdf" passes with five characters.
  return path.size() > 4 && platform::SameDosName(path.substr(path.size() - 4), ".pdf");
}

std::string PdfTitle(const std::string& heading, const std::string& sourceName) {
  const std::size_t first = heading.find_first_not_of(' ');
  if (first == std::string::npos) return sourceName;
  // For "  MY FILM " first is 2 and the last non-space is at 8, so 7 characters are kept: "MY
  // FILM".
  return heading.substr(first, heading.find_last_not_of(' ') - first + 1);
}

bool IsPartialOutputName(std::string_view name) {
  // Six is the length of the XXXXXX that FileOutput::Open appends to the prefix, so the two must
  // change together.
  if (name.size() != kPartialPrefix.size() + 6 || name.substr(0, kPartialPrefix.size()) != kPartialPrefix)
    return false;
  for (char c : name.substr(kPartialPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

} // namespace output
