// Code page 437: the character set of the PC text screen.
//
// Every one of the 256 codes has a printable Unicode glyph, so that text shown
// on the screen can never carry a control byte to the terminal: the glyphs of
// 1-31 and 127 are the PC's symbols (smileys, arrows, notes), and 0 shows as a
// blank. The table is constant data; nothing here does I/O.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The Unicode code point shown for a CP437 character.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The UTF-8 bytes of that glyph (one to three bytes, never a control byte).
std::string_view Cp437Utf8(std::uint8_t ch);

// The CP437 character for a typed Unicode code point, or -1 when the code page
// has none. ASCII maps to itself; 0 and the C0 controls map to -1.
int UnicodeToCp437(char32_t cp);

// The CP437 character whose glyph is `cp`, including the symbols shown for
// 1-31 and 127 (a blank gives 32), or -1. For reading a screen back.
int GlyphToCp437(char32_t cp);

} // namespace platform
