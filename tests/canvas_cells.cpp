// SPDX-License-Identifier: MIT
// Reads a 640x200 screen back as text, for the browser test: the screen's pixels come on
// standard input as 200 lines of 80 bytes (bit 7 the leftmost pixel, a set bit lit), and each
// 8x8 cell is printed as the character of the glyph it matches exactly, U+FFFD when it matches
// none: 25 lines of 80 characters.
#include "FONT.h"
#include "cp866.h"
#include "utf8.h"

#include <cstdio>
#include <cstring>
#include <string>

int main() {
  static uint8_t screen[200][80];
  if (fread(screen, 1, sizeof screen, stdin) != sizeof screen) {
    fprintf(stderr, "canvas_cells: want %zu bytes on standard input\n", sizeof screen);
    return 2;
  }
  for (int row = 0; row < 25; row++) {
    std::string line;
    for (int col = 0; col < 80; col++) {
      uint8_t cell[8];
      for (int r = 0; r < 8; r++) cell[r] = screen[8 * row + r][col];
      int code = -1;
      for (int c = 0; c < 256 && code < 0; c++)
        if (memcmp(cell, GLYPHS + 8 * c, 8) == 0) code = c;
      if (memcmp(cell, GLYPHS + 8 * 0x20, 8) == 0) code = 0x20;
      line += code < 0 ? utf8::encode(0xFFFD) : cp866::text(uint8_t(code));
    }
    printf("%s\n", line.c_str());
  }
  return 0;
}
