// The text-mode toolkit's program-wide state, in one struct that a program
// builds once (and a test builds per case) and hands to every toolkit
// operation: the display variables and the attribute palette, the console's
// text attribute and window, the current-window record of the menu engine,
// the message variables, and the command, key and mouse variables.
//
// The toolkit draws only into the cell buffer that ScreenTarget addresses
// (display memory, or an off-screen copy while a menu is composed) and reads
// input only through the text device, which brings the terminal up to date
// before every wait.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "platform/terminal/cell_buffer.h"
#include "platform/terminal/text_device.h"

namespace toolkit {

using platform::kScreenBytes;
using platform::kScreenCols;
using platform::kScreenRows;

// The cursor shape that hides the cursor.
inline constexpr std::uint16_t kHiddenCursor = platform::TextDevice::kHiddenCursor;

// Command codes produced by ReadCommand.
enum CommandCode : std::uint8_t {
  cmdNone = 0,
  cmdAbort = 1,
  cmdClear = 2,
  cmdClrEOF = 3,
  cmdDelWrd = 4,
  cmdHelp = 5,
  cmdInsOv = 6,
  cmdRestor = 7,
  cmdBotmLn = 8,
  cmdPrint = 9,
  cmdExit = 10,
  cmdPrvFld = 21,
  cmdClick = 28,
  cmdNxtFld = 29,
  cmdDelChar = 30,
  cmdHome = 31,
  cmdEnd = 32,
  cmdLiteral = 33,
  cmdWordLeft = 34,
  cmdWordRight = 35,
  cmdUp = 36,
  cmdDown = 37,
  cmdLeft = 38,
  cmdRight = 39,
  cmdScrollUp = 40,
  cmdScrollDown = 41,
  cmdPgUp = 42,
  cmdPgDn = 43,
  cmdChar = 44,
  cmdBackspace = 48,
  cmdEnter = 49,
  cmdTab = 50,
  cmdGreyMinus = 51,
  cmdGreyPlus = 52,
  cmdCharLeft = 53,
  cmdCharRight = 54,
};

// A set of command codes 0 to 55 (the extra exit commands of a menu).
using CommandSet = std::bitset<64>;
// A set of item numbers or list positions 1 to 255 (disabled items).
using ItemSet = std::bitset<256>;

enum MessageKind : std::uint8_t {
  msgStatusLine = 0,
  msgTimedNote = 1,
  msgVerify = 2,
  msgVerifyEsc = 3,
  msgNotice = 4
};

enum FrameStyle : std::uint8_t {
  frameNone = 0,
  frameSingle = 1,
  frameDouble = 2,
  frameDoubleSides = 3,
  frameDoubleTops = 4,
  frameCustom = 5,
};

// The six characters of a frame style.
struct FrameChars {
  std::uint8_t horizontal, topLeft, bottomLeft, topRight, bottomRight, vertical;
};
using FrameTable = std::array<FrameChars, 6>;
FrameTable BuiltInFrames();

// Palette entries 1 to 78 (index 0 unused).
using PaletteTable = std::array<std::uint8_t, 79>;

// The entries that something draws with; the rest keep their built-in values.
enum PaletteEntry : std::uint8_t {
  palTimedNoteFrame = 2, // frame, title and highlighted words of a timed note
  palTimedNoteText = 3,
  palNoticeFrame = 5,
  palNoticeText = 6,
  palNoticeTitle = 7,
  palNoticeHighlight = 8,
  palVerifyFrame = 10,
  palVerifyText = 11,
  palVerifyTitle = 12,
  palVerifyHighlight = 13,
  palFieldFrame = 20, // the field editor's boxes
  palFieldText = 21,
  palFieldTitle = 22,
  palPickerFrame = 33, // the file picker
  palPickerText = 34,
  palPickerTitle = 35,
  palPickerBar = 36,
  palStatusText = 77, // the status line
  palStatusHighlight = 78,
};
PaletteTable BuiltInPalette();

// A saved 80 x 25 screen, owned by the caller: its 4000 bytes of cells and,
// beside them, the characters its text cells showed on the display.
struct ScreenCopy {
  std::array<std::uint8_t, kScreenBytes> cells{};
  platform::CellBuffer shown;
  bool fromDisplay = false; // `shown` holds the display's characters
};
using SavedScreen = std::unique_ptr<ScreenCopy>;

// The current-window record of the menu engine.
struct WindowRecord {
  int Top = 1;
  int Left = 1;
  int Width = kScreenCols;
  int Height = kScreenRows;
  int ListRow = 1;                     // rows between the box's top and its first item row
  std::span<const std::uint8_t> Image; // the box image, a cell buffer of width Width
  std::uint8_t WindowTextAttr = 0x0E;
  std::uint8_t WindowHiliteAttr = 0x0A;
};

struct ToolkitState {
  explicit ToolkitState(platform::TextDevice& textDevice);

  platform::TextDevice* device;

  // Display.
  std::span<std::uint8_t> ScreenTarget; // 4000 bytes, 80 cells a row
  std::uint8_t TextModeUsed = 3;
  std::uint16_t StartMode = 3;
  std::uint8_t StartAttr = 0x07;
  std::uint16_t StartCursor = 0x0607;
  std::uint16_t CursorShape = 0x0607;
  std::uint16_t NormalCursor = 0x0607;
  std::uint16_t BlockCursor = 0x0007;
  bool InsertMode = false;
  int StatusRow = kScreenRows;
  PaletteTable Palette = BuiltInPalette();
  FrameTable Frames = BuiltInFrames();
  WindowRecord window;

  // The console: the current text attribute and the text window (columns
  // and rows on the screen, counted from 1). The text cursor is the device's
  // hardware cursor.
  std::uint8_t TextAttr = 0x07;
  int WindMinX = 1, WindMinY = 1, WindMaxX = kScreenCols, WindMaxY = kScreenRows;
  int pendingScanCode = -1; // second half of an extended key read with ReadKey

  // The largest free heap block, as the run time reports it. Memory is ample
  // here; a test lowers it to see the behaviour on a full heap.
  std::size_t MaxAvail = std::numeric_limits<std::size_t>::max();

  // Messages.
  std::string MessageText; // up to 160 characters
  std::uint8_t MessageAnswer = 0;
  bool StatusLineOn = true;
  int NoteMillis = 2000;

  // Commands, keys and the mouse.
  CommandCode Command = cmdNone;
  std::uint8_t KeyChar = 0;
  std::string KeyText; // the UTF-8 of a character typed as UTF-8, else empty
  std::uint8_t ArrowMode = 2;
  bool MouseEnabled = true;
  bool MousePresent = false;
  bool MouseShown = false;
  int MouseEvent = 0; // 4 left, 16 right, 0 none pending
  int MouseRow = 0;
  int MouseCol = 0;
};

inline constexpr std::size_t kMessageTextMax = 160;

} // namespace toolkit
