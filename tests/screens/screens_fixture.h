// The program's screens on the headless terminal, with the colour scheme in
// the palette as the program sets it at start-up.
#pragma once

#include <string>
#include <string_view>

#include "screens/screen_context.h"
#include "toolkit/toolkit_fixture.h"

namespace screens_testing {

class ScreensTest : public toolkit_testing::ToolkitTest {
protected:
  ScreensTest() : ui(tk) { ui.scheme.CopyIntoPalette(tk); }

  // Keys that arrive once the program waits for them, so that the screen it
  // shows meanwhile is sent. The byte 255 marks a further wait within the
  // keys; every Esc that stands alone (not the start of a key's sequence)
  // waits as well and is given time to be read as Esc.
  void Key(std::string_view bytes) {
    term.Pass(1);
    std::string chunk;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char b = bytes[i];
      const bool lone =
          b == '\x1b' && (i + 1 >= bytes.size() || (bytes[i + 1] != '[' && bytes[i + 1] != 'O'));
      if (b != '\xff' && !lone) {
        chunk.push_back(b);
        continue;
      }
      if (!chunk.empty()) term.Type(chunk);
      chunk.clear();
      term.Pass(1);
      if (lone) {
        term.Type("\x1b");
        term.Pass(60);
      }
    }
    if (!chunk.empty()) term.Type(chunk);
  }

  // The last frame sent that shows `text`, or null.
  const platform::ScreenImage* FrameWith(std::string_view text) const {
    const auto& frames = term.Frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      if (it->screen.Text().find(text) != std::string::npos) return &it->screen;
    return nullptr;
  }
  bool Showed(std::string_view text) const { return FrameWith(text) != nullptr; }
  // Columns `col` to `col + n - 1` of a row of a frame, as UTF-8.
  static std::string Part(const platform::ScreenImage& screen, int row, int col, int n) {
    std::string line = screen.Line(row);
    // Lines are UTF-8: walk the code points.
    std::size_t at = 0;
    for (int c = 1; c < col && at < line.size(); ++c)
      at = NextPoint(line, at);
    std::size_t end = at;
    for (int c = 0; c < n && end < line.size(); ++c)
      end = NextPoint(line, end);
    return line.substr(at, end - at);
  }

  screens::ScreenContext ui;

private:
  static std::size_t NextPoint(const std::string& s, std::size_t at) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
      ++at;
    return at;
  }
};

} // namespace screens_testing
