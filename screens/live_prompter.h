// The live prompter: the prompter text scrolling up the whole terminal at the
// reader's pace, for a monitor under a prompter camera's glass.
//
// The text is wrapped to the terminal's width less two columns each side;
// a cue arrow in the left margin, a third of the way down, marks the reading
// line. While it runs, the text moves up one line at a time, each step when
// the clock says so: the reading position is worked out from the time run at
// the pace set, never counted from timer ticks, so it does not drift. The
// position is a time of the timing model (the one the timing report, the
// page margins and the subtitles use): each spoken word or character takes
// its time at the script's rates, labels, cues and directions none, and a
// .TM time holds the text; the speed is a pace factor on it, in words a
// minute against the script's own words rate. The bottom line shows the
// scene, the time run, the time left at this pace, the time left in the
// scene and the speed.
//
// The text never runs while nobody can see it: a terminal too small holds
// it until it grows again, and a stop (SIGTSTP) holds it on the word shown
// until the program continues.
//
// Keys are those that prompter remotes, clickers and foot pedals send:
// Space, Enter, F5 pause and resume; Esc only pauses; Up/Down, +/- and
// Left/Right change the speed; PgUp/PgDn a scene back or on; Backspace
// (when no scene number is being typed) back to the start of the scene at
// the cue, for a retake; Home the start;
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

#include "platform/terminal/terminal_port.h"
#include "prompter/live_script.h"

namespace screens {

// A reading as the view keeps it: the position in the timing model's
// milliseconds, as the shared prompter's clock measures it too.
struct LiveReading {
  bool running = false;
  double wordsPerMinute = prompter::kLiveDefaultSpeed;
  double position = 0;
};

struct LivePrompterOptions {
  int wordsPerMinute = 0;  // above 0: the speed to start at; else the script's words rate
  int durationSeconds = 0; // above 0: the pace that ends the range in this time
  int startScene = 0;      // above 0: the scene the cue starts on
  int stopScene = 0;       // above 0: the last scene of the range; the text stops after it
  int countdownSeconds = 0; // above 0: a countdown of this many seconds before each start
  // A prompter shared with other controllers (the prompter server): called
  // at every wake with the view's reading and whether a key changed it, it
  // gives back the shared reading, which the view then shows. The view
  // wakes at least every kLiveSharedWakeMs to follow it.
  std::function<LiveReading(const LiveReading& mine, bool changed)> shared;
};

inline constexpr int kLiveLongestCountdown = 10;
inline constexpr int kLiveSharedWakeMs = 50;

inline constexpr int kLiveMinRows = 6;
inline constexpr int kLiveMinCols = 20;

// Runs the live prompter on `port` until the user leaves. A termination
// signal or a hangup calls `terminate` with the signal (SIGHUP for a
// hangup), which must not return.
void RunLivePrompter(platform::TerminalPort& port, const prompter::LiveSource& source,
                     const LivePrompterOptions& options, const std::function<void(int)>& terminate);

} // namespace screens
