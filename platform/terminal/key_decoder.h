// The key decoder: a push parser from the bytes a terminal sends to the keys
// the PC keyboard BIOS would deliver (a character and a scan code; an extended
// key as character 0 with its scan code) and to mouse button presses.
//
// Bytes go in with the time they arrived; decoded input comes out in order.
// A lone ESC stays pending until either more bytes show it began a sequence,
// or the ESC delay has passed (then it is the Esc key): the caller waits no
// longer than Deadline() and calls Tick() when it has passed. Nothing here
// does I/O, so every decision can be tested on byte strings.
//
// Understood: the xterm and VTE forms (CSI letter and "~" keys with
// ";modifier" parameters, SS3 keys and application keypad), the rxvt forms,
// the Linux console's F1-F5 (ESC [ [ A ... E), SGR (1006) and X10 mouse
// reports (a wheel step as the Up or Down key), and UTF-8 text, a key a character.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

// A key as the keyboard BIOS returns it: AL the character, AH the scan code.
// A character typed as UTF-8 also carries its code point: its character is
// then its code-page-437 byte, or "?" for one the code page lacks.
struct BiosKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  char32_t typed = 0;
  bool operator==(const BiosKey&) const = default;
};

// The wheel's two directions come only from a decoder told to report them.
enum class MouseButton : std::uint8_t { left, right, wheelUp, wheelDown };

struct InputEvent {
  enum class Kind : std::uint8_t { key, mousePress };
  Kind kind = Kind::key;
  BiosKey key;
  MouseButton button = MouseButton::left;
  int row = 0; // text row and column of a press, counted from 1
  int col = 0;
};

class KeyDecoder {
public:
  static constexpr int kDefaultEscDelayMs = 30;
  // Decoded input waiting beyond this is dropped, as a full keyboard buffer drops keys.
  static constexpr std::size_t kMaxQueued = 512;

  explicit KeyDecoder(int escDelayMs = kDefaultEscDelayMs) : escDelayMs_(escDelayMs) {}

  // Bytes that arrived at `nowMs` (any monotonic millisecond clock).
  void Push(std::string_view bytes, std::int64_t nowMs);
  // Resolves a pending ESC whose delay has run out by `nowMs`.
  void Tick(std::int64_t nowMs);
  // When Tick must be called to resolve a pending ESC; -1 when none is pending.
  std::int64_t Deadline() const;

  bool Next(InputEvent& event);
  bool Empty() const { return queue_.empty(); }
  const InputEvent& Front() const { return queue_.front(); }
  std::size_t Queued() const { return queue_.size(); }
  // True while bytes of an unfinished sequence are held.
  bool Partial() const { return state_ != State::ground; }

  int EscDelayMs() const { return escDelayMs_; }
  // Reports turns of the mouse wheel as presses of MouseButton::wheelUp and
  // wheelDown (off by default: the toolkit's screens have no use for them).
  void ReportWheel(bool on) { reportWheel_ = on; }

private:
  enum class State : std::uint8_t { ground, utf8, esc, csi, csiSkip, ss3, linuxFn, x10 };

  void Byte(std::uint8_t b, std::int64_t nowMs);
  void Ground(std::uint8_t b, std::int64_t nowMs);
  // The byte after a UTF-8 lead byte, after an ESC, after "ESC O", in an X10 mouse report.
  void Utf8(std::uint8_t b, std::int64_t nowMs);
  void AfterEsc(std::uint8_t b, std::int64_t nowMs);
  void Ss3(std::uint8_t b, std::int64_t nowMs);
  void X10(std::uint8_t b);
  void Csi(std::uint8_t b, std::int64_t nowMs);
  void DispatchCsi(std::uint8_t final);
  void DispatchSs3(std::uint8_t final);
  void ResolvePending();
  void Emit(BiosKey key);
  void EmitMouse(int code, int col, int row, bool press);

  int escDelayMs_;
  bool reportWheel_ = false;
  State state_ = State::ground;
  std::int64_t escTime_ = 0;
  std::string seq_; // bytes of the sequence after its introducer
  std::uint32_t utf8Code_ = 0;
  int utf8Need_ = 0;
  std::uint32_t utf8Min_ = 0;
  std::deque<InputEvent> queue_;
};

// Scan codes of the keys the program names.
namespace scan {
inline constexpr std::uint8_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C;
inline constexpr std::uint8_t f1 = 0x3B, f10 = 0x44, f11 = 0x85, f12 = 0x86;
inline constexpr std::uint8_t home = 0x47, up = 0x48, pgUp = 0x49, keypadMinus = 0x4A, left = 0x4B;
inline constexpr std::uint8_t right = 0x4D, keypadPlus = 0x4E, end = 0x4F, down = 0x50, pgDn = 0x51;
inline constexpr std::uint8_t ins = 0x52, del = 0x53, shiftF1 = 0x54, ctrlF1 = 0x5E, altF1 = 0x68;
inline constexpr std::uint8_t ctrlLeft = 0x73, ctrlRight = 0x74, ctrl2 = 0x03;
} // namespace scan

} // namespace platform
