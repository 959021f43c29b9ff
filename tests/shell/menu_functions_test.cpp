// The functions of the main menu beyond the two-column output, on the
// headless terminal: the prompter, the scene sort, and the printing of
// existing files and of the manual, each compared byte for byte with the
// batch mode's output for the same options; the questions and notices with
// their texts, repeated Screen output, abandon, and what is left afterwards.
#include <algorithm>
#include <filesystem>

#include "formatter/work_files.h"
#include "shell/manual_location.h"
#include "shell/output_steps.h"
#include "shell/program_fixture.h"

using namespace program_testing;

namespace {

const std::string kEsc = "\x1b";

class MenuFunctionsTest : public ProgramTest {
protected:
  // One output of the menu's `item` from `source`: the option keys
  // `options`, F1, and the answer to what follows (the printer is ready, or
  // the disk file proposed), then no other output. Returns the bytes written
  // to `file` and removes it; the program has ended with no work file left.
  std::string OutputOf(const std::string& item, const std::string& source, const std::string& options,
                       const std::string& file) {
    Choose(item, source);
    Key(options + kF1);
    Key(file == "lpt1.out" ? "y" : "\r");
    Key("n");
    Key(kEsc);
    EXPECT_TRUE(Run());
    std::string bytes = ReadFile(file);
    std::filesystem::remove(file);
    EXPECT_FALSE(WorkFilesLeft());
    return bytes;
  }
  // Row `row` of the last frame showing `text` holds it from column `col`.
  void ExpectAt(const std::string& text, int row, int col) {
    const platform::ScreenImage* frame = FrameWith(text);
    ASSERT_NE(frame, nullptr) << text;
    EXPECT_EQ(Part(*frame, row, col, static_cast<int>(text.size())), text);
  }
};

TEST_F(MenuFunctionsTest, PrompterOutputsEqualTheBatchMode) {
  struct {
    std::string options; // keys on the option screen, up to F1
    std::string args;    // the batch mode's
    std::string file;
  } cases[] = {
      {"aa", "", "NATURE.PRM"},
      {"aad" + std::string("e32\r") + "f", " --position left --width 32 --spacing triple", "NATURE.PRM"},
      {"aaddg", " --position right --across-perfs no", "NATURE.PRM"},
      {"", " --printer", "lpt1.out"},
      {"h2\r", " --printer --copies 2", "lpt1.out"},
      {"b2\rc2\r", " --printer --start-scene 2 --stop-scene 2", "lpt1.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(OutputOf("p", "nature", c.options, c.file), Batch("--prompter NATURE.ASC" + c.args));
  }
  EXPECT_TRUE(Showed("Prompter file to be created from NATURE.ASC:"));
  ExpectAt("Do another prompter output from NATURE.ASC? (Y/N)?", 15, 19);
  ExpectAt("Is your printer loaded and turned on? (Y/N)?", 15, 25);
}

TEST_F(MenuFunctionsTest, PrompterAnotherOutputOfTheSameSource) {
  // A disk file, then the printer with other options: the header pass of the
  // first output serves the second.
  Choose("p", "training");
  Key("aa" + kF1);
  Key("\r");
  Key("y");
  Key("aad" + kF1); // Printer (past PDF), on the left
  Key("y");
  Key("n");
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("TRAINING.PRM"), Batch("--prompter TRAINING.ASC"));
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--prompter TRAINING.ASC --printer --position left"));
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(MenuFunctionsTest, PrompterScreenOutputIsShownAgainWhileNoOptionChanged) {
  Choose("p", "training");
  Key("a" + kF1);
  Key(kEsc); // the viewer
  Key("y");
  Key(kF1); // nothing changed: the same screen file
  EXPECT_FALSE(Run());
  const std::uint64_t counted = program->State().output.progressCount;
  EXPECT_TRUE(Showed("To eXit press X or <ESC>."));
  // The first line of the screen file is the disk file's first line.
  const std::string disk = Batch("--prompter TRAINING.ASC");
  std::string first = disk.substr(0, disk.find("\r\n"));
  first.resize(78, ' ');
  EXPECT_EQ(Part(Shown(), 2, 2, 78), first);

  // An option acted on: the script is read again.
  term.ClearFrames();
  Choose("p", "training");
  Key("a" + kF1);
  Key(kEsc);
  Key("y");
  Key("e30\r" + kF1);
  EXPECT_FALSE(Run());
  EXPECT_NE(program->State().output.progressCount, counted);
}

TEST_F(MenuFunctionsTest, ThePrompterViewerGoesLiveAndComesBack) {
  Choose("p", "training");
  Key("a" + kF1); // to the screen
  Key(std::string(keys::pgDn));
  Key("l");
  Key(std::string(keys::pgDn)); // the live prompter's next scene
  Key("q");                     // paused: it leaves at once
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Showed("L: go live."));
  const platform::ScreenImage* live = FrameWith("PAUSED");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->Line(9).substr(0, 3), "\u25BA");
  // Back in the viewer, on the page it showed before.
  const auto& frames = term.Frames();
  std::size_t wentLive = 0;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].screen.Text().find("PAUSED") != std::string::npos && wentLive == 0) wentLive = i;
  ASSERT_GT(wentLive, 0u);
  EXPECT_EQ(frames[wentLive - 1].screen.Text(), Shown().Text());
}

TEST_F(MenuFunctionsTest, PrompterProblemsAndAbandon) {
  // The stop scene before the start scene: the bell and the notice, and
  // back to the option screen.
  Choose("p", "nature");
  Key("b3\rc2\r" + kF1);
  Key(kEsc); // the notice
  Key(kEsc);
  Key(kEsc);
  EXPECT_TRUE(Run());
  ExpectAt("You're set to STOP printing before you START! Press ESC", 15, 19);
  EXPECT_EQ(term.Bells(), 1);

  // A start scene the script never reaches: the notice in the batch mode's
  // words, no viewer, the start scene is "First" again, and no screen file
  // is left.
  term.ClearFrames();
  Choose("p", "nature");
  Key("b9\ra" + kF1);
  Key(kEsc); // the notice
  Key("y");
  Key(kEsc);
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("The script ends before the start scene: nothing was printed."));
  EXPECT_FALSE(Showed("To eXit press X or <ESC>."));
  const platform::ScreenImage* again = FrameWith("B. Start printing at scene");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->Text().find("B. Start printing at scene                First"), std::string::npos);
  EXPECT_FALSE(WorkFilesLeft());

  // A page too short for its lines, not across perfs: the warning, a key,
  // and the prompter ends without a file.
  WriteFile("SHORT.ASC", ".PL 20\r\n.NL 18\r\n.A text\r\n");
  term.ClearFrames();
  Choose("p", "short");
  Key("gaa" + kF1);
  Key("\r");
  Key(" ");
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("You're currently set for 18 lines per page"));
  EXPECT_FALSE(std::filesystem::exists("SHORT.PRM"));
  EXPECT_TRUE(Showed("Main Menu"));

  // A key while printing, answered Y: what was sent, a carriage return and
  // a form feed, then the question.
  term.ClearFrames();
  Choose("p", "training");
  Key("h3\r" + kF1);
  Key("yq");
  Key("y");
  Key("n");
  Key(kEsc);
  EXPECT_TRUE(Run());
  const std::string abandoned = ReadFile("lpt1.out");
  EXPECT_LT(abandoned.size(), Batch("--prompter TRAINING.ASC --printer --copies 3").size());
  EXPECT_EQ(abandoned.substr(abandoned.size() - 2), "\r\f");
  ExpectAt("Abandon printing? (Y/N)?", 22, 30);
  const platform::ScreenImage* asked = FrameWith("Abandon printing?");
  EXPECT_NE(asked->Text().find("Folioframe is now processing TRAINING.ASC"), std::string::npos);
  EXPECT_TRUE(Showed("Do another prompter output from TRAINING.ASC?"));
}

TEST_F(MenuFunctionsTest, SceneSortOutputsEqualTheBatchMode) {
  struct {
    std::string options;
    std::string args;
    std::string file;
  } cases[] = {
      {"aa", "", "TRAINING.SRT"},
      {"aab3\rc", " --lines 3 --group-pages yes", "TRAINING.SRT"},
      {"", " --printer", "lpt1.out"},
      {"f2\rb1\r", " --printer --copies 2 --lines 1", "lpt1.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(OutputOf("s", "training", c.options, c.file), Batch("--scene-sort TRAINING.ASC" + c.args));
  }
  EXPECT_TRUE(Showed("Sorted disk file to be created from TRAINING.ASC:"));
  ExpectAt("Do another sorted scene output from TRAINING.ASC? (Y/N)?", 13, 19);
}

TEST_F(MenuFunctionsTest, AScriptsWarningsAreCountedUnderTheQuestionAndListedInTheViewer) {
  // An unknown command and a Ctrl-G; the prompter reads the script in
  // passes of its own and is told the same.
  WriteFile("BAD.ASC", ".HE Heading\r\n.XX no command\r\n\r\n.V# Picture\r\n.A Words\a here\r\n");
  const std::string help = "2 warnings in BAD.ASC: press <W> to read them.";
  struct {
    std::string item, file, args;
    int row; // of the help line, under the question's box and the line of what was made
    std::string line; // the help line's text, the count in it
  } cases[] = {
      {"t", "BAD.TWO", "--two-column", 14, help},
      {"p", "BAD.PRM", "--prompter", 18, help},
      {"s", "BAD.SRT", "--scene-sort", 16, help},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    term.ClearFrames();
    Choose(c.item, "bad");
    Key("aa" + kF1); // Disk
    Key("\r");
    Key("w");  // the list
    Key(kEsc); // back to the question
    Key("n");
    Key(kEsc);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(c.file), Batch(c.args + " BAD.ASC"));
    EXPECT_FALSE(WorkFilesLeft());
    ExpectAt(c.line, c.row, (80 - static_cast<int>(c.line.size())) / 2 + 1);
    const auto& frames = term.Frames();
    auto listed = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
      return f.screen.Text().find("BAD.ASC:2: unknown dot command .XX, printed as text") != std::string::npos;
    });
    ASSERT_NE(listed, frames.end());
    EXPECT_EQ(Part(listed->screen, 3, 2, 46), "BAD.ASC:5: control byte 7 (Ctrl-G) in the text");
    EXPECT_EQ(Part(listed->screen, 4, 2, 10), std::string(10, ' '));
    // Leaving the list asks again.
    EXPECT_TRUE(std::any_of(listed, frames.end(), [&](const auto& f) {
      return f.screen.Text().find("Do another") != std::string::npos && f.screen.Text().find(help) != std::string::npos;
    }));
  }
  // A clean script shows nothing new, and W is no answer to it.
  term.ClearFrames();
  Choose("t", "nature");
  Key("aa" + kF1);
  Key("\r");
  Key("wn");
  Key(kEsc);
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Showed("Do another two-column output from NATURE.ASC? (Y/N)?"));
  EXPECT_FALSE(Showed("warning"));
  EXPECT_FALSE(Showed("To eXit press X"));
}

// A timed two-column output tells its running time on the help line under
// the question, with the warning count beside it when both fit on the row,
// else the count on the row below; neither covers the other, nor the edit
// key's line under them.
TEST_F(MenuFunctionsTest, WhatWasMadeTheRunningTimeAndTheWarningCountStandUnderTheQuestion) {
  // Two words: 0.8 s, 0:01. An unknown command and a Ctrl-G make two warnings.
  WriteFile("BAD.ASC", ".XX no command\r\n\r\n.V# Picture\r\n.A Words\a here\r\n");
  WriteFile("LONG.ASC", ".TT 1:00:00\r\n.XX no command\r\n\r\n.V# Picture\r\n.A Words\a here\r\n");
  WriteFile("CLEAN.ASC", ".V# Picture\r\n.A Words here\r\n");
  struct {
    const char* name;
    std::vector<std::string> rows; // 13 and on
  } cases[] = {
      {"bad",
       {"Wrote BAD.TWO: 66 lines.  Running time 0:01", "2 warnings in BAD.ASC: press <W> to read them.",
        "Press <E> to edit BAD.ASC."}},
      {"long",
       {"Wrote LONG.TWO: 66 lines.  Running time 0:01, target 1:00:00: 59:59 under",
        "2 warnings in LONG.ASC: press <W> to read them.", "Press <E> to edit LONG.ASC."}},
      {"clean", {"Wrote CLEAN.TWO: 66 lines.  Running time 0:01", "Press <E> to edit CLEAN.ASC."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    term.ClearFrames();
    Choose("t", c.name);
    Key("aa" + kF1); // Disk
    Key("\r");
    Key("n");
    Key(kEsc);
    ASSERT_TRUE(Run());
    const platform::ScreenImage* frame = FrameWith("Do another two-column output");
    ASSERT_NE(frame, nullptr);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& row = c.rows[i];
      const int col = (80 - static_cast<int>(row.size())) / 2 + 1;
      EXPECT_EQ(Part(*frame, 13 + static_cast<int>(i), 1, 80),
                std::string(static_cast<std::size_t>(col - 1), ' ') + row +
                    std::string(static_cast<std::size_t>(81 - col) - row.size(), ' '));
    }
    EXPECT_EQ(Part(*frame, 13 + static_cast<int>(c.rows.size()), 1, 80), std::string(80, ' '));
  }
}

TEST_F(MenuFunctionsTest, SceneSortRepeatedOutputs) {
  // Screen, then the same screen file again, then a disk file and the
  // printer from the same sort: the script is read and sorted once.
  Choose("s", "training");
  Key("a" + kF1);
  Key(kEsc); // the viewer
  Key("y");
  Key(kF1); // shown again
  Key(kEsc);
  Key("y");
  Key("a" + kF1); // Disk
  Key("\r");
  Key("y");
  Key("aa" + kF1); // Printer, past PDF
  Key("y");
  Key("n");
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("TRAINING.SRT"), Batch("--scene-sort TRAINING.ASC"));
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--scene-sort TRAINING.ASC --printer"));
  EXPECT_FALSE(WorkFilesLeft()); // the record file too
  int views = 0;
  bool inView = false;
  for (const auto& frame : term.Frames()) {
    const bool view = frame.screen.Text().find("To eXit press X or <ESC>.") != std::string::npos;
    if (view && !inView) ++views;
    inView = view;
  }
  EXPECT_EQ(views, 2);

  // A stop page before the start page on a repeated output: the bell and
  // the notice.
  std::filesystem::remove("TRAINING.SRT");
  term.ClearFrames();
  Choose("s", "training");
  Key("aa" + kF1);
  Key("\r");
  Key("y");
  Key("d3\re2\r" + kF1);
  Key(kEsc);
  Key(kEsc);
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("You're set to STOP printing before you START!"));
  EXPECT_EQ(term.Bells(), 1);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(MenuFunctionsTest, PrintingExistingFiles) {
  std::filesystem::copy_file(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/SPOT30.ASC", "SPOT30.ASC");
  const std::string twoColumn = Batch("--two-column TRAINING.ASC");
  WriteFile("TRAINING.TWO", twoColumn);
  WriteFile("notes.txt", "one\r\ntwo\r\n");
  struct {
    std::string item, file, options, args;
  } cases[] = {
      {"ef", "nature", "", "--print-file NATURE.ASC"},
      {"ef", "notes.txt", "", "--print-file notes.txt"}, // the header in capitals, as the batch mode has it
      {"ef", "spot30", "n2\r", "--print-file SPOT30.ASC --copies 2"},
      {"et", "training", "", "--print-file TRAINING.TWO --formatted"},
  };
  for (const auto& c : cases) {
    term.ClearFrames();
    Choose(c.item, c.file);
    Key(c.options + kF1);
    Key("y");
    Key(kEsc);
    EXPECT_TRUE(Run()) << c.args;
    EXPECT_EQ(ReadFile("lpt1.out"), Batch(c.args)) << c.args;
    std::filesystem::remove("lpt1.out");
  }

  // Two copies with the pause, to LPT2: one pause, between the copies.
  term.ClearFrames();
  Choose("ef", "nature");
  Key("n2\rpr" + kF1);
  Key("y");
  Key(" "); // the pause
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("lpt2.out"), Batch("--print-file NATURE.ASC --copies 2"));
  EXPECT_EQ(term.Bells(), 1);
  ExpectAt("Print pause to change paper.  To resume printing, press any key", 15, 15);
  const platform::ScreenImage* paused = FrameWith("Print pause to change paper.");
  EXPECT_NE(paused->Text().find("Folioframe is now printing ASCII file NATURE.ASC"), std::string::npos);

  // A key while printing, answered Y: a carriage return and a form feed,
  // and back to the main menu without a question.
  term.ClearFrames();
  Choose("et", "training");
  Key(kF1);
  Key("yq");
  Key("y");
  Key(kEsc);
  EXPECT_TRUE(Run());
  const std::string abandoned = ReadFile("lpt1.out");
  EXPECT_LT(abandoned.size(), twoColumn.size());
  EXPECT_EQ(abandoned.substr(abandoned.size() - 2), "\r\f");
  ExpectAt("Abandon printing? (Y/N)?", 15, 30);
  EXPECT_NE(FrameWith("Abandon printing?")
                ->Text()
                .find("Folioframe is now printing the two-column file TRAINING.TWO"),
            std::string::npos);
  EXPECT_FALSE(Showed("Do another"));
}

TEST_F(MenuFunctionsTest, TheManual) {
  // Esc at the notice goes back to the menu.
  Key("f");
  Key("p"); // the printer, not the screen
  Key(kEsc);
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Showed("To continue, press any key.  To cancel, press <ESC>"));
  EXPECT_FALSE(Showed("FOLIOFRM.DOC LOCATION"));

  // With no manual in the current directory, the dialog starts on the
  // program's own copy (for a program in its build folder, the source
  // tree's); after printing it no source name is remembered.
  const std::string copy = ProgramManualPath();
  ASSERT_FALSE(copy.empty());
  EXPECT_TRUE(std::filesystem::equivalent(copy, std::string(FOLIOFRAME_SOURCE_DIR) + "/docs/FOLIOFRM.DOC"));
  term.ClearFrames();
  Choose("t", "nature");
  Key(kEsc); // a source chosen, and left
  Key("f");
  Key("p");
  Key(" ");
  Key("\r");
  Key(kF1);
  Key("y");
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("lpt1.out"), Batch("--print-file '" + copy + "' --formatted"));
  EXPECT_TRUE(Showed(screens::ExpandPath(copy)));
  EXPECT_TRUE(program->State().files.lastSourcePath.empty());
  EXPECT_TRUE(program->State().files.sourceName.empty());
  std::filesystem::remove("lpt1.out");

  // A manual in the current directory comes first.
  WriteFile("FOLIOFRM.DOC", "local\r\n");
  term.ClearFrames();
  Key("f");
  Key("p");
  Key(" ");
  Key("\r");
  Key(kF1);
  Key("y");
  Key(kEsc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ReadFile("lpt1.out"), "local\r\n\r\f");
  EXPECT_TRUE(Showed(screens::ExpandPath("FOLIOFRM.DOC")));
}

// An output dropped before it was complete leaves nothing: no screen file,
// none marked ready to be shown again, and the chosen disk file as it was.
TEST_F(MenuFunctionsTest, ADroppedOutputLeavesNothing) {
  ProgramState state(tk);
  state.output.printTo = formatter::Destination::screen;
  output::Request screen;
  screen.destination = output::Destination::screenFile;
  ASSERT_TRUE(state.out.Open(screen));
  const std::string screenFile = state.out.ScreenFilePath();
  state.output.screenFileReady = true;
  DropOutput(state);
  EXPECT_FALSE(state.output.screenFileReady);
  EXPECT_FALSE(std::filesystem::exists(screenFile));

  WriteFile("KEEP.TWO", "before");
  state.output.printTo = formatter::Destination::disk;
  output::Request disk;
  disk.path = "KEEP.TWO";
  disk.interactive = true;
  ASSERT_TRUE(state.out.Open(disk));
  state.out.Writer().Write("half");
  DropOutput(state);
  EXPECT_EQ(ReadFile("KEEP.TWO"), "before");
  EXPECT_EQ(Files(), (std::vector<std::string>{"KEEP.TWO", "NATURE.ASC", "TRAINING.ASC"}));
}

} // namespace
