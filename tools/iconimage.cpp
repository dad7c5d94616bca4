// SPDX-License-Identifier: MIT
// Draws the program's icon at one size, for the desktop's icon theme: hexagram 63, After
// Completion (yang and yin lines in turn, from the bottom up), as the screen draws a figure,
// a row of the font's lower half blocks for each line, white on the screen's black. The figure
// is drawn once at the font's own pixels and each icon pixel takes the share of lit pixels it
// covers, so every size is the same picture. Usage: iconimage SIZE OUT.png
#include "FONT.h"
#include "png.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int cells = 10;  // the square of the figure and its margin, in cells
constexpr int side = 8 * cells;
constexpr uint8_t half_block = 0xDC;  // ▄
// Each line from the top as the screen writes it: a whole line of 8 blocks, a broken one of
// two 3-block halves.
const char *const lines[] = {"XXX  XXX", "XXXXXXXX", "XXX  XXX", "XXXXXXXX", "XXX  XXX", "XXXXXXXX"};

bool lit[side][side];

void draw_figure() {
  // Centred: the lit rows of the six blocks, 8 cells apart, span 44 pixels.
  const int left = 8, top = (side - 44) / 2 - 4;
  for (int line = 0; line < 6; line++)
    for (int cell = 0; cell < 8; cell++) {
      if (lines[line][cell] != 'X') continue;
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
          if (FONT[8 * half_block + r] & (0x80 >> c)) lit[top + 8 * line + r][left + 8 * cell + c] = true;
    }
}

// The share of the figure's lit area under icon pixel (x, y) of SIZE, as a grey level.
uint8_t coverage(int x, int y, int size) {
  double x0 = double(x) * side / size, x1 = double(x + 1) * side / size;
  double y0 = double(y) * side / size, y1 = double(y + 1) * side / size;
  double sum = 0;
  for (int sy = int(y0); sy < side && sy < y1; sy++)
    for (int sx = int(x0); sx < side && sx < x1; sx++) {
      if (!lit[sy][sx]) continue;
      double w = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
      double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
      sum += w * h;
    }
  double area = (x1 - x0) * (y1 - y0);
  return uint8_t(255 * sum / area + 0.5);
}

}  // namespace

int main(int argc, char **argv) {
  int size = argc == 3 ? atoi(argv[1]) : 0;
  if (size < 8 || size > 1024) {
    fprintf(stderr, "usage: iconimage SIZE OUT.png (SIZE from 8 to 1024)\n");
    return 2;
  }
  draw_figure();
  std::vector<uint8_t> pixels(size_t(size) * size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) pixels[size_t(y) * size + x] = coverage(x, y, size);
  FILE *f = fopen(argv[2], "wb");
  if (!f) {
    perror(argv[2]);
    return 1;
  }
  bool written = png::write(f, size, size, 1, pixels.data());
  if (!written | (fclose(f) != 0)) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
