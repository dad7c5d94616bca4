// The screen font: one 8x8 glyph for each of the 256 byte codes, CP866 letters and box pieces,
// and the Unicode character each glyph shows.
#pragma once
#include <cstdint>

// Glyph of code c at bytes 8c..8c+7, top row first, bit 7 leftmost, set bit lit.
extern const uint8_t GLYPHS[256 * 8];
// Points to GLYPHS[0]; the drawing code reaches the table only through it.
extern const uint8_t *const FONT;
// The character each glyph shows. 00h and 20h both show U+0020. The arrows ↑ ↓ → ← show
// twice: at 18h-1Bh among the PC symbols and at F6h-F9h as the program's own arrows.
extern const char32_t FONT_CHARS[256];
