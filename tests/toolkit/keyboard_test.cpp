/*
 * Feeds terminal byte sequences and mouse presses to a scripted terminal and checks the command,
 * character and scan code the toolkit makes of them, then the texts for DOS error codes. Input
 * goes through `term`, and a read leaves its results in the shared state `tk`, which the
 * assertions inspect. Input left unread stays queued within a test, so the order of typing,
 * clicking and reading matters.
 */
#include "toolkit/keyboard.h"

#include "toolkit/dos_errors.h"
#include "toolkit/messages.h"
#include "toolkit_fixture.h"

using namespace toolkit;
using platform::MouseButton;
namespace keys = platform::keys;
using toolkit_testing::ToolkitTest;

namespace {

// Adds one shortcut to the fixture: type some bytes, read once, and hand back what the read left
// in `tk`.
class KeyboardTest : public ToolkitTest {
protected:
  // The command (and key character) the bytes give.
  std::pair<int, int> Command(std::string_view bytes, int arrowMode = 2) {
    term.Type(bytes);
    // The mode must be set before the read: the same Up key gives cmdUp in mode 0 and cmdPrvFld in
    // mode 2.
    tk.ArrowMode = static_cast<std::uint8_t>(arrowMode);
    // One command is read per call, so a key sequence consumed only in part would spoil the result
    // of the next call.
    ReadCommand(tk);
    return {tk.Command, tk.KeyChar};
  }
};

TEST_F(KeyboardTest, KeysBecomeCommands) {
  struct {
    const char* name;
    // A view carries its length, which the Ctrl-2 row needs: its single zero byte would end a
    // plain C string at once.
    std::string_view bytes;
    int arrowMode;
    int command;
    // The character's code, or the scan code of a key that has no character. The value alone does
    // not identify the key: Ctrl-C and Ctrl-2 both give 3 and differ in the command.
    int keyChar;
  } cases[] = {
      {"F1", keys::f1, 2, cmdHelp, 0x3B},
      {"F2", keys::f2, 2, cmdBotmLn, 0x3C},
      {"F3", "\x1bOR", 2, cmdInsOv, 0x3D},
      {"F4", "\x1bOS", 2, cmdDelWrd, 0x3E},
      {"F5", "\x1b[15~", 2, cmdClrEOF, 0x3F},
      {"F6", "\x1b[17~", 2, cmdClear, 0x40},
      {"F7", "\x1b[18~", 2, cmdRestor, 0x41},
      {"F8", "\x1b[19~", 2, cmdPrint, 0x42},
      {"F9", "\x1b[20~", 2, cmdPrvFld, 0x43},
      {"F10", keys::f10, 2, cmdAbort, 0x44},
      {"F11 has no command", "\x1b[23~", 2, cmdNone, 0x85},
      {"Up in a list", keys::up, 0, cmdUp, 0x48},
      {"Down in a list", keys::down, 0, cmdDown, 0x50},
      {"Left in a list", keys::left, 0, cmdLeft, 0x4B},
      {"Right in a list", keys::right, 0, cmdRight, 0x4D},
      {"Up in a field", keys::up, 2, cmdPrvFld, 0x48},
      {"Down in a field", keys::down, 2, cmdNxtFld, 0x50},
      {"Left in a field", keys::left, 2, cmdCharLeft, 0x4B},
      {"Right in a field", keys::right, 2, cmdCharRight, 0x4D},
      {"Home", keys::home, 2, cmdHome, 0x47},
      {"End", keys::end, 2, cmdEnd, 0x4F},
      {"PgUp", keys::pgUp, 2, cmdPgUp, 0x49},
      {"PgDn", keys::pgDn, 2, cmdPgDn, 0x51},
      {"Ins", keys::ins, 2, cmdTab, 0x52},
      {"Del", keys::del, 2, cmdDelChar, 0x53},
      {"Shift-Tab", keys::shiftTab, 2, cmdPrvFld, 0x0F},
      {"Ctrl-Left", keys::ctrlLeft, 2, cmdWordLeft, 0x73},
      {"Ctrl-Right", keys::ctrlRight, 2, cmdWordRight, 0x74},
      {"Esc", keys::esc, 2, cmdExit, 27},
      {"Enter", keys::enter, 2, cmdEnter, 13},
      {"Tab", keys::tab, 2, cmdTab, 9},
      {"Backspace", keys::backspace, 2, cmdBackspace, 8},
      {"Ctrl-A", "\x01", 2, cmdWordLeft, 1},
      {"Ctrl-B", "\x02", 2, cmdRestor, 2},
      {"Ctrl-C", "\x03", 2, cmdPgDn, 3},
      {"Ctrl-D", "\x04", 2, cmdCharRight, 4},
      {"Ctrl-E", "\x05", 2, cmdNone, 5},
      {"Ctrl-F", "\x06", 2, cmdWordRight, 6},
      {"Ctrl-G", "\x07", 2, cmdDelChar, 7},
      {"Ctrl-J", "\n", 2, cmdHelp, 10},
      {"Ctrl-K", "\x0b", 2, cmdNone, 11},
      {"Ctrl-P", "\x10", 2, cmdPrint, 16},
      {"Ctrl-R", "\x12", 2, cmdPgUp, 18},
      {"Ctrl-S", "\x13", 2, cmdCharLeft, 19},
      {"Ctrl-T", "\x14", 2, cmdDelWrd, 20},
      {"Ctrl-U", "\x15", 2, cmdAbort, 21},
      {"Ctrl-V", "\x16", 2, cmdInsOv, 22},
      {"Ctrl-W", "\x17", 2, cmdScrollUp, 23},
      {"Ctrl-X", "\x18", 2, cmdNone, 24},
      {"Ctrl-Y", "\x19", 2, cmdClear, 25},
      {"Ctrl-Z", "\x1a", 2, cmdScrollDown, 26},
      {"Ctrl-backslash", "\x1c", 2, cmdNone, 28},
      {"keypad minus", keys::keypadMinus, 2, cmdGreyMinus, '-'},
      {"keypad plus", keys::keypadPlus, 2, cmdGreyPlus, '+'},
      {"main keyboard minus", "-", 2, cmdChar, '-'},
      {"a letter", "q", 2, cmdChar, 'q'},
      {"a letter of the code page", "\xc3\xbc", 2, cmdChar, 0x81},
      {"a letter outside the code page", "\xe6\x97\xa5", 2, cmdChar, '?'},
      {"a blank", " ", 2, cmdChar, ' '},
      {"Ctrl-2 alone", std::string_view("\0", 1), 2, cmdNone, 3},
  };
  for (const auto& c : cases) {
    auto [command, keyChar] = Command(c.bytes, c.arrowMode);
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(keyChar, c.keyChar) << c.name;
    // Only a character typed as UTF-8 carries its text.
    const bool typed = static_cast<unsigned char>(c.bytes[0]) >= 0x80;
    // The text keeps what the code page loses: the character reported as '?' still has its three
    // bytes here. The blank that follows it in the table expects "", so text from an earlier key
    // must not linger.
    EXPECT_EQ(tk.KeyText, typed ? std::string(c.bytes) : "") << c.name;
  }
}

// After Ctrl-Q (0x11) the second key counts as a small letter, a capital or a control code. Take
// care with new pairs: in "\x11d" the d would be read as part of the hex escape.
TEST_F(KeyboardTest, CtrlQPairs) {
  EXPECT_EQ(Command("\x11y").first, cmdClrEOF);
  EXPECT_EQ(Command("\x11S").first, cmdHome);
  EXPECT_EQ(Command("\x11\x04").first, cmdEnd);
  EXPECT_EQ(Command("\x11l").first, cmdRestor);
  auto none = Command("\x11X");
  EXPECT_EQ(none.first, cmdNone);
  EXPECT_EQ(none.second, 'X');
  // Both keys were consumed: the next command is the next key.
  EXPECT_EQ(Command("z"), std::make_pair(int(cmdChar), int('z')));
}

// After Ctrl-F1, byte 1 is the character 1 instead of cmdWordLeft. '@', '2' and a zero byte each
// give character 0, while a plain letter or a function key gives no command.
TEST_F(KeyboardTest, CtrlF1TakesTheNextKeyLiterally) {
  EXPECT_EQ(Command("\x1b[1;5P\x01"), std::make_pair(int(cmdChar), 1));
  EXPECT_EQ(Command("\x1b[1;5P@"), std::make_pair(int(cmdChar), 0));
  EXPECT_EQ(Command("\x1b[1;5P2"), std::make_pair(int(cmdChar), 0));
  // The length 7 is six bytes of Ctrl-F1 plus the zero byte, which would otherwise be cut off.
  EXPECT_EQ(Command(std::string("\x1b[1;5P\0", 7)), std::make_pair(int(cmdChar), 0));
  EXPECT_EQ(Command("\x1b[1;5Pa").first, cmdNone);
  EXPECT_EQ(Command("\x1b[1;5P\x1bOQ").first, cmdNone);
}

// Button and row both decide the command: on row 25 left gives none and right cmdBotmLn, while on
// row 3 they give cmdClick and cmdExit.
TEST_F(KeyboardTest, MousePresses) {
  // A marker that three presses must leave alone, since a press brings no character.
  tk.KeyChar = 'k';
  term.Click(25, 10);
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdNone);
  term.Click(25, 10, MouseButton::right);
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdBotmLn);
  term.Click(3, 4);
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdClick);
  EXPECT_EQ(tk.MouseRow, 3);
  EXPECT_EQ(tk.MouseCol, 4);
  EXPECT_EQ(tk.KeyChar, 'k');
  EXPECT_EQ(tk.MouseEvent, 0);
  term.Click(3, 4, MouseButton::right);
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdExit);

  // Waiting keys and presses: the press first, and of two presses the last.
  term.Type("a");
  term.Click(5, 5);
  // This press replaces the one at (5, 5). Were both kept, the second read would give cmdClick,
  // not the waiting "a".
  term.Click(6, 6, MouseButton::right);
  EXPECT_TRUE(KeyAvailable(tk));
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdExit);
  EXPECT_EQ(tk.MouseRow, 6);
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdChar);
}

TEST_F(KeyboardTest, WithoutAMouseOnlyKeysAreRead) {
  tk.MouseEnabled = false;
  MouseInit(tk);
  EXPECT_FALSE(tk.MousePresent);
  // Clicked before the key is typed, so a read that still took presses would return cmdClick.
  term.Click(3, 4);
  term.Type("b");
  ReadCommand(tk);
  EXPECT_EQ(tk.Command, cmdChar);
  EXPECT_EQ(tk.MouseEvent, 0);
}

TEST_F(KeyboardTest, KeyAvailableGivesTheScanCodeAndKeepsTheKey) {
  std::uint8_t scan = 0;
  EXPECT_FALSE(KeyAvailable(tk, &scan));
  term.Type(keys::keypadMinus);
  EXPECT_TRUE(KeyAvailable(tk, &scan));
  // The scan code tells the keypad's minus from the main one, as both have the character '-'.
  EXPECT_EQ(scan, 0x4A);
  EXPECT_TRUE(KeyAvailable(tk));
  EXPECT_EQ(ReadKey(tk), '-');
  term.Type(keys::pgDn);
  EXPECT_TRUE(KeyPressed(tk));
  EXPECT_EQ(ReadKey(tk), 0); // an extended key: 0, then its scan code
  // The pending second half counts as a key, so a caller that got 0 can fetch the scan code.
  EXPECT_TRUE(KeyPressed(tk));
  EXPECT_EQ(ReadKey(tk), 0x51);
  EXPECT_FALSE(KeyPressed(tk));
}

TEST_F(KeyboardTest, DosErrorTexts) {
  struct {
    int code;
    const char* text;
  } cases[] = {
      {2, "File not found."},     {3, "Path not found."},         {4, "Too many files open."},
      {5, "File access denied."}, {15, "Invalid drive."},         {100, "Disk read error."},
      {101, "Disk write error."}, {103, "File not open."},        {150, "Disk is write-protected."},
      {152, "Drive not ready."},  {255, "User requested break."}, {18, "Error: 18"},
      {-3, "Error: -3"},
  };
  // Codes without a text of their own, here 18 and -3, fall back to "Error: " and the number, sign
  // included.
  for (const auto& c : cases)
    EXPECT_EQ(DosErrorText(c.code), c.text);
}

TEST_F(KeyboardTest, ShowDosErrorIsANotice) {
  device.SetCursorPosition(10, 10);
  // Esc is arranged before the call because the notice asks for it.
  Later("\x1b");
  ShowDosError(tk, 152);
  std::string shown = term.Frames().back().screen.Line(12);
  EXPECT_NE(shown.find("Drive not ready. Press ESC"), std::string::npos) << shown;
  Later("\x1b");
  ShowDosError(tk, 18);
  shown = term.Frames().back().screen.Line(12);
  EXPECT_NE(shown.find("Error: 18 Press ESC"), std::string::npos) << shown;
}

} // namespace
