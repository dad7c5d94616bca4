// Tests of the cell matcher and of the characters the terminal shows for the font's 256 codes.
#include "cellmap.h"

#include "FONT.h"
#include "cp866.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

static const uint8_t *GLYPH(int CODE) { return GLYPHS + 8 * CODE; }

static int DISTANCE(const uint8_t *A, const uint8_t *B) {
  int D = 0;
  for (int R = 0; R < 8; R++) D += std::popcount(unsigned(A[R] ^ B[R]));
  return D;
}

// The one character of a UTF-8 text, or -1 when the text is not exactly one well-formed one.
static long DECODE(const std::string &S) {
  if (S.empty()) return -1;
  uint8_t B = uint8_t(S[0]);
  size_t N = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 0;
  if (N == 0 || S.size() != N) return -1;
  long C = N == 1 ? B : B & (0x7F >> N);
  for (size_t I = 1; I < N; I++) {
    if ((uint8_t(S[I]) & 0xC0) != 0x80) return -1;
    C = C << 6 | (uint8_t(S[I]) & 0x3F);
  }
  static const long LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
  return C < LEAST[N] ? -1 : C;
}

TEST(Cell_matcher, every_glyph_of_the_font_shows_a_code_with_the_same_glyph) {
  for (int C = 0; C < 256; C++) {
    int SHOWN = CELLCODE(GLYPH(C));
    EXPECT_EQ(memcmp(GLYPH(SHOWN), GLYPH(C), 8), 0)
        << std::hex << "code " << C << " shows " << SHOWN;
  }
}

TEST(Cell_matcher, every_blank_cell_shows_20h) {
  for (int C : {0x00, 0x20, 0xFF}) EXPECT_EQ(CELLCODE(GLYPH(C)), 0x20) << std::hex << C;
}

TEST(Cell_matcher, a_glyph_with_one_pixel_changed_shows_the_glyph) {
  // Only for glyphs that no other glyph comes within three pixels of, so the answer is sure.
  int TRIED = 0;
  for (int C = 0; C < 256; C++) {
    int NEAREST = 64;
    for (int E = 0; E < 256; E++)
      if (memcmp(GLYPH(E), GLYPH(C), 8) != 0)
        NEAREST = std::min(NEAREST, DISTANCE(GLYPH(E), GLYPH(C)));
    if (NEAREST < 3) continue;
    TRIED++;
    for (int P = 0; P < 64; P++) {
      uint8_t CELL[8];
      memcpy(CELL, GLYPH(C), 8);
      CELL[P / 8] ^= uint8_t(0x80 >> P % 8);
      EXPECT_EQ(CELLCODE(CELL), CELLCODE(GLYPH(C))) << std::hex << "code " << C << " pixel " << P;
    }
  }
  EXPECT_GT(TRIED, 128) << "most glyphs stand three pixels or more apart";
}

TEST(Cell_matcher, any_cell_shows_a_glyph_that_no_other_glyph_is_nearer_to) {
  std::mt19937 RANDOM(866);
  for (int I = 0; I < 2000; I++) {
    uint8_t CELL[8];
    for (uint8_t &B : CELL) B = uint8_t(RANDOM() & RANDOM());  // sparse, like letters
    int SHOWN = CELLCODE(CELL);
    int D = DISTANCE(CELL, GLYPH(SHOWN));
    for (int C = 0; C < 256; C++) ASSERT_LE(D, DISTANCE(CELL, GLYPH(C))) << "code " << C;
  }
}

TEST(Cell_matcher, a_tie_goes_to_the_lower_code) {
  // For close pairs of glyphs: a cell halfway between the two, with nothing else as near.
  int TIES = 0;
  for (int A = 0; A < 256; A++)
    for (int B = A + 1; B < 256; B++) {
      int D = DISTANCE(GLYPH(A), GLYPH(B));
      if (D == 0 || D % 2 || D > 6 || CELLCODE(GLYPH(A)) != A || CELLCODE(GLYPH(B)) != B) continue;
      uint8_t CELL[8];
      memcpy(CELL, GLYPH(A), 8);
      for (int P = 0, FLIPPED = 0; FLIPPED < D / 2; P++)
        if ((GLYPH(A)[P / 8] ^ GLYPH(B)[P / 8]) & (0x80 >> P % 8)) {
          CELL[P / 8] ^= uint8_t(0x80 >> P % 8);
          FLIPPED++;
        }
      bool ALONE = true;
      for (int C = 0; C < 256 && ALONE; C++)
        if (C != A && C != B && DISTANCE(CELL, GLYPH(C)) <= D / 2) ALONE = false;
      if (!ALONE) continue;
      TIES++;
      EXPECT_EQ(CELLCODE(CELL), A) << std::hex << "between " << A << " and " << B;
    }
  EXPECT_GT(TIES, 0);
}

TEST(Code_map, every_code_is_one_printable_character_of_the_font_map) {
  for (int C = 0; C < 256; C++) {
    const std::string &T = cp866::text(uint8_t(C));
    long U = DECODE(T);
    EXPECT_EQ(U, long(cp866::chars[C])) << std::hex << "code " << C;
    EXPECT_FALSE(U < 0x20 || (U >= 0x7F && U < 0xA0))
        << std::hex << "code " << C << " is a control";
    EXPECT_FALSE(U >= 0xD800 && U < 0xE000) << std::hex << "code " << C << " is a surrogate";
    for (char B : T)
      EXPECT_FALSE(uint8_t(B) < 0x20 || uint8_t(B) == 0x7F) << std::hex << "code " << C;
  }
}

TEST(Utf8, encodes_characters_and_refuses_controls_and_non_characters) {
  struct {
    char32_t C;
    const char *TEXT;
  } TABLE[] = {
      {U'A', "A"},
      {U'~', "~"},
      {0xA0, "\xC2\xA0"},
      {U'Ж', "\xD0\x96"},
      {U'€', "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x00, "?"},
      {0x1B, "?"},
      {0x7F, "?"},
      {0x85, "?"},
      {0x9B, "?"},
      {0xD800, "?"},
      {0xDFFF, "?"},
      {0x110000, "?"},
  };
  for (const auto &T : TABLE) EXPECT_EQ(utf8::encode(T.C), T.TEXT) << std::hex << uint32_t(T.C);
}
