#include "platform/text_device.h"

#include <csignal>
#include <cstdlib>

#include "platform/temp_files.h"

namespace platform {

// The port is kept by reference, so it must outlive the device.
TextDevice::TextDevice(TerminalPort& port) : port_(port), decoder_(port.Info().escDelayMs) {}

void TextDevice::SetCursorPosition(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
}

Frame TextDevice::CurrentFrame() const {
  Frame f;
  f.cells = display_;
  f.cursorRow = cursorRow_;
  f.cursorCol = cursorCol_;
  f.cursor = CursorStyleForShape(cursorShape_);
  return f;
}

void TextDevice::Flush() {
  if (closed_) return;
  TerminalSize size = port_.Size();
  if ((size.rows < kScreenRows || size.cols < kScreenCols) && !WaitUntilBigEnough()) return;
  std::string bytes = RenderFrame(fullRepaint_ ? nullptr : &shown_, CurrentFrame(), Info().caps, shown_);
  fullRepaint_ = false;
  bytes += pendingBell_;
  pendingBell_.clear();
  lastFlushMs_ = Clock().NowMs();
  if (bytes.empty()) return;
  bytesSent_ += bytes.size();
  port_.Write(bytes);
}

// Shows the request to enlarge the terminal and waits for resizes until it
// is big enough. Input typed meanwhile is kept. False if the device closed.
bool TextDevice::WaitUntilBigEnough() {
  for (;;) {
    TerminalSize size = port_.Size();
    if (size.rows >= kScreenRows && size.cols >= kScreenCols) break;
    std::string note = "Please enlarge the terminal to 80 x 25 (it is " + std::to_string(size.cols) + " x " +
                       std::to_string(size.rows) + ").";
    if (size.cols > 0 && note.size() > static_cast<std::size_t>(size.cols))
      note.resize(static_cast<std::size_t>(size.cols));
    std::string bytes = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + note;
    bytesSent_ += bytes.size();
    port_.Write(bytes);
    for (;;) {
      input_.clear();
      WaitResult r = port_.Wait(-1, input_);
      if (r == WaitResult::input) {
        decoder_.Push(input_, Clock().NowMs());
        Deliver();
      } else if (r == WaitResult::terminate) {
        Terminate(port_.TerminationSignal());
      } else if (r == WaitResult::hangup) {
        Terminate(SIGHUP);
      } else if (r == WaitResult::resized || r == WaitResult::repaint) {
        break;
      }
      if (closed_) return false;
    }
  }
  fullRepaint_ = true;
  return !closed_;
}

void TextDevice::Bell() {
  // Flush appends this after the frame's bytes, so the bell sounds once the screen is current.
  pendingBell_ += '\a';
  Flush();
}

bool TextDevice::Deliver() {
  bool arrived = false;
  InputEvent e;
  while (decoder_.Next(e)) {
    if (e.kind == InputEvent::Kind::key) {
      if (keys_.size() < KeyDecoder::kMaxQueued) keys_.push_back(e.key);
      arrived = true;
    } else if (mouseHandler_ && e.row <= kScreenRows && e.col <= kScreenCols) {
      // The driver's handler, as the interrupt would call it; presses beyond
      // the 80 x 25 screen of a larger terminal are not on the screen.
      mouseHandler_(e.button == MouseButton::left ? 4 : 16, e.row, e.col);
      arrived = true;
    }
  }
  return arrived;
}

// Waits once, for the shorter of the caller's time and the decoder's deadline: no limit with a
// deadline 30 ms away waits 30 ms. False can therefore come before the caller's time is up, and
// callers loop.
bool TextDevice::Pump(std::int64_t timeoutMs) {
  std::int64_t now = Clock().NowMs();
  std::int64_t wait = timeoutMs;
  if (std::int64_t deadline = decoder_.Deadline(); deadline >= 0) {
    std::int64_t left = deadline > now ? deadline - now : 0;
    if (wait < 0 || left < wait) wait = left;
  }
  input_.clear();
  WaitResult r = port_.Wait(wait, input_);
  // The wait took time, so the clock is read again before the decoder judges its deadline.
  now = Clock().NowMs();
  switch (r) {
  case WaitResult::input:
    decoder_.Push(input_, now);
    break;
  case WaitResult::timeout:
    decoder_.Tick(now);
    break;
  case WaitResult::resized:
  case WaitResult::repaint:
    fullRepaint_ = true;
    Flush();
    break;
  case WaitResult::terminate:
    Terminate(port_.TerminationSignal());
    break;
  case WaitResult::hangup:
    Terminate(SIGHUP);
    break;
  }
  return Deliver();
}

// A hangup arrives here as SIGHUP, which is 1, and so ends with status 129.
void TextDevice::Terminate(int signo) {
  if (terminationHandler_) terminationHandler_(signo);
  // The handler should not have come back; end the program cleanly anyway.
  Close();
  UnlinkTempFilesSignalSafe();
  std::_Exit(128 + signo);
}

// Goes round again after input or a repaint, at most 64 times, so a steady stream of input cannot
// hold the caller here. A timeout means nothing more is there; the decoder then gets its tick and
// the loop ends.
void TextDevice::Poll() {
  // Everything that has already arrived, so that a mouse press sent after a
  // key is seen before the key is served, as the driver's interrupt would.
  for (int i = 0; i < 64; ++i) {
    input_.clear();
    WaitResult r = port_.Wait(0, input_);
    if (r == WaitResult::input) {
      decoder_.Push(input_, Clock().NowMs());
      Deliver();
      continue;
    }
    if (r == WaitResult::timeout) {
      decoder_.Tick(Clock().NowMs());
      Deliver();
    } else if (r == WaitResult::resized || r == WaitResult::repaint) {
      fullRepaint_ = true;
      Flush();
      continue;
    } else if (r == WaitResult::terminate) {
      Terminate(port_.TerminationSignal());
    } else {
      Terminate(SIGHUP);
    }
    return;
  }
}

// After Close a signal no longer leads to Terminate from here, so exit code that still produces
// output does not start the exit chain again. With a last flush at 1000 ms, a call at 1039 sends
// nothing and one at 1040 flushes.
void TextDevice::FlushIfDue() {
  // A long output waits for no key: a termination signal that arrived meanwhile
  // is taken here, so the program ends promptly, in the middle of the output.
  if (!closed_) {
    if (const int signo = port_.TerminationSignal(); signo != 0) Terminate(signo);
  }
  if (Clock().NowMs() - lastFlushMs_ >= kPollFlushMs) Flush();
}

bool TextDevice::KeyWaiting(BiosKey* key) {
  if (closed_) return false;
  FlushIfDue();
  Poll();
  if (keys_.empty()) return false;
  if (key) *key = keys_.front();
  return true;
}

BiosKey TextDevice::ReadKey() {
  while (keys_.empty()) {
    // On a closed device WaitForInput returns at once, so without this Esc the loop would spin
    // forever. Keys already queued are still handed out first.
    if (closed_) return BiosKey{27, scan::esc};
    WaitForInput();
  }
  BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void TextDevice::WaitForInput() {
  if (closed_) return;
  Flush();
  while (!Pump(-1)) {
    if (closed_) return;
  }
}

void TextDevice::Sleep(std::int64_t ms) {
  if (closed_) return;
  Flush();
  // Pump returns early on input, so the end is fixed once and the rest recomputed: a key 40 ms
  // into a 100 ms sleep leaves 60 ms. Zero or less only flushes.
  const std::int64_t deadline = Clock().NowMs() + ms;
  for (;;) {
    std::int64_t left = deadline - Clock().NowMs();
    if (left <= 0) break;
    Pump(left);
  }
}

void TextDevice::Close() {
  if (closed_) return;
  // Set before the restore, so a Flush from here on returns at once; a second Close does nothing.
  closed_ = true;
  port_.Restore();
}

} // namespace platform
