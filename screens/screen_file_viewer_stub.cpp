// A stand-in for the screen-file viewer until its implementation lands: it
// counts the file, shows it a page at a time (PgDn and Q go on) and leaves on
// X or Esc.
#include "screens/screen_file_viewer.h"

#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace screens {

void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme) {
  toolkit::Window(tk, 1, 1, 80, 25);
  // Set before ClrScr, which fills the cells it clears with the current attribute.
  tk.TextAttr = 7;
  toolkit::ClrScr(tk);
  toolkit::SetCursorShape(tk, 0x2000);
  std::vector<std::string> lines(23);
  toolkit::BoxSpec box;
  box.lines = lines;
  box.frameAttr = scheme.FrameColor;
  box.textAttr = scheme.NormalTextColor;
  box.bottomTitle = "Use \x18, \x19, PgUp, PgDn, Home, End.  To eXit press X or <ESC>.";
  box.topTitleAttr = box.bottomTitleAttr = scheme.InfoTextColor;
  int row = 0, col = 0;
  toolkit::ShowBox(tk, box, true, 80, row, col);
  // The window shrinks to the inside of the frame, so clearing it and writing the pages leave the
  // border alone.
  toolkit::Window(tk, 2, 2, 79, 24);
  toolkit::ClrScr(tk);
}

void ShowScreenFile(toolkit::ToolkitState& tk, const ColourScheme& scheme, formatter::OutputSettings& output,
                    ScreenFileViewer& viewer, const std::string& path) {
  if (!output.screenFileReady) {
    viewer.file.Close();
    viewer.boundPath = path;
    // From -1, one step for each line read gives the zero-based index of the last line.
    viewer.lastLine = -1;
    if (!viewer.file.Open(path)) platform::RaiseIoError(errno, false, {5, 1}, path);
    std::string line;
    while (viewer.file.ReadLine(line, 80))
      ++viewer.lastLine;
    output.screenFileReady = true;
  }
  // Counting leaves the reader at the end, and a file counted earlier may stand anywhere.
  viewer.file.Rewind();
  ShowViewerFrame(tk, scheme);
  tk.TextAttr = 7;
  // Shows the next 22 lines from where the reader stands, so calling it again goes on to the
  // following page.
  auto page = [&] {
    toolkit::GotoXY(tk, 1, 1);
    std::string line;
    for (int i = 0; i < 22; ++i) {
      line.clear();
      viewer.file.ReadLine(line, 80);
      // Wipes what the page before left on this row, since the new line may be shorter.
      toolkit::ClrEol(tk);
      toolkit::Write(tk, line.substr(0, 78));
      if (i < 21) toolkit::Write(tk, "\r\n");
    }
  };
  page();
  for (;;) {
    std::uint8_t key = toolkit::ReadKey(tk);
    if (key == 0) key = toolkit::ReadKey(tk);
    if (key == 'x' || key == 'X' || key == 27) break;
    // Past the last line PgDn does nothing, so the final page stays up.
    if (key == 81 && !viewer.file.AtEnd()) page();
  }
}

} // namespace screens
