// SPDX-License-Identifier: MIT
// The monitor's pixels: where each byte of mode 6 video memory shows, the console's text cells
// and their pixels, and the frame of the picture in a window.
#include "FONT.h"
#include "cp866.h"
#include "pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// video_pixels gets a bare pointer, so the vector must have its full size of screen_pixels before
// the call.
std::vector<uint32_t> video_shows(const std::vector<uint8_t> &video) {
  std::vector<uint32_t> p(screen_pixels);
  video_pixels(video.data(), p.data());
  return p;
}

// Gives the lit pixels as x, y pairs, line by line from the left, the order a test must list them
// in. A value that is neither lit nor dark fails here, so the callers need not look for one.
std::vector<std::pair<int, int>> lit_pixels(const std::vector<uint32_t> &p) {
  std::vector<std::pair<int, int>> at;
  for (int i = 0; i < screen_pixels; i++) {
    if (p[i] == lit)
      at.push_back({i % screen_w, i / screen_w});
    else
      EXPECT_EQ(p[i], dark) << "pixel " << i;
  }
  return at;
}

TEST(Video_pixels, each_byte_shows_at_its_scan_line) {
  struct Case {
    const char *name;
    uint16_t ofs;
    uint8_t byte;
    int x, y;
  } cases[] = {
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
  for (const Case &c : cases) {
    std::vector<uint8_t> v(cga::page_size, 0);
    v[c.ofs] = c.byte;
    EXPECT_EQ(lit_pixels(video_shows(v)), (std::vector<std::pair<int, int>>{{c.x, c.y}})) << c.name;
  }
}

TEST(Video_pixels, the_banks_fill_the_screen_and_their_tails_show_nothing) {
  std::vector<uint8_t> shown(cga::page_size, 0), tails(cga::page_size, 0);
  // Each index goes to exactly one of the two pages. The even bank's last shown byte is 1F3Fh and
  // the odd bank starts at 2000h, so 192 bytes between them belong to the tails.
  for (size_t i = 0; i < cga::page_size; i++) (cga::is_shown(i) ? shown : tails)[i] = 0xFF;
  EXPECT_EQ(video_shows(shown), std::vector<uint32_t>(screen_pixels, lit));
  EXPECT_EQ(video_shows(tails), std::vector<uint32_t>(screen_pixels, dark));
}

// The banner's bar on row 23 at column 55, stored as the program stores a glyph: rows 0, 2, 4,
// 6 from 1BB6h in the even bank, rows 1, 3, 5, 7 at the same places in the odd one.
TEST(Video_pixels, a_glyph_in_its_cell) {
  const uint16_t at[8] = {0x1BB6, 0x3BB6, 0x1C06, 0x3C06, 0x1C56, 0x3C56, 0x1CA6, 0x3CA6};
  const uint8_t *g = GLYPHS + 8 * 0xD1;
  std::vector<uint8_t> v(cga::page_size, 0);
  for (int r = 0; r < 8; r++) v[at[r]] = g[r];
  std::vector<uint32_t> p = video_shows(v);
  for (int y = 0; y < screen_h; y++)
    for (int x = 0; x < screen_w; x++) {
      // Counted from 0 here, so row 23 and column 55 are 22 and 54.
      bool in_cell = y / 8 == 22 && x / 8 == 54;
      bool on = in_cell && (g[y % 8] & (0x80 >> (x % 8)));
      ASSERT_EQ(p[screen_w * y + x], on ? lit : dark) << x << "," << y;
    }
}

// The cells are passed with their length, as a row has no terminator. In a blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, which makes the result empty.
std::string row(const Console &c, int r) {
  std::string s(reinterpret_cast<const char *>(c.cells[r]), Console::cols);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(Console, text_lands_in_cells_as_dos_writes_it) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> rows;  // from row 0, without trailing blanks
    int row, col;                   // the cursor
  } cases[] = {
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
  // Each case starts on a new console, so neither the cursor nor half a character carries over.
  // Rows beyond those listed must be blank, which catches text that lands too low. In the
  // backspace case the first BS stays at column 0, the later two go back over "ab" without
  // erasing, and X replaces only the a.
  for (const Case &c : cases) {
    Console s;
    s.write(c.text.data(), c.text.size());
    for (int r = 0; r < Console::rows; r++)
      EXPECT_EQ(row(s, r), r < int(c.rows.size()) ? c.rows[size_t(r)] : "") << c.name << ", row " << r;
    EXPECT_EQ(s.row, c.row) << c.name;
    EXPECT_EQ(s.col, c.col) << c.name;
  }
}

TEST(Console, a_character_split_between_writes_is_joined) {
  Console s;
  // D0h alone is the first half of a two-byte character, so the console has to keep it until 9Ah
  // arrives; together they are the font's 8Ah.
  s.write("\xD0", 1);
  s.write("\x9A", 1);
  EXPECT_EQ(row(s, 0), "\x8A");
}

TEST(Console, a_line_past_row_25_scrolls_the_screen_up) {
  Console s;
  // Writes 26 lines for 25 rows. The last has no LF, so the screen scrolls just once, at the LF
  // after L24, and only L0 is lost.
  for (int i = 0; i <= 25; i++) {
    std::string line = "L" + std::to_string(i) + (i < 25 ? "\n" : "");
    s.write(line.data(), line.size());
  }
  EXPECT_EQ(row(s, 0), "L1");
  EXPECT_EQ(row(s, 23), "L24");
  EXPECT_EQ(row(s, 24), "L25");
  EXPECT_EQ(s.row, 24);
  EXPECT_EQ(s.col, 3);
  s.clear();
  EXPECT_EQ(row(s, 24), "");
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.col, 0);
}

TEST(Console, font_codes_of_characters) {
  EXPECT_EQ(cp866::code_of(U' '), 0x20) << "not 00h, which shows a blank too";
  EXPECT_EQ(cp866::code_of(U'A'), 'A');
  EXPECT_EQ(cp866::code_of(U'╤'), 0xD1);
  EXPECT_EQ(cp866::code_of(U'↑'), 0xF8) << "the program's own arrow, not the PC symbol at 18h";
  EXPECT_EQ(cp866::code_of(U'☺'), 0x01);
  EXPECT_EQ(cp866::code_of(U'◙'), 0x0A);
  EXPECT_EQ(cp866::code_of(U'\u00A0'), 0xFF);
  // No code at all is expected here; the '?' shown for such a character comes from the console's
  // write.
  EXPECT_FALSE(cp866::code_of(U'€'));
}

TEST(Console, pixels_show_the_glyphs_and_the_cursor_under_the_next_cell) {
  Console s;
  // The length counts bytes: two LFs and the two bytes of one character.
  s.write("\n\n\xD0\x96", 4);  // Ж at row 2, column 0; the cursor at column 1
  std::vector<uint32_t> p(screen_pixels);
  console_pixels(s, p.data());
  const uint8_t *g = GLYPHS + 8 * 0x86;
  for (int y = 0; y < screen_h; y++)
    for (int x = 0; x < screen_w; x++) {
      bool on = false;
      if (y / 8 == 2 && x / 8 == 0) on = g[y % 8] & (0x80 >> (x % 8));
      // The cursor is the two bottom scan lines of its cell, 6 and 7, over the full width.
      if (y / 8 == 2 && x / 8 == 1) on = y % 8 >= 6;
      ASSERT_EQ(p[screen_w * y + x], on ? lit : dark) << x << "," << y;
    }
}

TEST(Frame, the_largest_4_3_frame_centred_in_the_drawable) {
  struct Case {
    int w, h;
    Rect f;
  } cases[] = {
      {1280, 960, {0, 0, 1280, 960}},     // 4:3 already
      {1600, 900, {200, 0, 1200, 900}},   // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},    // tall: bars above and below
      {3840, 2160, {480, 0, 2880, 2160}},
      {641, 480, {0, 0, 640, 480}},       // the odd pixel stays black
      {0, 0, {0, 0, 0, 0}},
  };
  // For 1600x900 the height decides: 900 * 4 / 3 is 1200, and the 400 left over are split into
  // bars of 200. For 641x480 the one spare pixel halves to 0, so the frame starts at x 0 and the
  // black column is on the right.
  for (const Case &c : cases) {
    Rect f = frame_in(c.w, c.h);
    EXPECT_EQ((std::vector<int>{f.x, f.y, f.w, f.h}),
              (std::vector<int>{c.f.x, c.f.y, c.f.w, c.f.h}))
        << c.w << "x" << c.h;
  }
}

TEST(Frame, the_enlargement_is_the_least_whole_factor_that_reaches_the_frame) {
  struct Case {
    Rect f;
    int max;
    int kx, ky;
  } cases[] = {
      {{0, 0, 640, 480}, 8192, 1, 3},
      {{0, 0, 1280, 960}, 8192, 2, 5},
      {{0, 0, 1200, 900}, 8192, 2, 5},
      {{0, 0, 1281, 1001}, 8192, 3, 6},
      {{0, 0, 2880, 2160}, 8192, 5, 11},
      {{0, 0, 2880, 2160}, 2048, 3, 10},  // kept within the largest texture
      {{0, 0, 100, 75}, 8192, 1, 1},      // a small window: never less than the picture
      {{0, 0, 0, 0}, 8192, 1, 1},
  };
  // Each factor is the frame's side over the picture's 640 or 200, rounded up: 1281 / 640 gives 3
  // and 1001 / 200 gives 6. The texture limit then caps it: within 2048 only 3 * 640 = 1920 and 10
  // * 200 = 2000 fit, so 5 and 11 become 3 and 10. An empty frame still gets 1 and 1.
  for (const Case &c : cases) {
    Factors k = enlargement(c.f, c.max, c.max);
    EXPECT_EQ(k.x, c.kx) << c.f.w << "x" << c.f.h << " within " << c.max;
    EXPECT_EQ(k.y, c.ky) << c.f.w << "x" << c.f.h << " within " << c.max;
  }
}

}  // namespace
