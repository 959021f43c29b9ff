// The field editor: every typed input of the program goes through it.
//
// EditLine edits one text field in place, key by key (insert and overwrite,
// word moves, deletions, a set of allowed characters), and returns on the
// first command it does not handle itself; the caller decides what that
// command means. ReadNumber edits a 16-bit number in a small box titled with
// a prompt and checks it against bounds; ReadText edits a text in a box that
// widens as the text grows.
//
// Both boxes switch the arrow keys to field mode (Up is cmdPrvFld, Down
// cmdNxtFld), turn the status line off while they are open, and put back
// what they changed, so they can open over any screen.
#pragma once

#include <bitset>
#include <functional>
#include <string>

#include "screens/screen_context.h"

namespace screens {

// The value a number box shows as an empty field, and stores for one.
inline constexpr int kNullNumber = 32767;

struct FieldDescriptor {
  bool leaveWhenFull = false;     // insert mode: a character that overfills the field ends the edit
  bool cursorAtEnd = false;       // start after the text instead of on column 1
  bool leaveAtLastColumn = false; // a character typed in the last column ends the edit
  std::bitset<256> allowed;
  std::string text;  // up to the field's length, or maxLength
  int maxLength = 0; // more than the field's length: a text this long scrolls within the field
  // The text is UTF-8 (a name): it is edited by character, a wide one in two
  // columns, and a character typed goes in as typed. A text that is not UTF-8
  // is edited by byte all the same.
  bool utf8 = false;
  // F1 and F8 end the edit as well, for a caller that answers them.
  bool leaveOnHelp = false;
  bool leaveOnPrint = false;
};

// Characters a numeric field accepts: blank, "+", "-" and the digits.
std::bitset<256> NumericCharacters();

// Edits `field` at (row, col) over `length` columns, in the console's text
// attribute. With `firstKey`, the first allowed character typed clears the
// field from the cursor on. Returns with the ending command in Command; the
// cursor column is left in the editor's kept column.
void EditLine(ScreenContext& ui, int row, int col, int length, bool firstKey, FieldDescriptor& field);

// Edits `value` in a box titled `prompt`, at (row, col) or, with row 0, next
// to the text cursor. Command is cmdEnter when a value within the bounds (or
// the empty field, kNullNumber) was stored, cmdExit when the box was left
// without storing.
void ReadNumber(ScreenContext& ui, int width, const std::string& prompt, int col, int row, bool restore,
                int lowerBound, int upperBound, int& value);

// Edits `text` (at most `maxLength` characters) in a box at least `minWidth`
// wide, titled `prompt`. Justification: 0 keeps leading blanks, 1 left, 2
// right, 3 centre. Command is cmdEnter when the text was accepted and stored.
// With `utf8`, the text is edited as a FieldDescriptor's utf8 says. The
// keys of `keys` call their function and the edit goes on where it was.
struct TextBoxKeys {
  std::function<void()> help;                    // F1
  std::function<void(const std::string&)> edit; // F8, with the text as it stands
};
void ReadText(ScreenContext& ui, int maxLength, int minWidth, int row, int col, const std::string& prompt,
              bool restore, int justify, std::string& text, bool utf8 = false, const TextBoxKeys& keys = {});

// A number as the bound notes show it: right-aligned in 15 columns.
std::string BoundText(const char* label, int bound);

// Reads a numeric field's text forgivingly: a character that stops the
// reading is dropped and the reading repeated ("1-2" is 12); a sign alone is
// 0. The result saturates far outside the 16-bit range.
long long ReadNumberText(std::string text);

} // namespace screens
