// Menus and lists: PickList shows one list of items in a framed box, in one
// or more columns and in pages, and lets the user move a highlight bar and
// choose; MenuTree builds a menu hierarchy on it, with submenus opening below
// the bar and Esc going back one level.
//
// Item texts are coloured strings. An item's hot letter is its first capital
// letter (its first character when it has none). In MenuTree tables the
// first byte of each text is the item's level, 0 to 9, and the shown text
// starts at the second byte; the sub-items of an item directly follow it,
// one level higher.
//
// Both read keys only through ReadCommand and draw only through the cell
// operations of the screen unit. They keep nothing between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/toolkit_state.h"

namespace toolkit {

inline constexpr std::string_view kPageIndicator = "PUD"; // bottom title replaced by "PgUp", "PgDn" or both

// What a typed letter does in a list.
enum HotMode : std::uint8_t {
  hotChoose = 1, // an item's hot letter chooses the item
  hotJump = 5,   // a letter moves the bar to the next item starting with it
};

// How a list looks and which keys end it: the same for a PickList and for
// every box of a MenuTree.
struct ListStyle {
  int rows = 0; // item rows a page; 0: up to 22
  int cols = 1; // items a row
  int minCellWidth = 0;
  HotMode hotMode = hotChoose;
  FrameStyle frameStyle = frameSingle;
  std::uint8_t customChar = ' ';
  std::uint8_t frameAttr = 0x07, textAttr = 0x07, barAttr = 0x70, hotAttr = 0x0E, disabledAttr = 0x00;
  std::uint8_t topTitleAttr = 0x07, bottomTitleAttr = 0x07;
  CommandSet exitCommands;
  // Where set, F1 and "?" open help over the list, which goes on as it was
  // when the help returns.
  std::function<void()> help;
};

struct PickListSpec : ListStyle {
  std::span<const std::string> items;
  int count = 0; // number of items in the list
  // Called from MenuTree: texts start at their second byte, position p shows item map[p - 1].
  bool levelled = false;
  std::span<const int> map;
  ItemSet disabled; // list positions that cannot be chosen
  bool centred = false;
  int curRow = 1, curCol = 1, gap = 0; // where to place the box when it is not centred
  std::string_view topTitle, bottomTitle;
  bool drawOnly = false;  // draw the box with the bar and return at once
  bool utf8Items = false; // an item that is UTF-8 as a whole (a name) shows its characters
  // A paged list marks its frame where more items follow: "▲" on the top
  // frame when pages come before, "▼" on the bottom one when pages follow.
  bool moreMarks = false;
  // Called with the item under the bar whenever the bar is drawn.
  std::function<void(int item)> onBar;
};

// Home and End move the bar to the first and the last item of the list.
// Returns when the choice ends; Command tells how (cmdEnter, cmdExit or one of
// exitCommands) and `sel` holds the item under the bar. boxRow 0 on entry asks
// for the box to be placed; pageTop 0 for the page that holds `sel`. Both
// return what was used.
void PickList(ToolkitState& tk, const PickListSpec& spec, int& boxRow, int& boxCol, int& pageTop, int& sel);

struct MenuTreeSpec : ListStyle {
  std::span<const std::string> items;
  ItemSet disabled; // item numbers
  int topRow = 1, leftCol = 1;
  std::string_view topTitle, bottomTitle;
  std::span<const std::uint8_t> background; // the 4000-byte screen the menus are drawn over
};

// Returns when a leaf item is chosen (cmdEnter), Esc is pressed in the top box
// (cmdExit) or an exit command ends it; `sel` is the item number under the bar.
void MenuTree(ToolkitState& tk, const MenuTreeSpec& spec, int& sel);

} // namespace toolkit
