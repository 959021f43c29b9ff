#include "toolkit/messages.h"

#include <cmath>
#include <span>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {

namespace {

constexpr int kMaxRegions = 5;

struct KindInfo {
  int frame, text, title, highlight; // palette entries
  FrameStyle style;
  const char* title_;
  std::string_view prompt;
  const char* answers;
  bool esc;
};

using namespace std::string_view_literals;

// The prompts carry highlight markers (two NUL bytes) around the answers.
constexpr std::string_view kVerifyPrompt = " (\0\0Y\0\0/\0\0N\0\0)?"sv;
constexpr std::string_view kNoticePrompt = " Press \0\0ESC\0\0"sv;

const KindInfo& Kind(MessageKind kind) {
  static const KindInfo kinds[5] = {
      {0, palStatusText, 0, palStatusHighlight, frameNone, "", ""sv, "", false},
      {palTimedNoteFrame, palTimedNoteText, palTimedNoteFrame, palTimedNoteFrame, frameSingle, "", ""sv, "",
       false},
      {palVerifyFrame, palVerifyText, palVerifyTitle, palVerifyHighlight, frameSingle, "Verify",
       kVerifyPrompt, "YN", false},
      {palVerifyFrame, palVerifyText, palVerifyTitle, palVerifyHighlight, frameSingle, "Verify",
       kVerifyPrompt, "YN", true},
      {palNoticeFrame, palNoticeText, palNoticeTitle, palNoticeHighlight, frameDouble, "Notice",
       kNoticePrompt, "", true},
  };
  return kinds[kind <= msgNotice ? kind : msgNotice];
}

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// The longest start of `s` that shows at most `columns` columns.
std::string_view CutVisible(std::string_view s, int columns) {
  int visible = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      ++i;
      continue;
    }
    if (visible == columns) return s.substr(0, i);
    ++visible;
  }
  return s;
}

} // namespace

int PrepareMessageText(std::string& text, std::uint8_t t, std::uint8_t h, MessageRegion* regions) {
  std::string prepared;
  prepared.push_back('\0');
  prepared.push_back(static_cast<char>(t));
  prepared += text;
  if (prepared.size() > kMessageTextMax) prepared.resize(kMessageTextMax);
  if (t == 0) t = 0x07;
  if (h == 0) h = 0x0F;
  bool highlight = false;
  int count = 0, visible = 0;
  // Scan after the leading escape, whose attribute may itself be 0.
  for (std::size_t i = 2; i < prepared.size(); ++i) {
    if (prepared[i] != '\0') {
      ++visible;
      continue;
    }
    if (i + 1 >= prepared.size()) break; // a lone NUL cut off at the end
    if (prepared[i + 1] != '\0') {       // an attribute escape passes through
      ++i;
      continue;
    }
    highlight = !highlight;
    prepared[i + 1] = static_cast<char>(highlight ? h : t);
    if (regions) {
      if (highlight && count < kMaxRegions)
        regions[count++] = {visible + 1, 0};
      else if (!highlight && count > 0 && regions[count - 1].end == 0)
        regions[count - 1].end = visible;
    }
    ++i;
  }
  // A highlight left open runs to the end of the text.
  if (regions && count > 0 && regions[count - 1].end == 0) regions[count - 1].end = visible;
  text = std::move(prepared);
  return count;
}

namespace {

// Waits for the answer to the message shown in the box at `row`, `col`: a
// key of its answers or of `moreAnswers` (tk.MessageAnswer), Esc where the
// kind takes it (then 0), or a click on a highlighted answer. The command
// before the message is kept.
void AwaitAnswer(ToolkitState& tk, MessageKind kind, std::string_view moreAnswers,
                 std::span<const MessageRegion> regions, int row, int col) {
  const KindInfo& k = Kind(kind);
  const int nRegions = static_cast<int>(regions.size());
  const CommandCode before = tk.Command;
  const std::string_view answers = k.answers;
  for (;;) {
    ReadCommand(tk);
    if (tk.Command == cmdClick && tk.MouseRow == row + 1) {
      int column = tk.MouseCol - col - 1;
      for (int i = 0; i < nRegions; ++i) {
        if (regions[i].start <= column && column <= regions[i].end) {
          if (kind == msgNotice) {
            tk.Command = cmdExit;
          } else if (static_cast<std::size_t>(i) < answers.size()) {
            tk.KeyChar = static_cast<std::uint8_t>(answers[static_cast<std::size_t>(i)]);
            tk.Command = cmdChar;
          }
          break;
        }
      }
    }
    tk.MessageAnswer = Upper(tk.KeyChar);
    if (tk.Command == cmdExit && k.esc) break;
    // A notice that offers keys of its own also closes with Enter.
    if (kind == msgNotice && !moreAnswers.empty() && tk.Command == cmdEnter) {
      tk.MessageAnswer = 0;
      break;
    }
    if (tk.Command == cmdChar && tk.MessageAnswer != 0 &&
        (answers.find(static_cast<char>(tk.MessageAnswer)) != std::string_view::npos ||
         moreAnswers.find(static_cast<char>(tk.MessageAnswer)) != std::string_view::npos))
      break;
  }
  if (tk.Command == cmdExit) tk.MessageAnswer = 0;
  tk.Command = before;
}

void Show(ToolkitState& tk, MessageKind kind, std::string_view moreAnswers, bool dropKeys) {
  const KindInfo& k = Kind(kind);
  // A text that is UTF-8 as a whole (one naming a file) shows its
  // characters over its stand-in; any other keeps its bytes.
  std::vector<TextGlyph> glyphs;
  tk.MessageText = Utf8StandIn(tk.MessageText, glyphs);
  const std::uint16_t shape = tk.CursorShape;
  SetCursorShape(tk, kHiddenCursor);

  if (kind == msgStatusLine) {
    if (tk.StatusLineOn) {
      PrepareMessageText(tk.MessageText, tk.Palette[palStatusText], tk.Palette[palStatusHighlight], nullptr);
      WriteColoured(tk, tk.ScreenTarget, platform::kScreenCols, tk.StatusRow, 1, platform::kScreenCols,
                    tk.MessageText);
      ShowGlyphs(tk, tk.StatusRow, 1, platform::kScreenCols, glyphs);
    }
    SetCursorShape(tk, shape);
    return;
  }

  // A box holds one screen row: a text too long for it is cut so that the
  // prompt, and with it the answers, stays in view.
  constexpr int kBoxTextColumns = 76;
  int room = kBoxTextColumns - VisibleLength(k.prompt);
  std::string text(CutVisible(tk.MessageText, room));
  // The glyphs of a character the cut falls in are not shown.
  std::erase_if(glyphs, [&](const TextGlyph& g) { return g.column + g.cells > VisibleLength(text); });
  text += k.prompt;
  if (text.size() > kMessageTextMax) text.resize(kMessageTextMax);
  MessageRegion regions[kMaxRegions];
  int nRegions = PrepareMessageText(text, tk.Palette[k.text], tk.Palette[k.highlight], regions);
  tk.MessageText = text;

  int row = 0, col = 0, saveOffset = 0;
  RowSave saved;
  const BoxSpec box{.lines = {&tk.MessageText, 1},
                    .style = k.style,
                    .frameAttr = tk.Palette[k.frame],
                    .textAttr = tk.Palette[k.text],
                    .topTitle = k.title_,
                    .topTitleAttr = tk.Palette[k.title],
                    .bottomTitleAttr = tk.Palette[k.title]};
  ShowMessageBox(tk, box, false, 0, row, col, saved, saveOffset, glyphs);

  if (kind == msgTimedNote) {
    Beep(tk);
    double length = static_cast<double>(tk.MessageText.size());
    auto ms = static_cast<std::int64_t>(length / 80.0 * 2.0 * tk.NoteMillis + 1.0);
    if (dropKeys)
      tk.device->SleepDroppingKeys(ms);
    else
      tk.device->Sleep(ms);
  } else {
    AwaitAnswer(tk, kind, moreAnswers, {regions, static_cast<std::size_t>(nRegions)}, row, col);
  }
  RestoreRows(tk, saved, saveOffset);
  SetCursorShape(tk, shape);
}

} // namespace

void ShowMessage(ToolkitState& tk, MessageKind kind, std::string_view moreAnswers) {
  Show(tk, kind, moreAnswers, false);
}

void ShowTimedNoteDroppingKeys(ToolkitState& tk) {
  Show(tk, msgTimedNote, {}, true);
}

void ShowCentredStatus(ToolkitState& tk) {
  int visible = VisibleLength(tk.MessageText);
  if (visible < platform::kScreenCols)
    tk.MessageText.insert(0, static_cast<std::size_t>((kScreenCols - visible) / 2), ' ');
  const std::uint8_t text = tk.Palette[palStatusText], highlight = tk.Palette[palStatusHighlight];
  tk.Palette[palStatusText] = tk.window.WindowTextAttr;
  tk.Palette[palStatusHighlight] = tk.window.WindowHiliteAttr;
  ShowMessage(tk, msgStatusLine);
  tk.Palette[palStatusText] = text;
  tk.Palette[palStatusHighlight] = highlight;
}

void Beep(ToolkitState& tk) {
  tk.device->Bell();
}

} // namespace toolkit
