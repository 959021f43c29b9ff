#include "toolkit/keyboard.h"

#include <array>

#include "platform/text/text_width.h"

namespace toolkit {

namespace {

// Commands of the control characters 0 to 31.
constexpr std::array<CommandCode, 32> kControlTable = {
    cmdNone,       // 0
    cmdWordLeft,   // Ctrl-A
    cmdRestor,     // Ctrl-B
    cmdPgDn,       // Ctrl-C
    cmdCharRight,  // Ctrl-D
    cmdNone,       // Ctrl-E
    cmdWordRight,  // Ctrl-F
    cmdDelChar,    // Ctrl-G
    cmdBackspace,  // Ctrl-H
    cmdTab,        // Ctrl-I
    cmdHelp,       // Ctrl-J
    cmdNone,       // Ctrl-K
    cmdNone,       // Ctrl-L
    cmdEnter,      // Ctrl-M
    cmdNone,       // Ctrl-N
    cmdNone,       // Ctrl-O
    cmdPrint,      // Ctrl-P
    cmdNone,       // Ctrl-Q: the first key of a pair
    cmdPgUp,       // Ctrl-R
    cmdCharLeft,   // Ctrl-S
    cmdDelWrd,     // Ctrl-T
    cmdAbort,      // Ctrl-U
    cmdInsOv,      // Ctrl-V
    cmdScrollUp,   // Ctrl-W
    cmdNone,       // Ctrl-X
    cmdClear,      // Ctrl-Y
    cmdScrollDown, // Ctrl-Z
    cmdExit,       // Esc
    cmdNone,       // 28
    cmdNone,       // 29
    cmdNone,       // 30
    cmdNone,       // 31
};

constexpr int kScanTableSize = 187; // scan codes 0 to 186

constexpr std::array<CommandCode, kScanTableSize> MakeScanTable() {
  std::array<CommandCode, kScanTableSize> t{};
  for (auto& c : t)
    c = cmdNone;
  // The keypad keys are looked up at scan code - 0x4A: minus at 0, plus at 4.
  t[0] = cmdGreyMinus;
  t[4] = cmdGreyPlus;
  t[0x0F] = cmdPrvFld; // Shift-Tab
  const CommandCode f[10] = {cmdHelp,  cmdBotmLn, cmdInsOv, cmdDelWrd, cmdClrEOF,
                             cmdClear, cmdRestor, cmdPrint, cmdPrvFld, cmdAbort};
  for (int i = 0; i < 10; ++i)
    t[0x3B + i] = f[i];
  t[0x47] = cmdHome;
  t[0x48] = cmdUp;
  t[0x49] = cmdPgUp;
  t[0x4B] = cmdLeft;
  t[0x4D] = cmdRight;
  t[0x4F] = cmdEnd;
  t[0x50] = cmdDown;
  t[0x51] = cmdPgDn;
  t[0x52] = cmdTab; // Ins
  t[0x53] = cmdDelChar;
  t[0x5E] = cmdLiteral; // Ctrl-F1
  t[0x73] = cmdWordLeft;
  t[0x74] = cmdWordRight;
  return t;
}

constexpr std::array<CommandCode, kScanTableSize> kScanTable = MakeScanTable();

// Up, Down, Left, Right by arrow mode: 0 in lists, 2 in fields.
constexpr CommandCode kArrowTable[3][4] = {
    {cmdUp, cmdDown, cmdLeft, cmdRight},
    {cmdUp, cmdDown, cmdLeft, cmdRight},
    {cmdPrvFld, cmdNxtFld, cmdCharLeft, cmdCharRight},
};

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

} // namespace

CommandCode CommandForKey(std::uint8_t ch, std::uint8_t scan, std::uint8_t arrowMode, bool keypad) {
  if (ch == 0) {
    if (scan >= kScanTableSize) return cmdNone;
    CommandCode c = kScanTable[scan];
    if (c >= cmdUp && c <= cmdRight) c = kArrowTable[arrowMode <= 2 ? arrowMode : 0][c - cmdUp];
    return c;
  }
  if (ch < 32) return kControlTable[ch];
  if (keypad) return kScanTable[scan - 0x4A];
  return cmdChar;
}

void ReadCommand(ToolkitState& tk) {
  platform::TextDevice& device = *tk.device;
  tk.Command = cmdNone;
  tk.KeyText.clear();
  platform::BiosKey waiting;
  for (;;) {
    bool key = device.KeyWaiting(&waiting); // may deliver a press as well
    if (tk.MouseEvent != 0 || key) break;
    device.WaitForInput();
  }

  if (tk.MouseEvent != 0) { // a press is served before the keys
    bool right = (tk.MouseEvent & 16) != 0;
    if (tk.MouseRow == kScreenRows)
      tk.Command = right ? cmdBotmLn : cmdNone;
    else
      tk.Command = right ? cmdExit : cmdClick;
    tk.MouseEvent = 0;
    return;
  }

  bool keypad = waiting.scan == 0x4A || waiting.scan == 0x4E;
  platform::BiosKey key = device.ReadKey();
  tk.KeyChar = key.ch;
  if (key.typed != 0) platform::AppendUtf8(tk.KeyText, key.typed);
  if (key.ch == 0) {
    tk.KeyChar = key.scan;
    tk.Command = CommandForKey(0, key.scan, tk.ArrowMode, false);
  } else if (key.ch == 17) { // Ctrl-Q and a second key
    platform::BiosKey second = device.ReadKey();
    tk.KeyChar = second.ch;
    switch (Upper(second.ch)) {
    case 19: // Ctrl-S
    case 'S':
      tk.Command = cmdHome;
      break;
    case 4: // Ctrl-D
    case 'D':
      tk.Command = cmdEnd;
      break;
    case 25: // Ctrl-Y
    case 'Y':
      tk.Command = cmdClrEOF;
      break;
    case 12: // Ctrl-L
    case 'L':
      tk.Command = cmdRestor;
      break;
    default:
      tk.Command = cmdNone;
      break;
    }
  } else {
    tk.Command = CommandForKey(key.ch, key.scan, tk.ArrowMode, keypad);
  }

  if (tk.Command == cmdLiteral) { // Ctrl-F1: the next key as a literal character
    platform::BiosKey next = device.ReadKey();
    tk.Command = cmdChar;
    if (next.ch >= 1 && next.ch <= 31) {
      tk.KeyChar = next.ch;
    } else if (next.ch == '2' || next.ch == '@') {
      tk.KeyChar = 0;
    } else if (next.ch == 0) {
      tk.KeyChar = next.scan;
      if (next.scan == platform::scan::ctrl2)
        tk.KeyChar = 0;
      else
        tk.Command = cmdNone;
    } else {
      tk.KeyChar = next.ch;
      tk.Command = cmdNone;
    }
  }
}

bool KeyAvailable(ToolkitState& tk, std::uint8_t* scan) {
  platform::BiosKey key;
  if (!tk.device->KeyWaiting(&key)) return false;
  if (scan) *scan = key.scan;
  return true;
}

std::uint8_t ReadKey(ToolkitState& tk) {
  if (tk.pendingScanCode >= 0) {
    auto code = static_cast<std::uint8_t>(tk.pendingScanCode);
    tk.pendingScanCode = -1;
    return code;
  }
  platform::BiosKey key = tk.device->ReadKey();
  if (key.ch == 0) tk.pendingScanCode = key.scan;
  return key.ch;
}

bool KeyPressed(ToolkitState& tk) {
  return tk.pendingScanCode >= 0 || KeyAvailable(tk);
}

void Delay(ToolkitState& tk, int ms) {
  tk.device->Sleep(ms);
}

void MouseInit(ToolkitState& tk) {
  tk.MouseShown = false;
  tk.MouseEvent = 0;
  tk.MousePresent = false;
  tk.device->SetMouseHandler(nullptr);
  if (!tk.MouseEnabled || !tk.device->Info().mouse) return;
  tk.MousePresent = true;
  // The event handler stores the press and touches nothing else.
  tk.device->SetMouseHandler([&tk](int mask, int row, int col) {
    tk.MouseEvent = mask;
    tk.MouseRow = row;
    tk.MouseCol = col;
  });
}

// The terminal draws its own pointer; showing and hiding only keep the state.
void MouseShow(ToolkitState& tk) {
  if (tk.MousePresent && !tk.MouseShown) tk.MouseShown = true;
}

void MouseHide(ToolkitState& tk) {
  if (tk.MousePresent && tk.MouseShown) tk.MouseShown = false;
}

void MouseReset(ToolkitState& tk) {
  tk.device->SetMouseHandler(nullptr);
  tk.MouseShown = false;
  tk.MouseEvent = 0;
}

} // namespace toolkit
