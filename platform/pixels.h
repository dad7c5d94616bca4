// What the window back end shows, as the 640x200 pixels of the monitor: video memory in mode 6,
// or in text mode the console as 80x25 cells of the program's font; and where that picture
// goes in a window of any size. Pure functions of their input, used by window.cpp.
#pragma once

#include "cga.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int screen_w = cga::width;
constexpr int screen_h = cga::height;
constexpr int screen_pixels = screen_w * screen_h;

// Pixel values, ARGB8888: the monitor is white on black.
constexpr uint32_t lit = 0xFFFFFFFF;
constexpr uint32_t dark = 0xFF000000;

// Mode 6: video holds the cga::page_size bytes of the page. out gets screen_pixels values,
// row by row.
void video_pixels(const uint8_t *video, uint32_t *out);

// The text screen that the console writes on, as DOS writes it: LF starts the next line at its
// first column, CR goes back to it, BS one cell left, TAB to the next multiple of 8, BEL shows
// nothing, and any other control byte shows its own glyph. Text past column 80 goes on at the
// next line, and a line past row 25 scrolls the screen up. The rest is UTF-8: a character of
// the font shows as its code, any other character or a broken sequence as '?'.
class Console {
public:
  Console();
  void write(const char *text, size_t len);
  // Every cell blank, the cursor home.
  void clear();

  static constexpr int rows = 25;
  static constexpr int cols = 80;
  uint8_t cells[rows][cols];
  int row = 0;  // the cursor, 0-based
  int col = 0;

private:
  void put(uint8_t code);
  void newline();
  void control(uint8_t b);
  std::string part;  // the bytes of an unfinished UTF-8 character
};

// The console's cells in the font, with the cursor as a line over the cell's two bottom pixel
// rows, as the PC draws it.
void console_pixels(const Console &c, uint32_t *out);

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
