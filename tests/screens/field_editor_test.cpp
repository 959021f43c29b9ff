// The field editor: the editing commands of a field, the number box with its
// bounds and notes, and the text box that widens as the text grows.
#include "screens/field_editor.h"

#include "screens_fixture.h"

using namespace screens;
using namespace toolkit;
using screens_testing::ScreensTest;
namespace keys = platform::keys;

namespace {

class FieldTest : public ScreensTest {
protected:
  // Edits `text` in a 20-column field at (5, 10) with `keys`; returns the text.
  std::string Edit(const std::string& text, std::string_view keys, bool atEnd = false, bool firstKey = false,
                   int length = 20) {
    FieldDescriptor f;
    f.allowed.set();
    f.cursorAtEnd = atEnd;
    f.text = text;
    Key(keys);
    EditLine(ui, 5, 10, length, firstKey, f);
    return f.text;
  }
  int Column() const { return ui.editor.keptColumn; }

  // Runs a number box next to the cursor at (5, 10).
  int Number(int value, std::string_view keys, int width = 3, int lower = 1, int upper = 999) {
    device.SetCursorPosition(5, 10);
    Key(keys);
    ReadNumber(ui, width, "Number of copies", 0, 0, true, lower, upper, value);
    return value;
  }
};

TEST_F(FieldTest, WordMovesAndDeletions) {
  const std::string t = "alpha beta  gamma";
  struct {
    std::string keys;
    bool atEnd;
    std::string text;
    int column;
  } cases[] = {
      {"\x01\r", true, t, 13},                       // word left from the end: gamma
      {"\x01\x01\r", true, t, 7},                    // then beta
      {"\x04\x04\x01\r", false, t, 1},               // inside alpha: to its start
      {"\x06\r", false, t, 7},                       // word right: beta
      {"\x06\x06\x06\r", false, t, 18},              // past gamma: after the text
      {"\x14\r", false, "beta  gamma", 1},           // delete word: alpha and its blank
      {"\x06\x06\x14\r", false, "alpha beta  ", 13}, // the last word: to the end
      {"\x06\x11y\r", false, "alpha ", 7},           // Ctrl-Q Y: to the end of the field
      {"\x7f\x04\x04\x7f\r", false, "apha beta  gamma", 2},
      {std::string(keys::del) + "\r", false, "lpha beta  gamma", 1},
      {"xy\r", false, "xypha beta  gamma", 3},           // overwrite
      {"\x16xy\x16\r", false, "xyalpha beta  gamma", 3}, // insert, then overwrite again
      {"\t\r", false, " alpha beta  gamma", 1},          // Tab puts a blank and stays
      {std::string(keys::end) + "!\r", false, t + "!", 19},
      {std::string(keys::home) + "\x13\r", true, t, 1}, // Ctrl-S: never before column 1
  };
  for (const auto& c : cases) {
    tk.InsertMode = false;
    EXPECT_EQ(Edit(t, c.keys, c.atEnd), c.text) << c.keys;
    EXPECT_EQ(Column(), c.column) << c.keys;
    EXPECT_EQ(tk.Command, cmdEnter) << c.keys;
  }
  tk.InsertMode = false;
}

TEST_F(FieldTest, FirstKeyLastColumnAndAllowedCharacters) {
  EXPECT_EQ(Edit("old text", "n\r", false, true), "n");
  // A full field: the last column ends the edit with cmdChar.
  FieldDescriptor f;
  f.allowed.set();
  f.leaveAtLastColumn = true;
  Key("abc");
  EditLine(ui, 5, 10, 3, false, f);
  EXPECT_EQ(f.text, "abc");
  EXPECT_EQ(tk.Command, cmdChar);
  EXPECT_EQ(Column(), 3);
  // A character outside the set: a timed note, nothing typed.
  FieldDescriptor digits;
  digits.allowed = NumericCharacters();
  digits.text = "12";
  Key("a\r");
  EditLine(ui, 5, 10, 3, false, digits);
  EXPECT_EQ(digits.text, "12");
  EXPECT_TRUE(Showed(" Illegal Character !"));
}

TEST_F(FieldTest, ReadingANumberForgivingly) {
  struct {
    const char* text;
    long long value;
  } cases[] = {{"5-", 5}, {"1-2", 12}, {"-", 0},    {"+", 0},  {"-5", -5},
               {"+7", 7}, {"1 2", 12}, {"--3", -3}, {"a9", 9}, {"99999999999", 1000000000}};
  for (const auto& c : cases)
    EXPECT_EQ(ReadNumberText(c.text), c.value) << c.text;
}

TEST_F(FieldTest, NumberBoxStoresWithinTheBounds) {
  EXPECT_EQ(Number(kNullNumber, "\r"), kNullNumber); // an empty field stays empty
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_EQ(Number(1, "2\r"), 2);      // the first key replaces the number
  EXPECT_EQ(Number(1, "1000\r"), 100); // a fourth digit has no room
  EXPECT_EQ(Number(4, "a\r"), 4);
  EXPECT_TRUE(Showed(" Illegal Character !"));
  // Up checks the value and stays in the box.
  EXPECT_EQ(Number(4, std::string("5") + std::string(keys::up) + "7\r"), 7);
}

TEST_F(FieldTest, ANumberBoxTakesNoMoreDigitsThanItsWidth) {
  struct {
    std::string keys;
    bool insert;
    int value;
    int bells;
  } cases[] = {
      {"1000\r", false, 100, 1},
      {"12345\r", false, 123, 2},
      {"12345\r", true, 123, 2},
      {std::string("123\x7f") + "4\r", false, 124, 0}, // Backspace takes the digit in the last column
      {"123" + std::string(keys::left) + "9\r", false, 193, 0}, // overwriting stays possible
      {"123" + std::string(keys::home) + "9\r", true, 123, 1},  // inserting would push a digit out
      {"12" + std::string(keys::home) + "9\r", true, 912, 0},
      {"123\t\r", false, 123, 1},
  };
  for (const auto& c : cases) {
    tk.InsertMode = c.insert;
    const int before = term.Bells();
    EXPECT_EQ(Number(5, c.keys), c.value) << c.keys;
    EXPECT_EQ(term.Bells() - before, c.bells) << c.keys;
  }
  tk.InsertMode = false;
  // A text field that ends at its last column is not held back.
  FieldDescriptor f;
  f.allowed.set();
  f.leaveAtLastColumn = true;
  Key("abc");
  EditLine(ui, 5, 10, 3, false, f);
  EXPECT_EQ(f.text, "abc");
}

TEST_F(FieldTest, NumberBoxAsShown) {
  device.SetCursorPosition(5, 10);
  Key("\r");
  int value = 12;
  ReadNumber(ui, 3, "Number of copies", 0, 0, true, 1, 999, value);
  const platform::ScreenImage* box = FrameWith("Number of copies");
  ASSERT_NE(box, nullptr);
  // Below the cursor: the prompt as the title, the number right-aligned
  // one row down and two columns in.
  EXPECT_EQ(Part(*box, 6, 10, 20), "┌ Number of copies ┐");
  EXPECT_EQ(Part(*box, 7, 10, 20), "│  12              │");
  EXPECT_EQ(box->Attr(6, 10), tk.Palette[20]);
  EXPECT_EQ(box->Attr(6, 12), tk.Palette[22]);
  EXPECT_EQ(box->Attr(7, 12), tk.Palette[21]);
  EXPECT_EQ(Line(6).find("Number of copies"), std::string::npos); // restored
  EXPECT_TRUE(tk.StatusLineOn);
}

TEST_F(FieldTest, BoundNotesKeepTheBoxOpen) {
  EXPECT_EQ(Number(3, "0\r5\r"), 5);
  EXPECT_TRUE(Showed("Too Small -->   Lower Bound:               1"));
  EXPECT_EQ(Number(3, "1000\r7\r", 4), 7);
  EXPECT_TRUE(Showed("Too Large -->   Upper Bound:             999"));
  // Esc closes the box and stores nothing, with a number out of bounds in
  // it as well, also right after its note.
  for (const char* keys : {"0\x1b", "5\x1b"}) {
    EXPECT_EQ(Number(3, keys), 3) << keys;
    EXPECT_EQ(tk.Command, cmdExit) << keys;
  }
  device.SetCursorPosition(5, 10);
  Key("0\r");
  term.Pass(10000); // the note is gone
  Key("\x1b");
  int value = 3;
  ReadNumber(ui, 3, "Number of copies", 0, 0, true, 1, 999, value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(tk.Command, cmdExit);
}

TEST_F(FieldTest, KeysTypedAtANoteDoNotFireItAgain) {
  // Enter pressed twice more while "Too Small" shows, and an "a" while
  // "Illegal Character !" does: each note comes once, and the keys typed
  // after it are read.
  struct {
    const char* first;
    const char* atTheNote;
  } cases[] = {{"0\r", "\r\r"}, {"a", "aa"}};
  for (const auto& c : cases) {
    const int before = term.Bells();
    device.SetCursorPosition(5, 10);
    Key(c.first);
    term.Pass(1);
    term.Type(c.atTheNote);
    term.Pass(10000);
    term.Type("7\r");
    int value = kNullNumber;
    ReadNumber(ui, 3, "Number of copies", 0, 0, true, 1, 999, value);
    EXPECT_EQ(value, 7) << c.first;
    EXPECT_EQ(term.Bells() - before, 1) << c.first;
  }
}

TEST_F(FieldTest, InsertModeCarriesOverToTheNextBox) {
  tk.InsertMode = false;
  EXPECT_EQ(Number(1, "\x16\r"), 1); // Ctrl-V: insert
  EXPECT_TRUE(tk.InsertMode);
  // In the next box the first key still clears, then typing inserts.
  EXPECT_EQ(Number(1, std::string("12") + std::string(keys::home) + "3\r", 4), 312);
  tk.InsertMode = false;
}

class TextBoxTest : public FieldTest {
protected:
  std::string Text(std::string text, std::string_view keys, int maxLength = 76, int minWidth = 10,
                   int justify = 1) {
    Key(keys);
    ReadText(ui, maxLength, minWidth, 3, 3, "Name", true, justify, text);
    return text;
  }
};

TEST_F(TextBoxTest, TheBoxWidensAsTheTextGrows) {
  Key("abcdefgh");
  EXPECT_EQ(Text("", "\r"), "abcdefgh");
  EXPECT_EQ(tk.Command, cmdEnter);
  const platform::ScreenImage* box = FrameWith("abcdefgh");
  ASSERT_NE(box, nullptr);
  // Ten columns at first (six for the text), one more for every character
  // beyond, with room for the cursor after the text.
  EXPECT_EQ(Part(*box, 4, 3, 13), "│ abcdefgh  │");
  EXPECT_EQ(Part(*box, 3, 3, 13), "┌── Name ───┐");
  EXPECT_EQ(Line(4).find("abcdefgh"), std::string::npos); // restored
  // In insert mode as well.
  tk.InsertMode = true;
  EXPECT_EQ(Text("", "abcdefgh\r"), "abcdefgh");
  tk.InsertMode = false;
}

TEST_F(TextBoxTest, MaximumLengthJustificationAndCommands) {
  const std::string longest = Text("", "abcdefg\r", 5);
  EXPECT_EQ(longest.size(), 5u);
  EXPECT_EQ(longest.substr(0, 4), "abcd");
  EXPECT_EQ(Text("  name  ", "\r"), "name");
  EXPECT_EQ(Text("  name  ", "\r", 10, 10, 2), "      name");
  EXPECT_EQ(Text("  name  ", "\r", 10, 10, 3), "   name");
  EXPECT_EQ(Text("  name  ", "\r", 10, 10, 0), "  name");
  EXPECT_EQ(Text("keep", "zz\x1b"), "keep");
  EXPECT_EQ(tk.Command, cmdExit);
  EXPECT_EQ(Text("keep", "\x19new\r"), "new");      // Ctrl-Y empties the box
  EXPECT_EQ(Text("keep", "\x19new\x02\r"), "keep"); // Ctrl-B puts the text back
  // The box runs no further than column 80.
  const std::string wide(76, 'w');
  Text(wide, "\r", 76, 40);
  const platform::ScreenImage* box = FrameWith(wide);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Part(*box, 3, 1, 1), "┌");
  EXPECT_EQ(Part(*box, 3, 80, 1), "┐");
}

TEST_F(TextBoxTest, ALongTextScrollsWithinTheBox) {
  const std::string text = std::string(90, 'a') + "TAIL";
  EXPECT_EQ(Text(text, "\r", 200, 40), text); // not cut to the box
  const platform::ScreenImage* box = FrameWith("TAIL");
  ASSERT_NE(box, nullptr);
  // The box is the screen's width; its tail is in view with the cursor after it.
  EXPECT_EQ(Part(*box, 3, 1, 1), "┌");
  EXPECT_EQ(Part(*box, 4, 3, 76), text.substr(text.size() - 75) + " ");
  // Typed on at the end, in both modes, a text grows past the box.
  for (bool insert : {false, true}) {
    tk.InsertMode = insert;
    const std::string full(76, 'w');
    EXPECT_EQ(Text(full, "xyz\r", 200, 40), full + "xyz") << insert;
    // A text that starts wider than the box least wide: the cursor starts after it.
    EXPECT_EQ(Text(std::string(70, 'w'), "0123456789\r", 200, 40), std::string(70, 'w') + "0123456789")
        << insert;
    EXPECT_EQ(Text(std::string(50, 'w'), "!\r", 60, 40), std::string(50, 'w') + "!") << insert;
  }
  // Home brings the start back into view; typing there inserts.
  term.ClearFrames();
  EXPECT_EQ(Text(text, std::string(keys::home) + "B\xff" + std::string(keys::end) + "!\r", 200, 40),
            "B" + text + "!");
  box = FrameWith("Baaaa");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Part(*box, 4, 3, 5), "Baaaa");
  tk.InsertMode = false;
}

} // namespace

namespace {

// A name box edits a UTF-8 text by character, a wide one in two columns, and
// a name of other bytes byte by byte, taking a typed letter in code page 437.
TEST_F(TextBoxTest, UnicodeNamesAreEditedByCharacter) {
  const std::string ni = "\xE6\x97\xA5", hon = "\xE6\x9C\xAC", e = "\xC3\xA9";
  const std::string left(keys::left), right(keys::right), home(keys::home), back(keys::backspace);
  struct Case {
    const char* name;
    std::string text, keys, result;
  };
  const Case cases[] = {
      {"an accented letter", "", e + "\r", e},
      {"wide characters", "", ni + hon + "\r", ni + hon},
      {"Backspace takes one character", ni + hon, back + "\r", ni},
      {"Left steps over a character", ni + hon, left + "x\r", ni + "x"},
      {"Right steps over a character", ni + hon + "x", home + right + e + "\r", ni + e + "x"},
      {"a combining mark stays with its letter", "e\xCC\x81x", home + right + "y\r", "e\xCC\x81y"},
      {"an undecodable name by byte", "old\x82", back + e + e + "\r", "old\x82\x82"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    Key(c.keys);
    ReadText(ui, 76, 10, 3, 3, "Name", true, 1, text, true);
    EXPECT_EQ(text, c.result) << c.name;
  }
  // A box of six text columns widens by cells: eight wide characters take
  // sixteen, and each shows in its own two.
  std::string text;
  term.ClearFrames();
  Key(ni + hon + ni + hon + ni + hon + ni + hon + "\xff\r");
  ReadText(ui, 76, 10, 3, 3, "Name", true, 1, text, true);
  const platform::ScreenImage* box = FrameWith(ni + hon + ni + hon + ni + hon + ni + hon);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Line(4).substr(2), "\xE2\x94\x82 " + text + "  \xE2\x94\x82" + std::string(57, ' '));
}

} // namespace
