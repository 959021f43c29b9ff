/*
 * Turns a fatal error into one full-screen window of fixed text. ShowFatalErrorScreen picks the
 * screen from the error's code, and ConcernedLine words the file or device behind it. Each screen
 * then hands its text, a line count and its titles to ShowWindow, which draws them. The count and
 * the text belong together: each count is two more than the lines of text, which leaves a blank
 * line and then the last line for the file or device. Nothing is kept between calls, so a screen
 * can also be shown directly with a line of the caller's own.
 */
#include "screens/fatal_error_screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/system/printer_port.h"

#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

// A line that holds a single blank.
const std::string kEmpty = " ";

// The widest line a window of the screen holds.
constexpr std::size_t kWidestLine = 76;

// The window of a screen; the file or device concerned, when known, goes on
// its last line, which the texts leave empty.
void ShowWindow(toolkit::ToolkitState& tk, const ColourScheme& scheme, std::vector<std::string> lines,
                std::size_t records, std::string_view topTitle, std::string_view bottomTitle,
                std::string_view concerned) {
  // The window goes back to the full screen before the clear, since the error may strike while a
  // smaller one is in force.
  toolkit::Window(tk, 1, 1, platform::kScreenCols, platform::kScreenRows);
  toolkit::ClrScr(tk);
  // Pads the text with empty lines up to `records`, and would drop lines from the end if the text
  // were longer. `records` must be at least 1, because back() needs a line to write to.
  lines.resize(records);
  if (!concerned.empty()) lines.back() = concerned;
  toolkit::BoxSpec box;
  box.lines = lines;
  box.style = toolkit::frameDouble;
  box.customChar = ' ';
  box.frameAttr = scheme.FrameColor;
  box.textAttr = scheme.InfoTextColor;
  box.topTitle = topTitle;
  box.bottomTitle = bottomTitle;
  box.topTitleAttr = scheme.ReverseColor;
  box.bottomTitleAttr = scheme.ReverseColor;
  int row = 0, col = 0;
  toolkit::ShowBox(tk, box, true, 0, row, col);
}

// Pads with blanks on the left and never shortens: 5 in width 3 gives two blanks and "5", while
// 1234 in width 3 stays whole. A minus sign takes up one of the columns.
std::string RightAligned(long value, int width) {
  std::string text = std::to_string(value);
  return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

// The code, not the look of the path, decides between "Printer: " and "File: ". An empty path
// returns early, and ShowWindow then leaves its last line blank.
std::string ConcernedLine(const platform::FatalError& error) {
  if (error.path.empty()) return {};
  std::string line;
  if (error.code == platform::dosPrinterFailure) {
    // The port whose variable or standard device names this path.
    for (int n = 1; n <= 3 && line.empty(); ++n) {
      const std::string port = "LPT" + std::to_string(n);
      // The port is found by comparing paths. The loop ends once `line` is filled, so when LPT1
      // and LPT2 lead to the same path, LPT1 is named.
      if (platform::PrinterPortPath(port) != error.path) continue;
      const std::string variable = "FOLIOFRAME_" + port;
      const char* set = std::getenv(variable.c_str());
      // A variable that is set but empty counts as not set. The two wordings tell the user whether
      // the path came from the variable or was used without it.
      line = set != nullptr && *set != '\0'
                 ? "Printer: " + port + ", " + variable + "=" + error.path
                 : "Printer: " + port + ", " + error.path + " (" + variable + " not set)";
    }
    // No port leads to this path now, so the path is shown alone.
    if (line.empty()) line = "Printer: " + error.path;
  } else {
    // A work file is named from the current directory: the full path tells where.
    std::error_code failed;
    // The overload with an error code does not throw, which matters while a failure is already
    // being reported; if it fails, the path is shown as it was given. lexically_normal only tidies
    // "." and ".." in the text and does not look at the disk.
    const std::filesystem::path full = std::filesystem::absolute(error.path, failed);
    line = "File: " + (failed ? error.path : full.lexically_normal().string());
    // The system's own word for the cause, where the whole path leaves room
    // for it: a folder without permission is not a write-protected disk.
    const std::string cause =
        error.systemError != 0 ? std::string(" (") + std::strerror(error.systemError) + ")" : "";
    // The cause is added whole or not at all. " (Permission denied)" is 20 characters, so it fits
    // after a line of up to 56 and is left out after one of 57.
    if (line.size() + cause.size() <= kWidestLine) line += cause;
  }
  if (line.size() > kWidestLine) {
    // The end of a long path tells the most.
    const std::size_t label = line.find(' ') + 1;
    // Keeps the label up to its first blank, then "..." and the tail. For "File: " the label is 6,
    // so the last 67 characters stay: 6 + 3 + 67 = 76. For "Printer: " it is 9, and 64 stay.
    line = line.substr(0, label) + "..." + line.substr(line.size() - (kWidestLine - label - 3));
  }
  return line;
}

std::string ErrorCodeText(int code) {
  return RightAligned(code, 3);
}

// Segment 12 and offset 345 give "  12: 345", exactly nine characters. RightAligned lets a longer
// number through, so the cut is what keeps the width: 12345 and 678 give "12345: 67".
std::string ErrorAddressText(const platform::ErrorPlace& place) {
  return (RightAligned(place.segment, 4) + ":" + RightAligned(place.offset, 4)).substr(0, 9);
}

// 19 lines of text in a window of 21. Adding or removing a line means changing the count too, or
// the last line of text may be overwritten by `concerned`.
void ShowDiskFullScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme, std::string_view concerned) {
  ShowWindow(tk, scheme,
             {"Folioframe reports Runtime Error 101,  which means that you are out of disk",
              "space.  The program has stopped execution.", kEmpty,
              "         YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY.", kEmpty,
              "On your logged disk drive--the one you invoked Folioframe from--the program",
              "needs working space: about three times as much space as your original ASCII",
              "file, plus maybe 2 or 4K more.    If you are sorting, Folioframe needs from",
              "five to seven times as much disk space as your original ASCII file.", kEmpty,
              "If you are printing to a disk file,  the Folioframe-created two-column file",
              "requires approximately twice as much space as your original ASCII file.", kEmpty,
              "To give Folioframe maximum working space,  start the program from a disk in",
              "Drive A, then replace that disk with a blank, formatted disk.    Direct any",
              "disk file output to a blank floppy in Drive B.", kEmpty,
              "For more information, read \"Disk Space\" and \"If the Program Crashes\" in the",
              "program documentation."},
             21, "To print this screen, turn printer on and press Shift-PrtSc",
             "Press any key twice to return to your system.", concerned);
}

void ShowWriteProtectScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                            std::string_view concerned) {
  // 17 lines of text, 19 in the window. The top title is empty here, as the closing instructions
  // are in the text and the bottom title holds the printing hint.
  ShowWindow(tk, scheme,
             {"Folioframe reports Runtime Error 150, which means you are",
              "running the program from a disk with a write protect tab.", kEmpty,
              " YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY.", kEmpty,
              "Folioframe needs to create--and write to--its working files",
              "on the logged disk drive.  [Read \"Disk Space\" on page 5 of", "the documentation.] ", kEmpty,
              "Remove your Folioframe disk and peel off the write protect",
              "tab.  Reinsert the Folioframe disk, with write protect tab",
              "removed, then press any key twice to return to your system",
              "prompt, from which you can restart the program.", kEmpty,
              "IF YOU HAVE NOT YET MADE A WORK DISK COPY OF THE FOLIOFRAME",
              "DISK, DO SO NOW; THEN STORE THE ORIGINAL DISK IN A COOL, ", "DRY PLACE."},
             19, "", "To print this screen, turn printer on, press Shift-PrtSc", concerned);
}

void ShowPrinterFailScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                           std::string_view concerned) {
  // 18 lines of text, 20 in the window.
  ShowWindow(tk, scheme,
             {"Folioframe reports Runtime Error 160, which means it is ", "trying to print but cannot.",
              kEmpty, " YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY.", kEmpty,
              "Make sure your printer is connected and on.  If you have a",
              "printer switch, make sure it's set correctly.", kEmpty,
              "Folioframe automatically sends printer output to the first",
              "parallel printer port - LPT1.  To send output to LPT2 or ",
              "LPT3. Use the Printer port option on the output menus.", kEmpty,
              "If you have a serial printer, read Appendix A, Printing to",
              "a 9600 Baud Serial Printer, in the registered users", "manual.", kEmpty,
              "Press any key twice to return to your system prompt, from",
              "which you can restart the program."},
             20, "", "To print this screen, turn printer on, press Shift-PrtSc", concerned);
}

// Takes the whole error instead of a ready line, because the code and address go into the text as
// well.
void ShowGeneralErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                            const platform::FatalError& error) {
  // Both labels are ten characters long, so after 43 blanks the two values start in the same
  // column. The longer line is 43 + 10 + 9 = 62 characters, within the 76 a window holds.
  const std::string indent(43, ' ');
  ShowWindow(tk, scheme,
             {"For some unknown reason, Folioframe has stopped execution.", kEmpty,
              "       YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY.", kEmpty,
              "Please jot down the following information:", indent + "CODE    = " + ErrorCodeText(error.code),
              indent + "ADDRESS = " + ErrorAddressText(error.place),
              "and send it to:", "        the people you got Folioframe from (your distribution, or the",
              "        keepers of its sources), as README.md's \"Reporting problems\" says,",
              "        with the title \"Runtime error\" and the lines above.", kEmpty,
              "Please include copies of all your original files and output.  I'll try to",
              "figure out what went wrong and tell you.  If there's a bug in Folioframe,",
              "I'll fix it and send you a corrected copy of the program."},
             17, "To print this screen, turn printer on and press Shift-PrtSc",
             "Press any key twice to return to your system.", ConcernedLine(error));
}

void ShowFatalErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                          const platform::FatalError& error) {
  // Held in a local because the screens take only a view of it; it outlives each call below.
  const std::string concerned = ConcernedLine(error);
  switch (error.code) {
  case platform::dosDiskFull:
    ShowDiskFullScreen(tk, scheme, concerned);
    break;
  case platform::dosWriteProtected:
    ShowWriteProtectScreen(tk, scheme, concerned);
    break;
  case platform::dosPrinterFailure:
    ShowPrinterFailScreen(tk, scheme, concerned);
    break;
  // Any code without a screen of its own lands here, and its number is then shown to the user.
  // ShowGeneralErrorScreen builds the line about the file itself, so `concerned` is not passed.
  default:
    ShowGeneralErrorScreen(tk, scheme, error);
    break;
  }
}

} // namespace screens
