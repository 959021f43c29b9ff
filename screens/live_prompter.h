// The live prompter: the prompter text scrolling up the whole terminal at the
// reader's pace, for a monitor under a prompter camera's glass.
//
// The text is wrapped to the terminal's width less two columns each side;
// a cue arrow in the left margin, a third of the way down, marks the reading
// line. While it runs, the text moves up one line at a time, each step when
// the clock says so: the reading position is worked out from the time run at
// the pace set, never counted from timer ticks, so it does not drift. The
// bottom line shows the scene, the time run and the time left at this pace.
//
// Keys are those that prompter remotes, clickers and foot pedals send:
// Space, Enter, F5 pause and resume; Esc only pauses; Up/Down, +/- and
// Left/Right change the speed; PgUp/PgDn a scene back or on; Home the start;
// a scene number and Enter jump to it; B or "." blank the screen; R reverses
// the colours; Q leaves (at once when paused; while scrolling, a second Q
// within two seconds). The mouse wheel moves the text by hand.
//
// The view draws straight onto the terminal, outside the toolkit's 80 x 25
// display memory, and scrolls with the terminal's own scroll region. When it
// returns, what it drew is still on the terminal: the caller restores the
// terminal or has its own screen drawn afresh.
#pragma once

#include <functional>

#include "platform/terminal_port.h"
#include "prompter/live_script.h"

namespace screens {

// A reading as the view keeps it: in the words of its own lines.
struct LiveReading {
  bool running = false;
  double wordsPerMinute = prompter::kLiveDefaultSpeed;
  double words = 0;
};

struct LivePrompterOptions {
  int wordsPerMinute = prompter::kLiveDefaultSpeed;
  int durationSeconds = 0; // above 0: the pace that ends the script in this time
  int startScene = 0;      // above 0: the scene the cue starts on
  // A prompter shared with other controllers (the prompter server): called
  // at every wake with the view's reading and whether a key changed it, it
  // gives back the shared reading, which the view then shows. The view
  // wakes at least every kLiveSharedWakeMs to follow it.
  std::function<LiveReading(const LiveReading& mine, bool changed)> shared;
};

inline constexpr int kLiveSharedWakeMs = 50;

inline constexpr int kLiveMinRows = 6;
inline constexpr int kLiveMinCols = 20;

// Runs the live prompter on `port` until the user leaves. A termination
// signal or a hangup calls `terminate` with the signal (SIGHUP for a
// hangup), which must not return.
void RunLivePrompter(platform::TerminalPort& port, const prompter::LiveSource& source,
                     const LivePrompterOptions& options, const std::function<void(int)>& terminate);

} // namespace screens
