// The menu the toolkit is tried and measured with: items written as their
// level byte and text, in a box in the program's default menu colours (frame
// 5, text 7, bar 112, hot letters and titles 14) with the page indicator
// below. The demo program, the menu tests and the toolkit bench share it, so
// that the menu a test checks is the one the bench measures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/menu.h"

namespace demo {

inline std::string MenuItem(int level, std::string_view text) {
  return std::string(1, static_cast<char>(level)) + std::string(text);
}

// The demo program's own menu: ten items, the fourth opening three.
inline const std::vector<std::string>& DemoMenuItems() {
  static const std::vector<std::string> items = {
      MenuItem(0, "Verify box"),     MenuItem(0, "Notice box"),
      MenuItem(0, "Timed note"),     MenuItem(0, "Boxes and frames"),
      MenuItem(1, "Single frame"),   MenuItem(1, "Double frame"),
      MenuItem(1, "Custom frame"),   MenuItem(0, "List the current directory"),
      MenuItem(0, "Console window"), MenuItem(0, "eXit - or press <ESC>"),
  };
  return items;
}

// `items` and `background` must outlive the menu description returned.
inline toolkit::MenuTreeSpec MenuSpec(std::span<const std::string> items, int topRow, int leftCol,
                                      std::string_view title, std::span<const std::uint8_t> background) {
  toolkit::MenuTreeSpec spec;
  spec.items = items;
  spec.frameAttr = 5;
  spec.textAttr = 7;
  spec.barAttr = 112;
  spec.hotAttr = 14;
  spec.topTitleAttr = spec.bottomTitleAttr = 14;
  spec.topRow = topRow;
  spec.leftCol = leftCol;
  spec.topTitle = title;
  spec.bottomTitle = toolkit::kPageIndicator;
  spec.background = background;
  return spec;
}

} // namespace demo
