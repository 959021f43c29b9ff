#include "toolkit/menu.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace toolkit {

namespace {

constexpr int kMaxRows = 22;
constexpr int kMaxCols = 22;
constexpr int kMaxLevels = 10;
// The marks of a paged list's frame (code page 437 triangles).
constexpr std::uint8_t kMoreBefore = 0x1E; // ▲
constexpr std::uint8_t kMoreAfter = 0x1F;  // ▼

std::uint8_t Upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

// Index of the hot letter: the first capital that is not an escape's
// attribute byte, else the first character; -1 for an empty text.
int HotIndex(std::string_view t) {
  int first = -1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\0') {
      ++i;
      continue;
    }
    if (first < 0) first = static_cast<int>(i);
    if (t[i] >= 'A' && t[i] <= 'Z') return static_cast<int>(i);
  }
  return first;
}

std::uint8_t FirstLetter(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\0') {
      ++i;
      continue;
    }
    return Upper(static_cast<std::uint8_t>(t[i]));
  }
  return 0;
}

std::string Escape(std::uint8_t attr) {
  return std::string{'\0', static_cast<char>(attr)};
}

// One run of PickList: the layout, the page shown and the bar.
class Picker {
public:
  Picker(ToolkitState& tk, const PickListSpec& spec, int& boxRow, int& boxCol)
      : tk_(tk), s_(spec), boxRow_(boxRow), boxCol_(boxCol) {
    count_ = spec.count;
    framed_ = spec.frameStyle != frameNone;
    cols_ = std::clamp(spec.cols, 1, kMaxCols);
    rows_ = spec.rows <= 0 ? kMaxRows : std::min(spec.rows, kMaxRows);
    int w = std::max(spec.minCellWidth, 0);
    for (int p = 1; p <= count_; ++p)
      w = std::max(w, VisibleLength(Text(p)));
    const std::string top = spec.utf8Items ? TitleStandIn(spec.topTitle) : std::string(spec.topTitle);
    const std::string bottom =
        spec.utf8Items ? TitleStandIn(spec.bottomTitle) : std::string(spec.bottomTitle);
    int titles =
        std::max(VisibleLength(top), spec.bottomTitle == kPageIndicator ? 10 : VisibleLength(bottom));
    w = std::max(w, titles / cols_) + 2;
    w_ = std::min(w, platform::kScreenCols - 2); // a cell never wider than the screen inside a frame
    if (cols_ * w_ + 2 > platform::kScreenCols) cols_ = std::max(1, (kScreenCols - 1) / w_);
    width_ = cols_ * w_ + 2;
    perRow_ = std::min(cols_, count_);
    pageSize_ = rows_ * perRow_;
    paged_ = pageSize_ < count_;
    if (!paged_) pageSize_ = count_;
    placed_ = boxRow_ != 0 && !spec.centred;
  }

  std::string_view Text(int p) const {
    if (!s_.levelled)
      return p >= 1 && p <= static_cast<int>(s_.items.size()) ? s_.items[p - 1] : std::string_view();
    if (p < 1 || p > static_cast<int>(s_.map.size())) return {};
    int item = s_.map[p - 1];
    if (item < 1 || item > static_cast<int>(s_.items.size())) return {};
    std::string_view t = s_.items[item - 1];
    return t.empty() ? t : t.substr(1);
  }
  bool Disabled(int p) const { return p >= 1 && p <= 255 && s_.disabled[p]; }

  int count_ = 0, cols_ = 1, rows_ = kMaxRows, w_ = 2, width_ = 4, perRow_ = 1, pageSize_ = 1;
  bool paged_ = false, framed_ = true;
  int pageTop_ = 1, onPage_ = 1, bar_ = 1;

  void LimitPage() {
    if (pageTop_ < 1) pageTop_ = 1;
    if (pageTop_ > count_) pageTop_ = (count_ - 1) / perRow_ * perRow_ + 1;
    onPage_ = std::min(pageSize_, count_ - pageTop_ + 1);
    bar_ = std::clamp(bar_, 1, onPage_);
  }

  void BuildPage() {
    if (builtTop_ == pageTop_) return;
    builtTop_ = pageTop_;
    int itemRows = s_.rows <= 0 && pageTop_ == 1 ? (onPage_ - 1) / perRow_ + 1 : rows_;
    height_ = itemRows + (framed_ ? 2 : 0);
    std::vector<std::string> lines(static_cast<std::size_t>(itemRows));
    glyphs_.assign(static_cast<std::size_t>(itemRows), {});
    hot_.assign(static_cast<std::size_t>(onPage_), 0);
    for (int p = 1; p <= onPage_; ++p) {
      int r = (p - 1) / perRow_, k = (p - 1) % perRow_;
      int item = pageTop_ + p - 1;
      std::string_view t = Text(item);
      std::vector<TextGlyph> glyphs;
      const std::string standIn = s_.utf8Items ? Utf8StandIn(t, glyphs) : std::string();
      if (s_.utf8Items) t = standIn;
      const int startColumn = VisibleLength(lines[static_cast<std::size_t>(r)]);
      for (TextGlyph& g : glyphs) {
        g.column += startColumn;
        glyphs_[static_cast<std::size_t>(r)].push_back(std::move(g));
      }
      std::string cell;
      if (Disabled(item)) {
        // Hot letters of a disabled item are not marked: it is meant unseen.
        cell = Escape(s_.disabledAttr) + std::string(t) + Escape(s_.textAttr);
      } else if (s_.hotMode == hotChoose && HotIndex(t) >= 0) {
        int at = HotIndex(t);
        hot_[static_cast<std::size_t>(p - 1)] = static_cast<std::uint8_t>(t[static_cast<std::size_t>(at)]);
        cell = std::string(t.substr(0, static_cast<std::size_t>(at))) + Escape(s_.hotAttr) +
               t[static_cast<std::size_t>(at)] + Escape(s_.textAttr) +
               std::string(t.substr(static_cast<std::size_t>(at) + 1));
      } else {
        cell = std::string(t);
      }
      int pad = (k == perRow_ - 1 ? w_ - 2 : w_) - VisibleLength(cell);
      if (pad > 0) cell.append(static_cast<std::size_t>(pad), ' ');
      lines[static_cast<std::size_t>(r)] += cell;
    }
    bottom_ = s_.bottomTitle;
    if (s_.bottomTitle == kPageIndicator) {
      bool before = pageTop_ > 1, after = pageTop_ + onPage_ - 1 < count_;
      bottom_ = before && after ? "PgUp/PgDn" : before ? "PgUp" : after ? "PgDn" : "";
    }
    BoxSpec box;
    box.lines = lines;
    box.style = s_.frameStyle;
    box.customChar = s_.customChar;
    box.frameAttr = s_.frameAttr;
    box.textAttr = s_.textAttr;
    box.topTitle = s_.topTitle;
    box.bottomTitle = bottom_;
    box.utf8Titles = s_.utf8Items;
    box.topTitleAttr = s_.topTitleAttr;
    box.bottomTitleAttr = s_.bottomTitleAttr;
    int width = width_, bytes = 0;
    BuildBox(tk_, box, width, bytes, image_);
    if (!placed_) {
      if (boxRow_ == 0 || s_.centred)
        PlaceBox({.centred = s_.centred,
                  .height = height_,
                  .width = width_,
                  .curRow = s_.curRow,
                  .curCol = s_.curCol,
                  .gap = s_.gap},
                 boxRow_, boxCol_);
      placed_ = true;
    }
  }

  int ListRow() const { return framed_ ? 1 : 0; }
  int CellColumn(int k) const {
    return boxCol_ + (framed_ ? 1 : 0) + (k - 1) * w_;
  } // screen column of cell k
  int RowOf(int p) const { return (p - 1) / perRow_ + 1; }

  void DrawBar() {
    CopyCells(tk_, image_, width_, 1, 1, height_, width_, tk_.ScreenTarget, platform::kScreenCols, boxRow_,
              boxCol_);
    // A framed row starts after the frame and a blank, as BuildBox writes it.
    for (std::size_t r = 0; r < glyphs_.size(); ++r)
      ShowGlyphs(tk_, boxRow_ + ListRow() + static_cast<int>(r), boxCol_ + (framed_ ? 2 : 0),
                 framed_ ? width_ - 3 : width_, glyphs_[r]);
    if (framed_ && s_.utf8Items)
      ShowTitleGlyphs(tk_, boxRow_, boxCol_, height_, width_, s_.topTitle, bottom_);
    if (framed_ && paged_ && s_.moreMarks) {
      // Beside the right corners, clear of the titles in the middle.
      platform::CellBuffer& display = tk_.device->Display();
      if (pageTop_ > 1) display.Set(boxRow_, boxCol_ + width_ - 3, kMoreBefore, s_.frameAttr);
      if (pageTop_ + onPage_ - 1 < count_)
        display.Set(boxRow_ + height_ - 1, boxCol_ + width_ - 3, kMoreAfter, s_.frameAttr);
    }
    int row = boxRow_ + ListRow() + RowOf(bar_) - 1, col = CellColumn((bar_ - 1) % perRow_ + 1);
    ColourCells(tk_, row, col, w_, s_.barAttr);
    tk_.device->SetCursorPosition(row, col);
    if (s_.onBar) s_.onBar(pageTop_ + bar_ - 1);
  }

  // The first (Home) or the last (End) item that can be chosen.
  int EndItem(CommandCode cmd) const {
    const int step = cmd == cmdHome ? 1 : -1;
    for (int p = cmd == cmdHome ? 1 : count_; p >= 1 && p <= count_; p += step)
      if (!Disabled(p)) return p;
    return cmd == cmdHome ? 1 : count_;
  }

  // One step of the bar, wrapping within the rows and columns of the page.
  int Step(int b, CommandCode cmd) const {
    const int rows = (onPage_ - 1) / perRow_ + 1, last = (rows - 1) * perRow_;
    const int r = RowOf(b), k = (b - 1) % perRow_ + 1, c = perRow_;
    switch (cmd) {
    case cmdLeft:
      return k == 1 ? std::min(b + c - 1, onPage_) : b - 1;
    case cmdRight:
      return k == c ? b - (c - 1) : b + 1 <= onPage_ ? b + 1 : last + 1;
    case cmdUp:
      return r == 1 ? (b + last <= onPage_ ? b + last : b + last - c) : b - c;
    case cmdDown:
      return r == rows ? b - last : b + c <= onPage_ ? b + c : b + c - last;
    default:
      return b;
    }
  }

  // Moves the bar, passing over disabled items. Returns true when the pick
  // loop must end because the page has to move.
  bool Move(CommandCode cmd) {
    const int rows = (onPage_ - 1) / perRow_ + 1;
    int b = bar_;
    for (int i = 0; i < onPage_; ++i) {
      b = Step(b, cmd);
      if (!Disabled(pageTop_ + b - 1)) {
        bar_ = b;
        return false;
      }
      if (paged_ && (cmd == cmdUp || cmd == cmdDown) && (RowOf(b) == 1 || RowOf(b) == rows)) {
        bar_ = b;
        return true;
      }
    }
    return false; // every item of the page is disabled: the bar stays
  }

  // The item under a click, 0 for none.
  int Hit(int row, int col) const {
    for (int p = 1; p <= onPage_; ++p) {
      int r = boxRow_ + ListRow() + RowOf(p) - 1, c = CellColumn((p - 1) % perRow_ + 1);
      if (row == r && col >= c && col < c + w_) return p;
    }
    return 0;
  }

  // The pick loop for the page shown; ends with Command set.
  void RunPage() {
    const PageModes modes(tk_);
    tk_.window.Top = boxRow_;
    tk_.window.Left = boxCol_;
    tk_.window.Width = width_;
    tk_.window.Height = height_;
    tk_.window.ListRow = ListRow();
    tk_.window.Image = image_;
    PlaceBarOnPage();
    DrawBar();
    while (!s_.drawOnly) {
      ReadCommand(tk_);
      CommandCode cmd = tk_.Command;
      if (cmd < 64 && s_.exitCommands[cmd]) break;
      if (s_.help && (cmd == cmdHelp || TypedQuestionMark())) {
        ShowHelp();
        continue;
      }
      if (cmd == cmdChar && tk_.KeyChar == ' ') tk_.Command = cmd = cmdDown;
      if (Answer(cmd)) break;
    }
  }

private:
  // A "?" typed as itself, not the stand-in of a character the code page
  // lacks.
  bool TypedQuestionMark() const {
    return tk_.Command == cmdChar && tk_.KeyChar == '?' && (tk_.KeyText.empty() || tk_.KeyText == "?");
  }

  // The help gives the screen back as it found it; the page's window and
  // hidden cursor are put back here.
  void ShowHelp() {
    const WindowRecord window = tk_.window;
    const std::uint16_t shape = tk_.CursorShape;
    const int statusRow = tk_.StatusRow;
    s_.help();
    tk_.window = window;
    tk_.StatusRow = statusRow;
    SetCursorShape(tk_, shape);
  }

  // The modes a page runs in, put back when it ends: no cursor, the arrows
  // in list mode, the status line on the last row, the box as the window.
  class PageModes {
  public:
    explicit PageModes(ToolkitState& tk)
        : tk_(tk), shape_(tk.CursorShape), arrowMode_(tk.ArrowMode), statusRow_(tk.StatusRow),
          window_(tk.window) {
      SetCursorShape(tk_, kHiddenCursor);
      tk_.ArrowMode = 0;
      tk_.StatusRow = kScreenRows;
    }
    ~PageModes() {
      SetCursorShape(tk_, shape_);
      tk_.ArrowMode = arrowMode_;
      tk_.window = window_;
      tk_.StatusRow = statusRow_;
    }
    PageModes(const PageModes&) = delete;
    PageModes& operator=(const PageModes&) = delete;

  private:
    ToolkitState& tk_;
    std::uint16_t shape_;
    std::uint8_t arrowMode_;
    int statusRow_;
    WindowRecord window_;
  };

  // The bar within the page, on an item that can be chosen when there is one.
  void PlaceBarOnPage() {
    bar_ = bar_ % (onPage_ + 1);
    if (bar_ <= 0) bar_ = 1;
    for (int i = 0; i < onPage_ && Disabled(pageTop_ + bar_ - 1); ++i)
      bar_ = bar_ % onPage_ + 1;
  }

  // A letter typed: with hotJump the caller moves the bar; with hotChoose
  // the item with that hot letter is chosen. True when the page ends.
  bool AnswerLetter() {
    if (s_.hotMode == hotJump) {
      tk_.KeyChar = Upper(tk_.KeyChar);
      return true;
    }
    if (tk_.KeyChar == 0) return false;
    auto found = std::find(hot_.begin(), hot_.end(), tk_.KeyChar);
    if (found == hot_.end()) found = std::find(hot_.begin(), hot_.end(), Upper(tk_.KeyChar));
    if (found == hot_.end()) return false;
    bar_ = static_cast<int>(found - hot_.begin()) + 1;
    DrawBar();
    tk_.Command = cmdEnter;
    return true;
  }

  // A click chooses the item under it, or outside the list the one under the bar.
  bool AnswerClick() {
    const int p = Hit(tk_.MouseRow, tk_.MouseCol);
    if (p != 0 && Disabled(pageTop_ + p - 1)) return false;
    if (p == 0 && Disabled(pageTop_ + bar_ - 1)) return false;
    if (p != 0) {
      bar_ = p;
      DrawBar();
    }
    tk_.Command = cmdEnter;
    return true;
  }

  // Up or Down: leaves the page at its edge when the list is paged.
  bool AnswerUpDown(CommandCode cmd) {
    const bool atEdge = cmd == cmdUp ? RowOf(bar_) == 1 : bar_ + perRow_ > onPage_;
    if (paged_ && atEdge) return true;
    if (Move(cmd)) return true;
    DrawBar();
    return false;
  }

  // One command on the page shown. True when the page ends.
  bool Answer(CommandCode cmd) {
    switch (cmd) {
    case cmdChar:
      return AnswerLetter();
    case cmdClick:
      return AnswerClick();
    case cmdLeft:
    case cmdRight:
      Move(cmd);
      DrawBar();
      return false;
    case cmdUp:
    case cmdDown:
      return AnswerUpDown(cmd);
    case cmdPgUp:
    case cmdPgDn:
      return paged_;
    case cmdHome:
    case cmdEnd:
      if (paged_) return true; // the page moves
      bar_ = EndItem(cmd);
      DrawBar();
      return false;
    case cmdEnter:
      return !Disabled(pageTop_ + bar_ - 1);
    case cmdExit:
      return true;
    default:
      return false;
    }
  }

  ToolkitState& tk_;
  const PickListSpec& s_;
  int& boxRow_;
  int& boxCol_;
  bool placed_ = false;
  int builtTop_ = -1;
  int height_ = 3;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> hot_;
  std::vector<std::vector<TextGlyph>> glyphs_; // the UTF-8 characters of each item row
  std::string bottom_;                         // the bottom title of the page built
};

// hotJump: the bar to the next item starting with the letter typed.
void JumpToLetter(const ToolkitState& tk, const PickListSpec& spec, Picker& p, int& sel) {
  const int count = spec.count;
  std::uint8_t letter = tk.KeyChar;
  // A character beyond ASCII typed into a list of names finds the names
  // that begin with it, as it was typed.
  const std::string typed = spec.utf8Items && tk.KeyText.size() > 1 ? tk.KeyText : std::string();
  auto starts = [&](int i) {
    return typed.empty() ? FirstLetter(p.Text(i)) == letter : p.Text(i).starts_with(typed);
  };
  if (sel + 1 <= count && !p.Disabled(sel + 1) && starts(sel + 1)) {
    ++sel;
  } else {
    for (int i = 1; i <= count; ++i) {
      if (!p.Disabled(i) && starts(i)) {
        sel = i;
        break;
      }
    }
  }
  if (sel < p.pageTop_ || sel > p.pageTop_ + p.onPage_ - 1) p.pageTop_ = sel;
  p.bar_ = sel - p.pageTop_ + 1;
}

} // namespace

void PickList(ToolkitState& tk, const PickListSpec& spec, int& boxRow, int& boxCol, int& pageTop, int& sel) {
  if (spec.count < 1) { // nothing to choose from
    tk.Command = cmdExit;
    sel = 0;
    return;
  }
  Picker p(tk, spec, boxRow, boxCol);
  const int count = spec.count;
  sel = sel < 0 ? 1 : sel % (count + 1);
  if (sel == 0) sel = 1;
  // The page that holds sel: in a paged list it starts at sel's row; a list
  // that fits one page always starts at its first item, so that no item above
  // the selection is hidden.
  if (pageTop == 0)
    p.pageTop_ = p.paged_ ? (sel - 1) / p.perRow_ * p.perRow_ + 1 : 1;
  else
    p.pageTop_ = pageTop;
  p.bar_ = sel - p.pageTop_ + 1;
  for (;;) {
    p.LimitPage();
    p.BuildPage();
    p.RunPage();
    sel = p.pageTop_ + p.bar_ - 1;
    pageTop = p.pageTop_;
    CommandCode cmd = tk.Command;
    if (spec.drawOnly || cmd == cmdEnter || cmd == cmdExit || (cmd < 64 && spec.exitCommands[cmd])) return;
    const int P = p.pageSize_, c = p.perRow_;
    switch (cmd) {
    case cmdHome:
    case cmdEnd: {
      sel = p.EndItem(cmd);
      // The last page ends with the last item.
      const int lastRowTop = (count - 1) / c * c + 1;
      p.pageTop_ = cmd == cmdHome ? 1 : std::max(1, lastRowTop - (p.rows_ - 1) * c);
      p.bar_ = sel - p.pageTop_ + 1;
      break;
    }
    case cmdChar:
      JumpToLetter(tk, spec, p, sel);
      break;
    case cmdDown:
      if (p.pageTop_ <= count - P) {
        p.pageTop_ += c;
        while (p.pageTop_ <= count - P && p.Disabled(p.pageTop_ + p.bar_ - 1))
          p.pageTop_ += c;
      }
      break;
    case cmdPgDn:
      if (p.paged_ && p.pageTop_ <= count - P) p.pageTop_ += P;
      break;
    case cmdUp:
      p.pageTop_ -= c;
      while (p.pageTop_ > 1 && p.Disabled(p.pageTop_ + p.bar_ - 1))
        p.pageTop_ -= c;
      break;
    case cmdPgUp:
      if (p.paged_) p.pageTop_ -= P;
      break;
    default:
      break;
    }
  }
}

namespace {

int LevelOf(const MenuTreeSpec& spec, int item) {
  std::string_view t = spec.items[static_cast<std::size_t>(item - 1)];
  int level = t.empty() ? 0 : static_cast<std::uint8_t>(t[0]);
  return std::min(level, kMaxLevels - 1);
}

struct Level {
  int depth = 0;
  std::vector<int> map; // list position -> item number
  ItemSet disabled;     // list positions
  int bar = 1;          // list position under the bar
  int boxRow = 0, boxCol = 0, pageTop = 0;
  int curRow = 1, curCol = 1;
};

// The list of a level: from its first item, every item of that level, up to
// the first item of a lower level.
Level Collect(const MenuTreeSpec& spec, int first, int depth, int sel) {
  Level level;
  level.depth = depth;
  const int count = static_cast<int>(spec.items.size());
  for (int i = first; i <= count; ++i) {
    int l = LevelOf(spec, i);
    if (l < depth) break;
    if (l != depth) continue;
    level.map.push_back(i);
    if (i <= 255 && spec.disabled[i]) level.disabled[level.map.size()] = true;
  }
  // The bar starts on sel, else on the item of this level before it (its
  // ancestor), else on the last item.
  int bar = 0;
  for (std::size_t p = 0; p < level.map.size(); ++p)
    if (level.map[p] <= sel) bar = static_cast<int>(p) + 1;
  level.bar = bar > 0 ? bar : static_cast<int>(level.map.size());
  return level;
}

// sel made an item number that can be chosen: 1 for a value out of range,
// else the first enabled item from it on.
int FirstEnabledFrom(const MenuTreeSpec& spec, int sel) {
  const int count = static_cast<int>(spec.items.size());
  auto disabled = [&](int item) { return item >= 1 && item <= 255 && spec.disabled[item]; };
  sel = sel < 0 ? 1 : sel % (count + 1);
  if (sel == 0) sel = 1;
  for (int i = 0; i < count && disabled(sel); ++i)
    sel = sel % count + 1;
  return sel;
}

// The levels from the top box down to the one that holds sel.
std::vector<Level> PathTo(const MenuTreeSpec& spec, int sel) {
  const int count = static_cast<int>(spec.items.size());
  std::vector<Level> levels;
  for (int first = 1, depth = 0;;) {
    Level level = Collect(spec, first, depth, sel);
    if (level.map.empty()) break;
    levels.push_back(std::move(level));
    const int item = levels.back().map[static_cast<std::size_t>(levels.back().bar - 1)];
    if (item == sel || depth == kMaxLevels - 1 || sel < item || item + 1 > count ||
        LevelOf(spec, item + 1) != depth + 1)
      break;
    first = item + 1;
    ++depth;
  }
  return levels;
}

// One call of MenuTree: the open levels and the screen they are composed on.
class MenuWalk {
public:
  MenuWalk(ToolkitState& tk, const MenuTreeSpec& spec, std::vector<Level> levels)
      : tk_(tk), spec_(spec), levels_(std::move(levels)) {}

  // Runs the menu from the deepest level open; returns the item under the
  // bar when it ends. Every level opened on the way places its bar by
  // `startSel`, the item the call started on.
  int Run(int startSel) {
    const int count = static_cast<int>(spec_.items.size());
    Reopen();
    for (;;) {
      Level& active = levels_.back();
      RunLevel(active, false);
      const int item = active.map[static_cast<std::size_t>(active.bar - 1)];
      const CommandCode cmd = tk_.Command;
      if (cmd == cmdEnter) {
        if (active.depth == kMaxLevels - 1) return item;
        Level child = item < count ? Collect(spec_, item + 1, active.depth + 1, startSel) : Level{};
        if (child.map.empty()) return item; // a leaf: chosen
        AnchorChild(child);
        levels_.push_back(std::move(child));
        continue;
      }
      if (cmd == cmdExit && levels_.size() > 1) {
        levels_.pop_back();
        Reopen();
        continue;
      }
      return item; // Esc in the top box, or an exit command
    }
  }

private:
  // The list of a level: the menu's own style, the top box's titles and
  // place, and the PgUp/PgDn indicator in a submenu.
  PickListSpec ListOf(const Level& level, bool drawOnly) const {
    PickListSpec list;
    static_cast<ListStyle&>(list) = spec_;
    list.items = spec_.items;
    list.count = static_cast<int>(level.map.size());
    list.levelled = true;
    list.map = level.map;
    list.disabled = level.disabled;
    if (level.depth == 0) {
      list.curRow = std::max(spec_.topRow, 1) - 1;
      list.curCol = spec_.leftCol;
      list.topTitle = spec_.topTitle;
      list.bottomTitle = spec_.bottomTitle;
    } else {
      list.curRow = level.curRow;
      list.curCol = level.curCol;
      if (spec_.bottomTitle == kPageIndicator) list.bottomTitle = kPageIndicator;
    }
    list.drawOnly = drawOnly;
    return list;
  }

  void RunLevel(Level& level, bool drawOnly) {
    const PickListSpec list = ListOf(level, drawOnly);
    PickList(tk_, list, level.boxRow, level.boxCol, level.pageTop, level.bar);
  }

  // A submenu opens on the line below the bar, 5 columns to its right.
  void AnchorChild(Level& child) const {
    child.curRow = tk_.device->CursorRow();
    const int col = tk_.device->CursorCol();
    child.curCol = col + 5 < kScreenCols ? col + 5 : col;
  }

  // The levels above the active one are composed off screen and shown in
  // one move, so that the boxes being rebuilt are never seen.
  void Reopen() {
    work_.fill(0);
    std::copy_n(spec_.background.begin(), std::min<std::size_t>(spec_.background.size(), work_.size()),
                work_.begin());
    tk_.ScreenTarget = work_;
    for (std::size_t d = 0; d + 1 < levels_.size(); ++d) {
      RunLevel(levels_[d], true);
      if (levels_[d + 1].boxRow == 0) AnchorChild(levels_[d + 1]);
    }
    tk_.ScreenTarget = tk_.device->Display().Bytes();
    MoveVideo(tk_, work_, tk_.ScreenTarget, kScreenBytes);
  }

  ToolkitState& tk_;
  const MenuTreeSpec& spec_;
  std::vector<Level> levels_;
  std::array<std::uint8_t, kScreenBytes> work_{};
};

} // namespace

void MenuTree(ToolkitState& tk, const MenuTreeSpec& spec, int& sel) {
  const std::uint16_t shape = tk.CursorShape;
  SetCursorShape(tk, kHiddenCursor);
  std::vector<Level> levels;
  if (!spec.items.empty()) {
    sel = FirstEnabledFrom(spec, sel);
    levels = PathTo(spec, sel);
  }
  if (levels.empty()) {
    tk.Command = cmdExit;
  } else {
    sel = MenuWalk(tk, spec, std::move(levels)).Run(sel);
  }
  SetCursorShape(tk, shape);
}

} // namespace toolkit
