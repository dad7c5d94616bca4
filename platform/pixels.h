// SPDX-License-Identifier: MIT
// What the window and the browser show, as the 640x200 pixels of the monitor: video memory in
// mode 6, or in text mode the console as 80x25 cells of the program's font; and where that
// picture goes in a window of any size. Pure functions of their input, used by window.cpp,
// web.cpp and the terminal's page image.
#pragma once

#include "cga.h"
#include "console.h"

#include <bitset>
#include <cstdint>

constexpr int screen_w = cga::width;
constexpr int screen_h = cga::height;
constexpr int screen_pixels = screen_w * screen_h;

// Pixel values, ARGB8888: the monitor is white on black.
constexpr uint32_t lit = 0xFFFFFFFF;
constexpr uint32_t dark = 0xFF000000;

// Mode 6: video holds the cga::page_size bytes of the page. out gets screen_pixels values,
// row by row.
void video_pixels(const uint8_t *video, uint32_t *out);
// Only the scan lines in LINES; the rest of out stays as it was.
void video_pixels(const uint8_t *video, uint32_t *out, const std::bitset<screen_h> &lines);

// The console's cells in the font, with the cursor as a line over the cell's two bottom pixel
// rows, as the PC draws it.
void console_pixels(const Console &c, uint32_t *out);
// Only the rows of cells in ROWS; the rest of out stays as it was.
void console_pixels(const Console &c, uint32_t *out, const std::bitset<Console::rows> &rows);

struct Rect {
  int x, y, w, h;
};

// The monitor in a W x H drawable (in device pixels): the largest 4:3 frame that fits, centred,
// the rest black.
Rect frame_in(int w, int h);

// The crisp enlargement for a frame: the least whole-number factor in each direction that
// reaches the frame's size, kept within maxw x maxh; nearest neighbour up to it, then a smooth
// scale down to the frame.
struct Factors {
  int x, y;
};
Factors enlargement(const Rect &frame, int maxw, int maxh);
