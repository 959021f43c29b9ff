// The console the converter talks to: a terminal, or a pipe or file when the
// dialogue is scripted.
//
// On a terminal, lines and the overwrite key are read in raw mode; a line
// echoes only the characters that go into it (Backspace and the terminal's
// erase and kill keys edit it, on the screen too), and the escape sequences
// of arrow and function keys, Esc and other control characters are dropped
// without echo. Ctrl-C still ends the program, Ctrl-D on an empty line ends
// the input, Enter the line. The key is taken without echo and without
// Enter. The terminal is always put back as it was found,
// also on termination signals. When standard input is not a terminal the
// dialogue reads lines from it and takes the first byte of the next line as
// a key. Lines may end in LF, CR LF or CR. Once the input has ended, every
// further answer is empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

namespace wsconvert {

class Console {
public:
  // Reads from `in`, writes the dialogue to `out` and errors to `err`.
  Console(int in, int out, int err);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Clears the screen; does nothing unless both input and output are a
  // terminal.
  void ClearScreen();
  void Write(std::string_view text);
  // One line of error text for the user (the line end is added).
  void Error(std::string_view line);

  // The next line without its line end, or nothing at the end of input.
  // A line far longer than any path keeps only its first PATH_MAX + 1 bytes,
  // enough to stay unusable as a name.
  std::optional<std::string> ReadLine();

  // One key as a byte, or nothing at the end of input (or an empty line
  // when the input is not a terminal).
  std::optional<unsigned char> ReadKey();

private:
  bool Fill();
  std::optional<std::string> ReadTerminalLine();
  void SetMode(const termios& mode);
  // Whether a byte comes within `ms` milliseconds.
  bool ByteWithin(int ms);
  std::optional<unsigned char> ReadTerminalKey();
  void DiscardKeyRest();

  int in_, out_, err_;
  bool terminal_ = false; // input is a terminal
  bool screen_ = false;   // input and output are a terminal
  termios found_{}, lineMode_{}, keyMode_{};
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool skipLineFeed_ = false; // the last line ended in CR; a LF may follow
};

} // namespace wsconvert
