// File selection on Linux directories: the name box, the picker with its
// masks, directories and limits, the checks of a source and of an output,
// and names that differ from what the dialog shows.
#include "screens/file_selection.h"

#include <filesystem>
#include <sys/stat.h>

#include "screens_fixture.h"
#include "test_dir.h"

using namespace screens;
using namespace toolkit;
using screens_testing::ScreensTest;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
namespace keys = platform::keys;

namespace {

class FileTest : public ScreensTest {
protected:
  FileTest() { cwd = ExpandPath(""); } // "/TMP/FOLIOFRAME-TEST-.../"

  // SelectFile on `name` with `keys`; returns the name it ends with.
  std::string Select(std::string name, std::string_view keys, bool check = true, bool mustExist = true) {
    Key(keys);
    FileChoice choice;
    try {
      choice = SelectFile(ui, name, {.extension = "ASC", .check = check, .mustExist = mustExist});
    } catch (...) {
      ADD_FAILURE() << "the keys ran out:\n" << Shown().Text();
      throw;
    }
    found = choice.exists;
    disk = choice.diskPath;
    return choice.name;
  }
  // The names the picker showed last, in order.
  std::vector<std::string> Listed() {
    const platform::ScreenImage* shown = FrameWith("To highlight file");
    std::vector<std::string> names;
    if (!shown) return names;
    for (int row = 7; row <= 25; ++row) { // the picker, below the name box
      std::string line = shown->Line(row);
      std::size_t bar = line.find("│");
      if (bar == std::string::npos || line.find("│", bar + 1) == std::string::npos) continue;
      std::string inside = line.substr(bar + 3, line.rfind("│") - bar - 3);
      for (std::size_t at = 0; at + 1 < inside.size(); at += 15) {
        std::string cell = inside.substr(at, 15);
        cell.erase(cell.find_last_not_of(' ') + 1);
        cell.erase(0, cell.find_first_not_of(' '));
        if (!cell.empty()) names.push_back(cell);
      }
    }
    return names;
  }

  ScratchDir dir;
  std::string cwd;
  std::string disk;
  bool found = false;
};

TEST_F(FileTest, ShortenAndExpandPaths) {
  EXPECT_EQ(ShortenPath("/A/B/C.ASC", 50), "/A/B/C.ASC");
  // The tail keeps 20 - 3 characters and starts at a separator.
  EXPECT_EQ(ShortenPath("/HOME/ANN/SCRIPTS/LONG/*.ASC", 20), ".../LONG/*.ASC");
  EXPECT_EQ(ShortenPath("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10), "...TUVWXYZ");
  const std::string here = cwd.substr(0, cwd.size() - 1);
  EXPECT_EQ(ExpandPath("a/../b/x.asc"), here + "/b/x.asc");
  EXPECT_EQ(ExpandPath("C:foo\\Bar"), here + "/foo/Bar");
  EXPECT_EQ(ExpandPath("c:\\x.asc"), "/x.asc");
  EXPECT_EQ(ExpandPath("/usr/../X"), "/X");
  EXPECT_EQ(ExpandPath("C:"), cwd);
}

TEST_F(FileTest, PlainNamesGetTheExtension) {
  WriteFile("SCRIPT.ASC", "x");
  WriteFile("script", "y");
  EXPECT_EQ(Select("", "\x19script\r"), "SCRIPT.ASC");
  EXPECT_TRUE(found);
  EXPECT_EQ(ReadFile(disk), "x");
  EXPECT_EQ(Select("", "\x19script.\r"), "script."); // a dot: no extension added
  EXPECT_EQ(ReadFile(disk), "y");
  // Without the check a missing name is taken as it is, the extension in
  // the case of the name.
  EXPECT_EQ(Select("", "\x19new\r", false, false), "new.asc");
  EXPECT_EQ(Select("", "\x19NEW\r", false, false), "NEW.ASC");
  EXPECT_FALSE(std::filesystem::exists("NEW.ASC"));
}

TEST_F(FileTest, MissingFilesAndDirectories) {
  EXPECT_EQ(Select("KEEP", "\x19missing\r\x1b"
                           "\x1b"),
            "KEEP");
  EXPECT_EQ(tk.Command, cmdExit);
  EXPECT_TRUE(Showed("File not found. Press ESC"));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{}); // the test file was deleted again
  Select("", "\x19nodir/x\r\x1b"
             "\x1b");
  EXPECT_TRUE(Showed("Path not found. Press ESC"));
  // A missing file is fine when it need not exist; its name comes back.
  EXPECT_EQ(Select("", "\x19new\r", true, false), "new.asc");
  EXPECT_FALSE(found);
  // Esc in the box: nothing changes.
  EXPECT_EQ(Select("OLD.ASC", "\x19zzz\x1b"), "OLD.ASC");
}

TEST_F(FileTest, TheMaskListsMatchingNamesAndDirectories) {
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory("notes.asc");
  WriteFile("b.asc", "b");
  WriteFile("a.ASC", "a");
  WriteFile("c.txt", "c");
  WriteFile(".hidden.asc", "h");
  Select("*.ASC", "\r\x1b"
                  "\x1b");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.ASC", "b.asc", "notes.asc\\"}));
  const platform::ScreenImage* shown = FrameWith("To highlight file");
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->Text().find(" " + cwd + "*.ASC "), std::string::npos);
  term.ClearFrames();
  Select("*.*", "\r\x1b"
                "\x1b");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..\\", "a.ASC", "b.asc", "c.txt", "notes.asc\\", "sub\\"}));
  // A letter moves the bar to the next name starting with it; Enter takes it.
  EXPECT_EQ(Select("*.*", "\rbb\r"), cwd + "b.asc");
  EXPECT_EQ(ReadFile(disk), "b");
}

TEST_F(FileTest, WalkingThroughDirectories) {
  std::filesystem::create_directories("Scripts/Old");
  WriteFile("Scripts/One.asc", "1");
  WriteFile("Scripts/Old/Two.asc", "2");
  // A directory typed opens the picker on it, with or without a separator.
  EXPECT_EQ(Select("", "\x19scripts\roo\r"), cwd + "Scripts/One.asc"); // the bar starts on "..\"
  EXPECT_EQ(ReadFile(disk), "1");
  EXPECT_EQ(Select("", "\x19scripts\\\roo\r"), cwd + "Scripts/One.asc");
  // Into Old and up again through "..\".
  EXPECT_EQ(Select("SCRIPTS\\*.*", "\ro\rt\r"), cwd + "Scripts/Old/Two.asc");
  EXPECT_EQ(ReadFile(disk), "2");
  EXPECT_EQ(Select("SCRIPTS/OLD/*.*", "\r.\roo\r"), cwd + "Scripts/One.asc");
  // "C:" is the current directory.
  term.ClearFrames();
  Select("", "\x19"
             "C:\r\x1b"
             "\x1b");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..\\", "Scripts\\"}));
  // Esc in the picker, or Enter on "No Files", goes back to the box.
  EXPECT_EQ(Select("*.XYZ", "\r\xff\r\x1b"), "*.XYZ");
  EXPECT_TRUE(Showed("No Files"));
}

TEST_F(FileTest, EveryNameIsListedPageByPage) {
  for (int i = 0; i < 200; ++i)
    WriteFile("F" + std::to_string(1000 + i) + ".ASC", "");
  // The first page: 36 names, sorted.
  Select("*.ASC", "\r\x1b"
                  "\x1b");
  std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names[0], "F1000.ASC");
  EXPECT_EQ(names[35], "F1035.ASC");
  // The last page ends with the 200th name, and a name beyond the 128th can be chosen.
  term.ClearFrames();
  const std::string pgDn(keys::pgDn);
  const std::string lastPage = pgDn + pgDn + pgDn + pgDn + pgDn;
  Select("*.ASC", "\r" + lastPage + "\x1b\x1b");
  names = Listed();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "F1199.ASC");
  EXPECT_FALSE(Showed("Too Many Files"));
  EXPECT_EQ(Select("*.ASC", "\r" + lastPage + "\r"), cwd + "F1180.ASC");
}

TEST_F(FileTest, NamesAsOnDisk) {
  // Names that differ only in case, and a name too long for the list.
  WriteFile("Show.asc", "mixed");
  WriteFile("SHOW.ASC", "upper");
  WriteFile("a-very-long-script-name.asc", "long");
  term.ClearFrames();
  EXPECT_EQ(Select("*.ASC", "\r\xff\r"), cwd + "a-very-long-script-name.asc");
  EXPECT_EQ(ReadFile(disk), "long");
  // Sorted by their capitals, capitals first where only the case differs.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a-very-long-~", "SHOW.ASC", "Show.asc"})) << Shown().Text();
  // Each opens its own file.
  const std::string right(keys::right);
  EXPECT_EQ(Select("*.ASC", "\r" + right + "\r"), cwd + "SHOW.ASC");
  EXPECT_EQ(ReadFile(disk), "upper");
  EXPECT_EQ(Select("*.ASC", "\r" + right + right + "\r"), cwd + "Show.asc");
  EXPECT_EQ(ReadFile(disk), "mixed");
  // A typed name: the exact one wins; a name that matches one file in
  // another case takes that file's name.
  struct Case {
    const char* typed;
    const char* name;
    const char* content;
  };
  for (const Case& c : {Case{"Show.asc", "Show.asc", "mixed"}, Case{"SHOW", "SHOW.ASC", "upper"},
                        Case{"A-VERY-LONG-SCRIPT-NAME", "a-very-long-script-name.asc", "long"}}) {
    EXPECT_EQ(Select("", "\x19" + std::string(c.typed) + "\r"), c.name) << c.typed;
    EXPECT_EQ(ReadFile(disk), c.content) << c.typed;
  }
}

// Names are bytes: a UTF-8 name is listed in the screen's characters, an
// undecodable one as its bytes, and both open; a typed accented name finds
// its UTF-8 file, and a new one is made in UTF-8.
TEST_F(FileTest, Utf8NamesAreShownAsText) {
  WriteFile("caf\xC3\xA9.asc", "utf8");
  WriteFile("old\x82.asc", "cp437");
  term.ClearFrames();
  EXPECT_EQ(Select("*.ASC", "\r\xff\r"), cwd + "caf\xC3\xA9.asc");
  EXPECT_EQ(ReadFile(disk), "utf8");
  // The picker shows "café.asc" and "oldé.asc" alike.
  const platform::ScreenImage* picker = FrameWith("To highlight file");
  ASSERT_NE(picker, nullptr);
  const std::string text = picker->Text();
  EXPECT_NE(text.find("caf\xC3\xA9.asc"), std::string::npos) << text;
  EXPECT_NE(text.find("old\xC3\xA9.asc"), std::string::npos) << text;
  EXPECT_EQ(Select("*.ASC", "\r" + std::string(keys::right) + "\r"), cwd + "old\x82.asc");
  EXPECT_EQ(ReadFile(disk), "cp437");
  EXPECT_EQ(Select("", "\x19"
                       "CAF\xC3\xA9\r"),
            "caf\xC3\xA9.asc");
  EXPECT_EQ(ReadFile(disk), "utf8");
  EXPECT_EQ(Select("",
                   "\x19"
                   "n\xC3\xA9w\r",
                   false, false),
            "n\xC3\xA9w.asc");
}

// A wide name takes two cells a character in the picker, and one too long
// for its column is cut between characters.
TEST_F(FileTest, WideNamesAreListedByCells) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.asc"; // two wide characters
  const std::string longer = "\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\xE6\x9C\xAC.asc";
  WriteFile(japanese, "ja");
  WriteFile(longer, "long");
  term.ClearFrames();
  EXPECT_EQ(Select("*.ASC", "\r\xff\r"), cwd + japanese);
  EXPECT_EQ(ReadFile(disk), "ja");
  const platform::ScreenImage* picker = FrameWith("To highlight file");
  ASSERT_NE(picker, nullptr);
  const std::string text = picker->Text();
  // Each name is followed by the blanks that fill its 15-cell column; the
  // long one shows twelve cells, six characters, then the cut mark.
  EXPECT_NE(text.find(japanese + std::string(7, ' ')), std::string::npos) << text;
  EXPECT_NE(text.find(longer.substr(0, 18) + "~  "), std::string::npos) << text;
}

TEST_F(FileTest, SourceFileIsOpenedAndRemembered) {
  WriteFile("nature.asc", "text\r\n");
  SelectedFiles files;
  platform::TextReader source;
  Key("\r\r");
  SelectSourceFile(ui, files, source, 1, "ASC", "Select full-width ASCII file for two-column output:");
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_TRUE(source.IsOpen());
  EXPECT_EQ(files.sourcePath, cwd + "nature.asc");
  EXPECT_EQ(files.lastSourcePath, files.sourcePath);
  EXPECT_EQ(files.sourceName, "nature.asc");
  const platform::ScreenImage* box = FrameWith("Filename or Directory Mask");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Line(1).substr(0, 51), "Select full-width ASCII file for two-column output:");
  EXPECT_EQ(Part(*box, 6, 1, 77), std::string(38, ' ') + "Press <ENTER> to select, <ESC> to exit.");
  EXPECT_EQ(box->Attr(6, 40), 2);
  EXPECT_NE(box->Line(4).find(cwd + "*.ASC"), std::string::npos);
}

TEST_F(FileTest, TheManualIsLookedForByItsName) {
  WriteFile("FOLIOFRM.DOC", "manual");
  SelectedFiles files;
  platform::TextReader source;
  Key("\r");
  SelectSourceFile(ui, files, source, 9, "DOC", "If drive and pathname are correct, press <ENTER>.");
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_EQ(files.sourceName, "FOLIOFRM.DOC");
  EXPECT_FALSE(Showed("To highlight file")); // opened at once
  const platform::ScreenImage* box = FrameWith("FOLIOFRM.DOC LOCATION");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->Line(6).find("Press <ESC> to return to main menu."), std::string::npos);
}

TEST_F(FileTest, OutputFileChecks) {
  WriteFile("nature.asc", "script");
  WriteFile("NATURE.TWO", "earlier");
  SelectedFiles files;
  files.sourcePath = files.lastSourcePath = cwd + "NATURE.ASC";
  files.sourceDiskPath = (dir.Path() / "nature.asc").string();
  files.sourceName = "NATURE.ASC";
  auto output = [&](std::string_view keys) {
    Key(keys);
    SelectOutputFile(ui, files, "TWO", "Two-column file to be created from NATURE.ASC:");
  };
  // The default: the source's name with the extension; N keeps the box.
  output("\r\xffn\x1b");
  EXPECT_EQ(tk.Command, cmdExit);
  EXPECT_TRUE(Showed("Overwrite " + cwd + "NATURE.TWO? (Y/N)?"));
  output("\ry");
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_EQ(files.outputPath, cwd + "NATURE.TWO");
  EXPECT_EQ(files.outputName, "NATURE.TWO");
  EXPECT_EQ(ReadFile("NATURE.TWO"), "earlier"); // written only by the output itself
  // The source itself, under any case of its name or through a link.
  std::filesystem::create_symlink("nature.asc", "link.two");
  output("\x19nature.asc\r\x1b"
         "\x19link\r\x1b"
         "\x1b");
  EXPECT_TRUE(Showed("You can't overwrite your source file! Press ESC"));
  EXPECT_EQ(ReadFile("nature.asc"), "script");
  // A file that may not be written.
  WriteFile("LOCKED.TWO", "locked");
  ::chmod("LOCKED.TWO", 0444);
  if (::access("LOCKED.TWO", W_OK) != 0) {
    output("\x19locked\ry\x1b\x1b");
    EXPECT_TRUE(Showed("File access denied."));
  }
  // A long path keeps the file's name in view.
  const std::string deep = "a-rather-long-directory-name/another-long-directory-name";
  std::filesystem::create_directories(deep);
  WriteFile(deep + "/OUT.TWO", "deep");
  output("\x19" + deep + "/out.two\r\xffn\x1b");
  EXPECT_TRUE(Showed("/OUT.TWO? (Y/N)?"));
  EXPECT_TRUE(Showed("Overwrite ..."));
  // A new name: nothing is left behind by the test of its name.
  output("\x19"
         "fresh\r");
  EXPECT_EQ(files.outputName, "fresh.two");
  EXPECT_FALSE(std::filesystem::exists("fresh.two"));
  // The default name keeps the source's case.
  files.lastSourcePath = cwd + "lower.asc";
  output("\r");
  EXPECT_EQ(files.outputPath, cwd + "lower.two");
}

TEST_F(FileTest, LongNamesAreNotCut) {
  const std::string name(120, 'n');
  // Typed: the box scrolls, the name keeps every character.
  EXPECT_EQ(Select("", "\x19" + name + "\r", false, false), name + ".asc");
  // Proposed from a long source name.
  SelectedFiles files;
  files.lastSourcePath = cwd + name + ".asc";
  Key("\r");
  SelectOutputFile(ui, files, "TWO", "Two-column file to be created from " + name + ".asc:");
  EXPECT_EQ(tk.Command, cmdEnter);
  EXPECT_EQ(files.outputPath, cwd + name + ".two");
  EXPECT_EQ(files.outputName, name + ".two");
}

} // namespace
