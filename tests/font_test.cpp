// Tests of the screen font: the glyphs that are fixed, the box pieces and how they join, the
// look of the letters, and the font's map to Unicode.
#include "FONT.h"
#include "cp866.h"

#include <gtest/gtest.h>

#include <cstring>

static const uint8_t *GLYPH(int CODE) { return FONT + 8 * CODE; }

static bool LIT(int CODE, int ROW, int COL) { return GLYPH(CODE)[ROW] & (0x80 >> COL); }

// The pixels of one column as a mask, bit R for row R.
static unsigned COLUMN(int CODE, int COL) {
  unsigned M = 0;
  for (int R = 0; R < 8; R++)
    if (LIT(CODE, R, COL)) M |= 1u << R;
  return M;
}

static bool BLANK(int CODE) { return CODE == 0x00 || CODE == 0x20 || CODE == 0xFF; }

TEST(Font_table, fixed_glyphs_are_exact) {
  struct FIXED {
    uint8_t CODE;
    uint8_t ROWS[8];
  };
  static const FIXED TABLE[] = {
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
  for (const FIXED &F : TABLE)
    for (int R = 0; R < 8; R++)
      EXPECT_EQ(GLYPH(F.CODE)[R], F.ROWS[R]) << std::hex << "code " << int(F.CODE) << " row " << R;
}

TEST(Font_table, is_the_bare_glyphs_with_the_blanks_where_they_belong) {
  EXPECT_EQ(FONT, &GLYPHS[0]);
  EXPECT_EQ(sizeof GLYPHS, 2048u);
  EXPECT_EQ(GLYPH(0xFF), GLYPHS + sizeof GLYPHS - 8) << "FFh is the last glyph";
  for (int CODE : {0x00, 0x20, 0xFF})
    for (int R = 0; R < 8; R++) EXPECT_EQ(GLYPH(CODE)[R], 0) << std::hex << CODE << " row " << R;
}

TEST(Font_table, shades_and_blocks_fill_their_rows) {
  struct SHADE {
    uint8_t CODE, EVEN, ODD;
  };
  static const SHADE SHADES[] = {{0xB0, 0x22, 0x88}, {0xB1, 0x55, 0xAA}, {0xB2, 0xDD, 0x77}};
  for (const SHADE &S : SHADES)
    for (int R = 0; R < 8; R++)
      EXPECT_EQ(GLYPH(S.CODE)[R], R % 2 ? S.ODD : S.EVEN) << std::hex << int(S.CODE) << " row " << R;

  struct BLOCK {
    uint8_t CODE, TOP, BOTTOM;  // rows 0-3, rows 4-7
  };
  static const BLOCK BLOCKS[] = {
      {0xDB, 0xFF, 0xFF}, {0xDC, 0x00, 0xFF}, {0xDD, 0xF0, 0xF0}, {0xDE, 0x0F, 0x0F},
      {0xDF, 0xFF, 0x00}};
  for (const BLOCK &B : BLOCKS)
    for (int R = 0; R < 8; R++)
      EXPECT_EQ(GLYPH(B.CODE)[R], R < 4 ? B.TOP : B.BOTTOM) << std::hex << int(B.CODE) << " row " << R;
}

enum ARM { NONE, SINGLE, DOUBLE };

struct PIECE {
  uint8_t CODE;
  char32_t CH;
  ARM UP, DOWN, LEFT, RIGHT;
};

static const PIECE PIECES[] = {
    {0xB3, U'│', SINGLE, SINGLE, NONE, NONE},     {0xB4, U'┤', SINGLE, SINGLE, SINGLE, NONE},
    {0xB5, U'╡', SINGLE, SINGLE, DOUBLE, NONE},   {0xB6, U'╢', DOUBLE, DOUBLE, SINGLE, NONE},
    {0xB7, U'╖', NONE, DOUBLE, SINGLE, NONE},     {0xB8, U'╕', NONE, SINGLE, DOUBLE, NONE},
    {0xB9, U'╣', DOUBLE, DOUBLE, DOUBLE, NONE},   {0xBA, U'║', DOUBLE, DOUBLE, NONE, NONE},
    {0xBB, U'╗', NONE, DOUBLE, DOUBLE, NONE},     {0xBC, U'╝', DOUBLE, NONE, DOUBLE, NONE},
    {0xBD, U'╜', DOUBLE, NONE, SINGLE, NONE},     {0xBE, U'╛', SINGLE, NONE, DOUBLE, NONE},
    {0xBF, U'┐', NONE, SINGLE, SINGLE, NONE},     {0xC0, U'└', SINGLE, NONE, NONE, SINGLE},
    {0xC1, U'┴', SINGLE, NONE, SINGLE, SINGLE},   {0xC2, U'┬', NONE, SINGLE, SINGLE, SINGLE},
    {0xC3, U'├', SINGLE, SINGLE, NONE, SINGLE},   {0xC4, U'─', NONE, NONE, SINGLE, SINGLE},
    {0xC5, U'┼', SINGLE, SINGLE, SINGLE, SINGLE}, {0xC6, U'╞', SINGLE, SINGLE, NONE, DOUBLE},
    {0xC7, U'╟', DOUBLE, DOUBLE, NONE, SINGLE},   {0xC8, U'╚', DOUBLE, NONE, NONE, DOUBLE},
    {0xC9, U'╔', NONE, DOUBLE, NONE, DOUBLE},     {0xCA, U'╩', DOUBLE, NONE, DOUBLE, DOUBLE},
    {0xCB, U'╦', NONE, DOUBLE, DOUBLE, DOUBLE},   {0xCC, U'╠', DOUBLE, DOUBLE, NONE, DOUBLE},
    {0xCD, U'═', NONE, NONE, DOUBLE, DOUBLE},     {0xCE, U'╬', DOUBLE, DOUBLE, DOUBLE, DOUBLE},
    {0xCF, U'╧', SINGLE, NONE, DOUBLE, DOUBLE},   {0xD0, U'╨', DOUBLE, NONE, SINGLE, SINGLE},
    {0xD1, U'╤', NONE, SINGLE, DOUBLE, DOUBLE},   {0xD2, U'╥', NONE, DOUBLE, SINGLE, SINGLE},
    {0xD3, U'╙', DOUBLE, NONE, NONE, SINGLE},     {0xD4, U'╘', SINGLE, NONE, NONE, DOUBLE},
    {0xD5, U'╒', NONE, SINGLE, NONE, DOUBLE},     {0xD6, U'╓', NONE, DOUBLE, NONE, SINGLE},
    {0xD7, U'╫', DOUBLE, DOUBLE, SINGLE, SINGLE}, {0xD8, U'╪', SINGLE, SINGLE, DOUBLE, DOUBLE},
    {0xD9, U'┘', SINGLE, NONE, SINGLE, NONE},     {0xDA, U'┌', NONE, SINGLE, NONE, SINGLE},
};

// Where an arm crosses the cell edge. A vertical arm lights a row of the top or bottom edge:
// single in column 4, double in columns 3 and 5. A horizontal arm lights a column of the left
// or right edge, as a mask of rows: single in row 4, double in rows 2 and 4.
static uint8_t VERTICAL_EDGE(ARM A) { return A == SINGLE ? 0x08 : A == DOUBLE ? 0x14 : 0x00; }
static unsigned HORIZONTAL_EDGE(ARM A) {
  return A == SINGLE ? 1u << 4 : A == DOUBLE ? 1u << 2 | 1u << 4 : 0u;
}

TEST(Box_pieces, the_table_is_every_piece_at_its_code) {
  ASSERT_EQ(sizeof PIECES / sizeof PIECES[0], size_t(0xDA - 0xB3 + 1));
  for (int I = 0; I < 0xDA - 0xB3 + 1; I++) {
    EXPECT_EQ(PIECES[I].CODE, 0xB3 + I);
    EXPECT_EQ(cp866::chars[PIECES[I].CODE], PIECES[I].CH) << std::hex << int(PIECES[I].CODE);
  }
}

// Lines that meet at a cell edge light the same pixels there, so these edges decide which
// neighbours join: every single line with every single line, double with double.
TEST(Box_pieces, each_arm_lights_exactly_its_edge_pixels) {
  for (const PIECE &P : PIECES) {
    SCOPED_TRACE(testing::Message() << std::hex << "code " << int(P.CODE));
    EXPECT_EQ(GLYPH(P.CODE)[0], VERTICAL_EDGE(P.UP)) << "top edge";
    EXPECT_EQ(GLYPH(P.CODE)[7], VERTICAL_EDGE(P.DOWN)) << "bottom edge";
    EXPECT_EQ(COLUMN(P.CODE, 0), HORIZONTAL_EDGE(P.LEFT)) << "left edge";
    EXPECT_EQ(COLUMN(P.CODE, 7), HORIZONTAL_EDGE(P.RIGHT)) << "right edge";
  }
}

// Marks the 4-connected lit pixels from (ROW, COL) in SEEN; returns how many lie on the edge.
static int FLOOD(int CODE, int ROW, int COL, bool SEEN[8][8]) {
  if (ROW < 0 || ROW > 7 || COL < 0 || COL > 7 || SEEN[ROW][COL] || !LIT(CODE, ROW, COL)) return 0;
  SEEN[ROW][COL] = true;
  int EDGE = ROW == 0 || ROW == 7 || COL == 0 || COL == 7;
  return EDGE + FLOOD(CODE, ROW - 1, COL, SEEN) + FLOOD(CODE, ROW + 1, COL, SEEN) +
         FLOOD(CODE, ROW, COL - 1, SEEN) + FLOOD(CODE, ROW, COL + 1, SEEN);
}

// A gap in a line, a stray pixel or a line that stops inside the cell leaves a run of lit
// pixels that reaches the edge at fewer than two points.
TEST(Box_pieces, every_line_runs_from_edge_to_edge) {
  for (const PIECE &P : PIECES) {
    bool SEEN[8][8] = {};
    for (int R = 0; R < 8; R++)
      for (int C = 0; C < 8; C++)
        if (LIT(P.CODE, R, C) && !SEEN[R][C]) {
          EXPECT_GE(FLOOD(P.CODE, R, C, SEEN), 2) << std::hex << "code " << int(P.CODE) << std::dec
                                                   << ", line through row " << R << " column " << C;
        }
  }
}

// Between the two lines of a double arm, from the edge to the middle of the cell, nothing is lit
// but a single line crossing there: the two lines never merge.
TEST(Box_pieces, the_two_lines_of_a_double_arm_stay_apart) {
  for (const PIECE &P : PIECES) {
    bool SINGLE_ACROSS = P.LEFT == SINGLE || P.RIGHT == SINGLE;  // in row 4
    bool SINGLE_ALONG = P.UP == SINGLE || P.DOWN == SINGLE;      // in column 4
    for (int I = 0; I < 8; I++) {
      bool UP_GAP = P.UP == DOUBLE && I <= 3;
      bool DOWN_GAP = P.DOWN == DOUBLE && I >= 4 && !(I == 4 && SINGLE_ACROSS);
      bool LEFT_GAP = P.LEFT == DOUBLE && I <= 4 && !(I == 4 && SINGLE_ALONG);
      bool RIGHT_GAP = P.RIGHT == DOUBLE && I >= 4 && !(I == 4 && SINGLE_ALONG);
      if (UP_GAP || DOWN_GAP) {
        EXPECT_FALSE(LIT(P.CODE, I, 4)) << std::hex << "code " << int(P.CODE) << ", column 4 row " << I;
      }
      if (LEFT_GAP || RIGHT_GAP) {
        EXPECT_FALSE(LIT(P.CODE, 3, I)) << std::hex << "code " << int(P.CODE) << ", row 3 column " << I;
      }
    }
  }
}

// The frame  ╔═╤╗
//            ║ │║
//            ╚═╧╝  drawn cell by cell must show two closed rectangles and the bar between them.
TEST(Box_pieces, a_frame_of_adjacent_cells_has_unbroken_lines) {
  static const uint8_t FRAME[3][4] = {
      {0xC9, 0xCD, 0xD1, 0xBB}, {0xBA, 0x20, 0xB3, 0xBA}, {0xC8, 0xCD, 0xCF, 0xBC}};
  bool SCREEN[24][32] = {};
  for (int Y = 0; Y < 24; Y++)
    for (int X = 0; X < 32; X++) SCREEN[Y][X] = LIT(FRAME[Y / 8][X / 8], Y % 8, X % 8);

  bool LINES[24][32] = {};
  auto LINE = [&](int X0, int Y0, int X1, int Y1) {
    for (int Y = Y0; Y <= Y1; Y++)
      for (int X = X0; X <= X1; X++) LINES[Y][X] = true;
  };
  auto RECTANGLE = [&](int X0, int Y0, int X1, int Y1) {
    LINE(X0, Y0, X1, Y0);
    LINE(X0, Y1, X1, Y1);
    LINE(X0, Y0, X0, Y1);
    LINE(X1, Y0, X1, Y1);
  };
  RECTANGLE(3, 2, 29, 20);  // outer line of the double frame
  RECTANGLE(5, 4, 27, 18);  // inner line
  LINE(20, 4, 20, 18);      // the single bar, column 4 of the third cells
  for (int Y = 0; Y < 24; Y++)
    for (int X = 0; X < 32; X++)
      EXPECT_EQ(SCREEN[Y][X], LINES[Y][X]) << "pixel x " << X << " y " << Y << " (cell row " << Y / 8
                                           << ", column " << X / 8 << ")";
}

TEST(Font_look, cyrillic_letters_stand_on_the_lines_of_the_latin_ones) {
  for (int CODE = 0x80; CODE <= 0xF1; CODE++) {
    bool CAPITAL = CODE <= 0x9F || CODE == 0xF0;
    bool SMALL = (CODE >= 0xA0 && CODE <= 0xAF) || (CODE >= 0xE0 && CODE <= 0xEF) || CODE == 0xF1;
    if (!CAPITAL && !SMALL) continue;
    SCOPED_TRACE(testing::Message() << std::hex << "code " << CODE);
    EXPECT_NE(GLYPH(CODE)[6], 0) << "stands on row 6";
    if (CAPITAL) {
      EXPECT_NE(GLYPH(CODE)[0], 0) << "capitals start at row 0";
      EXPECT_EQ(GLYPH(CODE)[7], 0) << "capitals keep row 7 blank";
    } else {
      bool TALL = CODE == 0xA1 || CODE == 0xA9 || CODE == 0xE4 || CODE == 0xF1;  // б й ф ё
      bool DESCENDS = CODE == 0xA4 || CODE == 0xE0 || CODE == 0xE3 || CODE == 0xE4 || CODE == 0xE6 ||
                      CODE == 0xE9;  // д р у ф ц щ
      EXPECT_NE(GLYPH(CODE)[2], 0) << "x-height from row 2";
      EXPECT_EQ(GLYPH(CODE)[0] != 0 || GLYPH(CODE)[1] != 0, TALL) << "above the x-height";
      EXPECT_EQ(GLYPH(CODE)[7] != 0, DESCENDS) << "descender";
    }
  }
}

TEST(Font_look, no_two_glyphs_but_the_blanks_look_alike) {
  for (int I = 0; I < 256; I++)
    for (int J = I + 1; J < 256; J++)
      if (!(BLANK(I) && BLANK(J))) {
        EXPECT_NE(memcmp(GLYPH(I), GLYPH(J), 8), 0) << std::hex << I << "h and " << J << "h";
      }
}

TEST(Font_chars, no_code_maps_to_a_control_character) {
  for (int CODE = 0; CODE < 256; CODE++) {
    char32_t CH = cp866::chars[CODE];
    EXPECT_TRUE(CH >= 0x20 && !(CH >= 0x7F && CH <= 0x9F))
        << std::hex << "code " << CODE << " U+" << uint32_t(CH);
  }
}

TEST(Font_chars, each_code_maps_to_the_character_its_glyph_shows) {
  struct RUN {
    uint8_t FIRST;
    const char32_t *CHARS;
  };
  static const RUN RUNS[] = {
      {0x00, U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"},
      {0x7F, U"⌂"},
      {0xB0, U"░▒▓"},
      {0xDB, U"█▄▌▐▀"},
      {0xF0, U"Ёё╭╮╯╰→←↑↓÷±№¤■\u00A0"},
  };
  for (const RUN &RN : RUNS)
    for (int I = 0; RN.CHARS[I]; I++)
      EXPECT_EQ(uint32_t(cp866::chars[RN.FIRST + I]), uint32_t(RN.CHARS[I]))
          << std::hex << "code " << RN.FIRST + I;
  for (int CODE = 0x20; CODE <= 0x7E; CODE++)
    EXPECT_EQ(uint32_t(cp866::chars[CODE]), uint32_t(CODE)) << std::hex << "code " << CODE;
  for (int I = 0; I < 32; I++) EXPECT_EQ(uint32_t(cp866::chars[0x80 + I]), 0x410u + I) << "А to Я";
  for (int I = 0; I < 16; I++) EXPECT_EQ(uint32_t(cp866::chars[0xA0 + I]), 0x430u + I) << "а to п";
  for (int I = 0; I < 16; I++) EXPECT_EQ(uint32_t(cp866::chars[0xE0 + I]), 0x440u + I) << "р to я";
}

// Each character is shown once, but the blank and the arrows the PC symbols share with the
// program's own arrows.
TEST(Font_chars, each_character_has_one_code_but_the_blank_and_the_arrows) {
  static const uint8_t SHARED[][2] = {
      {0x00, 0x20}, {0x18, 0xF8}, {0x19, 0xF9}, {0x1A, 0xF6}, {0x1B, 0xF7}};
  for (int I = 0; I < 256; I++)
    for (int J = I + 1; J < 256; J++) {
      bool MAY_SHARE = false;
      for (const auto &S : SHARED) MAY_SHARE |= S[0] == I && S[1] == J;
      EXPECT_EQ(cp866::chars[I] == cp866::chars[J], MAY_SHARE) << std::hex << I << "h and " << J << "h";
    }
}
