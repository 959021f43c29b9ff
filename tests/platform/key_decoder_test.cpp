/*
 * Feeds terminal input bytes to KeyDecoder and compares the keys and mouse presses that come out,
 * written as short strings, with the expected ones. Most tests are tables: ExpectDecoded gives
 * each row a new decoder through Decode, while Key and Ext build the expected text in the format
 * Describe prints, so these must change together. Time is passed to Push and Tick as plain
 * numbers, so no test has to sleep. The other tests drive decoders directly, to check code points,
 * arrival times or the pieces in which bytes come.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace platform;

namespace {

// Decoded input written as text: "k(ch,scan)" for keys, "L(row,col)" and
// "R(row,col)" for presses.
std::string Describe(KeyDecoder& d) {
  // Takes events until the queue is empty, so a later call on the same decoder shows only what
  // came after. The stream goes back to decimal after each scan code, or the next character or
  // position would print in hex.
  std::ostringstream out;
  InputEvent e;
  while (d.Next(e)) {
    if (e.kind == InputEvent::Kind::key)
      out << "k(" << int(e.key.ch) << "," << std::hex << "0x" << int(e.key.scan) << std::dec << ")";
    else
      out << (e.button == MouseButton::left ? "L(" : "R(") << e.row << "," << e.col << ")";
  }
  return out.str();
}

std::string Decode(std::string_view bytes) {
  KeyDecoder d;
  d.Push(bytes, 0);
  // Moves the clock on so that an ESC left pending at the end of the bytes is decided before the
  // queue is read; otherwise its key would be missing from the result.
  d.Tick(1000);
  return Describe(d);
}

std::string Key(int ch, int scan) {
  std::ostringstream out;
  out << "k(" << ch << "," << std::hex << "0x" << scan << ")";
  return out.str();
}
// Keys without a character have 0 in its place and are told apart by scan code: Ext(0x48), the Up
// arrow, gives "k(0,0x48)".
std::string Ext(int scan) {
  return Key(0, scan);
}

struct Case {
  const char* name;
  // A std::string and not a pointer, so that a row can hold a NUL byte by giving its length.
  std::string bytes;
  std::string keys;
};

void ExpectDecoded(const std::vector<Case>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, PlainKeysAndControlCharacters) {
  ExpectDecoded({
      {"letters", "aZ", Key('a', 0) + Key('Z', 0)},
      {"enter sends CR", "\r", Key(13, 0x1c)},
      {"ctrl-j is its own key", "\n", Key(10, 0)},
      {"tab", "\t", Key(9, 0xf)},
      {"backspace as DEL", "\x7f", Key(8, 0xe)},
      {"backspace as BS", "\x08", Key(8, 0xe)},
      {"ctrl-a and ctrl-z", "\x01\x1a", Key(1, 0) + Key(26, 0)},
      {"ctrl-q ctrl-s reach the program", "\x11\x13", Key(17, 0) + Key(19, 0)},
      {"ctrl-2 is NUL with scan 3", std::string("\0", 1), Ext(3)},
      {"ctrl-backslash", "\x1c", Key(28, 0)},
      {"UTF-8 letter in the code page", "\xc3\xa9", Key(0x82, 0)},
      {"UTF-8 box drawing", "\xe2\x95\x90", Key(0xcd, 0)},
      {"UTF-8 outside the code page", "\xe2\x82\xac", Key('?', 0)},
      {"UTF-8 bidirectional override is dropped", "\xe2\x80\xae", ""},
      {"broken UTF-8 is dropped, the next byte kept", "\xc3x", Key('x', 0)},
      {"overlong UTF-8 is dropped", "\xe0\x80\xaf", ""},
      {"stray continuation byte", "\x80y", Key('y', 0)},
  });
}

// A character typed as UTF-8 is one key carrying its code point, whatever
// the code page holds of it; the other keys carry none.
TEST(KeyDecoder, TypedCharactersCarryTheirCodePoint) {
  KeyDecoder d;
  // The literal is split before "a" because that letter is a hex digit and would otherwise be read
  // as part of the escape \xac.
  d.Push("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xac"
         "a\x1b[A",
         0);
  d.Tick(1000);
  const BiosKey expected[] = {
      {0x82, 0, U'\u00e9'}, {'?', 0, U'\u65e5'}, {'?', 0, U'\U0001f3ac'}, {'a', 0, 0}, {0, scan::up, 0}};
  for (const BiosKey& want : expected) {
    InputEvent e;
    ASSERT_TRUE(d.Next(e));
    EXPECT_EQ(e.key, want) << int(want.ch);
  }
  EXPECT_TRUE(d.Empty());
}

// The number after the semicolon is the modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. Keypad keys
// give both a character and a scan code, so the keypad minus (0x4a) stays distinct from the main
// one (0).
TEST(KeyDecoder, XtermAndVteKeys) {
  ExpectDecoded({
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", Ext(0x48) + Ext(0x50) + Ext(0x4d) + Ext(0x4b)},
      {"application cursor arrows", "\x1bOA\x1bOD", Ext(0x48) + Ext(0x4b)},
      {"home end letter forms", "\x1b[H\x1b[F\x1bOH\x1bOF", Ext(0x47) + Ext(0x4f) + Ext(0x47) + Ext(0x4f)},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", Ext(0x52) + Ext(0x53) + Ext(0x49) + Ext(0x51)},
      {"f1-f4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", Ext(0x3b) + Ext(0x3c) + Ext(0x3d) + Ext(0x3e)},
      {"f5-f12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       Ext(0x3f) + Ext(0x40) + Ext(0x44) + Ext(0x85) + Ext(0x86)},
      {"ctrl-left ctrl-right", "\x1b[1;5D\x1b[1;5C", Ext(0x73) + Ext(0x74)},
      {"ctrl-f1", "\x1b[1;5P", Ext(0x5e)},
      {"shift-f1 alt-f1", "\x1b[1;2P\x1b[1;3P", Ext(0x54) + Ext(0x68)},
      {"ctrl-pgdn", "\x1b[6;5~", Ext(0x76)},
      {"shift-tab", "\x1b[Z", Ext(0x0f)},
      {"keypad minus and plus", "\x1bOm\x1bOk", Key('-', 0x4a) + Key('+', 0x4e)},
      {"keypad enter and digits", "\x1bOM\x1bOp\x1bOy", Key(13, 0x1c) + Key('0', 0x52) + Key('9', 0x49)},
      {"main keyboard minus", "-", Key('-', 0)},
      {"older xterm ctrl-f1", "\x1bO5P", Ext(0x5e)},
      {"alt-x", "\x1bx", Ext(0x2d)},
      {"unknown sequence is ignored", "\x1b[99~a", Key('a', 0)},
      {"focus report is ignored", "\x1b[Ib", Key('b', 0)},
      {"device report is ignored", "\x1b[?1;2cq", Key('q', 0)},
  });
}

TEST(KeyDecoder, LinuxConsoleTmuxScreenAndRxvtKeys) {
  ExpectDecoded({
      {"linux console f1-f5", "\x1b[[A\x1b[[E", Ext(0x3b) + Ext(0x3f)},
      {"linux console home end", "\x1b[1~\x1b[4~", Ext(0x47) + Ext(0x4f)},
      {"linux console shift-f1", "\x1b[25~", Ext(0x54)},
      {"tmux and screen f1-f4 (SS3) and f5", "\x1bOP\x1b[15~", Ext(0x3b) + Ext(0x3f)},
      {"screen home end", "\x1b[1~\x1b[4~", Ext(0x47) + Ext(0x4f)},
      {"rxvt home end", "\x1b[7~\x1b[8~", Ext(0x47) + Ext(0x4f)},
      {"rxvt f1", "\x1b[11~", Ext(0x3b)},
      {"rxvt ctrl-left", "\x1bOd", Ext(0x73)},
      {"rxvt ctrl-del", "\x1b[3^", Ext(0x93)},
      {"rxvt shift-up", "\x1b[a", Ext(0x48)},
  });
}

// SGR reports give button, column, row, so "<0;10;5M" becomes L(5,10). X10 reports send each value
// as one byte with 32 added: in " !%" the bytes 32, 33 and 37 mean button 0, column 1, row 5,
// hence L(5,1).
TEST(KeyDecoder, MousePresses) {
  ExpectDecoded({
      {"SGR left press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", "L(5,10)"},
      {"SGR right press", "\x1b[<2;80;25M", "R(25,80)"},
      {"middle, drag and motion ignored", "\x1b[<1;3;3M\x1b[<32;3;3M\x1b[<34;3;3M\x1b[<35;3;3M", ""},
      {"the wheel as Up and Down", "\x1b[<64;3;3M\x1b[<65;9;9M\x1b[<65;9;9m\x1b[<66;1;1M",
       "k(0,0x48)k(0,0x50)"},
      {"X10 wheel down", "\x1b[Ma!%", "k(0,0x50)"},
      {"modifiers do not hide a press", "\x1b[<16;4;2M", "L(2,4)"},
      {"X10 left press then release", "\x1b[M !%\x1b[M#!%", "L(5,1)"},
      {"X10 right press", "\x1b[M\"*+", "R(11,10)"},
      {"zero coordinates are not a press", "\x1b[<0;0;0M", ""},
  });
}

TEST(KeyDecoder, EscDelayBothSides) {
  // A lone ESC is the Esc key once the delay has passed ...
  KeyDecoder d(30);
  d.Push("\x1b", 100);
  EXPECT_EQ(Describe(d), "");
  // The delay counts from the arrival of the ESC: 100 + 30 = 130. At 129 nothing is given out yet;
  // at 130 the key is.
  EXPECT_EQ(d.Deadline(), 130);
  d.Tick(129);
  EXPECT_EQ(Describe(d), "");
  d.Tick(130);
  EXPECT_EQ(Describe(d), Key(27, 1));
  EXPECT_EQ(d.Deadline(), -1);

  // ... and the start of a sequence when the rest comes in time.
  d.Push("\x1b", 200);
  d.Push("[A", 229);
  EXPECT_EQ(Describe(d), Ext(0x48));

  // Bytes arriving after the delay: Esc, then the bytes as typed.
  d.Push("\x1b", 300);
  // No Tick comes between, so Push itself has to settle the overdue ESC before it reads the new
  // bytes.
  d.Push("[A", 330);
  EXPECT_EQ(Describe(d), Key(27, 1) + Key('[', 0) + Key('A', 0));

  // ESC [ alone times out as Esc and "[".
  d.Push("\x1b[", 400);
  d.Tick(431);
  EXPECT_EQ(Describe(d), Key(27, 1) + Key('[', 0));

  // Esc twice, then a letter within the delay: Esc, then Alt-letter.
  d.Push("\x1b\x1bq", 500);
  EXPECT_EQ(Describe(d), Key(27, 1) + Ext(0x10));

  // A longer sequence does not time out in the middle: it waits for its end.
  d.Push("\x1b[1;5", 600);
  d.Tick(700);
  EXPECT_EQ(Describe(d), "");
  d.Push("D", 701);
  EXPECT_EQ(Describe(d), Ext(0x73));
}

TEST(KeyDecoder, ControlByteBreaksOffASequence) {
  ExpectDecoded({
      {"ESC inside CSI starts afresh", "\x1b[1\x1b[B", Ext(0x50)},
      {"CR inside CSI is a key", "\x1b[1\r", Key(13, 0x1c)},
      {"overlong sequence is skipped to its end", "\x1b[" + std::string(40, '1') + "~x", Key('x', 0)},
  });
}

// Whatever the bytes, splitting them into pieces that arrive at the same
// moment never changes what is decoded, and nothing is held back for ever.
TEST(KeyDecoder, RandomBytesDecodeTheSameHoweverTheyAreSplit) {
  std::mt19937 rng(42);
  // The length 37 takes in the literal's closing NUL after its 36 characters, so NUL is among the
  // bytes drawn.
  const std::string alphabet = std::string("\x1b[O;<~0123456789MmABCDPQRSZ\r\x7f\x01\xc3\xa9\xe2\x95 a", 37);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // About one byte in four is arbitrary; the rest come from the alphabet, which makes escape
      // sequences, mouse reports and UTF-8 starts likely.
      if (rng() % 4 == 0)
        bytes.push_back(static_cast<char>(rng()));
      else
        bytes.push_back(alphabet[rng() % alphabet.size()]);
    }
    KeyDecoder whole;
    whole.Push(bytes, 0);
    whole.Tick(1000);
    KeyDecoder pieces;
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t len = 1 + rng() % 5;
      // substr cuts the last piece at the end of the bytes, so at may pass the size afterwards
      // without anything being read beyond it.
      pieces.Push(std::string_view(bytes).substr(at, len), 0);
      at += len;
    }
    pieces.Tick(1000);
    ASSERT_EQ(Describe(pieces), Describe(whole)) << "round " << round;
    EXPECT_LE(whole.Queued(), KeyDecoder::kMaxQueued);
  }
}

} // namespace
