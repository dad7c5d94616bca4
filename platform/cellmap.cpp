// The cell matcher and the text of the font's codes.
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

std::string UTF8(char32_t C) {
  bool CONTROL = C < 0x20 || (C >= 0x7F && C < 0xA0);
  bool NOCHAR = (C >= 0xD800 && C < 0xE000) || C > 0x10FFFF;
  if (CONTROL || NOCHAR) return "?";
  std::string S;
  if (C < 0x80) {
    S += char(C);
  } else if (C < 0x800) {
    S += char(0xC0 | C >> 6);
    S += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    S += char(0xE0 | C >> 12);
    S += char(0x80 | (C >> 6 & 0x3F));
    S += char(0x80 | (C & 0x3F));
  } else {
    S += char(0xF0 | C >> 18);
    S += char(0x80 | (C >> 12 & 0x3F));
    S += char(0x80 | (C >> 6 & 0x3F));
    S += char(0x80 | (C & 0x3F));
  }
  return S;
}

const std::string &CODETEXT(uint8_t CODE) {
  static const std::array<std::string, 256> TEXTS = [] {
    std::array<std::string, 256> T;
    for (int C = 0; C < 256; C++) T[C] = UTF8(FONT_CHARS[C]);
    return T;
  }();
  return TEXTS[CODE];
}
