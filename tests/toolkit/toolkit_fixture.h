// A toolkit on the headless terminal: scripted input, screens read back as
// the terminal shows them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/text_device.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_state.h"

namespace toolkit_testing {

// Thrown by the termination handler: the script ran out (or a signal came).
struct Ended {
  int signo;
};

class ToolkitTest : public ::testing::Test {
protected:
  explicit ToolkitTest(platform::TerminalInfo info = platform::HeadlessTerminal::DefaultInfo())
      : term(info), device(term), tk(device) {
    device.SetTerminationHandler([](int signo) { throw Ended{signo}; });
    toolkit::InitToolkit(tk);
  }

  // The screen as the terminal shows it, brought up to date.
  const platform::ScreenImage& Shown() {
    device.Flush();
    return term.Screen();
  }
  std::string Line(int row) { return Shown().Line(row); }
  // Keys that arrive once the program waits for them, so that the screen it
  // shows meanwhile is sent (keys typed ahead skip the screens in between).
  void Later(std::string_view bytes) {
    term.Pass(1);
    term.Type(bytes);
  }
  // Columns `col` to `col + n - 1` of a row.
  std::string Cols(int row, int col, int n) {
    std::string out;
    const auto& s = Shown();
    for (int c = col; c < col + n; ++c)
      out.push_back(static_cast<char>(s.Char(row, c)));
    return out;
  }
  std::uint8_t Attr(int row, int col) { return Shown().Attr(row, col); }
  // Display memory as text: the CP437 characters of a row.
  std::string MemoryRow(int row) {
    std::string out;
    for (int c = 1; c <= 80; ++c)
      out.push_back(static_cast<char>(device.Display().Char(row, c)));
    return out;
  }

  // Fills the screen with a recognisable pattern.
  void Pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        device.Display().Set(r, c, static_cast<std::uint8_t>('a' + (r + c) % 26), 0x07);
  }

  platform::HeadlessTerminal term;
  platform::TextDevice device;
  toolkit::ToolkitState tk;
};

} // namespace toolkit_testing
