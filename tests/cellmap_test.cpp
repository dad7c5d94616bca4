// SPDX-License-Identifier: MIT
// Tests of the cell matcher and of the characters the terminal shows for the font's 256 codes.
#include "cellmap.h"

#include "FONT.h"
#include "cp866.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

// The matcher tests feed cellcode the font's own glyphs, glyphs with one pixel changed, random
// cells and cells halfway between two glyphs, and judge the answer by comparing glyph bytes or
// counting differing pixels. The character tests read cp866::text back through a separate decoder
// and compare utf8::encode with a table of expected bytes.
static const uint8_t *glyph(int code) { return GLYPHS + 8 * code; }

static int distance(const uint8_t *a, const uint8_t *b) {
  int d = 0;
  // XOR leaves a set bit for each pixel that differs, so the sum runs from 0 for equal glyphs to
  // 64.
  for (int r = 0; r < 8; r++) d += std::popcount(unsigned(a[r] ^ b[r]));
  return d;
}

// The one character of a UTF-8 text, or -1 when the text is not exactly one well-formed one.
static long decode(const std::string &s) {
  if (s.empty()) return -1;
  uint8_t b = uint8_t(s[0]);
  // The lead byte gives the length; a continuation byte, 0x80 to 0xBF, cannot begin a character
  // and gives 0, which is refused below.
  size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() != n) return -1;
  // The shift drops the length bits of the lead byte: for D0 96 the mask is 0x1F, which leaves
  // 0x10, and the next byte's 0x16 makes 0x416.
  long c = n == 1 ? b : b & (0x7F >> n);
  for (size_t i = 1; i < n; i++) {
    if ((uint8_t(s[i]) & 0xC0) != 0x80) return -1;
    c = c << 6 | (uint8_t(s[i]) & 0x3F);
  }
  // The least value that needs each length, so that overlong forms are refused: C0 80 would give
  // 0, below 0x80.
  static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
  return c < least[n] ? -1 : c;
}

TEST(Cell_matcher, every_glyph_of_the_font_shows_a_code_with_the_same_glyph) {
  for (int c = 0; c < 256; c++) {
    // Glyph bytes are compared, not codes, because codes with identical glyphs cannot be told
    // apart from the pixels.
    int shown = cellcode(glyph(c));
    EXPECT_EQ(memcmp(glyph(shown), glyph(c), 8), 0)
        << std::hex << "code " << c << " shows " << shown;
  }
}

TEST(Cell_matcher, every_blank_cell_shows_20h) {
  for (int c : {0x00, 0x20, 0xFF}) EXPECT_EQ(cellcode(glyph(c)), 0x20) << std::hex << c;
}

TEST(Cell_matcher, a_glyph_with_one_pixel_changed_shows_the_glyph) {
  // Only for glyphs that no other glyph comes within three pixels of, so the answer is sure.
  int tried = 0;
  for (int c = 0; c < 256; c++) {
    int nearest = 64;
    for (int e = 0; e < 256; e++)
      if (memcmp(glyph(e), glyph(c), 8) != 0)
        nearest = std::min(nearest, distance(glyph(e), glyph(c)));
    // At distance 3 a changed pixel leaves the cell 1 from its own glyph and at least 2 from any
    // different one; at distance 2 it could be a tie.
    if (nearest < 3) continue;
    tried++;
    for (int p = 0; p < 64; p++) {
      uint8_t cell[8];
      memcpy(cell, glyph(c), 8);
      cell[p / 8] ^= uint8_t(0x80 >> p % 8);
      EXPECT_EQ(cellcode(cell), cellcode(glyph(c))) << std::hex << "code " << c << " pixel " << p;
    }
  }
  EXPECT_GT(tried, 128) << "most glyphs stand three pixels or more apart";
}

TEST(Cell_matcher, any_cell_shows_a_glyph_that_no_other_glyph_is_nearer_to) {
  // The fixed seed gives the same cells on each run, so a failure can be repeated.
  std::mt19937 random(866);
  for (int i = 0; i < 2000; i++) {
    uint8_t cell[8];
    for (uint8_t &b : cell) b = uint8_t(random() & random());  // sparse, like letters
    int shown = cellcode(cell);
    int d = distance(cell, glyph(shown));
    for (int c = 0; c < 256; c++) ASSERT_LE(d, distance(cell, glyph(c))) << "code " << c;
  }
}

TEST(Cell_matcher, a_tie_goes_to_the_lower_code) {
  // For close pairs of glyphs: a cell halfway between the two, with nothing else as near.
  int ties = 0;
  for (int a = 0; a < 256; a++)
    for (int b = a + 1; b < 256; b++) {
      int d = distance(glyph(a), glyph(b));
      // An odd distance has no halfway point, and a code that does not match to itself shares its
      // glyph with another code, so neither can show how a tie is settled.
      if (d == 0 || d % 2 || d > 6 || cellcode(glyph(a)) != a || cellcode(glyph(b)) != b) continue;
      uint8_t cell[8];
      memcpy(cell, glyph(a), 8);
      // Half of the differing pixels are flipped from a towards b: with d = 4, two flips leave the
      // cell 2 from each. The loop needs no bound on p, as d differing pixels are there to be
      // found.
      for (int p = 0, flipped = 0; flipped < d / 2; p++)
        if ((glyph(a)[p / 8] ^ glyph(b)[p / 8]) & (0x80 >> p % 8)) {
          cell[p / 8] ^= uint8_t(0x80 >> p % 8);
          flipped++;
        }
      bool alone = true;
      // Another glyph at d / 2 or nearer would join the tie or win it, so such a pair is passed
      // over.
      for (int c = 0; c < 256 && alone; c++)
        if (c != a && c != b && distance(cell, glyph(c)) <= d / 2) alone = false;
      if (!alone) continue;
      ties++;
      EXPECT_EQ(cellcode(cell), a) << std::hex << "between " << a << " and " << b;
    }
  // Without this the test would pass even if no pair had qualified.
  EXPECT_GT(ties, 0);
}

TEST(Code_map, every_code_is_one_printable_character_of_the_font_map) {
  for (int c = 0; c < 256; c++) {
    const std::string &t = cp866::text(uint8_t(c));
    long u = decode(t);
    EXPECT_EQ(u, long(cp866::chars[c])) << std::hex << "code " << c;
    // A failed decode gives -1, which the first comparison also catches.
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0))
        << std::hex << "code " << c << " is a control";
    EXPECT_FALSE(u >= 0xD800 && u < 0xE000) << std::hex << "code " << c << " is a surrogate";
    for (char b : t)
      EXPECT_FALSE(uint8_t(b) < 0x20 || uint8_t(b) == 0x7F) << std::hex << "code " << c;
  }
}

TEST(Utf8, encodes_characters_and_refuses_controls_and_non_characters) {
  struct {
    char32_t c;
    const char *text;
  } table[] = {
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
  // A refused character comes back as a question mark, not as an empty string. The cast makes the
  // failure message print the code as a number.
  for (const auto &t : table) EXPECT_EQ(utf8::encode(t.c), t.text) << std::hex << uint32_t(t.c);
}
