// A small program to try the toolkit by hand in a real terminal: a menu tree
// with a submenu, the message boxes, a paged file list and the console
// window. "--first-frame" shows the first screen and ends (for timing the
// start-up).
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/exit_chain.h"
#include "platform/system/temp_files.h"
#include "platform/terminal/terminal.h"
#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "tools/demo_menu.h"

using namespace toolkit;
using namespace std::string_literals;

namespace {

// Each text is set in MessageText and its row in StatusRow before the ShowMessage call that puts
// it out. StatusRow ends at kScreenRows, so rows 20 and 22 hold for these two lines and not for a
// later status message.
void HelpLines(ToolkitState& tk) {
  tk.StatusRow = 20;
  tk.MessageText = std::string(11, ' ') + "Use <SPACE> bar or arrow keys to highlight, <ENTER> to select.";
  ShowMessage(tk, msgStatusLine);
  tk.StatusRow = 22;
  // The literal needs its s suffix: it holds NUL bytes around the hot letter, and as a plain char
  // pointer it would end at the first of them, after "Press ".
  tk.MessageText = std::string(4, ' ') +
                   "Press \0\0L\0\0etter or <ENTER> to select, <ESC> to return to previous menu box."s;
  ShowMessage(tk, msgStatusLine);
  tk.StatusRow = kScreenRows;
}

void ClearScreen(ToolkitState& tk) {
  tk.TextAttr = 0x07;
  Window(tk, 1, 1, kScreenCols, kScreenRows);
  ClrScr(tk);
}

void ListDirectory(ToolkitState& tk) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(".")) {
    while (dirent* e = ::readdir(dir)) {
      // Names that begin with a dot are left out, "." among them; the parent directory ".." is the
      // one exception.
      if (e->d_name[0] == '.' && std::strcmp(e->d_name, "..") != 0) continue;
      std::string name = e->d_name;
      if (e->d_type == DT_DIR) name += "\\";
      // The backslash counts towards the 13 bytes, which match the cell width below: a directory
      // name of 12 bytes keeps its mark, a longer one is cut before it.
      if (name.size() > 13) name.resize(13);
      names.push_back(UpperCaseString(name));
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  // Cutting after the sort keeps the first 128 names in upper-case order, not the first 128 the
  // directory happened to return.
  if (names.size() > 128) names.resize(128);
  // The list must hold at least one entry, as sel starts at 1 and names[sel - 1] is read after
  // Enter.
  if (names.empty()) names.push_back("No Files");
  PickListSpec s;
  s.items = names;
  s.count = static_cast<int>(names.size());
  // Nine rows of four columns make 36 cells, so a full list of 128 names needs four pages.
  s.rows = 9;
  s.cols = 4;
  s.minCellWidth = 13;
  s.hotMode = hotJump;
  s.centred = true;
  s.frameAttr = tk.Palette[palPickerFrame];
  s.textAttr = tk.Palette[palPickerText];
  s.barAttr = tk.Palette[palPickerBar];
  s.topTitleAttr = s.bottomTitleAttr = tk.Palette[palPickerTitle];
  s.topTitle = "*.*";
  s.bottomTitle = "To highlight file, press first letter of name.";
  int row = 0, col = 0, pageTop = 0, sel = 1;
  SavedScreen saved;
  SaveScreen(tk, saved, true);
  PickList(tk, s, row, col, pageTop, sel);
  RestoreScreen(tk, saved, true);
  // The choice counts only when the list was left with Enter. The screen is restored by then, so
  // the notice appears over the former picture and not over the list.
  if (tk.Command == cmdEnter) {
    tk.MessageText = "You chose \0\0"s + names[static_cast<std::size_t>(sel - 1)] + "\0\0."s;
    GotoXY(tk, 20, 14);
    ShowMessage(tk, msgNotice);
  }
}

void ShowFrames(ToolkitState& tk, FrameStyle style) {
  // The byte after each NUL is an attribute: 0x1E colours "strings" like the titles, and 0x1F goes
  // back to the text attribute set for the box.
  std::vector<std::string> lines = {"", "A box drawn with ShowBox, centred.", "",
                                    "Coloured \0\x1E"s + "strings\0\x1F switch attributes inline."s, ""};
  BoxSpec box;
  box.lines = lines;
  box.style = style;
  box.customChar = 0xB1;
  box.frameAttr = 0x1B;
  box.textAttr = 0x1F;
  box.topTitle = "Frame";
  box.bottomTitle = "Press any key";
  box.topTitleAttr = box.bottomTitleAttr = 0x1E;
  int row = 0, col = 0;
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  ShowBox(tk, box, true, 0, row, col);
  ReadKey(tk);
  // One key press may leave a second code waiting; it is read here so that the menu does not take
  // it for a key of its own.
  if (KeyPressed(tk)) ReadKey(tk);
  RestoreScreen(tk, saved, true);
}

void ConsoleWindow(ToolkitState& tk) {
  SavedScreen saved;
  SaveScreen(tk, saved, false);
  // Twenty-three empty lines and the two frame rows make a box 25 rows high. The window set below,
  // columns 2-79 and rows 2-24, is exactly its inside, so the 40 lines overrun 23 rows and have to
  // scroll without touching the frame.
  std::vector<std::string> lines(23);
  BoxSpec box;
  box.lines = lines;
  box.frameAttr = 5;
  box.textAttr = 7;
  box.bottomTitle = "Lines scroll inside the window.  Press any key.";
  box.bottomTitleAttr = 2;
  int row = 0, col = 0;
  ClearScreen(tk);
  ShowBox(tk, box, true, 80, row, col);
  Window(tk, 2, 2, 79, 24);
  ClrScr(tk);
  for (int i = 1; i <= 40; ++i)
    WriteLn(tk, "Line " + std::to_string(i) + " of the console window");
  ReadKey(tk);
  if (KeyPressed(tk)) ReadKey(tk);
  // The window goes back to the whole screen, or later output would stay confined to the inside of
  // the box.
  Window(tk, 1, 1, kScreenCols, kScreenRows);
  RestoreScreen(tk, saved, true);
}

} // namespace

int main(int argc, char** argv) {
  bool firstFrameOnly = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
  platform::Terminal terminal;
  if (!terminal.Open(platform::TerminalInfoFromEnvironment())) {
    std::perror("toolkit_demo: cannot open the terminal");
    return 1;
  }
  platform::TextDevice device(terminal);
  ToolkitState tk(device);
  platform::ExitChain chain;
  InitToolkit(tk, &chain);
  // _Exit runs no destructors or atexit functions, so the chain and the removal of temporary files
  // are called here first. The status is 128 plus the signal number: SIGTERM, 15, gives 143.
  device.SetTerminationHandler([&chain](int signo) {
    chain.Run();
    platform::UnlinkTempFilesSignalSafe();
    std::_Exit(128 + signo);
  });

  std::array<std::uint8_t, kScreenBytes> background{};
  int choice = 1;
  for (;;) {
    ClearScreen(tk);
    HelpLines(tk);
    // Taken after the help lines are drawn and before the menu is, so the menu's background holds
    // the help text but no menu box.
    MoveVideo(tk, tk.ScreenTarget, background, kScreenBytes);
    if (firstFrameOnly) {
      device.Flush();
      break;
    }
    const MenuTreeSpec spec = demo::MenuSpec(demo::DemoMenuItems(), 3, 20, "Toolkit Demo", background);
    // choice lives outside the loop, so each round passes in the item chosen last. It counts the
    // flat item list, submenu included: 4 is the entry that opens the submenu, 5 to 7 are the
    // three frames and 10 is the exit.
    MenuTree(tk, spec, choice);
    if (tk.Command == cmdExit || choice == 10) break;
    GotoXY(tk, 24, 14);
    switch (choice) {
    case 1:
      tk.MessageText = "Do you like this \0\0box\0\0?"s;
      ShowMessage(tk, msgVerifyEsc);
      // An answer of 0 stands for Esc; any other value is the character shown.
      tk.MessageText = std::string("You answered ") +
                       (tk.MessageAnswer ? std::string(1, static_cast<char>(tk.MessageAnswer)) : "Esc") + ".";
      ShowMessage(tk, msgTimedNote);
      break;
    case 2:
      tk.MessageText = "File not found.";
      ShowMessage(tk, msgNotice);
      break;
    case 3:
      tk.MessageText = " Illegal Character !";
      ShowMessage(tk, msgTimedNote);
      break;
    case 5:
      ShowFrames(tk, frameSingle);
      break;
    case 6:
      ShowFrames(tk, frameDouble);
      break;
    case 7:
      ShowFrames(tk, frameCustom);
      break;
    case 8:
      ListDirectory(tk);
      break;
    case 9:
      ConsoleWindow(tk);
      break;
    default:
      break;
    }
  }
  chain.Run();
  return 0;
}
