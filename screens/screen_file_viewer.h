// The screen-file viewer: output sent to Screen is written into a screen file
// and paged through here, in a frame over the whole screen. The file is
// read as the view moves (backwards by stepping over line ends), so nothing
// of it is held in memory beyond the lines on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formatter/script_settings.h"
#include "platform/text/text_file.h"
#include "screens/colour_scheme.h"
#include "screens/screen_context.h"
#include "toolkit/toolkit_state.h"

namespace screens {

// What the viewer keeps from one call to the next: the screen file it is
// bound to and that file's last line index.
struct ScreenFileViewer {
  std::string boundPath;
  std::int64_t lastLine = -1;
  platform::TextReader file;
  bool utf8 = false; // the file is UTF-8 (else code page 437)
};

// Shows the screen file at `path` until the user leaves with X or Esc.
// While output.screenFileReady is off, the file is counted first (the count
// shown in the "Lines" box) and an earlier screen file the viewer was bound
// to is deleted; then screenFileReady goes on. The caller restores the
// screen it saved before the output.
//
// With `live` set (the viewer of a prompter screen file), the help line also
// offers L, which runs `live` (the live prompter on the same script) and
// shows the viewer again as it was when that returns.
void ShowScreenFile(ScreenContext& ui, formatter::OutputSettings& output, ScreenFileViewer& viewer,
                    const std::string& path, const std::function<void()>& live = {});

// The frame of the viewer over the whole screen, with the key help on its
// bottom line; the console window becomes its inside (columns 2-79, rows
// 2-24), cleared.
void ShowViewerFrame(toolkit::ToolkitState& tk, const ColourScheme& scheme, bool live = false);

} // namespace screens
