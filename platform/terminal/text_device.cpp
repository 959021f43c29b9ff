/*
 * Keeps a screen of character cells in memory, sends it to the terminal port and turns the port's
 * input into queued keys and mouse calls. Flush renders the current frame against the one last
 * shown; Pump and Poll feed arriving bytes to the decoder, and Deliver empties it into the key
 * queue or the mouse handler. A resize or a return from suspension sets fullRepaint_ before the
 * next Flush. Termination and hangup go to Terminate, which does not return. Once closed_ is set,
 * Flush sends nothing.
 */
#include "platform/terminal/text_device.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/system/exit_chain.h"

namespace platform {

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

bool TerminalBigEnough(TerminalSize size) {
  return size.rows >= TextDevice::kFewestRows && size.cols >= kScreenCols;
}

namespace {

// Blank means the bytes space, 0 and 255 on one background; the foreground bits are ignored, since
// a blank does not show them. Such a byte may still stand for text kept beside it, so TextAt has
// the last word.
bool RowIsEmpty(const CellBuffer& cells, int row) {
  const int background = cells.Attr(row, 1) & 0xF0;
  for (int col = 1; col <= kScreenCols; ++col) {
    const std::uint8_t ch = cells.Char(row, col);
    bool tail = false;
    if ((ch != ' ' && ch != 0 && ch != 255) || (cells.Attr(row, col) & 0xF0) != background) return false;
    if (ch == CellBuffer::kTextByte && !cells.TextAt(row, col, tail).empty()) return false;
  }
  return true;
}

} // namespace

int RowToLeaveOut(const Frame& frame) {
  const bool cursorShown = frame.cursor != CursorStyle::hidden;
  // Searched from the bottom, passing over the row with a visible cursor. With no empty row the
  // top one goes, or the bottom one if the cursor stands in row 1.
  for (int row = kScreenRows; row >= 1; --row) {
    if (cursorShown && row == frame.cursorRow) continue;
    if (RowIsEmpty(frame.cells, row)) return row;
  }
  return cursorShown && frame.cursorRow == 1 ? kScreenRows : 1;
}

Frame FrameWithoutRow(const Frame& frame, int row) {
  Frame out = frame;
  if (row < 1 || row > kScreenRows) return out;
  // Leaving out row 10 moves rows 11 to 25 up by one and blanks 25; a cursor in row 15 goes to 14,
  // one in row 10 or above stays. Rows are read from the original, not from the copy being
  // changed.
  for (int r = row; r < kScreenRows; ++r)
    out.cells.CopyRow(frame.cells, r + 1, r);
  for (int col = 1; col <= kScreenCols; ++col)
    out.cells.Set(kScreenRows, col, ' ', kNormalAttr);
  if (out.cursorRow > row) --out.cursorRow;
  return out;
}

std::vector<std::string> EnlargeRequestLines(TerminalSize size) {
  const std::string text = "Please enlarge the terminal to at least " + std::to_string(kScreenCols) + " x " +
                           std::to_string(TextDevice::kFewestRows) + " (columns x rows); it is " +
                           std::to_string(size.cols) + " x " + std::to_string(size.rows) +
                           ". To leave Folioframe, press Esc or X.";
  // A width of zero would keep the loop that breaks long words from ever ending, so an unknown
  // width puts the text on one line.
  const std::size_t width = size.cols > 0 ? static_cast<std::size_t>(size.cols) : text.size();
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // A word wider than the terminal is broken where the line ends.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void TextDevice::SetGridView(GridView view) {
  gridView_ = std::move(view);
  // The terminal still shows the other kind of picture, so neither remembered frame may serve as
  // the base for the next one.
  gridShown_.valid = false;
  fullRepaint_ = true;
}

void TextDevice::Flush() {
  if (closed_) return;
  if (!TerminalBigEnough(port_.Size()) && !WaitUntilBigEnough()) return;
  if (gridView_) {
    const TerminalSize size = port_.Size();
    if (fullRepaint_) gridShown_.valid = false;
    fullRepaint_ = false;
    gridView_(gridNext_, size);
    // The frame before was the screen's, whose cursor may have shown.
    std::string bytes = gridShown_.valid ? std::string() : std::string("\x1b[?25l");
    bytes += RenderGrid(gridShown_, gridNext_, Info().caps);
    SendFrame(std::move(bytes));
    return;
  }
  Frame frame = CurrentFrame();
  rowsShown_ = port_.Size().rows < kScreenRows ? kFewestRows : kScreenRows;
  rowLeftOut_ = 0;
  if (rowsShown_ < kScreenRows) {
    rowLeftOut_ = RowToLeaveOut(frame);
    frame = FrameWithoutRow(frame, rowLeftOut_);
  }
  std::string bytes = RenderFrame(fullRepaint_ ? nullptr : &shown_, frame, Info().caps, shown_, rowsShown_);
  fullRepaint_ = false;
  SendFrame(std::move(bytes));
}

// A frame's bytes go out in one write, with a bell that waited for them.
void TextDevice::SendFrame(std::string bytes) {
  bytes += pendingBell_;
  pendingBell_.clear();
  lastFlushMs_ = Clock().NowMs();
  if (bytes.empty()) return;
  bytesSent_ += bytes.size();
  port_.Write(bytes);
}

void TextDevice::ShowEnlargeRequest(TerminalSize size) {
  std::string bytes = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  const std::vector<std::string> lines = EnlargeRequestLines(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (size.rows > 0 && i >= static_cast<std::size_t>(size.rows)) break;
    // Output processing is off in raw mode, so a line feed alone would not go back to the first
    // column.
    if (i > 0) bytes += "\r\n";
    bytes += lines[i];
  }
  bytesSent_ += bytes.size();
  port_.Write(bytes);
}

// Shows the request to enlarge the terminal and waits for resizes until it
// is big enough. Keys typed meanwhile do nothing, save Esc and X, which
// leave. False if the device closed.
bool TextDevice::WaitUntilBigEnough() {
  TerminalSize shownFor{0, 0};
  for (;;) {
    TerminalSize size = port_.Size();
    if (TerminalBigEnough(size)) break;
    if (size != shownFor) ShowEnlargeRequest(size);
    shownFor = size;
    input_.clear();
    const std::int64_t deadline = decoder_.Deadline();
    std::int64_t wait = -1;
    if (deadline >= 0) wait = deadline > Clock().NowMs() ? deadline - Clock().NowMs() : 0;
    WaitResult r = port_.Wait(wait, input_);
    if (r == WaitResult::input) {
      decoder_.Push(input_, Clock().NowMs());
    } else if (r == WaitResult::timeout) {
      decoder_.Tick(Clock().NowMs());
    } else if (r == WaitResult::terminate) {
      Terminate(port_.TerminationSignal());
    } else if (r == WaitResult::hangup) {
      Terminate(SIGHUP);
    } else {
      shownFor = {0, 0}; // resized, or back from suspension: shown afresh
    }
    InputEvent e;
    while (decoder_.Next(e)) {
      if (e.kind != InputEvent::Kind::key) continue;
      if (e.key.ch == 27 || e.key.ch == 'x' || e.key.ch == 'X') Leave();
    }
    if (closed_) return false;
  }
  fullRepaint_ = true;
  return !closed_;
}

void TextDevice::Leave() {
  if (leaveHandler_) leaveHandler_();
  // _Exit runs no destructors and no atexit functions, so the terminal must be restored here
  // first.
  Close();
  RunSignalSafeExitProcedures();
  std::_Exit(0);
}

void TextDevice::Bell() {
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
    } else if (mouseHandler_ && !gridView_ && e.row <= rowsShown_ && e.col <= kScreenCols) {
      // The driver's handler, as the interrupt would call it; presses beyond
      // the 80 x 25 screen of a larger terminal are not on the screen. On a
      // terminal of 24 rows, the rows below the one left out show one lower.
      const int row = rowLeftOut_ != 0 && e.row >= rowLeftOut_ ? e.row + 1 : e.row;
      mouseHandler_(e.button == MouseButton::left ? 4 : 16, row, e.col);
      arrived = true;
    }
  }
  return arrived;
}

// One wait and one round of decoding; true if a key or a mouse press was delivered. With 500 ms
// asked and a decoder deadline 30 ms away the wait is cut to 30, so callers that need the whole
// time must loop.
bool TextDevice::Pump(std::int64_t timeoutMs, std::span<pollfd> watched, bool* ready) {
  std::int64_t now = Clock().NowMs();
  std::int64_t wait = timeoutMs;
  if (std::int64_t deadline = decoder_.Deadline(); deadline >= 0) {
    std::int64_t left = deadline > now ? deadline - now : 0;
    if (wait < 0 || left < wait) wait = left;
  }
  input_.clear();
  WaitResult r = watched.empty() ? port_.Wait(wait, input_) : port_.WaitAlso(watched, wait, input_);
  now = Clock().NowMs();
  switch (r) {
  case WaitResult::ready:
    if (ready != nullptr) *ready = true;
    decoder_.Tick(now);
    break;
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

void TextDevice::Terminate(int signo) {
  if (terminationHandler_) terminationHandler_(signo);
  // The handler should not have come back; end the program cleanly anyway.
  Close();
  RunSignalSafeExitProcedures();
  std::_Exit(128 + signo);
}

void TextDevice::Poll() {
  // Everything that has already arrived, so that a mouse press sent after a
  // key is seen before the key is served, as the driver's interrupt would.
  for (int i = 0; i < 64; ++i) {
    input_.clear();
    // A timeout of zero does not block, and the 64 rounds keep a steady stream of input from
    // holding the caller here.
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

void TextDevice::FlushIfDue() {
  // A long output waits for no key: a termination signal that arrived meanwhile
  // is taken here, so the program ends promptly, in the middle of the output.
  if (!closed_) {
    if (const int signo = port_.TerminationSignal(); signo != 0) Terminate(signo);
  }
  // A program that keeps polling for keys redraws at most once per kPollFlushMs by this path.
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
    // Keys still queued are served first; after that a closed device answers Esc rather than
    // waiting for input that cannot come.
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
  // Pump also returns after a repaint or a half-read key sequence, so the wait goes on until
  // something was delivered, be it a key or a mouse press.
  while (!Pump(-1)) {
    if (closed_) return;
  }
}

void TextDevice::Sleep(std::int64_t ms) {
  if (closed_) return;
  Flush();
  // A fixed end time keeps the pause from growing when Pump returns early: after a key at 200 of
  // 500 ms, 300 are left. The key stays queued.
  const std::int64_t deadline = Clock().NowMs() + ms;
  for (;;) {
    std::int64_t left = deadline - Clock().NowMs();
    if (left <= 0) break;
    Pump(left);
  }
}

void TextDevice::SleepDroppingKeys(std::int64_t ms) {
  if (closed_) return;
  Poll();
  // Counted after the first Poll, so keys typed before the pause are kept. New ones join at the
  // back: with 2 before and 5 after, cutting back to 2 drops the 3 typed meanwhile.
  const std::size_t before = keys_.size();
  Sleep(ms);
  Poll();
  if (keys_.size() > before) keys_.resize(before);
}

bool TextDevice::WaitForInputOr(std::span<pollfd> watched, std::int64_t timeoutMs) {
  if (closed_) return false;
  Flush();
  bool ready = false;
  // Pump is called once, so false can come well before the timeout, for input, a repaint or a
  // decoder deadline; the caller has to check for keys itself.
  Pump(timeoutMs, watched, &ready);
  return ready;
}

void TextDevice::Close() {
  if (closed_) return;
  closed_ = true;
  port_.Restore();
}

int TextDevice::RunProgram(const std::vector<std::string>& args) {
  Flush();
  const int status = port_.RunProgram(args);
  // The other program may have drawn over the screen, so the frame remembered as shown no longer
  // holds.
  fullRepaint_ = true;
  Flush();
  return status;
}

} // namespace platform
