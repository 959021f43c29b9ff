#include "screens/field_editor.h"

#include <algorithm>

#include "platform/text/text_width.h"
#include "toolkit/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

// A field's text as its characters: the grapheme clusters of a UTF-8 text,
// the bytes of any other.
using Characters = std::vector<std::string>;

// True when a field that takes UTF-8 edits `text` by character: it is
// ASCII or UTF-8 (a name of other bytes is edited byte by byte).
bool EditsUtf8(const FieldDescriptor& field) {
  return field.utf8 && (platform::IsAscii(field.text) || IsUtf8Text(field.text));
}

Characters Split(std::string_view text, bool utf8) {
  Characters out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = utf8 ? platform::NextClusterEnd(text, i) : i + 1;
    out.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string Joined(const Characters& t) {
  std::string out;
  for (const std::string& c : t)
    out += c;
  return out;
}

// The cells a character takes: a wide one two.
int Cells(const std::string& c) {
  if (c.size() == 1) return 1;
  return std::clamp(static_cast<int>(platform::ClusterCells(c, 0, c.size())), 1, 2);
}

bool Blank(const Characters& t, int i) {
  return i < 0 || i >= static_cast<int>(t.size()) || t[static_cast<std::size_t>(i)] == " ";
}

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string RightAligned(const std::string& s, int width) {
  return static_cast<int>(s.size()) >= width ? s : std::string(width - s.size(), ' ') + s;
}

// One run of EditLine.
class FieldEdit {
public:
  FieldEdit(ScreenContext& ui, int row, int col, int length, FieldDescriptor& field)
      : ui_(ui), tk_(ui.tk), row_(row), col_(col), width_(std::max(length, 1)),
        length_(std::max(width_, field.maxLength)), utf8_(EditsUtf8(field)), t_(Split(field.text, utf8_)),
        f_(field) {}

  void Run(bool firstKey) {
    const std::uint16_t shape = tk_.CursorShape;
    SetEditCursor(tk_);
    ShowHelp();
    const int size = static_cast<int>(t_.size());
    if (ui_.editor.keepCursor)
      cur_ = ui_.editor.keptColumn;
    else
      cur_ = f_.cursorAtEnd ? std::min(size + 1, length_) : 1;
    cur_ = std::clamp(cur_, 1, length_);
    ScrollToCursor();
    Draw(1);
    bool first = true;
    for (bool leave = false; !leave;) {
      tk_.device->SetCursorPosition(row_, col_ + CellsBetween(offset_ + 1, cur_ - 1));
      ReadCommand(tk_);
      const bool wasFirst = first;
      first = false;
      leave = Act(firstKey && wasFirst);
      f_.text = Joined(t_);
      if (ScrollToCursor()) Draw(1);
    }
    ui_.editor.keptColumn = cur_;
    SetCursorShape(tk_, shape);
  }

private:
  int Size() const { return static_cast<int>(t_.size()); }

  void ShowHelp() {
    if (ui_.editor.helpLine == "N") return;
    tk_.MessageText = ui_.editor.helpLine;
    ShowCentredStatus(tk_);
  }

  // The cells of text positions from..to; a position after the text is a
  // blank of one cell.
  int CellsBetween(int from, int to) const {
    int cells = 0;
    for (int c = from; c <= to; ++c)
      cells += c <= Size() ? Cells(t_[static_cast<std::size_t>(c - 1)]) : 1;
    return cells;
  }

  // Redraws the field from text position `from` on. A UTF-8 text is drawn
  // whole, since a wide character moves every cell after it.
  void Draw(int from) {
    platform::CellBuffer& display = tk_.device->Display();
    int x = utf8_ ? 0 : std::max(from, offset_ + 1) - offset_ - 1;
    for (int c = offset_ + 1 + x; x < width_; ++c) {
      const std::string ch = c <= Size() ? t_[static_cast<std::size_t>(c - 1)] : " ";
      const int cells = Cells(ch);
      if (ch.size() == 1) {
        display.Set(row_, col_ + x, static_cast<std::uint8_t>(ch[0]), tk_.TextAttr);
      } else if (x + cells > width_) {
        display.Set(row_, col_ + x, ' ', tk_.TextAttr); // no room for its right half
      } else {
        display.SetText(row_, col_ + x, ch, cells, tk_.TextAttr);
      }
      x += ch.size() == 1 ? 1 : std::min(cells, width_ - x);
    }
  }

  // A text longer than the field scrolls so that the cursor stays in view.
  // Returns true when it moved.
  bool ScrollToCursor() {
    const int was = offset_;
    while (offset_ < cur_ - 1 && CellsBetween(offset_ + 1, cur_) > width_)
      ++offset_;
    if (cur_ <= offset_) offset_ = cur_ - 1;
    return offset_ != was;
  }

  void Erase(int from, int count) {
    if (from - 1 < Size()) {
      const auto begin = t_.begin() + (from - 1);
      t_.erase(begin, begin + std::min(count, Size() - (from - 1)));
    }
    Draw(from);
  }

  // Where cmdWordRight moves the cursor.
  int WordRightTarget() const {
    int i = cur_ - 1;
    if (!Blank(t_, i)) {
      int k = i + 1;
      while (k < Size() && t_[static_cast<std::size_t>(k)] != " ")
        ++k;
      if (k >= Size()) return Size() + 1 > length_ ? cur_ : Size() + 1;
      i = k;
    }
    int m = i;
    while (m < Size() && t_[static_cast<std::size_t>(m)] == " ")
      ++m;
    return std::min(m < Size() ? m + 1 : i + 1, length_);
  }

  int WordLeftTarget() const {
    int i = cur_ - 1;
    if (!Blank(t_, i) && !Blank(t_, i - 1)) {
      while (!Blank(t_, i - 1))
        --i;
      return i + 1;
    }
    int j = i - 1;
    while (j >= 0 && Blank(t_, j))
      --j;
    if (j < 0) return 1;
    while (!Blank(t_, j - 1))
      --j;
    return j + 1;
  }

  // Inserts `ch` at the cursor. Returns true when the field overflowed and
  // the edit is to end.
  bool Insert(const std::string& ch) {
    if (cur_ > Size()) {
      t_.resize(static_cast<std::size_t>(cur_ - 1), " ");
      t_.push_back(ch);
    } else {
      t_.insert(t_.begin() + (cur_ - 1), ch);
    }
    // A field that widens is full when its text no longer fits its cells.
    if (Size() > length_ || (f_.leaveWhenFull && CellsBetween(1, Size()) > width_)) {
      if (f_.leaveWhenFull) {
        // The field widens at the caller's next draw; the cursor belongs
        // after the character just typed.
        ++cur_;
        return true;
      }
      t_.resize(static_cast<std::size_t>(length_));
    }
    Draw(cur_);
    return false;
  }

  // A field that neither ends nor widens when it fills (a number box, a name
  // box that scrolls) takes no more characters than its length.
  bool Confined() const { return !f_.leaveWhenFull && !f_.leaveAtLastColumn; }

  // True when a character put now would not fit: the cursor stands past the
  // last column, or an insertion would push a character out of the field.
  bool NoRoom(bool pastEnd, bool inserting) const {
    if (!Confined()) return false;
    if (pastEnd) return true;
    return inserting && cur_ <= Size() && Size() >= length_ &&
           t_[static_cast<std::size_t>(length_ - 1)] != " ";
  }

  // Returns true when the edit ends.
  bool Put(std::uint8_t ch) {
    if (!f_.allowed[ch]) {
      tk_.MessageText = " Illegal Character !";
      ShowTimedNoteDroppingKeys(tk_);
      return false;
    }
    if (NoRoom(pastEnd_, tk_.InsertMode)) {
      Beep(tk_);
      return false;
    }
    // A character typed as UTF-8 goes into a UTF-8 text as it was typed.
    std::string c(1, static_cast<char>(ch));
    if (utf8_ && !tk_.KeyText.empty() && ch == tk_.KeyChar)
      c = tk_.KeyText;
    else if (utf8_ && ch >= 0x80)
      c = platform::Cp437ToUtf8(c);
    if (cur_ > Size()) {
      t_.resize(static_cast<std::size_t>(cur_ - 1), " ");
      t_.push_back(c);
      Draw(cur_);
    } else if (tk_.InsertMode) {
      if (Insert(c)) return true;
    } else {
      t_[static_cast<std::size_t>(cur_ - 1)] = c;
      Draw(cur_);
    }
    // The last column is the last cell: a wide character fills it sooner.
    const bool lastColumn = f_.leaveAtLastColumn && CellsBetween(1, cur_) >= width_;
    if (cur_ < length_ && !lastColumn) {
      ++cur_;
      return false;
    }
    if (lastColumn) return true;
    pastEnd_ = Confined();
    return f_.leaveAtLastColumn;
  }

  // A typed character; the first key of a field may replace its text.
  bool Type(bool firstKeyRule) {
    std::uint8_t ch = tk_.KeyChar;
    if (ui_.editor.upperCase && ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 32);
    if (firstKeyRule && f_.allowed[ch]) Erase(cur_, Size());
    return Put(ch);
  }

  bool Tab(bool pastEnd) {
    if (NoRoom(pastEnd, true)) {
      Beep(tk_);
      return false;
    }
    if (Insert(" ")) return true;
    return cur_ == length_ && f_.leaveAtLastColumn;
  }

  // Returns false when `command` does not move the cursor.
  bool Move(CommandCode command) {
    switch (command) {
    case cmdHome:
      cur_ = 1;
      return true;
    case cmdEnd:
      cur_ = std::min(Size() + 1, length_);
      return true;
    case cmdCharLeft:
      cur_ = std::max(cur_ - 1, 1);
      return true;
    case cmdCharRight:
      if (cur_ < length_ && cur_ <= Size()) ++cur_;
      return true;
    case cmdWordLeft:
      cur_ = WordLeftTarget();
      return true;
    case cmdWordRight:
      cur_ = WordRightTarget();
      return true;
    default:
      return false;
    }
  }

  // Returns false when `command` does not delete.
  bool Delete(CommandCode command, bool pastEnd) {
    switch (command) {
    case cmdDelChar:
      Erase(cur_, 1);
      return true;
    case cmdDelWrd: {
      const int target = WordRightTarget();
      Erase(cur_, target == cur_ ? Size() : target - cur_);
      return true;
    }
    case cmdClrEOF:
      Erase(cur_, Size());
      return true;
    case cmdBackspace:
      if (pastEnd) { // the character in the last column, just typed
        Erase(cur_, 1);
      } else if (cur_ > 1) {
        --cur_;
        Erase(cur_, 1);
      }
      return true;
    default:
      return false;
    }
  }

  // The commands that leave the field, for the caller to act on.
  bool LeavesField(CommandCode command) const {
    switch (command) {
    case cmdHelp:
      return f_.leaveOnHelp;
    case cmdPrint:
      return f_.leaveOnPrint;
    case cmdAbort:
    case cmdClear:
    case cmdRestor:
    case cmdExit:
    case cmdPrvFld:
    case cmdClick:
    case cmdNxtFld:
    case cmdUp:
    case cmdDown:
    case cmdLeft:
    case cmdRight:
    case cmdScrollUp:
    case cmdScrollDown:
    case cmdPgUp:
    case cmdPgDn:
    case cmdEnter:
    case cmdGreyMinus:
    case cmdGreyPlus:
      return true;
    default: // cmdNone, cmdLiteral
      return false;
    }
  }

  // Returns true when the edit ends.
  bool Act(bool firstKeyRule) {
    // The cursor stays past the last column only until the next command
    // other than a character.
    const bool pastEnd = pastEnd_;
    const CommandCode command = tk_.Command;
    if (command != cmdChar) pastEnd_ = false;
    switch (command) {
    case cmdChar:
      return Type(firstKeyRule);
    case cmdTab:
      return Tab(pastEnd);
    case cmdInsOv:
      tk_.InsertMode = !tk_.InsertMode;
      SetEditCursor(tk_);
      return false;
    case cmdBotmLn:
      ShowHelp();
      return false;
    default:
      if (Move(command) || Delete(command, pastEnd)) return false;
      return LeavesField(command);
    }
  }

  ScreenContext& ui_;
  ToolkitState& tk_;
  int row_, col_;
  int width_;      // columns on the screen
  int length_;     // characters the text may hold: width_, or more when it scrolls
  int offset_ = 0; // characters scrolled out on the left
  bool utf8_;      // t_ holds UTF-8 characters, not bytes
  Characters t_;
  FieldDescriptor& f_;
  int cur_ = 1;
  bool pastEnd_ = false; // a confined field is full and the cursor after its last column
};

// What both boxes put back when they close.
struct BoxSaved {
  explicit BoxSaved(ScreenContext& ui)
      : attr(ui.tk.TextAttr), arrowMode(ui.tk.ArrowMode), helpLine(ui.editor.helpLine),
        keepCursor(ui.editor.keepCursor), keptColumn(ui.editor.keptColumn) {}
  void Restore(ScreenContext& ui) const {
    ui.tk.StatusLineOn = true;
    ui.tk.ArrowMode = arrowMode;
    ui.editor.helpLine = helpLine;
    ui.editor.keepCursor = keepCursor;
    ui.editor.keptColumn = keptColumn;
    ui.tk.TextAttr = attr;
  }
  std::uint8_t attr;
  std::uint8_t arrowMode;
  std::string helpLine;
  bool keepCursor;
  int keptColumn;
};

void DrawText(ToolkitState& tk, int row, int col, const std::string& text, int length, bool utf8 = false) {
  if (utf8 && IsUtf8Text(text)) {
    // Its characters that fit, over their stand-ins, then blanks.
    std::vector<TextGlyph> glyphs;
    const std::string standIn = Utf8StandIn(CutToColumns(text, length), glyphs);
    DrawText(tk, row, col, standIn, length);
    ShowGlyphs(tk, row, col, length, glyphs);
    return;
  }
  for (int c = 1; c <= length; ++c) {
    const std::uint8_t ch = c <= static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[c - 1]) : ' ';
    tk.device->Display().Set(row, col + c - 1, ch, tk.TextAttr);
  }
}

} // namespace

std::bitset<256> NumericCharacters() {
  std::bitset<256> set;
  for (char c : std::string(" +-0123456789"))
    set[static_cast<unsigned char>(c)] = true;
  return set;
}

void EditLine(ScreenContext& ui, int row, int col, int length, bool firstKey, FieldDescriptor& field) {
  FieldEdit(ui, row, col, length, field).Run(firstKey);
}

long long ReadNumberText(std::string s) {
  constexpr long long kLimit = 1000000000LL;
  for (;;) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size()) return 0;
    long long n = 0;
    std::size_t bad = std::string::npos;
    for (std::size_t j = i; j < s.size(); ++j) {
      if (s[j] < '0' || s[j] > '9') {
        bad = j;
        break;
      }
      n = std::min(n * 10 + (s[j] - '0'), kLimit);
    }
    if (bad == std::string::npos) return negative ? -n : n;
    s.erase(bad, 1);
  }
}

namespace {

// The box of an entry field: the prompt as its title, its line empty (the
// field is drawn into it afterwards).
BoxSpec EntryBox(const ToolkitState& tk, std::string_view prompt) {
  static const std::string empty;
  return {.lines = {&empty, 1},
          .style = frameSingle,
          .frameAttr = tk.Palette[palFieldFrame],
          .textAttr = tk.Palette[palFieldText],
          .topTitle = prompt,
          .topTitleAttr = tk.Palette[palFieldTitle],
          .bottomTitleAttr = tk.Palette[palFieldTitle]};
}

} // namespace

std::string BoundText(const char* label, int bound) {
  std::string number = std::to_string(bound);
  return std::string(label) + RightAligned(number, 15);
}

void ReadNumber(ScreenContext& ui, int width, const std::string& prompt, int col, int row, bool restore,
                int lowerBound, int upperBound, int& value) {
  ToolkitState& tk = ui.tk;
  const BoxSaved saved(ui);
  tk.ArrowMode = 2;
  tk.StatusLineOn = false;
  ui.editor.keepCursor = false;
  ui.editor.upperCase = false;
  const int lower = std::max(lowerBound, -32768), upper = std::min(upperBound, 32766);
  width = std::clamp(width, 1, 76);

  const int boxWidth = std::max(static_cast<int>(prompt.size()), width) + 4;
  RowSave rows;
  int saveOffset = 0;
  ShowMessageBox(tk, EntryBox(tk, prompt), false, boxWidth, row, col, rows, saveOffset);
  const int fieldRow = row + 1, fieldCol = col + 2;
  tk.TextAttr = tk.Palette[palFieldText];

  FieldDescriptor field;
  field.allowed = NumericCharacters();
  field.text = value == kNullNumber ? "" : RightAligned(std::to_string(value), width);
  DrawText(tk, fieldRow, fieldCol, field.text, width);

  // Checks the field; out of bounds, the note is shown and false returned.
  auto validate = [&](int& result) {
    const std::string text = Trim(field.text);
    if (text.empty()) {
      result = kNullNumber;
      return true;
    }
    const long long n = ReadNumberText(text);
    field.text = RightAligned(std::to_string(n), width);
    DrawText(tk, fieldRow, fieldCol, field.text, width);
    if (n < lower || n > upper) {
      tk.MessageText = n < lower ? "Too Small --> " + BoundText("  Lower Bound: ", lower)
                                 : "Too Large --> " + BoundText("  Upper Bound: ", upper);
      ShowTimedNoteDroppingKeys(tk);
      return false;
    }
    result = static_cast<int>(n);
    return true;
  };

  for (;;) {
    const std::string resumed = field.text;
    EditLine(ui, fieldRow, fieldCol, width, true, field);
    field.text = RightAligned(Trim(field.text), width);
    DrawText(tk, fieldRow, fieldCol, field.text, width);
    int result = 0;
    const CommandCode cmd = tk.Command;
    if (cmd == cmdEnter || cmd == cmdNxtFld || cmd == cmdClick) {
      if (validate(result)) {
        value = result;
        tk.Command = cmdEnter;
        break;
      }
    } else if (cmd == cmdExit) {
      // Esc leaves without storing, whatever the field holds: a number out
      // of bounds would otherwise bring its note back instead.
      break;
    } else if (cmd == cmdPrvFld || cmd == cmdScrollUp || cmd == cmdScrollDown || cmd == cmdPgUp ||
               cmd == cmdPgDn || cmd == cmdGreyMinus || cmd == cmdGreyPlus) {
      validate(result);
    } else if (cmd == cmdAbort || cmd == cmdRestor) {
      field.text = resumed;
      DrawText(tk, fieldRow, fieldCol, field.text, width);
    } else if (cmd == cmdClear) {
      field.text.clear();
      DrawText(tk, fieldRow, fieldCol, field.text, width);
    }
  }
  if (restore) RestoreRows(tk, rows, saveOffset);
  saved.Restore(ui);
}

namespace {

// The most text columns a box holds: the screen's width within the frame.
constexpr int kWidestText = 76;

// The text of a box as it is stored: 0 keeps leading blanks, 1 left, 2
// right and 3 centred within `maxLength`.
std::string Justified(const std::string& field, int justify, int maxLength) {
  std::string t = justify == 0 ? field.substr(0, field.find_last_not_of(' ') + 1) : Trim(field);
  if (justify == 0 && field.find_first_not_of(' ') == std::string::npos) t.clear();
  const int room = maxLength - static_cast<int>(t.size());
  if (justify == 2 && room > 0) t.insert(0, static_cast<std::size_t>(room), ' ');
  if (justify == 3 && room > 0) t.insert(0, static_cast<std::size_t>(room / 2), ' ');
  return t;
}

// A text field of a box: any character, the cursor starting after the text.
FieldDescriptor TextField(std::string text, bool utf8) {
  FieldDescriptor field;
  field.cursorAtEnd = true;
  field.allowed.set();
  field.utf8 = utf8;
  field.text = std::move(text);
  return field;
}

// A text's length in characters and in columns.
struct Length {
  int characters;
  int columns;
};
Length TextLength(const std::string& text, bool byCharacter) {
  if (!byCharacter) return {static_cast<int>(text.size()), static_cast<int>(text.size())};
  return {static_cast<int>(Split(text, true).size()), TextColumns(text)};
}

struct TextBoxRoom {
  int maxLength;    // characters the text may hold
  int visible;      // columns the box shows
  bool scrolls;     // the text scrolls within the box
  bool byCharacter; // edited as UTF-8 characters
};

// After a typed character: a text over its length loses its last character;
// one that the character took to the box's last column, with room left, gets
// a blank after it, where the cursor goes, so that the box widens.
void FitTypedText(ScreenContext& ui, FieldDescriptor& field, const TextBoxRoom& room) {
  const Length now = TextLength(field.text, room.byCharacter);
  if (now.characters > room.maxLength) {
    if (room.byCharacter)
      field.text.erase(field.text.size() - Split(field.text, true).back().size());
    else
      field.text.pop_back();
  } else if (now.characters < room.maxLength && ui.editor.keptColumn == now.characters &&
             (room.byCharacter ? !room.scrolls && now.columns >= room.visible
                               : now.characters == room.visible)) {
    field.text.push_back(' ');
    ++ui.editor.keptColumn;
  }
}

} // namespace

void ReadText(ScreenContext& ui, int maxLength, int minWidth, int row, int col, const std::string& prompt,
              bool restore, int justify, std::string& text, bool utf8, const TextBoxKeys& keys) {
  ToolkitState& tk = ui.tk;
  const int promptLength = static_cast<int>(prompt.size());
  if (minWidth < promptLength) minWidth = promptLength + 4;
  const BoxSaved saved(ui);
  tk.ArrowMode = 2;
  tk.StatusLineOn = false;
  ui.editor.upperCase = false;
  tk.TextAttr = tk.Palette[palFieldText];
  maxLength = std::max(maxLength, 1);

  FieldDescriptor field = TextField(text.substr(0, static_cast<std::size_t>(maxLength)), utf8);
  field.leaveOnHelp = static_cast<bool>(keys.help);
  field.leaveOnPrint = static_cast<bool>(keys.edit);
  const bool byCharacter = EditsUtf8(field);
  ui.editor.keepCursor = false;
  ui.editor.keptColumn = 1;

  int boxWidth = std::min(minWidth, platform::kScreenCols);
  int boxCol = col;
  RowSave under, scratch;
  int saveOffset = 0, scratchOffset = 0;
  bool firstDraw = true, firstPass = true;
  for (;;) {
    const int size = TextLength(field.text, byCharacter).columns;
    // Room for the cursor after the text, where it starts.
    const int cursorRoom = firstPass ? 1 : 0;
    boxWidth =
        size + cursorRoom > kWidestText ? platform::kScreenCols : std::max(boxWidth, size + cursorRoom + 4);
    if (boxCol + boxWidth - 1 > platform::kScreenCols) boxCol = platform::kScreenCols + 1 - boxWidth;
    int r = row, c = boxCol;
    ShowMessageBox(tk, EntryBox(tk, prompt), false, boxWidth, r, c, firstDraw ? under : scratch,
                   firstDraw ? saveOffset : scratchOffset);
    firstDraw = false;
    const int visible = std::min(boxWidth - 4, maxLength);
    // The box widens with the text up to the screen's width; a longer text
    // scrolls within it.
    const bool scrolls = visible == kWidestText && maxLength > visible;
    field.leaveWhenFull = field.leaveAtLastColumn = !scrolls;
    field.maxLength = scrolls ? maxLength : 0;
    DrawText(tk, row + 1, boxCol + 2, field.text, visible, byCharacter);

    EditLine(ui, row + 1, boxCol + 2, visible, firstPass, field);
    if (firstPass) {
      // Later passes go on from where the cursor was left.
      firstPass = false;
      ui.editor.keepCursor = true;
    }
    const CommandCode cmd = tk.Command;
    if (cmd == cmdChar) {
      FitTypedText(ui, field, {maxLength, visible, scrolls, byCharacter});
    } else if (cmd == cmdClear) {
      field.text.clear();
      ui.editor.keptColumn = 1;
    } else if (cmd == cmdRestor) {
      field.text = text.substr(0, static_cast<std::size_t>(maxLength));
      ui.editor.keptColumn = 1;
    } else if (cmd == cmdHelp || cmd == cmdPrint) {
      // Both give back the screen they covered; the box's own modes are set
      // again for the edit that goes on.
      if (cmd == cmdHelp)
        keys.help();
      else
        keys.edit(Justified(field.text, justify, maxLength));
      tk.ArrowMode = 2;
      tk.StatusLineOn = false;
      tk.TextAttr = tk.Palette[palFieldText];
    } else if (cmd == cmdExit) {
      break;
    } else if (cmd == cmdEnter || cmd == cmdClick) {
      text = Justified(field.text, justify, maxLength);
      tk.Command = cmdEnter;
      break;
    }
  }
  if (restore) RestoreRows(tk, under, saveOffset);
  saved.Restore(ui);
}

} // namespace screens
