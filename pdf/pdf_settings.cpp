/*
 * Works out a PDF's paper and descriptive fields from the locale, text and environment variables,
 * and gives a paper's size in points. The functions share no state. An unknown locale falls back
 * to Letter, while unknown paper text is refused.
 */
#include <cstdint>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

#include "pdf/pdf_document.h"
#include "platform/system/dos_path.h"

namespace pdf {

namespace {

constexpr double kPointsPerInch = 72.0;

} // namespace

Paper DefaultPaper() {
  std::string name;
  // The first variable that is set and not empty decides alone: LC_ALL=C gives Letter even when
  // LANG is de_DE.UTF-8.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return Paper::letter;
  locale_t locale = ::newlocale(LC_PAPER_MASK, name.c_str(), locale_t{});
  if (locale == locale_t{}) return Paper::letter;
  // glibc hands the paper's size in millimetres as a 32-bit word in the
  // pointer's place: the rest of the pointer's bits are not part of it.
  auto word = [locale](nl_item item) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(::nl_langinfo_l(item, locale)));
  };
  const std::uint32_t height = word(_NL_PAPER_HEIGHT);
  const std::uint32_t width = word(_NL_PAPER_WIDTH);
  ::freelocale(locale);
  // Both sizes must match exactly, so a locale with any other paper also gets Letter.
  return height == 297 && width == 210 ? Paper::a4 : Paper::letter;
}

bool ParsePaper(std::string_view text, Paper& paper) {
  if (platform::SameDosName(std::string(text), "letter")) {
    paper = Paper::letter;
  } else if (platform::SameDosName(std::string(text), "a4")) {
    paper = Paper::a4;
  } else {
    return false;
  }
  return true;
}

void TakeMetadataFromEnvironment(PdfSettings& settings) {
  const auto take = [](const char* variable, std::string& into) {
    // An unset or empty variable leaves the field's earlier value.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') into = value;
  };
  take("FOLIOFRAME_PDF_AUTHOR", settings.author);
  take("FOLIOFRAME_PDF_SUBJECT", settings.subject);
  take("FOLIOFRAME_PDF_KEYWORDS", settings.keywords);
}

PaperSize SizeOf(Paper paper) {
  // A4 comes to about 595.28 by 841.89 points, Letter to 612 by 792.
  if (paper == Paper::a4) return {210 / 25.4 * kPointsPerInch, 297 / 25.4 * kPointsPerInch};
  return {8.5 * kPointsPerInch, 11 * kPointsPerInch};
}

} // namespace pdf
