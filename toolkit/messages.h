// Messages and prompts: every question, warning and note goes through
// ShowMessage. The caller puts the text into MessageText, moves the text
// cursor where a box should appear next to, calls ShowMessage with a kind,
// and reads MessageAnswer ('Y', 'N', or 0 for Esc) for the kinds that ask.
//
// In MessageText two NUL bytes are a highlight marker: markers switch
// between the kind's text and highlight colours, and in a box every
// highlighted stretch can be clicked. Attribute escapes (NUL, attribute)
// pass through.
#pragma once

#include <string_view>

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Shows MessageText in the manner of `kind`; the boxed kinds that wait return
// once answered. On return the screen under a box is as before, and the
// cursor shape and Command are what they were before the call.
// The keys of `moreAnswers` (upper case) answer a question box or a notice
// as well: a key the caller offers outside the box, such as on a help line
// beside it. A notice with such keys also closes with Enter (answer 0).
void ShowMessage(ToolkitState& tk, MessageKind kind, std::string_view moreAnswers = {});

// Shows MessageText as a timed note (msgTimedNote); the keys typed while it
// shows are dropped, so that a key pressed at the note does not fire the
// same note again once it is gone.
void ShowTimedNoteDroppingKeys(ToolkitState& tk);

// Centres MessageText on the status line in the current window's colours.
void ShowCentredStatus(ToolkitState& tk);

// Rings the terminal's bell.
void Beep(ToolkitState& tk);

// A clickable stretch of a prepared message: its first and last visible
// column, counted from 1 at the first visible character.
struct MessageRegion {
  int start = 0;
  int end = 0;
};

// Prepares MessageText for showing in attributes t and h: puts an escape to
// t in front and turns the markers into escapes. Returns the highlighted
// stretches (at most 5) when `regions` is not null.
int PrepareMessageText(std::string& text, std::uint8_t t, std::uint8_t h, MessageRegion* regions);

} // namespace toolkit
