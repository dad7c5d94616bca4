// The monitor's pixels: where each byte of mode 6 video memory shows, the console's text cells
// and their pixels, and the frame of the picture in a window.
#include "FONT.h"
#include "cp866.h"
#include "pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> VIDEO_SHOWS(const std::vector<uint8_t> &VIDEO) {
  std::vector<uint32_t> P(SCREEN_PIXELS);
  VIDEO_PIXELS(VIDEO.data(), P.data());
  return P;
}

std::vector<std::pair<int, int>> LIT_PIXELS(const std::vector<uint32_t> &P) {
  std::vector<std::pair<int, int>> AT;
  for (int I = 0; I < SCREEN_PIXELS; I++) {
    if (P[I] == LIT)
      AT.push_back({I % SCREEN_W, I / SCREEN_W});
    else
      EXPECT_EQ(P[I], DARK) << "pixel " << I;
  }
  return AT;
}

TEST(Video_pixels, each_byte_shows_at_its_scan_line) {
  struct CASE {
    const char *NAME;
    uint16_t OFS;
    uint8_t BYTE;
    int X, Y;
  } CASES[] = {
      {"line 0 starts the even bank, bit 7 leftmost", 0x0000, 0x80, 0, 0},
      {"bit 0 is the byte's rightmost pixel", 0x0000, 0x01, 7, 0},
      {"line 1 starts the odd bank", 0x2000, 0x80, 0, 1},
      {"line 2 is the even bank's second 80 bytes", 0x0050, 0x80, 0, 2},
      {"line 3 is the odd bank's second 80 bytes", 0x2050, 0x01, 7, 3},
      {"byte 79 ends line 0", 0x004F, 0x01, 639, 0},
      {"the middle of line 64", 0x0A28, 0x10, 323, 64},
      {"the last even line ends at 1F3Fh", 0x1F3F, 0x01, 639, 198},
      {"the last odd line ends at 3F3Fh", 0x3F3F, 0x01, 639, 199},
  };
  for (const CASE &C : CASES) {
    std::vector<uint8_t> V(cga::page_size, 0);
    V[C.OFS] = C.BYTE;
    EXPECT_EQ(LIT_PIXELS(VIDEO_SHOWS(V)), (std::vector<std::pair<int, int>>{{C.X, C.Y}})) << C.NAME;
  }
}

TEST(Video_pixels, the_banks_fill_the_screen_and_their_tails_show_nothing) {
  std::vector<uint8_t> SHOWN(cga::page_size, 0), TAILS(cga::page_size, 0);
  for (size_t I = 0; I < cga::page_size; I++) (cga::is_shown(I) ? SHOWN : TAILS)[I] = 0xFF;
  EXPECT_EQ(VIDEO_SHOWS(SHOWN), std::vector<uint32_t>(SCREEN_PIXELS, LIT));
  EXPECT_EQ(VIDEO_SHOWS(TAILS), std::vector<uint32_t>(SCREEN_PIXELS, DARK));
}

// The banner's bar on row 23 at column 55, stored as the program stores a glyph: rows 0, 2, 4,
// 6 from 1BB6h in the even bank, rows 1, 3, 5, 7 at the same places in the odd one.
TEST(Video_pixels, a_glyph_in_its_cell) {
  const uint16_t AT[8] = {0x1BB6, 0x3BB6, 0x1C06, 0x3C06, 0x1C56, 0x3C56, 0x1CA6, 0x3CA6};
  const uint8_t *G = GLYPHS + 8 * 0xD1;
  std::vector<uint8_t> V(cga::page_size, 0);
  for (int R = 0; R < 8; R++) V[AT[R]] = G[R];
  std::vector<uint32_t> P = VIDEO_SHOWS(V);
  for (int Y = 0; Y < SCREEN_H; Y++)
    for (int X = 0; X < SCREEN_W; X++) {
      bool IN_CELL = Y / 8 == 22 && X / 8 == 54;
      bool ON = IN_CELL && (G[Y % 8] & (0x80 >> (X % 8)));
      ASSERT_EQ(P[SCREEN_W * Y + X], ON ? LIT : DARK) << X << "," << Y;
    }
}

std::string ROW(const CONSOLE &C, int R) {
  std::string S(reinterpret_cast<const char *>(C.CELLS[R]), CONSOLE::COLS);
  return S.substr(0, S.find_last_not_of(' ') + 1);
}

TEST(Console, text_lands_in_cells_as_dos_writes_it) {
  struct CASE {
    const char *NAME;
    std::string TEXT;
    std::vector<std::string> ROWS;  // from row 0, without trailing blanks
    int ROW, COL;                   // the cursor
  } CASES[] = {
      {"plain text", "Hi", {"Hi"}, 0, 2},
      {"LF starts the next line at its first column", "ab\ncd", {"ab", "cd"}, 1, 2},
      {"CR goes back to the first column", "abc\rX", {"Xbc"}, 0, 1},
      {"BS goes one cell left, never past the first", "\bab\b\bX", {"Xb"}, 0, 1},
      {"TAB goes on to the next multiple of 8", "a\tb\t", {"a       b"}, 0, 16},
      {"BEL shows nothing", "a\ab", {"ab"}, 0, 2},
      {"other control bytes show their glyphs", "\x01\x1B\x7F", {"\x01\x1B\x7F"}, 0, 3},
      {"column 81 is the next line's first", std::string(81, 'x'), {std::string(80, 'x'), "x"}, 1, 1},
      {"80 columns and LF leave a blank line", std::string(80, 'x') + "\ny",
       {std::string(80, 'x'), "", "y"}, 2, 1},
      {"characters of the font show their codes", "\xE2\x96\xA0 \xD0\x9A\xE2\x95\xA4",
       {"\xFE \x8A\xD1"}, 0, 4},
      {"a character the font lacks is '?'", "\xE2\x82\xAC!", {"?!"}, 0, 2},
      {"a broken sequence is '?' and the next byte counts",
       "\xD0(\x80\xE0\x80\xAF\xC0\xAF", {"?(????"}, 0, 6},
  };
  for (const CASE &C : CASES) {
    CONSOLE S;
    S.WRITE(C.TEXT.data(), C.TEXT.size());
    for (int R = 0; R < CONSOLE::ROWS; R++)
      EXPECT_EQ(ROW(S, R), R < int(C.ROWS.size()) ? C.ROWS[size_t(R)] : "") << C.NAME << ", row " << R;
    EXPECT_EQ(S.ROW, C.ROW) << C.NAME;
    EXPECT_EQ(S.COL, C.COL) << C.NAME;
  }
}

TEST(Console, a_character_split_between_writes_is_joined) {
  CONSOLE S;
  S.WRITE("\xD0", 1);
  S.WRITE("\x9A", 1);
  EXPECT_EQ(ROW(S, 0), "\x8A");
}

TEST(Console, a_line_past_row_25_scrolls_the_screen_up) {
  CONSOLE S;
  for (int I = 0; I <= 25; I++) {
    std::string LINE = "L" + std::to_string(I) + (I < 25 ? "\n" : "");
    S.WRITE(LINE.data(), LINE.size());
  }
  EXPECT_EQ(ROW(S, 0), "L1");
  EXPECT_EQ(ROW(S, 23), "L24");
  EXPECT_EQ(ROW(S, 24), "L25");
  EXPECT_EQ(S.ROW, 24);
  EXPECT_EQ(S.COL, 3);
  S.CLEAR();
  EXPECT_EQ(ROW(S, 24), "");
  EXPECT_EQ(S.ROW, 0);
  EXPECT_EQ(S.COL, 0);
}

TEST(Console, font_codes_of_characters) {
  EXPECT_EQ(cp866::code_of(U' '), 0x20) << "not 00h, which shows a blank too";
  EXPECT_EQ(cp866::code_of(U'A'), 'A');
  EXPECT_EQ(cp866::code_of(U'╤'), 0xD1);
  EXPECT_EQ(cp866::code_of(U'↑'), 0xF8) << "the program's own arrow, not the PC symbol at 18h";
  EXPECT_EQ(cp866::code_of(U'☺'), 0x01);
  EXPECT_EQ(cp866::code_of(U'◙'), 0x0A);
  EXPECT_EQ(cp866::code_of(U'\u00A0'), 0xFF);
  EXPECT_FALSE(cp866::code_of(U'€'));
}

TEST(Console, pixels_show_the_glyphs_and_the_cursor_under_the_next_cell) {
  CONSOLE S;
  S.WRITE("\n\n\xD0\x96", 4);  // Ж at row 2, column 0; the cursor at column 1
  std::vector<uint32_t> P(SCREEN_PIXELS);
  CONSOLE_PIXELS(S, P.data());
  const uint8_t *G = GLYPHS + 8 * 0x86;
  for (int Y = 0; Y < SCREEN_H; Y++)
    for (int X = 0; X < SCREEN_W; X++) {
      bool ON = false;
      if (Y / 8 == 2 && X / 8 == 0) ON = G[Y % 8] & (0x80 >> (X % 8));
      if (Y / 8 == 2 && X / 8 == 1) ON = Y % 8 >= 6;
      ASSERT_EQ(P[SCREEN_W * Y + X], ON ? LIT : DARK) << X << "," << Y;
    }
}

TEST(Frame, the_largest_4_3_frame_centred_in_the_drawable) {
  struct CASE {
    int W, H;
    RECT F;
  } CASES[] = {
      {1280, 960, {0, 0, 1280, 960}},     // 4:3 already
      {1600, 900, {200, 0, 1200, 900}},   // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},    // tall: bars above and below
      {3840, 2160, {480, 0, 2880, 2160}},
      {641, 480, {0, 0, 640, 480}},       // the odd pixel stays black
      {0, 0, {0, 0, 0, 0}},
  };
  for (const CASE &C : CASES) {
    RECT F = FRAME_IN(C.W, C.H);
    EXPECT_EQ((std::vector<int>{F.X, F.Y, F.W, F.H}),
              (std::vector<int>{C.F.X, C.F.Y, C.F.W, C.F.H}))
        << C.W << "x" << C.H;
  }
}

TEST(Frame, the_enlargement_is_the_least_whole_factor_that_reaches_the_frame) {
  struct CASE {
    RECT F;
    int MAX;
    int KX, KY;
  } CASES[] = {
      {{0, 0, 640, 480}, 8192, 1, 3},
      {{0, 0, 1280, 960}, 8192, 2, 5},
      {{0, 0, 1200, 900}, 8192, 2, 5},
      {{0, 0, 1281, 1001}, 8192, 3, 6},
      {{0, 0, 2880, 2160}, 8192, 5, 11},
      {{0, 0, 2880, 2160}, 2048, 3, 10},  // kept within the largest texture
      {{0, 0, 100, 75}, 8192, 1, 1},      // a small window: never less than the picture
      {{0, 0, 0, 0}, 8192, 1, 1},
  };
  for (const CASE &C : CASES) {
    FACTORS K = ENLARGEMENT(C.F, C.MAX, C.MAX);
    EXPECT_EQ(K.X, C.KX) << C.F.W << "x" << C.F.H << " within " << C.MAX;
    EXPECT_EQ(K.Y, C.KY) << C.F.W << "x" << C.F.H << " within " << C.MAX;
  }
}

}  // namespace
