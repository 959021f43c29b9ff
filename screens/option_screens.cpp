#include "screens/option_screens.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "screens/field_editor.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"

namespace screens {

using namespace toolkit;

namespace {

// The kinds port, position and spacing share one branch in RunScreen and differ only in the word
// list that Cycle gives for them.
enum class Kind { destination, port, position, spacing, yesNo, number, exit };

// One item of an option screen and the setting it shows.
struct Item {
  Item(const char* l, Kind k) : label(l), kind(k) {}
  const char* label;
  Kind kind;
  // Only the pointer that belongs to the kind is set, and the others stay null. RunScreen picks
  // the pointer by kind and dereferences it without a test, so kind and pointer have to agree; the
  // helper functions below see to that. The settings pointed at must outlive the Item.
  std::string* word = nullptr; // cycles
  formatter::Destination* destination = nullptr;
  bool* flag = nullptr;  // yes/no
  int* number = nullptr; // numbers
  const char* prompt = "";
  int width = 3;
  int lower = 1, upper = 999;
  // Corrects a number after the box (also in the refresh pass) and gives its text.
  std::function<std::string(int&)> text;
};

Item Choice(const char* label, Kind kind, std::string& word) {
  Item item{label, kind};
  item.word = &word;
  return item;
}

Item PrintTo(const char* label, formatter::Destination& destination) {
  Item item{label, Kind::destination};
  item.destination = &destination;
  return item;
}

Item YesNo(const char* label, bool& flag) {
  Item item{label, Kind::yesNo};
  item.flag = &flag;
  return item;
}

// The bounds go only to the number box. In the refresh pass just `text` runs, so a starting value
// is adjusted then only as far as `text` itself does it.
Item Numeric(const char* label, int& number, const char* prompt, int width, int lower, int upper,
             std::function<std::string(int&)> text) {
  Item item{label, Kind::number};
  item.number = &number;
  item.prompt = prompt;
  item.width = width;
  item.lower = lower;
  item.upper = upper;
  item.text = std::move(text);
  return item;
}

Item Exit(const char* label) {
  return Item{label, Kind::exit};
}

struct ScreenLayout {
  int itemLength;    // level byte included
  int valuePosition; // in the visible text, from 1
  const char* bottomTitle;
  bool refreshShowsNo = false; // the yes/no items show "No " in the refresh pass
  // F2 turns this on and off (the timing margin), told on the help line.
  bool* f2Toggle = nullptr;
  // F3 edits the watermark of the PDF pages, F4 the older script the
  // revision marks compare with; told on the help line while set.
  std::string* watermark = nullptr;
  std::string* revisedFrom = nullptr;
};

constexpr const char* kOptionHelp = "To toggle among options, <SPACE> bar to item, then press <ENTER>.";

// The help line: the screen's own, or while one of the function keys'
// settings is on, what they do (the line has no room for both).
std::string HelpText(bool timingOn, const std::string& watermark, const std::string& revisedFrom) {
  if (watermark.empty() && revisedFrom.empty())
    return timingOn ? "Times in the margin: on. <F2> turns them off." : kOptionHelp;
  std::string text;
  if (timingOn) text += "<F2> Times: on  ";
  if (!watermark.empty()) text += "<F3> Watermark: " + watermark + "  ";
  if (!revisedFrom.empty()) text += "<F4> Revised from: " + revisedFrom;
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  // The help line's width after its indent.
  constexpr std::size_t kRoom = 71;
  if (text.size() > kRoom) text.resize(kRoom);
  return text;
}

void ShowHelpLine(ScreenContext& ui, const std::string& text) {
  ShowStatusLine(ui.tk, ui.boxRow + 3, Colour(ui.HelpAttr()) + std::string(9, ' ') + text);
}

void ShowHelpLine(ScreenContext& ui, const ScreenLayout& layout) {
  static const std::string none;
  ShowHelpLine(ui, HelpText(layout.f2Toggle != nullptr && *layout.f2Toggle,
                            layout.watermark ? *layout.watermark : none,
                            layout.revisedFrom ? *layout.revisedFrom : none));
}

// Whether the help line says more than the screen's own text.
bool HelpLineChanged(const ScreenLayout& layout) {
  return (layout.f2Toggle && *layout.f2Toggle) || (layout.watermark && !layout.watermark->empty()) ||
         (layout.revisedFrom && !layout.revisedFrom->empty());
}

// The destinations in the order Enter steps through them, with their words.
struct DestinationWord {
  formatter::Destination destination;
  const char* word;
};
// The first entry is also the fallback: both functions below use it for a destination that is not
// in the table.
constexpr DestinationWord kDestinations[] = {
    {formatter::Destination::printer, "Printer"},
    {formatter::Destination::screen, "Screen"},
    {formatter::Destination::disk, "Disk"},
    {formatter::Destination::pdf, "PDF"},
};

// Steps by table position and wraps at the end: pdf is at 3, and (3 + 1) % 4 gives 0, the printer.
formatter::Destination NextDestination(formatter::Destination destination) {
  constexpr std::size_t count = std::size(kDestinations);
  for (std::size_t i = 0; i < count; ++i)
    if (kDestinations[i].destination == destination) return kDestinations[(i + 1) % count].destination;
  return kDestinations[0].destination;
}

std::string DestinationText(formatter::Destination destination) {
  for (const DestinationWord& d : kDestinations)
    if (d.destination == destination) return d.word;
  return kDestinations[0].word;
}

// A further kind with words needs its own case here; without one it would step through the printer
// ports.
const std::vector<std::string>& Cycle(Kind kind) {
  static const std::vector<std::string> port = {"LPT1", "LPT2", "LPT3"};
  static const std::vector<std::string> position = {"Centered", "Left", "Right"};
  static const std::vector<std::string> spacing = {"Single", "Double", "Triple"};
  switch (kind) {
  case Kind::position:
    return position;
  case Kind::spacing:
    return spacing;
  default:
    return port;
  }
}

// The match is exact. "LPT2" gives "LPT3", "LPT3" wraps to "LPT1", and a word not in the list, an
// empty one included, gives the first word.
std::string NextWord(Kind kind, const std::string& word) {
  const auto& words = Cycle(kind);
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) return words[(i + 1) % words.size()];
  return words[0];
}

// The zero byte is built by count because a "\0" literal would be taken as an empty C string and
// add nothing.
std::string Level0(const std::string& label) {
  return std::string(1, '\0') + label;
}

// The item string with `value` written in at the screen's value position.
std::string WithValue(const ScreenLayout& layout, const char* label, const std::string& value) {
  // itemLength counts the level byte, so the visible text is one shorter. With the layout {51, 43}
  // it has 50 columns and the value starts at index 42, which leaves 8, just enough for
  // "Centered". A longer label or value is cut, so the string keeps its length whatever is written
  // in. Both layout numbers must be at least 1, since they are reduced by one and made unsigned.
  std::string visible(static_cast<std::size_t>(layout.itemLength - 1), ' ');
  const std::string l = label;
  visible.replace(0, std::min(l.size(), visible.size()), l.substr(0, visible.size()));
  const std::size_t at = static_cast<std::size_t>(layout.valuePosition - 1);
  if (at < visible.size()) {
    const std::string v = value.substr(0, visible.size() - at);
    visible.replace(at, v.size(), v);
  }
  return Level0(visible);
}

std::string Number(int n) {
  return std::to_string(n);
}

// The option menu drawn over `background`, the bar moved by the user.
void ChooseOption(ScreenContext& ui, OptionScreenState::Screen& screen, const ScreenLayout& layout,
                  const std::function<ItemSet()>& disabledItems, const OptionScreenCall& call,
                  const std::vector<std::uint8_t>& background) {
  MenuTreeSpec spec;
  spec.items = screen.items;
  spec.disabled = disabledItems();
  spec.frameAttr = ui.scheme.FrameColor;
  spec.textAttr = ui.scheme.NormalTextColor;
  spec.barAttr = ui.scheme.ReverseColor;
  spec.hotAttr = ui.scheme.HighlightColor;
  spec.disabledAttr = 0;
  spec.topRow = call.row;
  spec.leftCol = call.col;
  spec.exitCommands[cmdHelp] = true;
  if (layout.f2Toggle) spec.exitCommands[cmdBotmLn] = true;
  if (layout.watermark) spec.exitCommands[cmdInsOv] = true;
  if (layout.revisedFrom) spec.exitCommands[cmdDelWrd] = true;
  spec.topTitle = "To begin printing, press <F1>";
  spec.bottomTitle = layout.bottomTitle;
  spec.topTitleAttr = spec.bottomTitleAttr = ui.scheme.HighlightColor;
  spec.background = background;
  MenuTree(ui.tk, spec, screen.optionCursor);
}

// The help line after F2, F3 or F4 changed what it tells.
void RenewHelpLine(ScreenContext& ui, const ScreenLayout& layout, std::vector<std::uint8_t>& background) {
  ToolkitState& tk = ui.tk;
  ShowHelpLine(ui, layout);
  // The menu draws over what lay under it: the new help line with it.
  const auto row = static_cast<std::size_t>(ui.boxRow + 2) * 160;
  if (row + 160 <= background.size() && row + 160 <= tk.ScreenTarget.size())
    std::copy_n(tk.ScreenTarget.begin() + static_cast<std::ptrdiff_t>(row), 160,
                background.begin() + static_cast<std::ptrdiff_t>(row));
}

// F3 and F4: a text box for the watermark or the older script's name,
// emptied to have none. Esc leaves the value as it was.
void EditByKey(ScreenContext& ui, const OptionScreenCall& call, const char* prompt, std::string& value) {
  std::string edited = value;
  ReadText(ui, 60, 44, call.row + 2, call.col + 2, prompt, true, 1, edited, true);
  if (ui.tk.Command == cmdEnter) value = edited;
  ui.tk.Command = cmdNone;
}

// What the item chosen does: the user's pass steps or asks for its value,
// the refresh pass only shows it. The value to show (empty: none); `leave`
// is set by the user's Exit item.
std::string ActOnItem(ScreenContext& ui, Item& item, const ScreenLayout& layout, bool refresh,
                      bool& leaveToMenu, bool& leave) {
  std::string value;
  switch (item.kind) {
  case Kind::destination:
    if (!refresh) *item.destination = NextDestination(*item.destination);
    value = DestinationText(*item.destination);
    break;
  case Kind::port:
  case Kind::position:
  case Kind::spacing:
    if (!refresh) *item.word = NextWord(item.kind, *item.word);
    value = *item.word;
    break;
  case Kind::yesNo:
    if (!refresh) *item.flag = !*item.flag;
    value = (*item.flag && !(refresh && layout.refreshShowsNo)) ? "Yes" : "No ";
    break;
  case Kind::number:
    if (!refresh) ReadNumber(ui, item.width, item.prompt, 0, 0, true, item.lower, item.upper, *item.number);
    value = item.text(*item.number);
    break;
  case Kind::exit:
    leaveToMenu = !refresh;
    leave = !refresh;
    break;
  }
  return value;
}

bool RunScreen(ScreenContext& ui, OptionScreenState::Screen& screen, bool& leaveToMenu,
               const ScreenLayout& layout, std::vector<Item>& items,
               const std::function<ItemSet()>& disabledItems, const OptionScreenCall& call) {
  const bool refresh = call.pass == OptionPass::refresh;
  ToolkitState& tk = ui.tk;
  const int n = static_cast<int>(items.size());
  if (static_cast<int>(screen.items.size()) != n) {
    screen.items.clear();
    for (const Item& item : items)
      screen.items.push_back(Level0(item.label));
  }
  const WindowRecord savedWindow = tk.window;
  tk.window.WindowTextAttr = ui.scheme.NormalTextColor;
  tk.window.WindowHiliteAttr = ui.scheme.ActiveFieldColor;
  std::vector<std::uint8_t> background(tk.ScreenTarget.begin(), tk.ScreenTarget.end());

  bool optionsChosen = false;
  if (refresh) {
    screen.optionCursor = n + 1;
    tk.Command = cmdNone;
  }
  for (;;) {
    if (refresh)
      --screen.optionCursor;
    else
      ChooseOption(ui, screen, layout, disabledItems, call, background);
    // The times in the margin and the revision marks change the pages: a
    // screen file made without them is not shown again. The watermark is
    // drawn on PDF pages alone.
    if (!refresh && layout.f2Toggle && tk.Command == cmdBotmLn) {
      *layout.f2Toggle = !*layout.f2Toggle;
      optionsChosen = true;
      RenewHelpLine(ui, layout, background);
      continue;
    }
    if (!refresh && layout.watermark && tk.Command == cmdInsOv) {
      EditByKey(ui, call, "Watermark on the PDF pages", *layout.watermark);
      RenewHelpLine(ui, layout, background);
      continue;
    }
    if (!refresh && layout.revisedFrom && tk.Command == cmdDelWrd) {
      const std::string before = *layout.revisedFrom;
      EditByKey(ui, call, "Mark revisions from the script", *layout.revisedFrom);
      if (*layout.revisedFrom != before) optionsChosen = true;
      RenewHelpLine(ui, layout, background);
      continue;
    }
    if (tk.Command == cmdExit || screen.optionCursor <= 0 || tk.Command == cmdHelp) break;
    if (screen.optionCursor > n) continue;
    if (!refresh) optionsChosen = true;
    Item& item = items[static_cast<std::size_t>(screen.optionCursor - 1)];
    bool leave = false;
    const std::string value = ActOnItem(ui, item, layout, refresh, leaveToMenu, leave);
    if (!value.empty())
      screen.items[static_cast<std::size_t>(screen.optionCursor - 1)] = WithValue(layout, item.label, value);
    if (leave) break;
  }
  if (tk.Command == cmdExit) leaveToMenu = true;
  tk.window = savedWindow;
  return optionsChosen;
}

// "First" for 1, the number otherwise, after an empty field or a value below
// `first` became `first`.
std::function<std::string(int&)> StartText(int first) {
  // The limit is captured by value because the function returned outlives this call. With `first`
  // 5, a 3 becomes 5 and shows as "5"; "First" appears only for the number 1 itself.
  return [first](int& v) {
    if (v < first || v == kNullNumber) v = first;
    return v == 1 ? std::string("First") : Number(v);
  };
}

// "Last" for `last` and above (an empty field among them).
std::function<std::string(int&)> StopText(int last) {
  return [last](int& v) {
    // `last` should equal the upper bound given to Numeric, as 999 and 9999 do below, so that the
    // highest number the box takes reads "Last".
    if (v >= last) {
      v = last;
      return std::string("Last");
    }
    return Number(v);
  };
}

std::function<std::string(int&)> PlainText(int empty) {
  return [empty](int& v) {
    if (v == kNullNumber) v = empty;
    return Number(v);
  };
}

// The printer's own items, by number: copies go to the printer or into a PDF;
// the pause between pages and the port only to the printer.
ItemSet PrinterItemsDisabled(formatter::Destination to, int copies, int pause, int port) {
  // The numbers are positions in the screen's item list, counted from 1. When an item is added or
  // moved, the numbers passed by that screen must change with it. Disabling an item leaves its
  // setting untouched.
  ItemSet set;
  if (to != formatter::Destination::printer) set[pause] = set[port] = true;
  if (!formatter::PrinterForm(to)) set[copies] = true;
  return set;
}

} // namespace

void ShowOptionHelp(ScreenContext& ui, const std::string& sourcePath, int boxRow) {
  ShowStatusLine(ui.tk, 1, sourcePath);
  ShowStatusLine(ui.tk, boxRow + 3, Colour(ui.HelpAttr()) + std::string(9, ' ') + kOptionHelp);
}

bool RunTwoColumnOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         int firstPageNumber, const OptionScreenCall& call) {
  std::vector<Item> items = {
      PrintTo("A. Print to", output.printTo),
      Numeric("B. Start printing at page", output.startPage, "Start at page", 3, firstPageNumber, 999,
              StartText(firstPageNumber)),
      Numeric("C. Stop printing after page", output.stopPage, "Stop after page", 3, firstPageNumber, 999,
              StopText(999)),
      Numeric("D. Number of copies", output.copies, "Number of copies", 3, 1, 999, PlainText(1)),
      YesNo("E. Print pause between pages", output.pauseBetweenPages),
      Choice("F. Printer port", Kind::port, output.printerPort),
      Exit("   eXit to main menu - or press <ESC>"),
  };
  const ScreenLayout layout{40,
                            32,
                            "Options: Folioframe Two-Column Output",
                            false,
                            &output.timingMargin,
                            &output.watermark,
                            &output.revisedFrom};
  if (call.pass == OptionPass::user && HelpLineChanged(layout)) ShowHelpLine(ui, layout);
  auto disabled = [&] { return PrinterItemsDisabled(output.printTo, 4, 5, 6); };
  return RunScreen(ui, state.twoColumn, state.leaveToMenu, layout, items, disabled, call);
}

bool RunPrompterOptions(ScreenContext& ui, OptionScreenState& state, prompter::PrompterSettings& options,
                        int firstSceneOffset, const OptionScreenCall& call) {
  const int first = firstSceneOffset + 1;
  std::vector<Item> items = {
      PrintTo("A. Print to", options.printTo),
      Numeric("B. Start printing at scene", options.startScene, "Start at scene", 4, first, 9999,
              StartText(first)),
      Numeric("C. Stop printing after scene", options.stopScene, "Stop after scene", 4, first, 9999,
              StopText(9999)),
      Choice("D. Column position", Kind::position, options.columnPosition),
      Numeric("E. Column width (15-60 characters)", options.columnWidth, "Column width", 4, 15, 60,
              PlainText(24)),
      Choice("F. Line spacing", Kind::spacing, options.lineSpacing),
      YesNo("G. Print across perfs (skip page breaks)", options.acrossPerfs),
      Numeric("H. Number of copies", options.copies, "Number of copies", 3, 1, 999, PlainText(1)),
      YesNo("I. Print pause between pages", options.pauseBetweenPages),
      Choice("J. Printer port", Kind::port, options.printerPort),
      Exit("        eXit to main menu - or press <ESC>"),
  };
  const ScreenLayout layout{
      51, 43, "Options: Folioframe Prompter Output", false, nullptr, &options.watermark, &options.revisedFrom};
  if (call.pass == OptionPass::user && HelpLineChanged(layout)) ShowHelpLine(ui, layout);
  auto disabled = [&] {
    ItemSet set = PrinterItemsDisabled(options.printTo, 8, 9, 10);
    if (options.acrossPerfs) set[9] = true; // no page breaks to pause at
    return set;
  };
  return RunScreen(ui, state.prompter, state.leaveToMenu, layout, items, disabled, call);
}

bool RunSceneSortOptions(ScreenContext& ui, OptionScreenState& state, formatter::OutputSettings& output,
                         const OptionScreenCall& call) {
  std::vector<Item> items = {
      PrintTo("A. Print to", output.printTo),
      Numeric("B. Print n lines of each scene: n =", output.linesPerScene, "Lines", 4, 1, 9999,
              [](int& v) {
                // An empty box becomes 5 lines. "All" is only the text for 9999, the box's upper
                // bound; the setting itself stays 9999.
                if (v == kNullNumber) v = 5;
                return v == 9999 ? std::string("All") : Number(v);
              }),
      YesNo("C. Print scene groups on separate pages", output.separateGroupPages),
      Numeric("D. Start printing at sort list page", output.startPage, "Start at page", 3, 1, 999,
              StartText(1)),
      Numeric("E. Stop printing after sort list page", output.stopPage, "Stop after page", 3, 1, 999,
              StopText(999)),
      Numeric("F. Number of copies", output.sortCopies, "Number of copies", 3, 1, 999, PlainText(1)),
      YesNo("G. Print pause between pages", output.pauseBetweenPages),
      Choice("H. Printer port", Kind::port, output.printerPort),
      Exit("       eXit to main menu - or press <ESC>"),
  };
  const ScreenLayout layout{49, 42, "Options: Folioframe Scene Sort Output"};
  auto disabled = [&] { return PrinterItemsDisabled(output.printTo, 6, 7, 8); };
  return RunScreen(ui, state.sceneSort, state.leaveToMenu, layout, items, disabled, call);
}

bool RunPrintExistingOptions(ScreenContext& ui, OptionScreenState& state, const std::string& title,
                             formatter::OutputSettings& output, const OptionScreenCall& call) {
  std::vector<Item> items = {
      Numeric("Number of copies", output.copies, "Number of copies", 3, 1, 999, PlainText(1)),
      YesNo("Print pause between pages", output.pauseBetweenPages),
      Choice("pRinter port", Kind::port, output.printerPort),
      Exit("  eXit to main menu - or press <ESC>"),
  };
  // The layout only borrows the title's characters, which is enough because the caller's string
  // lives until this call returns. This is the one screen that sets refreshShowsNo.
  const ScreenLayout layout{38, 30, title.c_str(), true};
  // There is no destination to choose on this screen, so no item ever becomes disabled.
  auto disabled = [] { return ItemSet{}; };
  return RunScreen(ui, state.printExisting, state.leaveToMenu, layout, items, disabled, call);
}

} // namespace screens
