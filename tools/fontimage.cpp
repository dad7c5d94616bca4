// SPDX-License-Identifier: MIT
// Draws the screen font as one picture for a reviewer: the 16 x 16 glyphs, white on black, each
// pixel enlarged, a grey grid between the cells and the hex digits of the codes along the top
// and left edges. Usage: fontimage OUT.png or fontimage OUT.pbm.
#include "FONT.h"

#include <cstddef>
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

static uint32_t crc32(uint32_t crc, const uint8_t *p, size_t n) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t v = i;
      for (int k = 0; k < 8; k++) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      table[i] = v;
    }
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

static uint32_t adler32(const uint8_t *p, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; i++) {
    a = (a + p[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

static uint8_t *put32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
  return p + 4;
}

static void write_chunk(FILE *f, const char *type, const uint8_t *data, uint32_t len) {
  uint8_t head[8];
  put32(head, len);
  memcpy(head + 4, type, 4);
  uint8_t tail[4];
  put32(tail, crc32(crc32(0, head + 4, 4), data, len));
  fwrite(head, 1, 8, f);
  if (len) fwrite(data, 1, len, f);
  fwrite(tail, 1, 4, f);
}

// 8-bit grey, each scan line led by filter byte 0, in a zlib stream of stored blocks.
constexpr size_t raw_size = size_t(side) * (side + 1);
constexpr size_t block = 65535;
constexpr size_t zlib_size = 2 + raw_size + 5 * ((raw_size + block - 1) / block) + 4;
static uint8_t raw[raw_size];
static uint8_t zlib[zlib_size];

static void write_png(FILE *f) {
  static const uint8_t grey[] = {0x00, 0x80, 0xFF};
  uint8_t *p = raw;
  for (int y = 0; y < side; y++) {
    *p++ = 0;
    for (int x = 0; x < side; x++) *p++ = grey[image[y][x]];
  }
  p = zlib;
  *p++ = 0x78;  // deflate, 32K window
  *p++ = 0x01;  // no preset dictionary, check bits
  for (size_t done = 0; done < raw_size;) {
    size_t n = raw_size - done < block ? raw_size - done : block;
    *p++ = done + n == raw_size;  // final-block bit, type 00: stored
    *p++ = uint8_t(n);
    *p++ = uint8_t(n >> 8);
    *p++ = uint8_t(~n);
    *p++ = uint8_t(~n >> 8);
    memcpy(p, raw + done, n);
    p += n;
    done += n;
  }
  p = put32(p, adler32(raw, raw_size));

  static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fwrite(signature, 1, sizeof signature, f);
  uint8_t ihdr[13];
  put32(ihdr, side);
  put32(ihdr + 4, side);
  ihdr[8] = 8;   // bits per sample
  ihdr[9] = 0;   // greyscale
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering
  ihdr[12] = 0;  // not interlaced
  write_chunk(f, "IHDR", ihdr, sizeof ihdr);
  write_chunk(f, "IDAT", zlib, uint32_t(p - zlib));
  write_chunk(f, "IEND", nullptr, 0);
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
