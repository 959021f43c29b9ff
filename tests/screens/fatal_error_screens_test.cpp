/*
 * Checks the full-screen messages for a fatal error by drawing them on the fixture's screen and
 * reading the characters back. The error code selects the wording, and the path and system error,
 * where set, add one line about the file or printer concerned. The pieces of text are also checked
 * on their own, so that a failure shows whether the wording or the drawing is at fault.
 */
#include "screens/fatal_error_screens.h"

#include <cerrno>

#include "toolkit/toolkit_fixture.h"

namespace {

// Leaves path and systemError at their defaults; a test that needs them sets them afterwards.
platform::FatalError Error(int code, platform::ErrorPlace place) {
  platform::FatalError error;
  error.code = code;
  error.place = place;
  return error;
}

class FatalScreens : public toolkit_testing::ToolkitTest {
protected:
  screens::ColourScheme scheme;
  // The screen's lines that hold text, each stripped of the frame and blanks
  // at its ends.
  std::vector<std::string> TextLines() {
    // Characters from 128 up, such as those of the frame, become '|' so that one trim removes
    // frame and blanks together. Rows with nothing else are left out, so the last entry is the
    // lowest row with text and not row 25.
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) {
      std::string text;
      for (int col = 1; col <= 80; ++col) {
        std::uint8_t c = Shown().Char(row, col);
        text.push_back(c < 128 ? static_cast<char>(c) : '|');
      }
      std::size_t a = text.find_first_not_of(" |");
      std::size_t b = text.find_last_not_of(" |");
      if (a != std::string::npos) lines.push_back(text.substr(a, b - a + 1));
    }
    return lines;
  }
};

TEST_F(FatalScreens, GeneralScreenNamesCodeAndAddress) {
  EXPECT_EQ(screens::ErrorCodeText(2), "  2");
  EXPECT_EQ(screens::ErrorAddressText({12, 345}), "  12: 345");
  // The text holds nine characters, as "  12: 345" does. A six-digit first number takes the room,
  // and the second one is cut off.
  EXPECT_EQ(screens::ErrorAddressText({123456, 1}), "123456:  ");
  screens::ShowGeneralErrorScreen(tk, scheme, Error(2, {12, 345}));
  auto lines = TextLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CODE    =   2"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ADDRESS =   12: 345"), lines.end());
  EXPECT_EQ(Attr(12, 40), scheme.InfoTextColor);
}

TEST_F(FatalScreens, EachCodeHasItsScreen) {
  struct {
    int code;
    std::string first;
    std::string bottom;
  } cases[] = {
      {101, "Folioframe reports Runtime Error 101,  which means that you are out of disk",
       "Press any key twice to return to your system."},
      {150, "Folioframe reports Runtime Error 150, which means you are",
       "To print this screen, turn printer on, press Shift-PrtSc"},
      {160, "Folioframe reports Runtime Error 160, which means it is",
       "To print this screen, turn printer on, press Shift-PrtSc"},
      {5, "For some unknown reason, Folioframe has stopped execution.",
       "Press any key twice to return to your system."},
  };
  for (const auto& c : cases) {
    screens::ShowFatalErrorScreen(tk, scheme, Error(c.code, {1, 1}));
    auto lines = TextLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.first), lines.end()) << c.code;
    EXPECT_NE(lines.back().find(c.bottom), std::string::npos) << c.code << ": " << lines.back();
    // Looks for the corner anywhere on the screen, because the windows need not start at the same
    // place.
    bool doubleFrame = false; // its top-left corner
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        doubleFrame = doubleFrame || Shown().Char(row, col) == 0xC9;
    EXPECT_TRUE(doubleFrame) << c.code;
  }
}

TEST_F(FatalScreens, TheFileOrPrinterConcernedHasALineOfItsOwn) {
  ::setenv("FOLIOFRAME_LPT2", "/dev/usb/lp1", 1);
  ::unsetenv("FOLIOFRAME_LPT1");
  // 101 characters long. A concerned line has at most 76, and "File: ..." takes 9, so the last 67
  // characters of the path are kept and the file name stays readable. The system's word for the
  // cause is then left out.
  const std::string longPath = "/home/ann/" + std::string(80, 'd') + "/NATURE.TWO";
  struct {
    int code;
    std::string path;
    std::string line;
    int systemError = 0;
  } cases[] = {
      {101, "/home/ann/NATURE.TWO", "File: /home/ann/NATURE.TWO"},
      {150, "/mnt/ro/!C1A2345.lft", "File: /mnt/ro/!C1A2345.lft"},
      // The system's word for the cause, where it fits beside the whole path.
      {150, "/home/ann/!C1A2345.lft", "File: /home/ann/!C1A2345.lft (Permission denied)", EACCES},
      {150, "/mnt/ro/!C1A2345.lft", "File: /mnt/ro/!C1A2345.lft (Read-only file system)", EROFS},
      {101, longPath, "File: ..." + longPath.substr(longPath.size() - 67), ENOSPC},
      {160, "/dev/usb/lp1", "Printer: LPT2, FOLIOFRAME_LPT2=/dev/usb/lp1"},
      {160, "/dev/lp0", "Printer: LPT1, /dev/lp0 (FOLIOFRAME_LPT1 not set)"},
      {5, longPath, "File: ..." + longPath.substr(longPath.size() - 67)},
  };
  for (const auto& c : cases) {
    platform::FatalError error = Error(c.code, {1, 1});
    error.path = c.path;
    error.systemError = c.systemError;
    EXPECT_EQ(screens::ConcernedLine(error), c.line);
    EXPECT_LE(screens::ConcernedLine(error).size(), 76u);
    screens::ShowFatalErrorScreen(tk, scheme, error);
    auto lines = TextLines();
    // The last line of the window, above its bottom frame line.
    ASSERT_GE(lines.size(), 2u);
    // Next to last, because the bottom frame line carries the key instructions and so counts as a
    // text line too.
    EXPECT_EQ(lines[lines.size() - 2], c.line) << c.code;
  }
  ::unsetenv("FOLIOFRAME_LPT2");
  // Without a path there is nothing to name, and the line is empty.
  EXPECT_EQ(screens::ConcernedLine(Error(101, {1, 1})), "");
}

} // namespace
