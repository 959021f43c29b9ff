// Reading PDF files back with the poppler tools (pdftotext, pdfinfo,
// pdffonts, pdftoppm), for tests of what the PDF writer draws.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// Standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

// Page text as it compares with a disk output: trailing blanks and empty
// lines dropped (pdftotext keeps the columns of fixed-pitch text exactly,
// but not every empty line).
inline std::string TrimPage(const std::string& raw) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= raw.size();) {
    std::size_t nl = raw.find('\n', from);
    if (nl == std::string::npos) nl = raw.size();
    std::string line = raw.substr(from, nl - from);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
      line.pop_back();
    lines.push_back(line);
    from = nl + 1;
  }
  std::string page;
  for (const std::string& line : lines)
    if (!line.empty()) page += (page.empty() ? "" : "\n") + line;
  return page;
}

// The text of each page as pdftotext gives it in fixed-pitch layout on the
// grid of the PDF writer (80 columns by `gridLines` lines, scaled to fit
// half-inch margins, centred), the left margin taken off; trimmed as above.
inline std::vector<std::string> PdfPages(const std::string& path, bool a4 = false, int gridLines = 66) {
  const double width = a4 ? 210 / 25.4 * 72 : 612;
  const double height = a4 ? 297 / 25.4 * 72 : 792;
  const double scale = std::min({1.0, (width - 72) / 576, (height - 72) / (gridLines * 12.0)});
  const double cell = 7.2 * scale;
  const std::size_t margin = static_cast<std::size_t>((width - 80 * cell) / 2 / cell + 0.5);
  std::string text =
      CommandOutput("pdftotext -fixed " + std::to_string(cell) + " -enc UTF-8 '" + path + "' -");
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
    std::string page;
    const std::string raw = text.substr(start, ff - start);
    for (std::size_t from = 0; from <= raw.size();) {
      std::size_t nl = raw.find('\n', from);
      if (nl == std::string::npos) nl = raw.size();
      std::string line = raw.substr(from, nl - from);
      // Characters count as one column each, whatever their UTF-8 length.
      std::size_t skip = 0, columns = 0;
      while (skip < line.size() && columns < margin && line[skip] == ' ')
        ++skip, ++columns;
      page += line.substr(skip) + "\n";
      from = nl + 1;
    }
    pages.push_back(TrimPage(page));
  }
  return pages;
}

// The pages of a disk output, `pageLength` lines each, trimmed as above.
inline std::vector<std::string> DiskPages(const std::string& bytes, int pageLength = 66) {
  std::vector<std::string> pages;
  std::string page;
  int lines = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t nl = bytes.find('\n', from);
    if (nl == std::string::npos) nl = bytes.size();
    page += bytes.substr(from, nl - from) + "\n";
    from = nl + 1;
    if (++lines == pageLength) {
      pages.push_back(TrimPage(page));
      page.clear();
      lines = 0;
    }
  }
  if (lines > 0) pages.push_back(TrimPage(page));
  return pages;
}

// One field of pdfinfo ("Pages", "Page size", "Title", "Creator").
inline std::string PdfInfo(const std::string& path, const std::string& field) {
  std::string info = CommandOutput("pdfinfo '" + path + "'");
  std::size_t at = info.find("\n" + field + ":");
  if (at == std::string::npos)
    at = info.rfind(field + ":", 0);
  else
    ++at;
  if (at == std::string::npos) return {};
  std::size_t value = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(value, info.find('\n', value) - value);
}

// The words of every page with their boxes in points from the top left, as
// `pdftotext -bbox` gives them.
struct WordBox {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

inline std::vector<WordBox> WordBoxes(const std::string& path) {
  const std::string html = CommandOutput("pdftotext -bbox '" + path + "' -");
  std::vector<WordBox> words;
  for (std::size_t at = 0; (at = html.find("<word ", at)) != std::string::npos;) {
    WordBox w{};
    int end = 0;
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%n",
                    &w.xMin, &w.yMin, &w.xMax, &w.yMax, &end) != 4)
      break;
    at += static_cast<std::size_t>(end);
    const std::size_t close = html.find("</word>", at);
    w.text = html.substr(at, close - at);
    words.push_back(w);
    at = close;
  }
  return words;
}

// A page rendered in grey by pdftoppm at `dpi`: one byte a pixel, 0 black.
struct GreyPage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  unsigned char At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline GreyPage RenderPage(const std::string& path, int page, int dpi) {
  std::string pgm = CommandOutput("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                  " -l " + std::to_string(page) + " '" + path + "'");
  GreyPage result;
  int maxValue = 0;
  int consumed = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &result.width, &result.height, &maxValue, &consumed) != 3)
    return {};
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  result.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(start), pgm.end());
  if (result.pixels.size() != static_cast<std::size_t>(result.width * result.height)) return {};
  return result;
}

} // namespace testing_support
