// The program in a real terminal (tmux, 80 x 25): it clears the screen, a
// typed name echoes what goes into it and Backspace edits it, the overwrite key is taken without Enter
// and without echo, and the terminal is left as it was found, also when a
// signal ends the program at the key.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#include "run_wsconvert.h"
#include "support/tmux.h"
#include "test_dir.h"

using testing_support::EndedWith;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::SignalProgram;
using testing_support::Tmux;
using testing_support::WaitForFile;
using testing_support::WriteFile;

namespace {

// Writes a session script into the current directory and returns the tmux
// command that runs it: the program runs between two snapshots of the
// terminal's modes, leaves its pid in "prog.pid" and its exit status in "rc".
std::string Session(const std::filesystem::path& dir) {
  WriteFile("session.sh", "cd '" + dir.string() +
                              "'\n"
                              "echo LEFT-OVER\n"
                              // Ctrl-C reaches the whole group: the script outlives it to note the status.
                              "trap : INT\n"
                              "stty -g > modes.before\n"
                              "sh -c 'echo $$ > prog.pid; exec " +
                              testing_support::WsconvertPath() +
                              "'\n"
                              "echo $? > rc.tmp\n"
                              "stty -g > modes.after\n"
                              "mv rc.tmp rc\n"
                              "sleep 60\n");
  return "new-session -d -x 80 -y 25 'sh " + (dir / "session.sh").string() + "'";
}

// wsconvert in a scratch directory holding the WordStar file a.ws and an
// OLD.ASC to overwrite.
class Terminal : public ::testing::Test {
protected:
  // Writes `text` into a.ws and starts the session; true at the first prompt.
  bool Start(const std::string& text) {
    WriteFile("a.ws", text);
    WriteFile("OLD.ASC", "old text");
    return tmux.Run(Session(dir.Path())) && tmux.WaitFor("WordStar file to be converted to ASCII:");
  }

  ScratchDir dir;
  Tmux tmux{dir.Path()};
};

} // namespace

TEST_F(Terminal, OverwriteKeyWithoutEnterOrEcho) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(Start("H\xE9llo\r\n"));
  ASSERT_TRUE(tmux.Step("a.wz BSpace s Enter", "Name of ASCII file to be created:"));
  ASSERT_TRUE(tmux.Step("old.asc Enter", "OLD.ASC already exists. Overwrite? (Y/N)"));
  tmux.Keys("y");
  ASSERT_TRUE(WaitForFile("rc"));
  EXPECT_EQ(ReadFile("rc"), "0\n");
  EXPECT_EQ(ReadFile("OLD.ASC"), "Hillo\r\n");
  EXPECT_EQ(ReadFile("modes.before"), ReadFile("modes.after"));

  std::string screen = tmux.Screen();
  EXPECT_EQ(screen.find("LEFT-OVER"), std::string::npos) << screen; // the screen was cleared
  EXPECT_EQ(screen.rfind("WordStar file to be converted to ASCII: a.ws\n", 0), 0u) << screen;
  EXPECT_NE(screen.find("\nOLD.ASC already exists. Overwrite? (Y/N) Y\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nWordStar file a.ws has been copied to ASCII file OLD.ASC.\n"), std::string::npos)
      << screen;
}

TEST_F(Terminal, SignalAtTheKeyRestoresTheTerminal) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(Start("text\r\n"));
  ASSERT_TRUE(tmux.Step("a.ws Enter old.asc Enter", "Overwrite? (Y/N)"));
  ASSERT_TRUE(SignalProgram(SIGTERM));
  EXPECT_TRUE(EndedWith(128 + SIGTERM));
  EXPECT_EQ(ReadFile("OLD.ASC"), "old text");
}

// Keys that are no characters, typed at a name prompt, stay out of the name;
// Ctrl-C at the overwrite key ends the program as at the other prompts.
TEST_F(Terminal, KeysThatAreNoCharactersAndCtrlC) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(Start("text\r\n"));
  ASSERT_TRUE(tmux.Step("a Up Left . F1 ws C-a Enter", "Name of ASCII file to be created:"));
  ASSERT_TRUE(tmux.Step("Down old Escape .asc Tab Enter", "OLD.ASC already exists. Overwrite? (Y/N)"));
  tmux.Keys("C-c");
  EXPECT_TRUE(EndedWith(128 + SIGINT));
  EXPECT_EQ(ReadFile("OLD.ASC"), "old text");
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find('\x1b'), std::string::npos) << e.path();
}

// A typed name echoes only what goes into it: arrow and function keys and
// Esc leave nothing on the screen, Backspace erases there too; Ctrl-C ends
// the line and the program, and the terminal is as it was.
TEST_F(Terminal, ATypedNameEchoesOnlyWhatGoesIntoIt) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(Start("text\r\n"));
  WriteFile("letter.ws", "Dear\r\n");
  const std::string first = "WordStar file to be converted to ASCII: ";
  const std::string second = "Name of ASCII file to be created: ";
  ASSERT_TRUE(tmux.Step("le Left F5 Escape", first + "le\n")); // an Esc by itself
  ASSERT_TRUE(tmux.Step("tter.wx BSpace s", first + "letter.ws\n")) << tmux.Screen();
  ASSERT_TRUE(tmux.Step("Enter", "Name of ASCII file to be created:"));
  ASSERT_TRUE(tmux.Step("ne Up F12 C-a w", second + "new\n")) << tmux.Screen();
  tmux.Keys("C-c");
  EXPECT_TRUE(EndedWith(128 + SIGINT));
  EXPECT_EQ(ReadFile("modes.before"), ReadFile("modes.after"));
  const std::string screen = tmux.Screen();
  EXPECT_EQ(screen.rfind(first + "letter.ws\n\n" + second + "new\n", 0), 0u) << screen;
  EXPECT_FALSE(std::filesystem::exists("NEW"));
}
