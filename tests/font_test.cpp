// SPDX-License-Identifier: MIT
// Tests of the screen font: the glyphs that are fixed, the box pieces and how they join, the
// look of the letters, and the font's map to Unicode.
#include "FONT.h"
#include "cp866.h"

#include <gtest/gtest.h>

#include <cstring>

static const uint8_t *glyph(int code) { return FONT + 8 * code; }

static bool lit(int code, int row, int col) { return glyph(code)[row] & (0x80 >> col); }

// The pixels of one column as a mask, bit R for row R.
static unsigned column(int code, int col) {
  unsigned m = 0;
  for (int r = 0; r < 8; r++)
    if (lit(code, r, col)) m |= 1u << r;
  return m;
}

static bool blank(int code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

TEST(Font_table, fixed_glyphs_are_exact) {
  struct Fixed {
    uint8_t code;
    uint8_t rows[8];
  };
  static const Fixed table[] = {
      {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // blank
      {0x80, {0x1E, 0x36, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}},  // А
      {0x83, {0x7E, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x00}},  // Г
      {0x85, {0x7E, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x7E, 0x00}},  // Е
      {0x88, {0x66, 0x66, 0x6E, 0x7E, 0x76, 0x66, 0x66, 0x00}},  // И
      {0x8A, {0x66, 0x6C, 0x78, 0x70, 0x78, 0x6C, 0x66, 0x00}},  // К
      {0x8C, {0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0x00}},  // М
      {0x8D, {0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00}},  // Н
      {0x8F, {0x7E, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},  // П
      {0x90, {0x7C, 0x66, 0x66, 0x66, 0x7C, 0x60, 0x60, 0x00}},  // Р
      {0xB3, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}},  // │
      {0xBA, {0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14}},  // ║
      {0xBB, {0x00, 0x00, 0xFC, 0x04, 0xF4, 0x14, 0x14, 0x14}},  // ╗
      {0xBC, {0x14, 0x14, 0xF4, 0x04, 0xFC, 0x00, 0x00, 0x00}},  // ╝
      {0xC8, {0x14, 0x14, 0x17, 0x10, 0x1F, 0x00, 0x00, 0x00}},  // ╚
      {0xC9, {0x00, 0x00, 0x1F, 0x10, 0x17, 0x14, 0x14, 0x14}},  // ╔
      {0xCD, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // ═
      {0xCF, {0x08, 0x08, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // ╧
      {0xD1, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x08, 0x08, 0x08}},  // ╤
      {0xFE, {0x00, 0x00, 0x00, 0x1C, 0x1C, 0x00, 0x00, 0x00}},  // ■
      {0xF2, {0x00, 0x00, 0x00, 0x00, 0x03, 0x06, 0x0C, 0x18}},  // ╭
      {0xF3, {0x00, 0x00, 0x00, 0x00, 0xC0, 0x60, 0x30, 0x18}},  // ╮
      {0xF4, {0x18, 0x30, 0x60, 0xC0, 0x00, 0x00, 0x00, 0x00}},  // ╯
      {0xF5, {0x18, 0x0C, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00}},  // ╰
      {0xF6, {0x00, 0x00, 0x18, 0x0C, 0x7E, 0x0C, 0x18, 0x00}},  // →
      {0xF7, {0x00, 0x00, 0x18, 0x30, 0x7E, 0x30, 0x18, 0x00}},  // ←
      {0xF8, {0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x00}},  // ↑
      {0xF9, {0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00}},  // ↓
      {0xFA, {0x18, 0x18, 0x00, 0x7E, 0x00, 0x18, 0x18, 0x00}},  // ÷
      {0xFB, {0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x7E, 0x00}},  // ±
  };
  for (const Fixed &f : table)
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(glyph(f.code)[r], f.rows[r]) << std::hex << "code " << int(f.code) << " row " << r;
}

TEST(Font_table, is_the_bare_glyphs_with_the_blanks_where_they_belong) {
  EXPECT_EQ(FONT, &GLYPHS[0]);
  EXPECT_EQ(sizeof GLYPHS, 2048u);
  EXPECT_EQ(glyph(0xFF), GLYPHS + sizeof GLYPHS - 8) << "FFh is the last glyph";
  for (int code : {0x00, 0x20, 0xFF})
    for (int r = 0; r < 8; r++) EXPECT_EQ(glyph(code)[r], 0) << std::hex << code << " row " << r;
}

TEST(Font_table, shades_and_blocks_fill_their_rows) {
  struct Shade {
    uint8_t code, even, odd;
  };
  static const Shade shades[] = {{0xB0, 0x22, 0x88}, {0xB1, 0x55, 0xAA}, {0xB2, 0xDD, 0x77}};
  for (const Shade &s : shades)
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(glyph(s.code)[r], r % 2 ? s.odd : s.even) << std::hex << int(s.code) << " row " << r;

  struct Block {
    uint8_t code, top, bottom;  // rows 0-3, rows 4-7
  };
  static const Block blocks[] = {
      {0xDB, 0xFF, 0xFF}, {0xDC, 0x00, 0xFF}, {0xDD, 0xF0, 0xF0}, {0xDE, 0x0F, 0x0F},
      {0xDF, 0xFF, 0x00}};
  for (const Block &b : blocks)
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(glyph(b.code)[r], r < 4 ? b.top : b.bottom) << std::hex << int(b.code) << " row " << r;
}

enum Arm { none, single, double_line };

struct Piece {
  uint8_t code;
  char32_t ch;
  Arm up, down, left, right;
};

static const Piece pieces[] = {
    {0xB3, U'│', single, single, none, none},     {0xB4, U'┤', single, single, single, none},
    {0xB5, U'╡', single, single, double_line, none},   {0xB6, U'╢', double_line, double_line, single, none},
    {0xB7, U'╖', none, double_line, single, none},     {0xB8, U'╕', none, single, double_line, none},
    {0xB9, U'╣', double_line, double_line, double_line, none},   {0xBA, U'║', double_line, double_line, none, none},
    {0xBB, U'╗', none, double_line, double_line, none},     {0xBC, U'╝', double_line, none, double_line, none},
    {0xBD, U'╜', double_line, none, single, none},     {0xBE, U'╛', single, none, double_line, none},
    {0xBF, U'┐', none, single, single, none},     {0xC0, U'└', single, none, none, single},
    {0xC1, U'┴', single, none, single, single},   {0xC2, U'┬', none, single, single, single},
    {0xC3, U'├', single, single, none, single},   {0xC4, U'─', none, none, single, single},
    {0xC5, U'┼', single, single, single, single}, {0xC6, U'╞', single, single, none, double_line},
    {0xC7, U'╟', double_line, double_line, none, single},   {0xC8, U'╚', double_line, none, none, double_line},
    {0xC9, U'╔', none, double_line, none, double_line},     {0xCA, U'╩', double_line, none, double_line, double_line},
    {0xCB, U'╦', none, double_line, double_line, double_line},   {0xCC, U'╠', double_line, double_line, none, double_line},
    {0xCD, U'═', none, none, double_line, double_line},     {0xCE, U'╬', double_line, double_line, double_line, double_line},
    {0xCF, U'╧', single, none, double_line, double_line},   {0xD0, U'╨', double_line, none, single, single},
    {0xD1, U'╤', none, single, double_line, double_line},   {0xD2, U'╥', none, double_line, single, single},
    {0xD3, U'╙', double_line, none, none, single},     {0xD4, U'╘', single, none, none, double_line},
    {0xD5, U'╒', none, single, none, double_line},     {0xD6, U'╓', none, double_line, none, single},
    {0xD7, U'╫', double_line, double_line, single, single}, {0xD8, U'╪', single, single, double_line, double_line},
    {0xD9, U'┘', single, none, single, none},     {0xDA, U'┌', none, single, none, single},
};

// Where an arm crosses the cell edge. A vertical arm lights a row of the top or bottom edge:
// single in column 4, double in columns 3 and 5. A horizontal arm lights a column of the left
// or right edge, as a mask of rows: single in row 4, double in rows 2 and 4.
static uint8_t vertical_edge(Arm a) { return a == single ? 0x08 : a == double_line ? 0x14 : 0x00; }
static unsigned horizontal_edge(Arm a) {
  return a == single ? 1u << 4 : a == double_line ? 1u << 2 | 1u << 4 : 0u;
}

TEST(Box_pieces, the_table_is_every_piece_at_its_code) {
  ASSERT_EQ(sizeof pieces / sizeof pieces[0], size_t(0xDA - 0xB3 + 1));
  for (int i = 0; i < 0xDA - 0xB3 + 1; i++) {
    EXPECT_EQ(pieces[i].code, 0xB3 + i);
    EXPECT_EQ(cp866::chars[pieces[i].code], pieces[i].ch) << std::hex << int(pieces[i].code);
  }
}

// Lines that meet at a cell edge light the same pixels there, so these edges decide which
// neighbours join: every single line with every single line, double with double.
TEST(Box_pieces, each_arm_lights_exactly_its_edge_pixels) {
  for (const Piece &p : pieces) {
    SCOPED_TRACE(testing::Message() << std::hex << "code " << int(p.code));
    EXPECT_EQ(glyph(p.code)[0], vertical_edge(p.up)) << "top edge";
    EXPECT_EQ(glyph(p.code)[7], vertical_edge(p.down)) << "bottom edge";
    EXPECT_EQ(column(p.code, 0), horizontal_edge(p.left)) << "left edge";
    EXPECT_EQ(column(p.code, 7), horizontal_edge(p.right)) << "right edge";
  }
}

// Marks the 4-connected lit pixels from (row, col) in seen; returns how many lie on the edge.
static int flood(int code, int row, int col, bool seen[8][8]) {
  if (row < 0 || row > 7 || col < 0 || col > 7 || seen[row][col] || !lit(code, row, col)) return 0;
  seen[row][col] = true;
  int edge = row == 0 || row == 7 || col == 0 || col == 7;
  return edge + flood(code, row - 1, col, seen) + flood(code, row + 1, col, seen) +
         flood(code, row, col - 1, seen) + flood(code, row, col + 1, seen);
}

// A gap in a line, a stray pixel or a line that stops inside the cell leaves a run of lit
// pixels that reaches the edge at fewer than two points.
TEST(Box_pieces, every_line_runs_from_edge_to_edge) {
  for (const Piece &p : pieces) {
    bool seen[8][8] = {};
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++)
        if (lit(p.code, r, c) && !seen[r][c]) {
          EXPECT_GE(flood(p.code, r, c, seen), 2) << std::hex << "code " << int(p.code) << std::dec
                                                   << ", line through row " << r << " column " << c;
        }
  }
}

// Between the two lines of a double arm, from the edge to the middle of the cell, nothing is lit
// but a single line crossing there: the two lines never merge.
TEST(Box_pieces, the_two_lines_of_a_double_arm_stay_apart) {
  for (const Piece &p : pieces) {
    bool single_across = p.left == single || p.right == single;  // in row 4
    bool single_along = p.up == single || p.down == single;      // in column 4
    for (int i = 0; i < 8; i++) {
      bool up_gap = p.up == double_line && i <= 3;
      bool down_gap = p.down == double_line && i >= 4 && !(i == 4 && single_across);
      bool left_gap = p.left == double_line && i <= 4 && !(i == 4 && single_along);
      bool right_gap = p.right == double_line && i >= 4 && !(i == 4 && single_along);
      if (up_gap || down_gap) {
        EXPECT_FALSE(lit(p.code, i, 4)) << std::hex << "code " << int(p.code) << ", column 4 row " << i;
      }
      if (left_gap || right_gap) {
        EXPECT_FALSE(lit(p.code, 3, i)) << std::hex << "code " << int(p.code) << ", row 3 column " << i;
      }
    }
  }
}

// The frame  ╔═╤╗
//            ║ │║
//            ╚═╧╝  drawn cell by cell must show two closed rectangles and the bar between them.
TEST(Box_pieces, a_frame_of_adjacent_cells_has_unbroken_lines) {
  static const uint8_t frame[3][4] = {
      {0xC9, 0xCD, 0xD1, 0xBB}, {0xBA, 0x20, 0xB3, 0xBA}, {0xC8, 0xCD, 0xCF, 0xBC}};
  bool picture[24][32] = {};
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 32; x++) picture[y][x] = lit(frame[y / 8][x / 8], y % 8, x % 8);

  bool lines[24][32] = {};
  auto line = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) lines[y][x] = true;
  };
  auto rectangle = [&](int x0, int y0, int x1, int y1) {
    line(x0, y0, x1, y0);
    line(x0, y1, x1, y1);
    line(x0, y0, x0, y1);
    line(x1, y0, x1, y1);
  };
  rectangle(3, 2, 29, 20);  // outer line of the double frame
  rectangle(5, 4, 27, 18);  // inner line
  line(20, 4, 20, 18);      // the single bar, column 4 of the third cells
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 32; x++)
      EXPECT_EQ(picture[y][x], lines[y][x]) << "pixel x " << x << " y " << y << " (cell row " << y / 8
                                           << ", column " << x / 8 << ")";
}

TEST(Font_look, cyrillic_letters_stand_on_the_lines_of_the_latin_ones) {
  for (int code = 0x80; code <= 0xF1; code++) {
    bool capital = code <= 0x9F || code == 0xF0;
    bool small = (code >= 0xA0 && code <= 0xAF) || (code >= 0xE0 && code <= 0xEF) || code == 0xF1;
    if (!capital && !small) continue;
    SCOPED_TRACE(testing::Message() << std::hex << "code " << code);
    EXPECT_NE(glyph(code)[6], 0) << "stands on row 6";
    if (capital) {
      EXPECT_NE(glyph(code)[0], 0) << "capitals start at row 0";
      EXPECT_EQ(glyph(code)[7], 0) << "capitals keep row 7 blank";
    } else {
      bool tall = code == 0xA1 || code == 0xA9 || code == 0xE4 || code == 0xF1;  // б й ф ё
      bool descends = code == 0xA4 || code == 0xE0 || code == 0xE3 || code == 0xE4 || code == 0xE6 ||
                      code == 0xE9;  // д р у ф ц щ
      EXPECT_NE(glyph(code)[2], 0) << "x-height from row 2";
      EXPECT_EQ(glyph(code)[0] != 0 || glyph(code)[1] != 0, tall) << "above the x-height";
      EXPECT_EQ(glyph(code)[7] != 0, descends) << "descender";
    }
  }
}

TEST(Font_look, no_two_glyphs_but_the_blanks_look_alike) {
  for (int i = 0; i < 256; i++)
    for (int j = i + 1; j < 256; j++)
      if (!(blank(i) && blank(j))) {
        EXPECT_NE(memcmp(glyph(i), glyph(j), 8), 0) << std::hex << i << "h and " << j << "h";
      }
}

TEST(Font_chars, no_code_maps_to_a_control_character) {
  for (int code = 0; code < 256; code++) {
    char32_t ch = cp866::chars[code];
    EXPECT_TRUE(ch >= 0x20 && !(ch >= 0x7F && ch <= 0x9F))
        << std::hex << "code " << code << " U+" << uint32_t(ch);
  }
}

TEST(Font_chars, each_code_maps_to_the_character_its_glyph_shows) {
  struct Outcome {
    uint8_t first;
    const char32_t *chars;
  };
  static const Outcome runs[] = {
      {0x00, U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"},
      {0x7F, U"⌂"},
      {0xB0, U"░▒▓"},
      {0xDB, U"█▄▌▐▀"},
      {0xF0, U"Ёё╭╮╯╰→←↑↓÷±№¤■\u00A0"},
  };
  for (const Outcome &rn : runs)
    for (int i = 0; rn.chars[i]; i++)
      EXPECT_EQ(uint32_t(cp866::chars[rn.first + i]), uint32_t(rn.chars[i]))
          << std::hex << "code " << rn.first + i;
  for (int code = 0x20; code <= 0x7E; code++)
    EXPECT_EQ(uint32_t(cp866::chars[code]), uint32_t(code)) << std::hex << "code " << code;
  for (int i = 0; i < 32; i++) EXPECT_EQ(uint32_t(cp866::chars[0x80 + i]), 0x410u + i) << "А to Я";
  for (int i = 0; i < 16; i++) EXPECT_EQ(uint32_t(cp866::chars[0xA0 + i]), 0x430u + i) << "а to п";
  for (int i = 0; i < 16; i++) EXPECT_EQ(uint32_t(cp866::chars[0xE0 + i]), 0x440u + i) << "р to я";
}

// Each character is shown once, but the blank and the arrows the PC symbols share with the
// program's own arrows.
TEST(Font_chars, each_character_has_one_code_but_the_blank_and_the_arrows) {
  static const uint8_t shared[][2] = {
      {0x00, 0x20}, {0x18, 0xF8}, {0x19, 0xF9}, {0x1A, 0xF6}, {0x1B, 0xF7}};
  for (int i = 0; i < 256; i++)
    for (int j = i + 1; j < 256; j++) {
      bool may_share = false;
      for (const auto &s : shared) may_share |= s[0] == i && s[1] == j;
      EXPECT_EQ(cp866::chars[i] == cp866::chars[j], may_share) << std::hex << i << "h and " << j << "h";
    }
}
