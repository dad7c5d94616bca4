// Fuzzes the cell matcher: for any 8 bytes in a cell, the code it picks has a glyph no farther
// from the cell than any other glyph, and the text it sends for that code holds no control
// character: no C0, DEL or C1, and well-formed UTF-8.
#include "FONT.h"
#include "cp866.h"
#include "cellmap.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#define CHECK(X) ((X) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #X), abort()))

static int DISTANCE(const uint8_t *A, const uint8_t *B) {
  int D = 0;
  for (int R = 0; R < 8; R++) D += std::popcount(unsigned(A[R] ^ B[R]));
  return D;
}

static void PLAIN_UTF8(const std::string &S) {
  CHECK(!S.empty());
  for (size_t I = 0; I < S.size();) {
    unsigned char B = S[I];
    CHECK(B >= 0x20 && B != 0x7F);
    int N = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
    CHECK(B < 0x80 || B >= 0xC2);
    CHECK(I + N <= S.size());
    if (N == 2) CHECK(!(B == 0xC2 && (unsigned char)S[I + 1] < 0xA0));  // C1 controls
    for (int K = 1; K < N; K++) CHECK(((unsigned char)S[I + K] & 0xC0) == 0x80);
    I += N;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *DATA, size_t SIZE) {
  if (SIZE < 8) return 0;
  uint8_t CODE = CELLCODE(DATA);
  int BEST = DISTANCE(DATA, GLYPHS + 8 * CODE);
  for (int C = 0; C < 256; C++) CHECK(DISTANCE(DATA, GLYPHS + 8 * C) >= BEST);
  PLAIN_UTF8(cp866::text(CODE));
  return 0;
}
