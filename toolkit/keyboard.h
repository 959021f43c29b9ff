// Keyboard and mouse: every interactive part reads its input through
// ReadCommand, which waits for a key or a mouse press and turns it into a
// command code in Command (with the key's character in KeyChar), so that the
// PC keys and the WordStar control keys work alike everywhere.
//
// The mouse driver interface: a press is stored by the driver's handler into
// MouseEvent, MouseRow and MouseCol (the last press wins) and served by
// ReadCommand before any waiting key.
#pragma once

#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Waits for one key or mouse press and sets Command (and KeyChar for keys).
void ReadCommand(ToolkitState& tk);
// True when a key is waiting; also gives its scan code. Never waits.
bool KeyAvailable(ToolkitState& tk, std::uint8_t* scan = nullptr);

// A key as the console reads it: the character, or 0 and then, at the next
// call, the scan code of an extended key. Waits for a key.
std::uint8_t ReadKey(ToolkitState& tk);
// True when ReadKey would not wait.
bool KeyPressed(ToolkitState& tk);
// Waits `ms` milliseconds, with the screen brought up to date first.
void Delay(ToolkitState& tk, int ms);

// The command of a key (character and scan code) in the given arrow mode, as
// the translation tables give it, without the pairs (Ctrl-Q, Ctrl-F1) that
// read a second key.
CommandCode CommandForKey(std::uint8_t ch, std::uint8_t scan, std::uint8_t arrowMode, bool keypad);

void MouseInit(ToolkitState& tk);
void MouseShow(ToolkitState& tk);
void MouseHide(ToolkitState& tk);
void MouseReset(ToolkitState& tk);

} // namespace toolkit
