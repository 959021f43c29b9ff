#include "screens/screen_file_viewer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/text/text_width.h"
#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

constexpr int kPageLines = 22;
// The window inside the frame: columns 2 to 79, rows 2 to 24.
constexpr int kWindowLeft = 2;
constexpr int kWindowTop = 2;
constexpr int kWindowWidth = 78;
// A line of a code page 437 screen file is read up to a screen's width.
constexpr std::size_t kScreenFileLineLimit = platform::kScreenCols;
constexpr std::uint8_t kEscChar = 27;

void OpenAtStart(ScreenFileViewer& viewer, const std::string& path) {
  if (viewer.file.IsOpen() && viewer.file.Path() == path) {
    viewer.file.Rewind();
    return;
  }
  if (!viewer.file.Open(path)) platform::RaiseIoError(errno, false, platform::place::openScreenFile, path);
  viewer.utf8 = platform::ClassifyFile(path) == platform::TextEncoding::utf8;
}

// A UTF-8 line on a row of the window: each character in its cells, a wide
// one in two; a character that would cross the window's edge is left out.
void ShowUtf8Line(toolkit::ToolkitState& tk, int row, std::string_view line) {
  platform::CellBuffer& cells = tk.device->Display();
  int col = kWindowLeft;
  const int end = kWindowLeft + kWindowWidth;
  for (std::size_t i = 0; i < line.size() && col < end;) {
    std::size_t width = 0;
    const std::size_t next = platform::NextCharacter(line, i, width);
    const int w = std::max(1, static_cast<int>(width));
    if (col + w > end) break;
    if (next - i == 1 && static_cast<unsigned char>(line[i]) < 0x80)
      cells.Set(row, col, static_cast<std::uint8_t>(line[i]), tk.TextAttr);
    else
      cells.SetText(row, col, line.substr(i, next - i), w, tk.TextAttr);
    col += w;
    i = next;
  }
  for (; col < end; ++col)
    cells.Set(row, col, ' ', tk.TextAttr);
}

// Reads the next 22 lines into the window, each on a row of its own. Reading
// past the end of the file gives empty lines. A line is shown as its
// characters, cut at the window's width: nothing in it acts as a control.
void ShowPage(toolkit::ToolkitState& tk, ScreenFileViewer& viewer) {
  std::string line;
  for (int i = 0; i < kPageLines; ++i) {
    if (viewer.utf8) {
      viewer.file.ReadLine(line, 4 * kWindowWidth);
      ShowUtf8Line(tk, kWindowTop + i, line);
      continue;
    }
    viewer.file.ReadLine(line, kScreenFileLineLimit);
    line.resize(kWindowWidth, ' ');
    toolkit::WriteText(tk, kWindowTop + i, kWindowLeft, line);
  }
  tk.device->SetCursorPosition(kWindowTop + kPageLines, kWindowLeft);
}

void CountLines(toolkit::ToolkitState& tk, int boxRow, formatter::OutputSettings& output,
                ScreenFileViewer& viewer) {
  viewer.lastLine = -1;
  std::string line;
  const std::uint8_t attr = tk.TextAttr;
  tk.TextAttr = 2;
  while (!viewer.file.AtEnd()) {
    viewer.file.ReadLine(line, kScreenFileLineLimit);
    ++viewer.lastLine;
    ++output.progressCount;
    toolkit::WriteText(tk, boxRow + 6, 3, std::to_string(output.progressCount));
  }
  tk.TextAttr = attr;
}

} // namespace

void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme, bool live) {
  toolkit::Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  toolkit::ClrScr(tk);
  toolkit::SetCursorShape(tk, toolkit::kHiddenCursor);
  const std::vector<std::string> lines(23);
  const std::string help = std::string("Use ") + char(24) + ", " + char(25) + ", PgUp, PgDn, Home, End.  " +
                           (live ? "L: go live.  " : "") + "To eXit press X or <ESC>.";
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

// Where the view stands: `top` is the index of the first line shown, `last`
// the file's last line index.
struct ViewerPlace {
  ScreenContext& ui;
  ScreenFileViewer& viewer;
  const std::function<void()>& live;
  std::int64_t last = 0;
  std::int64_t top = 0;

  std::int64_t Bottom() const { return std::min(top + kPageLines, last); }
};

void PageDown(ViewerPlace& v) {
  const std::int64_t bottom = v.Bottom();
  if (bottom == v.last) return;
  if (bottom + kPageLines > v.last) {
    v.top = v.last - kPageLines;
    v.viewer.file.StepBackLines(static_cast<std::uint64_t>(bottom - v.top));
  } else {
    v.top += kPageLines;
  }
  ShowPage(v.ui.tk, v.viewer);
}

void PageUp(ViewerPlace& v) {
  if (v.top <= 0) return;
  if (v.top - kPageLines <= 0)
    v.viewer.file.Rewind();
  else
    v.viewer.file.StepBackLines(2 * kPageLines);
  ShowPage(v.ui.tk, v.viewer);
  v.top -= kPageLines;
}

void LineUp(ViewerPlace& v) {
  if (v.top <= 0) return;
  v.viewer.file.StepBackLines(kPageLines + 1);
  ShowPage(v.ui.tk, v.viewer);
  --v.top;
}

void LineDown(ViewerPlace& v) {
  if (v.Bottom() >= v.last) return;
  v.viewer.file.StepBackLines(kPageLines - 1);
  ShowPage(v.ui.tk, v.viewer);
  ++v.top;
}

void Home(ViewerPlace& v) {
  if (v.top <= 0) return;
  v.viewer.file.Rewind();
  ShowPage(v.ui.tk, v.viewer);
  v.top = 0;
}

void End(ViewerPlace& v) {
  if (v.last - kPageLines <= v.top) return;
  toolkit::ToolkitState& tk = v.ui.tk;
  const std::int64_t bottom = v.Bottom();
  v.top = v.last - kPageLines;
  if (v.last - 3 * kPageLines > bottom) {
    // A long jump reads through the file: say so while it lasts.
    const std::string note = std::string(" ") + char(31) + " REPOSITIONING " + char(31) + " ";
    toolkit::WriteText(tk, kWindowTop + 21, kWindowLeft + 29, note);
    tk.device->Flush();
  }
  if (bottom + kPageLines > v.last) {
    v.viewer.file.StepBackLines(static_cast<std::uint64_t>(bottom - v.top));
  } else {
    std::string skipped;
    for (std::int64_t i = bottom; i < v.top; ++i)
      v.viewer.file.ReadLine(skipped, kScreenFileLineLimit);
  }
  ShowPage(tk, v.viewer);
}

void GoLive(ViewerPlace& v) {
  if (!v.live) return;
  toolkit::ToolkitState& tk = v.ui.tk;
  v.live();
  // Back from the live prompter: the same page, drawn afresh.
  tk.device->Invalidate();
  ShowViewerFrame(tk, v.ui.scheme, true);
  tk.TextAttr = 7;
  v.viewer.file.StepBackLines(kPageLines);
  ShowPage(tk, v.viewer);
}

struct ViewerKey {
  std::uint8_t code;
  void (*action)(ViewerPlace&); // null: leave the viewer
};

// An extended key is read as 0 and then its scan code, and only that second
// byte is looked up: the letters that share a scan code's value (Q, I, H, P,
// G, O) act as the key of that code.
constexpr ViewerKey kViewerKeys[] = {
    {platform::scan::pgDn, PageDown},
    {platform::scan::pgUp, PageUp},
    {platform::scan::up, LineUp},
    {platform::scan::down, LineDown},
    {platform::scan::home, Home},
    {platform::scan::end, End},
    {'L', GoLive},
    {'l', GoLive},
    {'x', nullptr},
    {'X', nullptr},
    {kEscChar, nullptr},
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
  ShowViewerFrame(tk, ui.scheme, static_cast<bool>(live));
  tk.TextAttr = 7;
  ShowPage(tk, viewer);
  ViewerPlace place{ui, viewer, live, viewer.lastLine};
  for (;;) {
    place.top = std::max<std::int64_t>(place.top, 0);
    std::uint8_t code = toolkit::ReadKey(tk);
    if (code == 0) code = toolkit::ReadKey(tk);
    const auto key = std::find_if(std::begin(kViewerKeys), std::end(kViewerKeys),
                                  [code](const ViewerKey& k) { return k.code == code; });
    if (key == std::end(kViewerKeys)) continue;
    if (!key->action) return;
    key->action(place);
  }
}

} // namespace screens
