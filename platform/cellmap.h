// SPDX-License-Identifier: MIT
// The cells of the graphics screen as text: which font code an 8x8 cell shows. Used by the
// terminal back end.
#pragma once

#include <cstdint>

// The font code whose glyph is nearest to the cell's 8 bytes (top row first, bit 7 leftmost):
// fewest differing pixels, the lower code on a tie; a blank cell is 20h.
uint8_t cellcode(const uint8_t cell[8]);
