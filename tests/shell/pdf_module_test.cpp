// The PDF drawing module is loaded only when a PDF is drawn: the program
// itself links none of its libraries, finds the module beside itself or in
// its installed library folder, and without it refuses a PDF in one line
// (batch) or a notice (interactive) while every other output still works.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "shell/tmux_session.h"
#include "support/run_program.h"
#include "test_dir.h"

using namespace testing_support;
using namespace tmux_testing;

namespace fs = std::filesystem;

namespace {

const std::string kModule = std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe-pdf.so";

// What a shell command wrote on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A copy of the program in bin/ of the scratch folder, with no module where
// it looks (the configured library folder may hold one of an installation).
class PdfModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (fs::exists(fs::path(FOLIOFRAME_PDF_MODULE_DIR) / "folioframe-pdf.so"))
      GTEST_SKIP() << "a module is installed in " << FOLIOFRAME_PDF_MODULE_DIR;
    fs::create_directory("bin");
    fs::copy_file(std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe", program);
    fs::copy_file(std::string(FOLIOFRAME_SOURCE_DIR) + "/examples/TRAINING.ASC", "TRAINING.ASC");
    // The date of the interactive sessions, so that outputs compare.
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  }
  void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

  // `args` run by the copy; stdout.txt and stderr.txt are removed after.
  ProgramResult RunCopy(const std::string& args) {
    const int raw = std::system((program + " " + args + " >stdout.txt 2>stderr.txt").c_str());
    ProgramResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFile("stdout.txt"),
                         ReadFile("stderr.txt")};
    std::remove("stdout.txt");
    std::remove("stderr.txt");
    return result;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir;
  const std::string program = (dir.Path() / "bin" / "folioframe").string();
};

TEST(PdfModule, TheProgramLinksNoneOfTheDrawingLibraries) {
  const std::string libraries = Output("ldd '" + std::string(FOLIOFRAME_BINARY_DIR) + "/folioframe'");
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* name : {"cairo", "pango", "fontconfig", "freetype", "harfbuzz", "glib"})
    EXPECT_EQ(libraries.find(name), std::string::npos) << name << " in\n" << libraries;
}

TEST_F(PdfModuleTest, WithoutTheModuleABatchPdfIsRefusedInOneLineAndNothingIsWritten) {
  const std::vector<std::string> before = Files();
  for (const char* args : {"--two-column TRAINING.ASC -o OUT.pdf", "--two-column TRAINING.ASC --pdf",
                           "--prompter TRAINING.ASC --pdf -o -", "--scene-sort TRAINING.ASC --pdf",
                           "--print-file TRAINING.ASC --pdf"}) {
    SCOPED_TRACE(args);
    const ProgramResult result = RunCopy(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "folioframe: can't draw a PDF: its module folioframe-pdf.so is neither beside the "
              "program nor in " +
                  (dir.Path() / "bin" / FOLIOFRAME_PDF_MODULE_FROM_BINDIR).lexically_normal().string() +
                  "\n");
    EXPECT_EQ(Files(), before);
  }
  // Every other output is made as before.
  EXPECT_EQ(RunCopy("--two-column TRAINING.ASC -o OUT.TWO").status, 0);
  EXPECT_EQ(ReadFile("OUT.TWO"), RunProgram("--two-column TRAINING.ASC -o -").out);
}

TEST_F(PdfModuleTest, AModuleThatCannotBeLoadedIsSaidInOneLine) {
  WriteFile("bin/folioframe-pdf.so", "not a library\n");
  const ProgramResult result = RunCopy("--two-column TRAINING.ASC --pdf");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("folioframe: can't draw a PDF: ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_FALSE(fs::exists("TRAINING.PDF"));
}

// Where an installation puts it, relative to the program, wherever the
// installation was moved: the PDF is the build's, byte for byte.
TEST_F(PdfModuleTest, TheModuleIsFoundInTheInstalledLibraryFolder) {
  const fs::path folder = (dir.Path() / "bin" / FOLIOFRAME_PDF_MODULE_FROM_BINDIR).lexically_normal();
  fs::create_directories(folder);
  fs::copy_file(kModule, folder / "folioframe-pdf.so");
  ASSERT_EQ(RunCopy("--two-column TRAINING.ASC -o COPY.PDF").status, 0);
  EXPECT_EQ(ReadFile("COPY.PDF"), RunProgram("--two-column TRAINING.ASC --pdf -o -").out);
}

// Interactively, the PDF destination and a port mapped to a ".pdf" file
// give a notice and lead back to the option screen; nothing is written.
TEST_F(PdfModuleTest, WithoutTheModuleTheInteractivePdfIsANotice) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string notice = "Can't draw a PDF: its module folioframe-pdf.so is missing";
  Tmux tmux(dir.Path().string());
  ASSERT_TRUE(StartAtMainMenu(tmux, Session(dir.Path(), (dir.Path() / "PORT.PDF").string(), "C", program)));
  ASSERT_TRUE(ChooseSource(tmux, "t", "training", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.Step("F1", notice)); // the printer port, a PDF file
  ASSERT_TRUE(tmux.Step("Escape", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.WaitGone(notice));
  ASSERT_TRUE(tmux.Step("a a a", "A. Print to                    PDF"));
  ASSERT_TRUE(tmux.Step("F1", notice));
  ASSERT_TRUE(tmux.Step("Escape", "To begin printing, press <F1>"));
  ASSERT_TRUE(tmux.WaitGone(notice));
  // Disk still writes.
  ASSERT_TRUE(tmux.Step("a a a", "A. Print to                    Disk"));
  ASSERT_TRUE(tmux.Step("F1", "TRAINING.TWO"));
  ASSERT_TRUE(tmux.Step("Enter", "Do another two-column output from TRAINING.ASC? (Y/N)?"));
  ASSERT_TRUE(tmux.Step("n", kMainMenuTitle));
  tmux.Keys("Escape");
  EXPECT_TRUE(EndedWith(0));
  EXPECT_FALSE(fs::exists("PORT.PDF"));
  EXPECT_FALSE(fs::exists("TRAINING.PDF"));
  EXPECT_EQ(ReadFile("TRAINING.TWO"), RunProgram("--two-column TRAINING.ASC -o -").out);
}

} // namespace
