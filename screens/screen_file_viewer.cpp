#include "screens/screen_file_viewer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/text/cp437.h"
#include "platform/text/text_width.h"
#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

// The window of the screen's own frame: columns 2 to 79, rows 2 to 24, of
// which the rows 2 to 23 show text.
constexpr int kPageLines = 22;
constexpr int kWindowLeft = 2;
constexpr int kWindowTop = 2;
constexpr int kWindowWidth = 78;
// A line of a code page 437 screen file is read up to a screen's width;
// one of a larger terminal up to its width.
constexpr std::size_t kScreenFileLineLimit = platform::kScreenCols;
constexpr std::uint8_t kEscChar = 27;
constexpr std::uint8_t kEnterChar = 13;
constexpr std::uint8_t kBackspaceChar = 8;
constexpr std::uint8_t kFormFeed = 12;
// The longest text a search or a page number can be typed to.
constexpr std::size_t kLongestSearch = 60;
// The frame's marks: the corners and lines of a single frame, and the tick
// on its left side beside the first line of a page.
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr std::uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kPageTick = 0xC3;

bool ClassicScreen(platform::TerminalSize size) {
  return size.rows == platform::kScreenRows && size.cols == platform::kScreenCols;
}

std::uint8_t Fold(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; }

// The byte ranges of `line` that hold `text`, case folded as a search is.
std::vector<std::pair<std::size_t, std::size_t>> Matches(std::string_view line, std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  if (text.empty() || line.size() < text.size()) return found;
  for (std::size_t i = 0; i + text.size() <= line.size();) {
    std::size_t k = 0;
    while (k < text.size() && Fold(static_cast<std::uint8_t>(line[i + k])) == static_cast<std::uint8_t>(text[k]))
      ++k;
    if (k == text.size()) {
      found.emplace_back(i, i + k);
      i += k;
    } else {
      ++i;
    }
  }
  return found;
}

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(Fold(static_cast<std::uint8_t>(c)));
  return out;
}

// Where the view is drawn: the screen's cells (80 x 25) or a frame of the
// terminal's size. A character is a code page 437 byte or, in a UTF-8 file,
// a grapheme cluster of one or two cells.
class Surface {
public:
  virtual ~Surface() = default;
  virtual void Byte(int row, int col, std::uint8_t ch, std::uint8_t attr) = 0;
  virtual void Cluster(int row, int col, std::string_view cluster, int width, std::uint8_t attr) = 0;
  void Bytes(int row, int col, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      Byte(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
};

class CellSurface final : public Surface {
public:
  explicit CellSurface(platform::CellBuffer& cells) : cells_(cells) {}
  void Byte(int row, int col, std::uint8_t ch, std::uint8_t attr) override { cells_.Set(row, col, ch, attr); }
  void Cluster(int row, int col, std::string_view cluster, int width, std::uint8_t attr) override {
    cells_.SetText(row, col, cluster, width, attr);
  }

private:
  platform::CellBuffer& cells_;
};

class GridSurface final : public Surface {
public:
  explicit GridSurface(platform::GridFrame& frame) : frame_(frame) {}
  void Byte(int row, int col, std::uint8_t ch, std::uint8_t attr) override {
    frame_.Set(row, col, platform::Cp437Utf8(ch), attr);
  }
  void Cluster(int row, int col, std::string_view cluster, int width, std::uint8_t attr) override {
    frame_.Set(row, col, cluster, attr, width);
  }

private:
  platform::GridFrame& frame_;
};

void OpenAtStart(ScreenFileViewer& viewer, const std::string& path) {
  if (viewer.file.IsOpen() && viewer.file.Path() == path) {
    viewer.file.Rewind();
    return;
  }
  if (!viewer.file.Open(path)) platform::RaiseIoError(errno, false, platform::place::openScreenFile, path);
  viewer.utf8 = platform::ClassifyFile(path) == platform::TextEncoding::utf8;
}

// Counts the lines (shown in the "Lines" box as they are counted), noting
// where each line and each page starts.
void CountLines(toolkit::ToolkitState& tk, int boxRow, formatter::OutputSettings& output,
                ScreenFileViewer& viewer) {
  viewer.lastLine = -1;
  viewer.lineStarts.clear();
  viewer.pageStarts.assign(1, 0);
  std::string line;
  const std::uint8_t attr = tk.TextAttr;
  tk.TextAttr = 2;
  std::int64_t pageTop = 0;
  while (!viewer.file.AtEnd()) {
    viewer.lineStarts.push_back(viewer.file.Position());
    viewer.file.ReadLine(line, kScreenFileLineLimit);
    ++viewer.lastLine;
    const bool formFeed = !line.empty() && static_cast<std::uint8_t>(line[0]) == kFormFeed;
    const bool full = viewer.pageLength > 0 && viewer.lastLine - pageTop >= viewer.pageLength;
    if (viewer.lastLine > 0 && (formFeed || full)) {
      viewer.pageStarts.push_back(viewer.lastLine);
      pageTop = viewer.lastLine;
    }
    ++output.progressCount;
    toolkit::WriteText(tk, boxRow + 6, 3, std::to_string(output.progressCount));
  }
  // The empty line after a file's last page end is no page of its own.
  if (viewer.pageStarts.size() > 1 && viewer.pageStarts.back() == viewer.lastLine && line.empty())
    viewer.pageStarts.pop_back();
  tk.TextAttr = attr;
}

// The first line that is `heading` alone, blanks around it aside; 0 if none.
std::int64_t LineOfHeading(ScreenFileViewer& viewer, std::string_view heading) {
  if (heading.empty()) return 0;
  viewer.file.Rewind();
  std::string line;
  for (std::int64_t i = 0; i <= viewer.lastLine; ++i) {
    viewer.file.ReadLine(line, kScreenFileLineLimit);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = line.find_last_not_of(' ');
    if (std::string_view(line).substr(first, last - first + 1) == heading) return i;
  }
  return 0;
}

} // namespace

ViewerWindow ViewerWindowFor(platform::TerminalSize size) {
  if (ClassicScreen(size)) return {};
  // A frame around, and one row under the text for prompts and notes.
  return {std::max(1, size.rows - 3), std::max(1, size.cols - 2)};
}

std::int64_t FindInScreenFile(const ScreenFileViewer& viewer, std::string_view text, std::int64_t fromLine,
                              bool backward) {
  if (text.empty() || viewer.lineStarts.empty() || fromLine < 0 || fromLine > viewer.lastLine) return -1;
  const int fd = ::open(viewer.boundPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) platform::RaiseIoError(errno, false, platform::place::openScreenFile, viewer.boundPath);
  const std::string needle = Folded(text);
  const auto& starts = viewer.lineStarts;
  const std::uint64_t fileEnd = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
  const auto lineOf = [&](std::uint64_t offset) {
    return static_cast<std::int64_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  };
  // The file is read in blocks that overlap by the needle's length less
  // one, so that a text across two blocks is found in the second.
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<char> block(kBlock + needle.size());
  const std::size_t overlap = needle.size() - 1;
  std::int64_t found = -1;
  auto readAt = [&](std::uint64_t at, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd, block.data() + got, want - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        platform::RaiseIoError(error, false, platform::place::openScreenFile, viewer.boundPath);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    for (std::size_t i = 0; i < got; ++i)
      block[i] = static_cast<char>(Fold(static_cast<std::uint8_t>(block[i])));
    return got;
  };
  if (!backward) {
    for (std::uint64_t at = starts[static_cast<std::size_t>(fromLine)]; at < fileEnd && found < 0;) {
      const std::size_t got = readAt(at, static_cast<std::size_t>(std::min<std::uint64_t>(kBlock + overlap, fileEnd - at)));
      if (got < needle.size()) break;
      if (const void* hit = ::memmem(block.data(), got, needle.data(), needle.size())) {
        found = lineOf(at + static_cast<std::uint64_t>(static_cast<const char*>(hit) - block.data()));
        break;
      }
      if (at + got >= fileEnd) break;
      at += got - overlap;
    }
  } else {
    // Texts that start before the line after `fromLine`.
    const std::uint64_t limit = fromLine < viewer.lastLine ? starts[static_cast<std::size_t>(fromLine) + 1] : fileEnd;
    for (std::uint64_t end = std::min(limit + overlap, fileEnd); end > 0 && found < 0;) {
      const std::uint64_t at = end > kBlock + overlap ? end - kBlock - overlap : 0;
      const std::size_t got = readAt(at, static_cast<std::size_t>(end - at));
      const char* last = nullptr;
      for (const char* from = block.data();;) {
        const std::size_t left = got - static_cast<std::size_t>(from - block.data());
        const void* hit = ::memmem(from, left, needle.data(), needle.size());
        if (!hit || at + static_cast<std::uint64_t>(static_cast<const char*>(hit) - block.data()) >= limit) break;
        last = static_cast<const char*>(hit);
        from = last + 1;
      }
      if (last) found = lineOf(at + static_cast<std::uint64_t>(last - block.data()));
      if (at == 0) break;
      end = at + overlap;
    }
  }
  ::close(fd);
  return found;
}

void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme, bool live) {
  toolkit::Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  toolkit::ClrScr(tk);
  toolkit::SetCursorShape(tk, toolkit::kHiddenCursor);
  const std::vector<std::string> lines(23);
  // The manual's key is named where the line has room for it.
  const std::string help = std::string("Use ") + char(24) + ", " + char(25) + ", PgUp, PgDn, Home, End.  " +
                           (live ? "L: go live.  " : "") + "To eXit press X or <ESC>." +
                           (live ? "" : "  F1: help.");
  toolkit::BoxSpec box;
  box.lines = lines;
  box.style = toolkit::frameSingle;
  box.customChar = ' ';
  box.frameAttr = scheme.FrameColor;
  box.textAttr = scheme.NormalTextColor;
  box.bottomTitle = help;
  box.topTitleAttr = scheme.InfoTextColor;
  box.bottomTitleAttr = scheme.InfoTextColor;
  int row = 1, col = 1;
  toolkit::ShowBox(tk, box, true, platform::kScreenCols, row, col);
  toolkit::Window(tk, kWindowLeft, kWindowTop, kWindowLeft + kWindowWidth - 1, platform::kScreenRows - 1);
  toolkit::ClrScr(tk);
}

namespace {

// A line typed on the row under the text: a search or a page number.
enum class Prompt : std::uint8_t { none, search, page };

// Where the view stands: `top` is the index of the first line shown, `last`
// the file's last line index; `lines` the page of text read from `top` on.
struct ViewerPlace {
  ViewerPlace(ScreenContext& context, ScreenFileViewer& file, const std::function<void()>& liveView)
      : ui(context), viewer(file), live(liveView), last(file.lastLine) {}

  ScreenContext& ui;
  ScreenFileViewer& viewer;
  const std::function<void()>& live;
  std::int64_t last = 0;
  std::int64_t top = 0;
  ViewerWindow window;
  std::vector<std::string> lines;
  std::int64_t linesFrom = -1; // the top `lines` were read from
  Prompt prompt = Prompt::none;
  std::string typed;
  std::string note;           // told on the row under the text until the next key
  std::int64_t matchLine = -1; // the line of the text found last
  bool classic = true;

  int PageLines() const { return window.lines; }
  std::int64_t Bottom() const { return std::min(top + PageLines(), last); }
};

void ReadLines(ViewerPlace& v) {
  const auto count = static_cast<std::size_t>(v.PageLines());
  if (v.linesFrom == v.top && v.lines.size() == count) return;
  v.lines.assign(count, std::string());
  ScreenFileViewer& viewer = v.viewer;
  if (v.top >= 0 && v.top <= v.last && static_cast<std::size_t>(v.top) < viewer.lineStarts.size())
    viewer.file.Seek(viewer.lineStarts[static_cast<std::size_t>(v.top)]);
  else
    viewer.file.Rewind();
  // A line of a wider window is read up to its width (four bytes a cell
  // for UTF-8).
  const std::size_t cells = std::max<std::size_t>(kScreenFileLineLimit, static_cast<std::size_t>(v.window.width));
  for (std::size_t i = 0; i < count && static_cast<std::int64_t>(i) + v.top <= v.last; ++i)
    viewer.file.ReadLine(v.lines[i], viewer.utf8 ? 4 * cells : cells);
  v.linesFrom = v.top;
}

// A line on a row of the window, from column `left`, `width` cells: each
// character in its cells (a wide one in two; one that would cross the
// window's edge is left out), the text searched for in reverse video. Nothing
// in it acts as a control.
void PaintLine(Surface& s, int row, int left, int width, std::string_view line, bool utf8,
               std::string_view search, std::uint8_t attr, std::uint8_t found) {
  const auto matches = Matches(line, search);
  std::size_t m = 0;
  auto attrAt = [&](std::size_t i) {
    while (m < matches.size() && matches[m].second <= i)
      ++m;
    return m < matches.size() && matches[m].first <= i ? found : attr;
  };
  int col = left;
  const int end = left + width;
  for (std::size_t i = 0; i < line.size() && col < end;) {
    std::size_t cellWidth = 1;
    const std::size_t next = utf8 ? platform::NextCharacter(line, i, cellWidth) : i + 1;
    const int w = utf8 ? std::max(1, static_cast<int>(cellWidth)) : 1;
    if (col + w > end) break;
    const std::uint8_t a = attrAt(i);
    if (!utf8 || (next - i == 1 && static_cast<unsigned char>(line[i]) < 0x80))
      s.Byte(row, col, static_cast<std::uint8_t>(line[i]), a);
    else
      s.Cluster(row, col, line.substr(i, next - i), w, a);
    col += w;
    i = next;
  }
  for (; col < end; ++col)
    s.Byte(row, col, ' ', attr);
}

std::int64_t PageOf(const ScreenFileViewer& viewer, std::int64_t line) {
  const auto& pages = viewer.pageStarts;
  return static_cast<std::int64_t>(std::upper_bound(pages.begin(), pages.end(), line) - pages.begin());
}

// The frame's title: the file's name and where the view stands.
std::string PlaceText(const ViewerPlace& v) {
  const ScreenFileViewer& viewer = v.viewer;
  std::string name = viewer.name.empty() ? std::filesystem::path(viewer.boundPath).filename().string() : viewer.name;
  std::string text = " " + name + "  ";
  if (viewer.pageStarts.size() > 1)
    text += "page " + std::to_string(PageOf(viewer, v.top)) + " of " + std::to_string(viewer.pageStarts.size()) + ", ";
  text += "line " + std::to_string(std::min(v.top, v.last) + 1) + " of " + std::to_string(v.last + 1) + " ";
  return text;
}

std::string UnderText(const ViewerPlace& v) {
  switch (v.prompt) {
  case Prompt::search:
    return "/" + v.typed + "_";
  case Prompt::page:
    return "Go to page (1 to " + std::to_string(v.viewer.pageStarts.size()) + "): " + v.typed + "_";
  case Prompt::none:
    break;
  }
  return v.note;
}

// The parts of the view inside the frame and on its top line, the same on
// both surfaces: the title, the page ticks on the left side, the text and
// the row under it. `cols` is the frame's width.
void PaintInside(ViewerPlace& v, Surface& s, int cols, std::uint8_t frameAttr, std::uint8_t titleAttr) {
  ReadLines(v);
  const ColourScheme& scheme = v.ui.scheme;
  std::string title = PlaceText(v);
  if (static_cast<int>(title.size()) > cols - 4) title.resize(static_cast<std::size_t>(std::max(0, cols - 4)));
  const std::string_view search = v.viewer.search;
  const std::string folded = Folded(search);
  for (int i = 0; i < v.PageLines(); ++i) {
    const int row = kWindowTop + i;
    const std::int64_t line = v.top + i;
    const bool tick = line > 0 && line <= v.last &&
                      std::binary_search(v.viewer.pageStarts.begin(), v.viewer.pageStarts.end(), line);
    s.Byte(row, 1, tick ? kPageTick : kVertical, frameAttr);
    PaintLine(s, row, kWindowLeft, v.window.width, v.lines[static_cast<std::size_t>(i)], v.viewer.utf8, folded, 7,
              scheme.ReverseColor);
  }
  s.Bytes(1, 3, title, titleAttr);
  const std::string under = UnderText(v);
  if (!under.empty() || !v.classic)
    PaintLine(s, kWindowTop + v.PageLines(), kWindowLeft, v.window.width, under, false, {}, 7, 7);
}

std::string HelpText(bool live, int cols) {
  const std::string arrows = std::string(1, char(24)) + ", " + char(25);
  const std::string wide = " Use " + arrows + ", PgUp, PgDn, Home, End; / search, n N next, g page.  F1 or ?: help.  " +
                           (live ? "L: go live.  " : "") + "To eXit press X or <ESC>. ";
  if (static_cast<int>(wide.size()) <= cols - 2) return wide;
  std::string narrow = " Use " + arrows + ", PgUp, PgDn, Home, End.  " + (live ? "L: go live.  " : "") +
                       "To eXit press X or <ESC>." + (live ? " " : "  F1: help. ");
  if (static_cast<int>(narrow.size()) > cols - 2) narrow.resize(static_cast<std::size_t>(cols - 2));
  return narrow;
}

// The whole view on a terminal of another size than the screen's.
void ComposeGrid(ViewerPlace& v, platform::GridFrame& next, platform::TerminalSize size) {
  const ViewerWindow window = ViewerWindowFor(size);
  if (window.lines != v.window.lines || window.width != v.window.width) {
    v.window = window;
    v.linesFrom = -1;
  }
  const ColourScheme& scheme = v.ui.scheme;
  next.Reset(size.rows, size.cols, 7);
  GridSurface s(next);
  const int rows = size.rows, cols = size.cols;
  s.Byte(1, 1, kTopLeft, scheme.FrameColor);
  s.Byte(1, cols, kTopRight, scheme.FrameColor);
  s.Byte(rows, 1, kBottomLeft, scheme.FrameColor);
  s.Byte(rows, cols, kBottomRight, scheme.FrameColor);
  for (int col = 2; col < cols; ++col) {
    s.Byte(1, col, kHorizontal, scheme.FrameColor);
    s.Byte(rows, col, kHorizontal, scheme.FrameColor);
  }
  for (int row = 2; row < rows; ++row) {
    s.Byte(row, 1, kVertical, scheme.FrameColor);
    s.Byte(row, cols, kVertical, scheme.FrameColor);
  }
  const std::string help = HelpText(static_cast<bool>(v.live), cols);
  s.Bytes(rows, 1 + (cols - static_cast<int>(help.size())) / 2, help, scheme.InfoTextColor);
  PaintInside(v, s, cols, scheme.FrameColor, scheme.InfoTextColor);
}

// Brings the view up to date: on the screen, the frame's inside and title
// (the frame itself stands); on another terminal, all of it at the next flush.
void ShowPage(ViewerPlace& v) {
  toolkit::ToolkitState& tk = v.ui.tk;
  if (!v.classic) return; // composed afresh at every flush
  platform::CellBuffer& cells = tk.device->Display();
  CellSurface s(cells);
  // The top line as the frame drew it, then the title over it.
  for (int col = 2; col < platform::kScreenCols; ++col)
    cells.Set(1, col, kHorizontal, v.ui.scheme.FrameColor);
  if (v.prompt == Prompt::none && v.note.empty())
    for (int col = kWindowLeft; col < kWindowLeft + kWindowWidth; ++col)
      cells.Set(kWindowTop + kPageLines, col, ' ', 7);
  PaintInside(v, s, platform::kScreenCols, v.ui.scheme.FrameColor, v.ui.scheme.InfoTextColor);
  tk.device->SetCursorPosition(kWindowTop + kPageLines, kWindowLeft);
}

void ShowView(ViewerPlace& v, bool live) {
  toolkit::ToolkitState& tk = v.ui.tk;
  const platform::TerminalSize size = tk.device->Port().Size();
  v.classic = ClassicScreen(size);
  v.window = ViewerWindowFor(size);
  v.linesFrom = -1;
  if (v.classic) {
    if (tk.device->ShowsGridView()) tk.device->SetGridView({});
    ShowViewerFrame(tk, v.ui.scheme, live);
    tk.TextAttr = 7;
  } else {
    tk.device->SetGridView(
        [&v](platform::GridFrame& next, platform::TerminalSize now) { ComposeGrid(v, next, now); });
  }
  ShowPage(v);
}

void MoveTo(ViewerPlace& v, std::int64_t top) {
  v.top = std::max<std::int64_t>(0, std::min(top, v.last));
  ShowPage(v);
}

void PageDown(ViewerPlace& v) {
  const std::int64_t bottom = v.Bottom();
  if (bottom == v.last) return;
  MoveTo(v, bottom + v.PageLines() > v.last ? v.last - v.PageLines() : v.top + v.PageLines());
}

void PageUp(ViewerPlace& v) {
  if (v.top <= 0) return;
  MoveTo(v, v.top - v.PageLines());
}

void LineUp(ViewerPlace& v) {
  if (v.top <= 0) return;
  MoveTo(v, v.top - 1);
}

void LineDown(ViewerPlace& v) {
  if (v.Bottom() >= v.last) return;
  MoveTo(v, v.top + 1);
}

void Home(ViewerPlace& v) {
  if (v.top <= 0) return;
  MoveTo(v, 0);
}

void End(ViewerPlace& v) {
  if (v.last - v.PageLines() <= v.top) return;
  toolkit::ToolkitState& tk = v.ui.tk;
  const std::int64_t bottom = v.Bottom();
  if (v.classic && v.last - 3 * kPageLines > bottom) {
    // A long jump: said while the page is read.
    const std::string note = std::string(" ") + char(31) + " REPOSITIONING " + char(31) + " ";
    toolkit::WriteText(tk, kWindowTop + 21, kWindowLeft + 29, note);
    tk.device->Flush();
  }
  MoveTo(v, v.last - v.PageLines());
}

void GoLive(ViewerPlace& v) {
  if (!v.live) return;
  toolkit::ToolkitState& tk = v.ui.tk;
  if (tk.device->ShowsGridView()) tk.device->SetGridView({});
  v.live();
  // Back from the live prompter: the same page, drawn afresh.
  tk.device->Invalidate();
  ShowView(v, true);
}

void Help(ViewerPlace& v) {
  if (!v.ui.help) return;
  toolkit::ToolkitState& tk = v.ui.tk;
  if (tk.device->ShowsGridView()) tk.device->SetGridView({});
  v.ui.help(HelpPlace::viewer);
  tk.device->Invalidate();
  ShowView(v, static_cast<bool>(v.live));
}

void StartSearch(ViewerPlace& v) {
  v.prompt = Prompt::search;
  v.typed.clear();
  ShowPage(v);
}

void StartPage(ViewerPlace& v) {
  v.prompt = Prompt::page;
  v.typed.clear();
  ShowPage(v);
}

// The text searched for, from the line after the one found last where that
// shows (else from the top line), or backwards from the line before it.
void SearchOn(ViewerPlace& v, bool backward) {
  if (v.viewer.search.empty()) {
    v.note = "Nothing to search for yet: press / and type the text.";
    ShowPage(v);
    return;
  }
  const bool shown = v.matchLine >= v.top && v.matchLine < v.top + v.PageLines();
  const std::int64_t from = backward ? (shown ? v.matchLine : v.top) - 1 : (shown ? v.matchLine + 1 : v.top);
  const std::int64_t line = from < 0 || from > v.last ? -1 : FindInScreenFile(v.viewer, v.viewer.search, from, backward);
  if (line < 0) {
    v.note = "Not found" + std::string(backward ? " before: " : ": ") + v.viewer.search;
    ShowPage(v);
    return;
  }
  v.matchLine = line;
  MoveTo(v, line);
}

void NextMatch(ViewerPlace& v) { SearchOn(v, false); }
void PreviousMatch(ViewerPlace& v) { SearchOn(v, true); }

// A key while a prompt is open: the line typed, Enter to act on it, Esc to
// close it.
void PromptKey(ViewerPlace& v, std::uint8_t code, bool extended) {
  if (extended) return;
  if (code == kEscChar) {
    v.prompt = Prompt::none;
    ShowPage(v);
    return;
  }
  if (code == kBackspaceChar || code == 127) {
    if (!v.typed.empty()) {
      // A UTF-8 character goes whole.
      do
        v.typed.pop_back();
      while (!v.typed.empty() && (static_cast<std::uint8_t>(v.typed.back()) & 0xC0) == 0x80);
    }
    ShowPage(v);
    return;
  }
  if (code == kEnterChar) {
    const Prompt prompt = v.prompt;
    v.prompt = Prompt::none;
    if (prompt == Prompt::search) {
      if (!v.typed.empty()) {
        v.viewer.search = v.typed;
        v.matchLine = -1;
      }
      SearchOn(v, false);
      return;
    }
    const std::int64_t pages = static_cast<std::int64_t>(v.viewer.pageStarts.size());
    const std::int64_t page = v.typed.empty() ? 0 : std::stoll(v.typed);
    if (page < 1 || page > pages) {
      v.note = "No page " + v.typed + ": the file has " + std::to_string(pages) + (pages == 1 ? " page." : " pages.");
      ShowPage(v);
      return;
    }
    MoveTo(v, v.viewer.pageStarts[static_cast<std::size_t>(page - 1)]);
    return;
  }
  if (code < 32) return;
  if (v.prompt == Prompt::page) {
    if (code >= '0' && code <= '9' && v.typed.size() < 6) v.typed += static_cast<char>(code);
  } else if (v.typed.size() < kLongestSearch) {
    // A UTF-8 file is searched for the UTF-8 of the characters typed.
    if (v.viewer.utf8 && code >= 0x80)
      v.typed += platform::Cp437Utf8(code);
    else
      v.typed += static_cast<char>(code);
  }
  ShowPage(v);
}

// Which keys a code stands for: the viewer's classic keys by the code alone, an ordinary
// key only, or an extended key only.
enum class KeyKind : std::uint8_t { either, plain, extended };

struct ViewerKey {
  std::uint8_t code;
  KeyKind kind;
  void (*action)(ViewerPlace&); // null: leave the viewer
};

// An extended key is read as 0 and then its scan code, and the classic keys
// are looked up by that second byte alone: the letters that share a scan
// code's value (Q, I, H, P, G, O) act as the key of that code. The keys
// pagers of today answer to are ordinary keys only.
constexpr ViewerKey kViewerKeys[] = {
    {platform::scan::pgDn, KeyKind::either, PageDown},
    {platform::scan::pgUp, KeyKind::either, PageUp},
    {platform::scan::up, KeyKind::either, LineUp},
    {platform::scan::down, KeyKind::either, LineDown},
    {platform::scan::home, KeyKind::either, Home},
    {platform::scan::end, KeyKind::either, End},
    {'L', KeyKind::either, GoLive},
    {'l', KeyKind::either, GoLive},
    {'x', KeyKind::either, nullptr},
    {'X', KeyKind::either, nullptr},
    {kEscChar, KeyKind::either, nullptr},
    {platform::scan::f1, KeyKind::extended, Help},
    {'?', KeyKind::plain, Help},
    {' ', KeyKind::plain, PageDown},
    {'b', KeyKind::plain, PageUp},
    {'j', KeyKind::plain, LineDown},
    {'k', KeyKind::plain, LineUp},
    {'q', KeyKind::plain, nullptr},
    {'/', KeyKind::plain, StartSearch},
    {'n', KeyKind::plain, NextMatch},
    {'N', KeyKind::plain, PreviousMatch},
    {'g', KeyKind::plain, StartPage},
};

} // namespace

void ShowScreenFile(ScreenContext& ui, formatter::OutputSettings& output, ScreenFileViewer& viewer,
                    const std::string& path, const std::function<void()>& live) {
  toolkit::ToolkitState& tk = ui.tk;
  toolkit::GotoXY(tk, 1, 1);
  if (!output.screenFileReady) {
    if (!viewer.boundPath.empty() && viewer.boundPath != path) {
      viewer.file.Close();
      ::unlink(viewer.boundPath.c_str());
    }
    viewer.boundPath = path;
    OpenAtStart(viewer, path);
    CountLines(tk, ui.boxRow, output, viewer);
    output.screenFileReady = true;
  }
  OpenAtStart(viewer, path);
  ViewerPlace place(ui, viewer, live);
  if (!viewer.startAt.empty()) place.top = LineOfHeading(viewer, viewer.startAt);
  ShowView(place, static_cast<bool>(live));
  for (;;) {
    place.top = std::max<std::int64_t>(place.top, 0);
    std::uint8_t code = toolkit::ReadKey(tk);
    const bool extended = code == 0;
    if (extended) code = toolkit::ReadKey(tk);
    if (!place.note.empty()) {
      place.note.clear();
      ShowPage(place);
    }
    if (place.prompt != Prompt::none) {
      PromptKey(place, code, extended);
      continue;
    }
    const auto key = std::find_if(std::begin(kViewerKeys), std::end(kViewerKeys), [&](const ViewerKey& k) {
      return k.code == code && (k.kind == KeyKind::either || (k.kind == KeyKind::extended) == extended);
    });
    if (key == std::end(kViewerKeys)) continue;
    if (!key->action) break;
    key->action(place);
  }
  if (tk.device->ShowsGridView()) tk.device->SetGridView({});
}

} // namespace screens
