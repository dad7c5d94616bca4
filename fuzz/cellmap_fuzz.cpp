// SPDX-License-Identifier: MIT
// Fuzzes the cell matcher: for any 8 bytes in a cell, the code it picks has a glyph no farther
// from the cell than any other glyph, and the text it sends for that code holds no control
// character: no C0, DEL or C1, and well-formed UTF-8.
#include "FONT.h"
#include "cp866.h"
#include "cellmap.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#define CHECK(x) ((x) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #x), abort()))

static int distance(const uint8_t *a, const uint8_t *b) {
  int d = 0;
  for (int r = 0; r < 8; r++) d += std::popcount(unsigned(a[r] ^ b[r]));
  return d;
}

static void plain_utf8(const std::string &s) {
  CHECK(!s.empty());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    CHECK(b >= 0x20 && b != 0x7F);
    int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    CHECK(b < 0x80 || b >= 0xC2);
    CHECK(i + n <= s.size());
    if (n == 2) CHECK(!(b == 0xC2 && (unsigned char)s[i + 1] < 0xA0));  // C1 controls
    for (int k = 1; k < n; k++) CHECK(((unsigned char)s[i + k] & 0xC0) == 0x80);
    i += n;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8) return 0;
  uint8_t code = cellcode(data);
  int best = distance(data, GLYPHS + 8 * code);
  for (int c = 0; c < 256; c++) CHECK(distance(data, GLYPHS + 8 * c) >= best);
  plain_utf8(cp866::text(code));
  return 0;
}
