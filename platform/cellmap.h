// The cells of the graphics screen as text: which font code an 8x8 cell shows, and the
// characters of the font's codes. Used by the terminal back end.
#pragma once

#include <cstdint>
#include <string>

// The font code whose glyph is nearest to the cell's 8 bytes (top row first, bit 7 leftmost):
// fewest differing pixels, the lower code on a tie; a blank cell is 20h.
uint8_t CELLCODE(const uint8_t CELL[8]);

// The UTF-8 text of one character; "?" for a control character (C0, DEL, C1), a surrogate or a
// value beyond Unicode, so no control byte can come from it.
std::string UTF8(char32_t C);

// The UTF-8 text of the character that the glyph of CODE shows, from the font's own map.
const std::string &CODETEXT(uint8_t CODE);
