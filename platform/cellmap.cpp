// The cell matcher.
#include "cellmap.h"

#include "FONT.h"

#include <array>
#include <bit>

namespace {

uint64_t BITS(const uint8_t *G) {
  uint64_t B = 0;
  for (int R = 0; R < 8; R++) B = B << 8 | G[R];
  return B;
}

// Each code's glyph as 64 bits, and the code a cell of that glyph shows: the first code with
// the same glyph, and 20h for every blank one (00h and FFh are blank too).
struct MATCHER {
  std::array<uint64_t, 256> GLYPH;
  std::array<uint8_t, 256> SHOWN;
  MATCHER() {
    for (int C = 0; C < 256; C++) {
      GLYPH[C] = BITS(GLYPHS + 8 * C);
      SHOWN[C] = uint8_t(C);
      for (int E = 0; E < C; E++)
        if (GLYPH[E] == GLYPH[C]) {
          SHOWN[C] = SHOWN[E];
          break;
        }
      if (GLYPH[C] == 0) SHOWN[C] = 0x20;
    }
  }
};

const MATCHER &THE_MATCHER() {
  static const MATCHER M;
  return M;
}

}  // namespace

uint8_t CELLCODE(const uint8_t CELL[8]) {
  const MATCHER &M = THE_MATCHER();
  uint64_t B = BITS(CELL);
  int BEST = 0x20, LEAST = 65;
  for (int C = 0; C < 256 && LEAST > 0; C++) {
    int D = std::popcount(B ^ M.GLYPH[C]);
    if (D < LEAST) {
      LEAST = D;
      BEST = C;
    }
  }
  return M.SHOWN[BEST];
}
