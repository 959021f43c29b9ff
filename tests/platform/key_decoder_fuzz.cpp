// libFuzzer target for the key decoder. The first input byte chooses how the
// rest is cut into pieces and how much time passes between them. Checks: no
// crash or undefined behaviour; the queue stays bounded; presses lie on the
// screen grid; cutting the bytes into pieces that arrive together decodes
// exactly as the whole; once the ESC delay has passed nothing waits for time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

using platform::InputEvent;
using platform::KeyDecoder;

namespace {

std::vector<InputEvent> Drain(KeyDecoder& d) {
  std::vector<InputEvent> out;
  InputEvent e;
  while (d.Next(e)) {
    if (e.kind == InputEvent::Kind::mousePress && (e.row < 1 || e.col < 1)) std::abort();
    out.push_back(e);
  }
  return out;
}

bool Same(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || !(a[i].key == b[i].key) || a[i].button != b[i].button ||
        a[i].row != b[i].row || a[i].col != b[i].col)
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  KeyDecoder whole;
  whole.Push(bytes, 0);
  if (whole.Queued() > KeyDecoder::kMaxQueued) std::abort();
  whole.Tick(1000);
  std::vector<InputEvent> expected = Drain(whole);

  KeyDecoder pieces;
  std::size_t step = 1 + (mode & 7);
  for (std::size_t at = 0; at < bytes.size(); at += step)
    pieces.Push(bytes.substr(at, step), 0);
  pieces.Tick(1000);
  if (!Same(Drain(pieces), expected)) std::abort();

  // The same bytes with time passing between the pieces: whatever is decoded,
  // after the delay nothing is left waiting for the clock.
  KeyDecoder timed(static_cast<int>(mode >> 4) * 10);
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    timed.Push(bytes.substr(at, step), now);
    now += (mode >> 3) & 1 ? 50 : 1;
    Drain(timed);
  }
  timed.Tick(now + 10000);
  Drain(timed);
  if (timed.Deadline() != -1) std::abort();
  return 0;
}
