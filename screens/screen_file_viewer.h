// The screen-file viewer: output sent to Screen is written into a screen file
// and paged through here, in a frame over the whole terminal. On a terminal
// of 80 x 25 that is the screen's own frame; on any other size the viewer is
// drawn to the terminal's size, its window as many lines high and wide as
// fit. The text is read from the file as the view moves: what is held in
// memory is where each line starts (so that a jump to any line, page or
// text found is one seek) and the lines on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formatter/script_settings.h"
#include "platform/terminal/terminal_port.h"
#include "platform/text/text_file.h"
#include "screens/colour_scheme.h"
#include "screens/screen_context.h"
#include "toolkit/toolkit_state.h"

namespace screens {

// What the viewer keeps from one call to the next: the screen file it is
// bound to, that file's last line index, its lines' and pages' starts, and
// the text last searched for.
struct ScreenFileViewer {
  std::string boundPath;
  std::int64_t lastLine = -1;
  platform::TextReader file;
  bool utf8 = false; // the file is UTF-8 (else code page 437)
  std::vector<std::uint64_t> lineStarts; // the byte offset of each line
  std::vector<std::int64_t> pageStarts;  // the first line of each page
  // Set by the caller before the file is counted. A page of the file ends
  // after `pageLength` lines (0: pages end only before a line that begins
  // with a form feed, as the printer's pages do).
  int pageLength = 0;
  std::string name;    // shown in the frame; empty: the file's own name
  std::string startAt; // a heading to open at: the first line that is this text alone
  std::string search;  // the text last searched for
};

// The lines the window shows on a terminal of `size`, and its width: 22 by
// 78 on the screen of 80 x 25.
struct ViewerWindow {
  int lines = 22;
  int width = 78;
};
ViewerWindow ViewerWindowFor(platform::TerminalSize size);

// Where `text` (compared without regard to the case of the letters A to Z)
// is found next in the counted file: the first line from `fromLine` on that
// holds it, or with `backward` the last line up to `fromLine`; -1 if none.
std::int64_t FindInScreenFile(const ScreenFileViewer& viewer, std::string_view text, std::int64_t fromLine,
                              bool backward);

// Shows the screen file at `path` until the user leaves with X, q or Esc.
// While output.screenFileReady is off, the file is counted first (the count
// shown in the "Lines" box) and an earlier screen file the viewer was bound
// to is deleted; then screenFileReady goes on. The caller restores the
// screen it saved before the output.
//
// With `live` set (the viewer of a prompter screen file), the help line also
// offers L, which runs `live` (the live prompter on the same script) and
// shows the viewer again as it was when that returns. F1 and "?" open the
// manual at the viewer's section (ScreenContext::help), where there is one.
void ShowScreenFile(ScreenContext& ui, formatter::OutputSettings& output, ScreenFileViewer& viewer,
                    const std::string& path, const std::function<void()>& live = {});

// The frame of the viewer over the whole screen, with the key help on its
// bottom line; the console window becomes its inside (columns 2-79, rows
// 2-24), cleared.
void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme, bool live = false);

} // namespace screens
