// SPDX-License-Identifier: MIT
// Video mode control, the fallback without graphics, and the text cells of mode 6.
#include "FONT.h"
#include "HEXORA.h"
#include "HEXORA_A.h"
#include "cga.h"
#include "machine.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives the program's video code on a simulated PC and compares what it leaves behind. The mode,
// fallback and banner tests go through run_script, which hands back exit status, output, mode sets
// and last screen in an Outcome. The cell tests start with PC_RESET(6), or have drawn_at do it,
// then draw directly and read PC_VIDEO. Video memory and roll_counts are shared by the tests, so
// each one sets what it depends on before it draws or runs.
std::string s(const char *text) { return text; }

TEST(Video_mode, graphics_taken_and_given_back) {
  struct Case {
    const char *name;
    uint8_t start;
  } cases[] = {{"text mode 3", 3}, {"mode 6 already in force", 6}, {"a mode with bit 7 set", 0x83}};
  for (const Case &c : cases) {
    Script sc;
    sc.start_mode = c.start;
    // The exit status carries the verdict out of the run: 10 means that INITGR failed or left
    // another mode in force, 0 that the body reached its end.
    Outcome r = run_script(sc, [] {
      INITGR();
      if (ECODE != 0 || PC_GETMODE() != 6) PC_EXIT(10);
      CLOSEGR();
    });
    EXPECT_EQ(r.status, 0) << c.name;
    // The list checks number and order of the mode sets as well as their values. Starting in mode
    // 6 must give {6, 6}, so skipping a set because the mode is already in force fails here.
    EXPECT_EQ(r.modesets, (std::vector<uint8_t>{6, c.start})) << c.name;
    EXPECT_EQ(r.mode, c.start) << c.name;
  }
}

TEST(Video_mode, setting_mode_6_clears_the_screen) {
  Script sc;
  sc.start_mode = 6;
  Outcome r = run_script(sc, [] {
    // Fills the page with set bits first, since on a page that is already blank the test would
    // pass even if INITGR cleared nothing.
    for (size_t i = 0; i < cga::page_size; i++) PC_POKEB(VPTR(i), 0xFF);
    INITGR();
  });
  EXPECT_EQ(r.last, Screen(cga::page_size, 0));
}

TEST(Video_mode, a_monochrome_adapter_keeps_its_mode) {
  Script sc;
  sc.start_mode = 7;
  sc.monochrome = true;
  Outcome r = run_script(sc, [] {
    INITGR();
    // Packs two results into one status: 27 is ECODE 2 times 10 plus OMODE 7.
    PC_EXIT(ECODE * 10 + OMODE);
  });
  EXPECT_EQ(r.status, 27);
  EXPECT_EQ(r.modesets, (std::vector<uint8_t>{7}));
  EXPECT_EQ(r.mode, 7);
}

TEST(Fallback, prints_the_number_and_ends_with_status_2) {
  struct Case {
    std::vector<uint32_t> counts;
    // A count of 0 gives a solid line and 1 a broken one, from the bottom up: three solid lines
    // under three broken ones make hexagram 11, and broken and solid in turn make 64.
    const char *number;
  } cases[] = {{{0, 0, 0, 0, 0, 0}, "1"}, {{1, 0, 1, 0, 1, 0}, "64"}, {{0, 0, 0, 1, 1, 1}, "11"}};
  for (const Case &c : cases) {
    TempDir d;
    d.write("hexora.dat", "AA\nline\n");
    // The counts are a global and no part of Script, so they must be in place before run_script
    // starts.
    roll_counts = c.counts;
    Script sc;
    sc.start_mode = 7;
    sc.monochrome = true;
    Outcome r = run_script(sc);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, s("Please press for six times any key...\n"
                       "Sorry, but I can't initialize graphics mode.\n"
                       "Remember, please, result : ") +
                         c.number + "\n");
    EXPECT_EQ(r.mode, 7);
    EXPECT_EQ(r.last, Screen(cga::page_size, 0)) << "nothing is drawn";
  }
}

TEST(Text_cells, cell_addresses) {
  // A cell's address is 320 * (row - 1) + column - 1, because each bank holds four of its eight
  // scan lines at 80 bytes each. Row 25, column 80 gives 7680 + 79 = 1E4Fh.
  EXPECT_EQ(VADDR(1, 1), 0x0000);
  EXPECT_EQ(VADDR(1, 80), 0x004F);
  EXPECT_EQ(VADDR(2, 1), 0x0140);
  EXPECT_EQ(VADDR(25, 80), 0x1E4F);
}

// Draws glyph into a cell on a clear screen and returns where the bytes landed.
std::vector<std::pair<int, uint8_t>> drawn_at(int row, int col, const uint8_t *glyph) {
  PC_RESET(6);
  PCHAR(VADDR(int16_t(row), int16_t(col)), glyph);
  std::vector<std::pair<int, uint8_t>> at;
  // Searches the whole 64 KB segment and not just the page, so a stray store shows up too. A zero
  // byte cannot be told from the clear screen, hence the callers' glyphs without zero rows. The
  // result is in address order, which puts the even bank first.
  for (int i = 0; i < 0x10000; i++)
    if (uint8_t b = PC_VIDEO[i]) at.push_back({i, b});
  return at;
}

TEST(Text_cells, glyph_rows_alternate_between_the_banks) {
  const uint8_t g[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Glyph rows 0, 2, 4 and 6 go 50h apart in the even bank, rows 1, 3, 5 and 7 at the same offsets
  // plus 2000h. The values 1 to 8 tell which row landed where.
  EXPECT_EQ(drawn_at(25, 80, g), (std::vector<std::pair<int, uint8_t>>{
                                     {0x1E4F, 1}, {0x1E9F, 3}, {0x1EEF, 5}, {0x1F3F, 7},
                                     {0x3E4F, 2}, {0x3E9F, 4}, {0x3EEF, 6}, {0x3F3F, 8}}));
  EXPECT_EQ(drawn_at(1, 1, g), (std::vector<std::pair<int, uint8_t>>{
                                   {0x0000, 1}, {0x0050, 3}, {0x00A0, 5}, {0x00F0, 7},
                                   {0x2000, 2}, {0x2050, 4}, {0x20A0, 6}, {0x20F0, 8}}));
}

Screen now() {
  Screen v(cga::page_size);
  for (size_t i = 0; i < v.size(); i++) v[i] = PC_VIDEO[i];
  return v;
}

TEST(Text_cells, a_string_past_column_80_goes_on_at_the_next_row) {
  PC_RESET(6);
  const uint8_t title[] = "ABCDEFGHIJKLMNOPQR";
  // Columns 64 to 80 take 17 of the 18 letters, so R is the one that must move to row 22.
  WRSTR(21, 64, title);
  Screen v = now();
  EXPECT_EQ(rowtext(v, 21, 64, 17), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(rowtext(v, 22, 1, 2), "R ");
  // The byte after column 80 belongs to the next scan line of the same row at column 1, so
  // stepping the address without changing the row would leave marks here.
  EXPECT_EQ(rowtext(v, 21, 1, 63), std::string(63, ' '));
}

TEST(Text_cells, an_80_byte_row_touches_nothing_else) {
  PC_RESET(6);
  uint8_t row[81];
  memset(row, 0xDB, 80);
  row[80] = 0;
  WRSTR(12, 1, row);
  for (size_t i = 0; i < cga::page_size; i++) {
    size_t in_bank = i % cga::odd_bank;
    // Folding the index by bank lets one range serve both: row 12 is row 11 counted from 0, bytes
    // 3520 to 3839 of each bank.
    bool on_row_12 = in_bank >= cga::cell_byte(11, 0, 0) && in_bank < cga::cell_byte(12, 0, 0);
    EXPECT_EQ(PC_VIDEO[i], on_row_12 ? 0xFF : 0) << std::hex << i;
  }
}

TEST(Text_cells, bytes_draw_their_own_glyphs_unsigned_and_without_control_meaning) {
  PC_RESET(6);
  // Mixes codes that a terminal would obey (0Ah, 0Dh, 09h) with codes from 80h up, which as signed
  // chars would index FONT below its start.
  const uint8_t codes[] = {0x0A, 0x0D, 0x09, 0x80, 0xAF, 0xE0, 0xFF, 0xFE, 0x7F, 0};
  WRSTR(5, 10, codes);
  Screen v = now();
  for (int i = 0; codes[i]; i++) {
    uint8_t g[8];
    // read_cell counts rows and columns from 0, WRSTR from 1, so (5, 10) is read back as (4, 9).
    cga::read_cell([&](size_t at) { return v[at]; }, 4, 9 + i, g);
    EXPECT_EQ(memcmp(g, FONT + 8 * codes[i], 8), 0) << "code " << int(codes[i]);
  }
  EXPECT_EQ(rowtext(v, 6, 1), std::string(80, ' ')) << "0Ah starts no new line";
}

TEST(Text_cells, drawing_replaces_and_a_shorter_string_leaves_the_rest) {
  PC_RESET(6);
  const uint8_t long_row[] = "\xDB\xDB\xDB\xDB\xDB\xDB", short_row[] = "ab";
  WRSTR(3, 1, long_row);
  WRSTR(3, 1, short_row);
  // Letters drawn over solid blocks read back as letters only if each store replaces the byte
  // instead of merging with it. Column 7 stays blank because the first string had six characters.
  EXPECT_EQ(rowtext(now(), 3, 1, 7), "ab\xDB\xDB\xDB\xDB ");
}

// Past the grid the 16-bit arithmetic keeps every store inside the segment: row 26 lands in
// the unseen end of the even-line bank, and far-off cells wrap around the segment.
TEST(Text_cells, cells_outside_the_grid_stay_inside_video_memory) {
  PC_RESET(6);
  const uint8_t block[] = "\xDB";
  WRSTR(26, 1, block);
  EXPECT_EQ(PC_VIDEO[0x1F40], 0xFF);
  EXPECT_EQ(PC_VIDEO[0x3F40], 0xFF);
  WRSTR(-32768, -32768, block);  // 320 * -32769 - 32769, taken modulo 10000h
  // -32769 and 32767 differ by 10000h, so the unsigned product reaches the same offset as the
  // signed one above: 7EBFh.
  EXPECT_EQ(PC_VIDEO[VPTR(320u * 32767u + 32767u)], 0xFF);
}

TEST(Banner, three_rows_frame_the_bottom_of_the_screen) {
  TempDir d;
  d.write("hexora.dat", "");
  roll_counts = {0, 0, 0, 0, 0, 0};
  Script sc;
  sc.keys = {{Key::on_keyread}};
  Outcome r = run_script(sc);
  // Stops here on a failed run, since the rows of its last screen would say nothing about the
  // banner.
  ASSERT_EQ(r.status, 0);
  std::string top = rowtext(r.last, 23), mid = rowtext(r.last, 24), bottom = rowtext(r.last, 25);
  // The widths add up to the 80 columns: 1 + 53 + 1 + 24 + 1. This puts the divider at index 54 in
  // all three rows.
  EXPECT_EQ(top, "\xC9" + std::string(53, '\xCD') + "\xD1" + std::string(24, '\xCD') + "\xBB");
  EXPECT_EQ(bottom, "\xC8" + std::string(53, '\xCD') + "\xCF" + std::string(24, '\xCD') + "\xBC");
  EXPECT_EQ(mid[0], '\xBA');
  EXPECT_EQ(mid[54], '\xB3');
  EXPECT_EQ(mid[79], '\xBA');
  EXPECT_EQ(mid[1], ' ');
  EXPECT_NE(mid[2], ' ') << "the left field's text starts after one blank";
  EXPECT_EQ(mid[55], ' ');
  EXPECT_NE(mid[56], ' ') << "the right field's text starts after one blank";
  // Block and frame codes fail this whether char is signed or not: they are either below the blank
  // or above the tilde.
  for (char c : mid.substr(1, 53) + mid.substr(55, 24)) EXPECT_TRUE(c >= ' ' && c <= '~');
  EXPECT_EQ(mid[53], ' ');
  EXPECT_EQ(mid[78], ' ');
}

}  // namespace
