// Figures of the terminal layer and the toolkit: bytes sent to the terminal
// for the usual screen changes, and the time from start to the first frame.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/text_device.h"
#include "screens/title_menu.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "tools/demo_menu.h"

using namespace toolkit;
namespace keys = platform::keys;

namespace {

using demo::MenuItem;

// The program's own main menu.
const std::vector<std::string> kMainMenu(screens::MainMenuItems().begin(), screens::MainMenuItems().end());

// The padding puts each value after 31 characters of label and spaces, so that the values line up
// as a second column; the last item has no value.
const std::vector<std::string> kTwoColumnOptions = {
    MenuItem(0, "A. Print to                    Printer"),
    MenuItem(0, "B. Start printing at page      First"),
    MenuItem(0, "C. Stop printing after page    Last"),
    MenuItem(0, "D. Number of copies            1"),
    MenuItem(0, "E. Print pause between pages   No "),
    MenuItem(0, "F. Printer port                LPT1"),
    MenuItem(0, "   eXit to main menu - or press <ESC>"),
};

// A toolkit on a headless terminal, built afresh for each measurement so that the recorded frames
// belong to that run alone. The order of the members matters: the device is built on the terminal
// and the toolkit state on the device, and C++ initialises them in the order of declaration.
struct Session {
  platform::HeadlessTerminal term;
  platform::TextDevice device{term};
  ToolkitState tk{device};
  Session() {
    term.RecordScreens(false);
    // Throwing is how a run gets out of a menu that has no more input. InProcessFirstFrameMs
    // relies on it and catches the int; the other users of Session type an ESC, so their menus end
    // by themselves.
    device.SetTerminationHandler([](int) { throw 0; });
    InitToolkit(tk);
  }
};

// Runs a menu tree, moves the bar down once, and returns the bytes of the
// first frame and of the frame after the move.
std::pair<std::size_t, std::size_t> MenuBarMove(const std::vector<std::string>& items, int topRow,
                                                int leftCol, const char* title) {
  Session s;
  s.tk.StatusRow = 16;
  s.tk.MessageText = std::string(11, ' ') + "Use <SPACE> bar or arrow keys to highlight desired function.";
  // The status line has to be on the screen before it is copied into the background, or the menu
  // would be drawn over a background without it.
  ShowMessage(s.tk, msgStatusLine);
  std::array<std::uint8_t, kScreenBytes> background{};
  MoveVideo(s.tk, s.tk.ScreenTarget, background, kScreenBytes);
  // The whole input is scripted before the menu runs, because MenuTree comes back only when the
  // menu is left. The pauses between the keys let the screen settle, so that frame 0 is the opened
  // menu and frame 1 the menu after the move.
  s.term.Pass(1);
  s.term.Type(keys::down);
  s.term.Pass(1);
  s.term.Type(keys::esc);
  const MenuTreeSpec spec = demo::MenuSpec(items, topRow, leftCol, title, background);
  int sel = 1;
  MenuTree(s.tk, spec, sel);
  const auto& f = s.term.Frames();
  // A frame that was never recorded counts as 0 bytes instead of being read past the end.
  return {f.size() > 0 ? f[0].bytes.size() : 0, f.size() > 1 ? f[1].bytes.size() : 0};
}

// Opens a file picker of 40 names, SCRIPT10.ASC to SCRIPT49.ASC, moves the bar once to the right
// and returns the bytes of that second frame. The opening frame is not reported.
std::size_t PickerBarMove() {
  Session s;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("SCRIPT" + std::to_string(10 + i) + ".ASC");
  PickListSpec spec;
  spec.items = names;
  spec.count = 40;
  // 9 rows by 4 columns hold 36 of the 40 names, so the list needs a second page.
  spec.rows = 9;
  spec.cols = 4;
  spec.minCellWidth = 13;
  spec.hotMode = hotJump;
  spec.centred = true;
  spec.frameAttr = 0x78;
  spec.textAttr = 0x75;
  spec.barAttr = 0x5F;
  spec.topTitleAttr = spec.bottomTitleAttr = 0x7F;
  spec.topTitle = "C:\\SCRIPTS\\*.ASC";
  spec.bottomTitle = kPageIndicator;
  s.term.Pass(1);
  s.term.Type(keys::right);
  s.term.Pass(1);
  s.term.Type(keys::esc);
  int row = 0, col = 0, pageTop = 0, sel = 1;
  PickList(s.tk, spec, row, col, pageTop, sel);
  const auto& f = s.term.Frames();
  return f.size() > 1 ? f[1].bytes.size() : 0;
}

// The main menu's first frame on a terminal of 24 rows.
std::size_t MenuFirstFrameOn24Rows() {
  // Session builds its terminal with the default size, so this one is set up by hand to get 24
  // rows. No background is given to the menu either, which leaves the box alone to be measured.
  platform::HeadlessTerminal term(platform::HeadlessTerminal::DefaultInfo(), {24, 80});
  term.RecordScreens(false);
  platform::TextDevice device(term);
  ToolkitState tk(device);
  InitToolkit(tk);
  term.Type(keys::esc);
  term.Pass(100);
  MenuTreeSpec spec;
  spec.items = kMainMenu;
  spec.topRow = 3;
  spec.leftCol = 17;
  spec.topTitle = "Folioframe 4.1 Main Menu";
  int sel = 1;
  MenuTree(tk, spec, sel);
  return term.Frames().empty() ? 0 : term.Frames()[0].bytes.size();
}

// A screen of text with rows 12 and 25 empty; then the bottom row fills, so
// that row 12 is left out instead and the rows below it move up. Returns the
// bytes of that frame and the time one frame takes to choose its row and
// shift the rest.
std::pair<std::size_t, double> LeftOutRowMoves() {
  // The letter depends on row plus column, so adjacent rows differ in each of their 70 filled
  // columns: row 1 starts with 'c', row 2 with 'd'. A row that moves up by one therefore finds no
  // matching text already on the screen.
  platform::Frame f;
  for (int r = 1; r <= 24; ++r)
    if (r != 12)
      for (int c = 1; c <= 70; ++c)
        f.cells.Set(r, c, static_cast<std::uint8_t>('a' + (r + c) % 26), 0x07);
  platform::ShownFrame shown;
  // With no earlier frame this is a full repaint. Its bytes are dropped, as the call is only there
  // to fill `shown` with the state that the next frame is compared with.
  platform::RenderFrame(nullptr, platform::FrameWithoutRow(f, platform::RowToLeaveOut(f)), {}, shown, 24);
  // One character is enough to make row 25 non-empty. Row 12 is then the one left out, and rows 13
  // to 25 move to the terminal's rows 12 to 24.
  f.cells.Set(25, 1, 'z', 0x07);
  const std::size_t bytes =
      platform::RenderFrame(&shown, platform::FrameWithoutRow(f, platform::RowToLeaveOut(f)), {}, shown, 24)
          .size();
  const int runs = 20000;
  volatile int sink = 0; // keeps the work from being optimised away
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    // Even turns blank the bottom row and odd ones fill it, so the row to leave out changes on
    // each turn and the mean covers both choices.
    f.cells.Set(25, 1, static_cast<std::uint8_t>(i % 2 ? 'z' : ' '), 0x07);
    sink = sink + platform::FrameWithoutRow(f, platform::RowToLeaveOut(f)).cursorRow;
  }
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return {bytes, spent.count() / runs};
}

// The null earlier frame forces a full repaint, and `shown` is only a place for the result, thrown
// away afterwards.
std::size_t RepaintBytes(const platform::Frame& frame) {
  platform::ShownFrame shown;
  return platform::RenderFrame(nullptr, frame, platform::TerminalCaps{}, shown).size();
}

// The mean of 200 runs. The session is made inside the timed loop, so setting up the terminal,
// device and toolkit is part of the figure, as is the exception that ends each run.
double InProcessFirstFrameMs() {
  const int runs = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    Session s;
    s.tk.StatusRow = 16;
    s.tk.MessageText = std::string(11, ' ') + "Use <SPACE> bar or arrow keys to highlight desired function.";
    ShowMessage(s.tk, msgStatusLine);
    std::array<std::uint8_t, kScreenBytes> background{};
    MoveVideo(s.tk, s.tk.ScreenTarget, background, kScreenBytes);
    MenuTreeSpec spec;
    spec.items = kMainMenu;
    spec.topRow = 3;
    spec.leftCol = 17;
    spec.topTitle = "Folioframe 4.1 Main Menu";
    spec.background = background;
    int sel = 1;
    try {
      MenuTree(s.tk, spec, sel); // the first frame goes out, then the script is exhausted
    } catch (int) {
    }
  }
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

// A real start: the demo program on a pseudo-terminal, from fork until its
// first screen has arrived.
double RealFirstFrameMs(const std::string& demo, int runs) {
  // Only runs that showed the screen enter the sum and the count, so a failed start does not pull
  // the mean down. With no such run the result is -1.
  double total = 0;
  int done = 0;
  for (int i = 0; i < runs; ++i) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    // Taken before the fork, so that making the process and loading the program count as well.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return -1;
    // The child must not return into the benchmark: it either becomes the demo or leaves with
    // _exit, which does not flush the output buffers inherited from the parent a second time.
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::execl(demo.c_str(), demo.c_str(), "--first-frame", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string got;
    double ms = -1;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // The two seconds start again with each piece of output, so they limit the silence and not
      // the whole run.
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[8192];
      ssize_t n = ::read(master, buf, sizeof buf);
      // The normal end of a run: on Linux, reading the master side fails once the child has closed
      // its side of the pseudo-terminal.
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      // The search covers everything received so far, since the phrase may be split between two
      // reads. The time is noted once, but reading goes on, so that the child is not blocked on a
      // full terminal buffer before it exits.
      if (ms < 0 && got.find("previous menu box.") != std::string::npos) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    if (ms >= 0) {
      total += ms;
      ++done;
    }
  }
  return done ? total / done : -1;
}

} // namespace

int main() {
  auto [menuFirst, menuMove] = MenuBarMove(kMainMenu, 3, 17, "Folioframe 4.1 Main Menu");
  auto [optionsFirst, optionsMove] = MenuBarMove(kTwoColumnOptions, 3, 21, "To begin printing, press <F1>");
  std::printf("Bytes sent when the bar moves by one item:\n");
  std::printf("  main menu (bar of 47 columns)        %6zu\n", menuMove);
  std::printf("  option screen (bar of 40 columns)    %6zu\n", optionsMove);
  std::printf("  file picker (bar of 15 columns)      %6zu\n", PickerBarMove());

  Session idle;
  idle.device.Display().Set(1, 1, 'x', 0x1F);
  idle.device.Flush();
  // The first flush sends the 'x'; counting from here leaves just what the second flush sends for
  // an unchanged screen.
  std::uint64_t before = idle.device.BytesSent();
  idle.device.Flush();
  std::printf("Bytes sent when nothing changes:       %6llu\n",
              static_cast<unsigned long long>(idle.device.BytesSent() - before));

  std::printf("Bytes of a full repaint:\n");
  std::printf("  main menu screen                     %6zu\n", menuFirst);
  std::printf("  option screen                        %6zu\n", optionsFirst);
  platform::Frame blank;
  std::printf("  blank screen                         %6zu\n", RepaintBytes(blank));
  platform::Frame noisy;
  // The fixed seed gives the same random sequence on each run, which keeps the figure comparable.
  std::mt19937 rng(7);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      noisy.cells.Set(r, c, static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
  std::printf("  every cell a random character/colour %6zu\n", RepaintBytes(noisy));

  // A terminal of 24 rows: the screen without the row left out.
  std::printf("On a terminal of 24 rows:\n");
  std::printf("  main menu box alone, full repaint    %6zu\n", MenuFirstFrameOn24Rows());
  auto [moved, shiftMs] = LeftOutRowMoves();
  std::printf("  a filled bottom row moves the gap    %6zu (rows 12 to 24 redrawn)\n", moved);
  std::printf("  choosing the row and shifting        %9.4f ms a frame\n", shiftMs);

  std::printf("Time from start to the first frame:\n");
  std::printf("  in process (toolkit and main menu)   %9.3f ms\n", InProcessFirstFrameMs());
  double real = RealFirstFrameMs(FOLIOFRAME_BINARY_DIR "/toolkit_demo", 20);
  if (real >= 0)
    std::printf("  toolkit_demo on a pseudo-terminal    %9.3f ms\n", real);
  else
    std::printf("  toolkit_demo on a pseudo-terminal    (not measured: the demo did not start)\n");
  return 0;
}
