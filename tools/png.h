// SPDX-License-Identifier: MIT
// A picture as a PNG file, for the font picture and the icons: 8-bit samples, no compression
// (stored deflate blocks), so the bytes depend on the pixels alone.
#pragma once

#include <cstdint>
#include <cstdio>

namespace png {

// CHANNELS 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA); PIXELS row by row, top first,
// each pixel's samples together. False when a write failed.
bool write(FILE *f, int width, int height, int channels, const uint8_t *pixels);

}  // namespace png
