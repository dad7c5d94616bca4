// The font's codes and the Unicode characters they show, and UTF-8.
#include "cp866.h"

#include "FONT.h"
#include "cellmap.h"

#include <map>

char32_t FONT_CHAR(uint8_t CODE) { return FONT_CHARS[CODE]; }

static bool CONTROL(int CODE) { return CODE < 0x20 || CODE == 0x7F; }

static std::map<char32_t, uint8_t> BUILD_CODES() {
  std::map<char32_t, uint8_t> M;
  for (int CODE = 0; CODE < 256; CODE++) {
    if (CODE == '\n' || CODE == '\r') continue;
    auto [AT, NEW] = M.emplace(FONT_CHARS[CODE], uint8_t(CODE));
    // Codes rise, so the first one met stays unless it is a control and a later one is not: the
    // space ends at 20h, and of two non-control codes the lower wins.
    if (!NEW && CONTROL(AT->second) && !CONTROL(CODE)) AT->second = uint8_t(CODE);
  }
  return M;
}

std::optional<uint8_t> TEXT_CODE(char32_t C) {
  // Built once, on the first call; later calls only search it.
  static const std::map<char32_t, uint8_t> CODES = BUILD_CODES();
  auto AT = CODES.find(C);
  if (AT == CODES.end()) return std::nullopt;
  return AT->second;
}

std::string CODES_TO_UTF8(const std::string &CODES) {
  std::string S;
  for (unsigned char B : CODES) S += UTF8(FONT_CHAR(B));
  return S;
}

std::optional<char32_t> NEXT_UTF8(const std::string &S, size_t &I) {
  unsigned char B = S[I];
  int MORE;
  char32_t C, LEAST;
  if (B < 0x80) {
    I++;
    return B;
  } else if ((B & 0xE0) == 0xC0) {
    MORE = 1, C = B & 0x1F, LEAST = 0x80;
  } else if ((B & 0xF0) == 0xE0) {
    MORE = 2, C = B & 0x0F, LEAST = 0x800;
  } else if ((B & 0xF8) == 0xF0) {
    MORE = 3, C = B & 0x07, LEAST = 0x10000;
  } else {
    return std::nullopt;
  }
  // The lead byte counts too: E2h 96h at the end leaves 2 bytes, not above MORE = 2, so none.
  if (S.size() - I <= size_t(MORE)) return std::nullopt;
  for (int K = 1; K <= MORE; K++) {
    unsigned char N = S[I + K];
    if ((N & 0xC0) != 0x80) return std::nullopt;
    // E2h 96h A0h: 2h, then 96h, then 25A0h (■).
    C = C << 6 | (N & 0x3F);
  }
  // C1h 81h gives 41h, below LEAST 80h, so it is refused.
  if (C < LEAST || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return std::nullopt;
  I += MORE + 1;
  return C;
}
