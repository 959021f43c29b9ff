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

void OpenAtStart(ScreenFileViewer& viewer, const std::string& path) {
  if (viewer.file.IsOpen() && viewer.file.Path() == path) {
    viewer.file.Rewind();
    return;
  }
  if (!viewer.file.Open(path)) platform::RaiseIoError(errno, false, {10, 1}, path);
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
    viewer.file.ReadLine(line, 80);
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
    viewer.file.ReadLine(line, 80);
    ++viewer.lastLine;
    ++output.progressCount;
    toolkit::WriteText(tk, boxRow + 6, 3, std::to_string(output.progressCount));
  }
  tk.TextAttr = attr;
}

} // namespace

void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme, bool live) {
  toolkit::Window(tk, 1, 1, 80, 25);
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
  toolkit::ShowBox(tk, box, true, 80, row, col);
  toolkit::Window(tk, kWindowLeft, kWindowTop, kWindowLeft + kWindowWidth - 1, 24);
  toolkit::ClrScr(tk);
}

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
  const std::int64_t last = viewer.lastLine;
  std::int64_t top = 0;
  for (;;) {
    top = std::max<std::int64_t>(top, 0);
    const std::int64_t bottom = std::min(top + kPageLines, last);
    std::uint8_t code = toolkit::ReadKey(tk);
    if (code == 0) code = toolkit::ReadKey(tk);
    switch (code) {
    case 81: // PgDn, Q
      if (bottom != last) {
        if (bottom + kPageLines > last) {
          top = last - kPageLines;
          viewer.file.StepBackLines(static_cast<std::uint64_t>(bottom - top));
        } else {
          top += kPageLines;
        }
        ShowPage(tk, viewer);
      }
      break;
    case 73: // PgUp, I
      if (top > 0) {
        if (top - kPageLines <= 0)
          viewer.file.Rewind();
        else
          viewer.file.StepBackLines(2 * kPageLines);
        ShowPage(tk, viewer);
        top -= kPageLines;
      }
      break;
    case 72: // Up, H
      if (top > 0) {
        viewer.file.StepBackLines(kPageLines + 1);
        ShowPage(tk, viewer);
        --top;
      }
      break;
    case 80: // Down, P
      if (bottom < last) {
        viewer.file.StepBackLines(kPageLines - 1);
        ShowPage(tk, viewer);
        ++top;
      }
      break;
    case 71: // Home, G
      if (top > 0) {
        viewer.file.Rewind();
        ShowPage(tk, viewer);
        top = 0;
      }
      break;
    case 79: // End, O
      if (last - kPageLines > top) {
        top = last - kPageLines;
        if (last - 3 * kPageLines > bottom) {
          // A long jump reads through the file: say so while it lasts.
          const std::string note = std::string(" ") + char(31) + " REPOSITIONING " + char(31) + " ";
          toolkit::WriteText(tk, kWindowTop + 21, kWindowLeft + 29, note);
          tk.device->Flush();
        }
        if (bottom + kPageLines > last) {
          viewer.file.StepBackLines(static_cast<std::uint64_t>(bottom - top));
        } else {
          std::string skipped;
          for (std::int64_t i = bottom; i < top; ++i)
            viewer.file.ReadLine(skipped, 80);
        }
        ShowPage(tk, viewer);
      }
      break;
    case 'L':
    case 'l':
      if (live) {
        live();
        // Back from the live prompter: the same page, drawn afresh.
        tk.device->Invalidate();
        ShowViewerFrame(tk, ui.scheme, true);
        tk.TextAttr = 7;
        viewer.file.StepBackLines(kPageLines);
        ShowPage(tk, viewer);
      }
      break;
    case 'x':
    case 'X':
    case 27: // Esc
      return;
    default:
      break;
    }
  }
}

} // namespace screens
