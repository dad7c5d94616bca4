// SPDX-License-Identifier: MIT
// Draws the screen font as one picture for a reviewer: the 16 x 16 glyphs, white on black, each
// pixel enlarged, a grey grid between the cells and the hex digits of the codes along the top
// and left edges. Usage: fontimage OUT.png or fontimage OUT.pbm.
#include "FONT.h"
#include "png.h"

#include <cstdio>
#include <cstring>

enum { dark, grid, lit };

constexpr int scale = 3;
constexpr int cell = 8 * scale;
constexpr int pitch = cell + 1;  // a cell and the grid line before it
constexpr int side = cell + 16 * pitch + 1;  // label margin, 16 cells, closing grid line

static uint8_t image[side][side];

static void draw_glyph(int x, int y, int code) {
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++)
      if (FONT[8 * code + r] & (0x80 >> c))
        for (int i = 0; i < scale; i++)
          for (int j = 0; j < scale; j++) image[y + scale * r + i][x + scale * c + j] = lit;
}

static void draw_font() {
  static const char hex[] = "0123456789ABCDEF";
  for (int k = 0; k <= 16; k++)
    for (int i = cell; i < side; i++) {
      image[cell + k * pitch][i] = grid;
      image[i][cell + k * pitch] = grid;
    }
  for (int k = 0; k < 16; k++) {
    draw_glyph(cell + k * pitch + 1, 0, hex[k]);
    draw_glyph(0, cell + k * pitch + 1, hex[k]);
  }
  for (int code = 0; code < 256; code++)
    draw_glyph(cell + code % 16 * pitch + 1, cell + code / 16 * pitch + 1, code);
}

// PBM has only black and white, so the grid is dotted there.
static void write_pbm(FILE *f) {
  fprintf(f, "P4\n%d %d\n", side, side);
  for (int y = 0; y < side; y++) {
    uint8_t line[(side + 7) / 8] = {};
    for (int x = 0; x < side; x++) {
      bool white = image[y][x] == lit || (image[y][x] == grid && (x + y) % 2 == 0);
      if (!white) line[x / 8] |= uint8_t(0x80 >> (x % 8));  // a set bit is black
    }
    fwrite(line, 1, sizeof line, f);
  }
}

static void write_png(FILE *f) {
  static const uint8_t grey[] = {0x00, 0x80, 0xFF};
  static uint8_t pixels[side][side];
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) pixels[y][x] = grey[image[y][x]];
  png::write(f, side, side, 1, &pixels[0][0]);
}

static bool ends_with(const char *s, const char *end) {
  size_t n = strlen(s), m = strlen(end);
  return n >= m && strcmp(s + n - m, end) == 0;
}

int main(int argc, char **argv) {
  bool png = argc == 2 && ends_with(argv[1], ".png");
  bool pbm = argc == 2 && ends_with(argv[1], ".pbm");
  if (!png && !pbm) {
    fprintf(stderr, "usage: fontimage OUT.png | OUT.pbm\n");
    return 2;
  }
  FILE *f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  draw_font();
  if (png)
    write_png(f);
  else
    write_pbm(f);
  if (ferror(f) | fclose(f)) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
