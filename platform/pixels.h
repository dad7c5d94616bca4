// What the window back end shows, as the 640x200 pixels of the monitor: video memory in mode 6,
// or in text mode the console as 80x25 cells of the program's font; and where that picture
// goes in a window of any size. Pure functions of their input, used by window.cpp.
#pragma once

#include "cga.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int SCREEN_W = cga::width;
constexpr int SCREEN_H = cga::height;
constexpr int SCREEN_PIXELS = SCREEN_W * SCREEN_H;

// Pixel values, ARGB8888: the monitor is white on black.
constexpr uint32_t LIT = 0xFFFFFFFF;
constexpr uint32_t DARK = 0xFF000000;

// Mode 6: VIDEO holds the cga::page_size bytes of the page. OUT gets SCREEN_PIXELS values,
// row by row.
void VIDEO_PIXELS(const uint8_t *VIDEO, uint32_t *OUT);

// The text screen that the console writes on, as DOS writes it: LF starts the next line at its
// first column, CR goes back to it, BS one cell left, TAB to the next multiple of 8, BEL shows
// nothing, and any other control byte shows its own glyph. Text past column 80 goes on at the
// next line, and a line past row 25 scrolls the screen up. The rest is UTF-8: a character of
// the font shows as its code, any other character or a broken sequence as '?'.
class CONSOLE {
public:
  CONSOLE();
  void WRITE(const char *TEXT, size_t LEN);
  // Every cell blank, the cursor home.
  void CLEAR();

  static constexpr int ROWS = 25;
  static constexpr int COLS = 80;
  uint8_t CELLS[ROWS][COLS];
  int ROW = 0;  // the cursor, 0-based
  int COL = 0;

private:
  void PUT(uint8_t CODE);
  void NEWLINE();
  void CONTROL(uint8_t B);
  std::string PART;  // the bytes of an unfinished UTF-8 character
};

// The console's cells in the font, with the cursor as a line over the cell's two bottom pixel
// rows, as the PC draws it.
void CONSOLE_PIXELS(const CONSOLE &C, uint32_t *OUT);

struct RECT {
  int X, Y, W, H;
};

// The monitor in a W x H drawable (in device pixels): the largest 4:3 frame that fits, centred,
// the rest black.
RECT FRAME_IN(int W, int H);

// The crisp enlargement for a frame: the least whole-number factor in each direction that
// reaches the frame's size, kept within MAXW x MAXH; nearest neighbour up to it, then a smooth
// scale down to the frame.
struct FACTORS {
  int X, Y;
};
FACTORS ENLARGEMENT(const RECT &FRAME, int MAXW, int MAXH);
