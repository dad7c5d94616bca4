// SPDX-License-Identifier: MIT
// The screen font: one 8x8 glyph for each of the 256 byte codes, CP866 letters and box pieces.
#pragma once
#include <cstdint>

// Glyph of code c at bytes 8c..8c+7, top row first, bit 7 leftmost, set bit lit.
extern const uint8_t GLYPHS[256 * 8];
// Points to GLYPHS[0]; the drawing code reaches the table only through it.
extern const uint8_t *const FONT;
