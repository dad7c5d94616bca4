// Draws the screen font as one picture for a reviewer: the 16 x 16 glyphs, white on black, each
// pixel enlarged, a grey grid between the cells and the hex digits of the codes along the top
// and left edges. Usage: fontimage OUT.png or fontimage OUT.pbm.
#include "FONT.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

enum { DARK, GRID, LIT };

constexpr int SCALE = 3;
constexpr int CELL = 8 * SCALE;
constexpr int PITCH = CELL + 1;  // a cell and the grid line before it
constexpr int SIDE = CELL + 16 * PITCH + 1;  // label margin, 16 cells, closing grid line

static uint8_t IMAGE[SIDE][SIDE];

static void DRAW_GLYPH(int X, int Y, int CODE) {
  for (int R = 0; R < 8; R++)
    for (int C = 0; C < 8; C++)
      if (FONT[8 * CODE + R] & (0x80 >> C))
        for (int I = 0; I < SCALE; I++)
          for (int J = 0; J < SCALE; J++) IMAGE[Y + SCALE * R + I][X + SCALE * C + J] = LIT;
}

static void DRAW_FONT() {
  static const char HEX[] = "0123456789ABCDEF";
  for (int K = 0; K <= 16; K++)
    for (int I = CELL; I < SIDE; I++) {
      IMAGE[CELL + K * PITCH][I] = GRID;
      IMAGE[I][CELL + K * PITCH] = GRID;
    }
  for (int K = 0; K < 16; K++) {
    DRAW_GLYPH(CELL + K * PITCH + 1, 0, HEX[K]);
    DRAW_GLYPH(0, CELL + K * PITCH + 1, HEX[K]);
  }
  for (int CODE = 0; CODE < 256; CODE++)
    DRAW_GLYPH(CELL + CODE % 16 * PITCH + 1, CELL + CODE / 16 * PITCH + 1, CODE);
}

// PBM has only black and white, so the grid is dotted there.
static void WRITE_PBM(FILE *F) {
  fprintf(F, "P4\n%d %d\n", SIDE, SIDE);
  for (int Y = 0; Y < SIDE; Y++) {
    uint8_t LINE[(SIDE + 7) / 8] = {};
    for (int X = 0; X < SIDE; X++) {
      bool WHITE = IMAGE[Y][X] == LIT || (IMAGE[Y][X] == GRID && (X + Y) % 2 == 0);
      if (!WHITE) LINE[X / 8] |= uint8_t(0x80 >> (X % 8));  // a set bit is black
    }
    fwrite(LINE, 1, sizeof LINE, F);
  }
}

static uint32_t CRC32(uint32_t CRC, const uint8_t *P, size_t N) {
  static uint32_t TABLE[256];
  if (!TABLE[1])
    for (uint32_t I = 0; I < 256; I++) {
      uint32_t V = I;
      for (int K = 0; K < 8; K++) V = (V & 1) ? 0xEDB88320u ^ (V >> 1) : V >> 1;
      TABLE[I] = V;
    }
  CRC = ~CRC;
  for (size_t I = 0; I < N; I++) CRC = TABLE[(CRC ^ P[I]) & 0xFF] ^ (CRC >> 8);
  return ~CRC;
}

static uint32_t ADLER32(const uint8_t *P, size_t N) {
  uint32_t A = 1, B = 0;
  for (size_t I = 0; I < N; I++) {
    A = (A + P[I]) % 65521;
    B = (B + A) % 65521;
  }
  return B << 16 | A;
}

static uint8_t *PUT32(uint8_t *P, uint32_t V) {
  P[0] = uint8_t(V >> 24);
  P[1] = uint8_t(V >> 16);
  P[2] = uint8_t(V >> 8);
  P[3] = uint8_t(V);
  return P + 4;
}

static void WRITE_CHUNK(FILE *F, const char *TYPE, const uint8_t *DATA, uint32_t LEN) {
  uint8_t HEAD[8];
  PUT32(HEAD, LEN);
  memcpy(HEAD + 4, TYPE, 4);
  uint8_t TAIL[4];
  PUT32(TAIL, CRC32(CRC32(0, HEAD + 4, 4), DATA, LEN));
  fwrite(HEAD, 1, 8, F);
  if (LEN) fwrite(DATA, 1, LEN, F);
  fwrite(TAIL, 1, 4, F);
}

// 8-bit grey, each scan line led by filter byte 0, in a zlib stream of stored blocks.
constexpr size_t RAW_SIZE = size_t(SIDE) * (SIDE + 1);
constexpr size_t BLOCK = 65535;
constexpr size_t ZLIB_SIZE = 2 + RAW_SIZE + 5 * ((RAW_SIZE + BLOCK - 1) / BLOCK) + 4;
static uint8_t RAW[RAW_SIZE];
static uint8_t ZLIB[ZLIB_SIZE];

static void WRITE_PNG(FILE *F) {
  static const uint8_t GREY[] = {0x00, 0x80, 0xFF};
  uint8_t *P = RAW;
  for (int Y = 0; Y < SIDE; Y++) {
    *P++ = 0;
    for (int X = 0; X < SIDE; X++) *P++ = GREY[IMAGE[Y][X]];
  }
  P = ZLIB;
  *P++ = 0x78;  // deflate, 32K window
  *P++ = 0x01;  // no preset dictionary, check bits
  for (size_t DONE = 0; DONE < RAW_SIZE;) {
    size_t N = RAW_SIZE - DONE < BLOCK ? RAW_SIZE - DONE : BLOCK;
    *P++ = DONE + N == RAW_SIZE;  // final-block bit, type 00: stored
    *P++ = uint8_t(N);
    *P++ = uint8_t(N >> 8);
    *P++ = uint8_t(~N);
    *P++ = uint8_t(~N >> 8);
    memcpy(P, RAW + DONE, N);
    P += N;
    DONE += N;
  }
  P = PUT32(P, ADLER32(RAW, RAW_SIZE));

  static const uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fwrite(SIGNATURE, 1, sizeof SIGNATURE, F);
  uint8_t IHDR[13];
  PUT32(IHDR, SIDE);
  PUT32(IHDR + 4, SIDE);
  IHDR[8] = 8;   // bits per sample
  IHDR[9] = 0;   // greyscale
  IHDR[10] = 0;  // deflate
  IHDR[11] = 0;  // adaptive filtering
  IHDR[12] = 0;  // not interlaced
  WRITE_CHUNK(F, "IHDR", IHDR, sizeof IHDR);
  WRITE_CHUNK(F, "IDAT", ZLIB, uint32_t(P - ZLIB));
  WRITE_CHUNK(F, "IEND", nullptr, 0);
}

static bool ENDS_WITH(const char *S, const char *END) {
  size_t N = strlen(S), M = strlen(END);
  return N >= M && strcmp(S + N - M, END) == 0;
}

int main(int ARGC, char **ARGV) {
  bool PNG = ARGC == 2 && ENDS_WITH(ARGV[1], ".png");
  bool PBM = ARGC == 2 && ENDS_WITH(ARGV[1], ".pbm");
  if (!PNG && !PBM) {
    fprintf(stderr, "usage: fontimage OUT.png | OUT.pbm\n");
    return 2;
  }
  FILE *F = fopen(ARGV[1], "wb");
  if (!F) {
    perror(ARGV[1]);
    return 1;
  }
  DRAW_FONT();
  if (PNG)
    WRITE_PNG(F);
  else
    WRITE_PBM(F);
  if (ferror(F) | fclose(F)) {
    perror(ARGV[1]);
    return 1;
  }
  return 0;
}
