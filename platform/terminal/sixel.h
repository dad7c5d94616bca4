// SPDX-License-Identifier: MIT
// A rectangle of the page's picture as a DEC sixel image: grey in a few levels of colour
// registers, bands of six pixel rows, runs of one sixel counted. Pure, used by the terminal
// back end's image writer.
#pragma once

#include "page_image.h"

#include <string>

namespace sixel {

// The levels of grey the picture is drawn in: dark, lit and two between, for the edges of a
// frame that is not a whole multiple of the page. None is half grey: a pixel nearer lit than
// dark stays so.
constexpr int levels = 4;

// The level of a grey value, 0 (dark) to levels - 1 (lit).
constexpr int level_of(uint8_t grey) { return (grey * (levels - 1) + 127) / 255; }

// Sixel display mode, for an image that ends on the screen's last row: without it the terminal
// scrolls to put the cursor below the image's last band. Set, xterm draws at the top left
// corner, as others draw at the cursor: an image at the top left corner is the same in both.
constexpr const char *no_scrolling = "\x1B[?80h", *scrolling = "\x1B[?80l";

// The brightness of a level's colour register, in per cent.
constexpr int percent_of(int level) { return (level * 100 + (levels - 1) / 2) / (levels - 1); }

// The sixel image of the picture's pixels from x, y, w x h of them, drawn by the terminal at
// the cursor. Every pixel of the rectangle is painted, dark ones too, and nothing beyond it:
// the rows of the last band past the rectangle stay as they were.
std::string image(const PageImage &picture, int x, int y, int w, int h);

}  // namespace sixel
