// SPDX-License-Identifier: MIT
// The cell matcher.
#include "cellmap.h"

#include "FONT.h"

#include <array>
#include <bit>

namespace {

uint64_t bits(const uint8_t *g) {
  uint64_t b = 0;
  for (int r = 0; r < 8; r++) b = b << 8 | g[r];
  return b;
}

// Each code's glyph as 64 bits, and the code a cell of that glyph shows: the first code with
// the same glyph, and 20h for every blank one (00h and FFh are blank too).
struct Matcher {
  std::array<uint64_t, 256> glyph;
  std::array<uint8_t, 256> canonical;
  Matcher() {
    for (int c = 0; c < 256; c++) {
      glyph[c] = bits(GLYPHS + 8 * c);
      canonical[c] = uint8_t(c);
      for (int e = 0; e < c; e++)
        if (glyph[e] == glyph[c]) {
          canonical[c] = canonical[e];
          break;
        }
      if (glyph[c] == 0) canonical[c] = 0x20;
    }
  }
};

const Matcher &the_matcher() {
  static const Matcher m;
  return m;
}

}  // namespace

uint8_t cellcode(const uint8_t cell[8]) {
  const Matcher &m = the_matcher();
  uint64_t b = bits(cell);
  int best = 0x20, least = 65;
  for (int c = 0; c < 256 && least > 0; c++) {
    int d = std::popcount(b ^ m.glyph[c]);
    if (d < least) {
      least = d;
      best = c;
    }
  }
  return m.canonical[best];
}
