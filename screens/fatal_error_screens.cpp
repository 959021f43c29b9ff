#include "screens/fatal_error_screens.h"

#include <cstdio>

#include "toolkit/console.h"
#include "toolkit/screen.h"

namespace screens {

namespace {

// A line that holds a single blank.
const std::string kEmpty = " ";

void ShowWindow(toolkit::ToolkitState& tk, const ColourScheme& scheme, std::vector<std::string> lines,
                std::size_t records, std::string_view topTitle, std::string_view bottomTitle) {
  toolkit::Window(tk, 1, 1, 80, 25);
  toolkit::ClrScr(tk);
  lines.resize(records);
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

std::string RightAligned(long value, int width) {
  std::string text = std::to_string(value);
  return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

std::string ErrorCodeText(int code) {
  return RightAligned(code, 3);
}

std::string ErrorAddressText(const platform::ErrorPlace& place) {
  return (RightAligned(place.segment, 4) + ":" + RightAligned(place.offset, 4)).substr(0, 9);
}

void ShowDiskFullScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme) {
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
             "Press any key twice to return to your system.");
}

void ShowWriteProtectScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme) {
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
             19, "", "To print this screen, turn printer on, press Shift-PrtSc");
}

void ShowPrinterFailScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme) {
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
             20, "", "To print this screen, turn printer on, press Shift-PrtSc");
}

void ShowGeneralErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                            const platform::FatalError& error) {
  const std::string indent(43, ' ');
  ShowWindow(tk, scheme,
             {"For some unknown reason, Folioframe has stopped execution.", kEmpty,
              "       YOUR ORIGINAL ASCII FILE HAS NOT BEEN DAMAGED IN ANY WAY.", kEmpty,
              "Please jot down the following information:", indent + "CODE    = " + ErrorCodeText(error.code),
              indent + "ADDRESS = " + ErrorAddressText(error.place),
              "and send it to:", "        the Folioframe project, by a report on its issue tracker",
              "        (the address is in README.md, beside the program's sources)",
              "        with the title \"Runtime error\" and the lines above.", kEmpty,
              "Please include copies of all your original files and output.  I'll try to",
              "figure out what went wrong and tell you.  If there's a bug in Folioframe,",
              "I'll fix it and send you a corrected copy of the program."},
             17, "To print this screen, turn printer on and press Shift-PrtSc",
             "Press any key twice to return to your system.");
}

void ShowFatalErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                          const platform::FatalError& error) {
  switch (error.code) {
  case platform::dosDiskFull:
    ShowDiskFullScreen(tk, scheme);
    break;
  case platform::dosWriteProtected:
    ShowWriteProtectScreen(tk, scheme);
    break;
  case platform::dosPrinterFailure:
    ShowPrinterFailScreen(tk, scheme);
    break;
  default:
    ShowGeneralErrorScreen(tk, scheme, error);
    break;
  }
}

} // namespace screens
