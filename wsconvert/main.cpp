// wsconvert: turns a WordStar document into a plain ASCII file that can serve
// as a script source. It takes no arguments and asks for the two file names
// on the console (see the README for scripting it through a pipe).
#include <cstring>
#include <unistd.h>

#include "wsconvert/console.h"
#include "wsconvert/dialogue.h"
#include "wsconvert/signal_cleanup.h"

namespace {

constexpr char kUsage[] = "usage: wsconvert\n"
                          "Asks for a WordStar file and the name of an ASCII file to create, and copies the\n"
                          "text into it as plain ASCII. Answers may also come from a pipe, one a line.\n";

} // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    int fd = help ? STDOUT_FILENO : STDERR_FILENO;
    if (::write(fd, kUsage, sizeof kUsage - 1) < 0) return 2;
    return help ? 0 : 2;
  }
  wsconvert::InstallSignalCleanup();
  wsconvert::Console console(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  return wsconvert::RunConversion(console);
}
