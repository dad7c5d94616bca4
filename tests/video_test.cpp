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

std::string S(const char *TEXT) { return TEXT; }

TEST(Video_mode, graphics_taken_and_given_back) {
  struct CASE {
    const char *NAME;
    uint8_t START;
  } CASES[] = {{"text mode 3", 3}, {"mode 6 already in force", 6}, {"a mode with bit 7 set", 0x83}};
  for (const CASE &C : CASES) {
    SCRIPT SC;
    SC.START_MODE = C.START;
    RUN R = RUN_SCRIPT(SC, [] {
      INITGR();
      if (ECODE != 0 || PC_GETMODE() != 6) PC_EXIT(10);
      CLOSEGR();
    });
    EXPECT_EQ(R.STATUS, 0) << C.NAME;
    EXPECT_EQ(R.MODESETS, (std::vector<uint8_t>{6, C.START})) << C.NAME;
    EXPECT_EQ(R.MODE, C.START) << C.NAME;
  }
}

TEST(Video_mode, setting_mode_6_clears_the_screen) {
  SCRIPT SC;
  SC.START_MODE = 6;
  RUN R = RUN_SCRIPT(SC, [] {
    for (size_t I = 0; I < cga::page_size; I++) PC_POKEB(VPTR(I), 0xFF);
    INITGR();
  });
  EXPECT_EQ(R.LAST, SCREEN(cga::page_size, 0));
}

TEST(Video_mode, a_monochrome_adapter_keeps_its_mode) {
  SCRIPT SC;
  SC.START_MODE = 7;
  SC.MONOCHROME = true;
  RUN R = RUN_SCRIPT(SC, [] {
    INITGR();
    PC_EXIT(ECODE * 10 + OMODE);
  });
  EXPECT_EQ(R.STATUS, 27);
  EXPECT_EQ(R.MODESETS, (std::vector<uint8_t>{7}));
  EXPECT_EQ(R.MODE, 7);
}

TEST(Fallback, prints_the_number_and_ends_with_status_2) {
  struct CASE {
    std::vector<uint32_t> COUNTS;
    const char *NUMBER;
  } CASES[] = {{{0, 0, 0, 0, 0, 0}, "1"}, {{1, 0, 1, 0, 1, 0}, "64"}, {{0, 0, 0, 1, 1, 1}, "11"}};
  for (const CASE &C : CASES) {
    TEMPDIR D;
    D.WRITE("hexora.dat", "AA\nline\n");
    ROLL_COUNTS = C.COUNTS;
    SCRIPT SC;
    SC.START_MODE = 7;
    SC.MONOCHROME = true;
    RUN R = RUN_SCRIPT(SC);
    EXPECT_EQ(R.STATUS, 2);
    EXPECT_EQ(R.OUT, S("Please press for six times any key...\n"
                       "Sorry, but I can't initialize graphics mode.\n"
                       "Remember, please, result : ") +
                         C.NUMBER + "\n");
    EXPECT_EQ(R.MODE, 7);
    EXPECT_EQ(R.LAST, SCREEN(cga::page_size, 0)) << "nothing is drawn";
  }
}

TEST(Text_cells, cell_addresses) {
  EXPECT_EQ(VADDR(1, 1), 0x0000);
  EXPECT_EQ(VADDR(1, 80), 0x004F);
  EXPECT_EQ(VADDR(2, 1), 0x0140);
  EXPECT_EQ(VADDR(25, 80), 0x1E4F);
}

// Draws GLYPH into a cell on a clear screen and returns where the bytes landed.
std::vector<std::pair<int, uint8_t>> DRAWN_AT(int ROW, int COL, const uint8_t *GLYPH) {
  PC_RESET(6);
  PCHAR(VADDR(int16_t(ROW), int16_t(COL)), GLYPH);
  std::vector<std::pair<int, uint8_t>> AT;
  for (int I = 0; I < 0x10000; I++)
    if (uint8_t B = PC_VIDEO[I]) AT.push_back({I, B});
  return AT;
}

TEST(Text_cells, glyph_rows_alternate_between_the_banks) {
  const uint8_t G[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DRAWN_AT(25, 80, G), (std::vector<std::pair<int, uint8_t>>{
                                     {0x1E4F, 1}, {0x1E9F, 3}, {0x1EEF, 5}, {0x1F3F, 7},
                                     {0x3E4F, 2}, {0x3E9F, 4}, {0x3EEF, 6}, {0x3F3F, 8}}));
  EXPECT_EQ(DRAWN_AT(1, 1, G), (std::vector<std::pair<int, uint8_t>>{
                                   {0x0000, 1}, {0x0050, 3}, {0x00A0, 5}, {0x00F0, 7},
                                   {0x2000, 2}, {0x2050, 4}, {0x20A0, 6}, {0x20F0, 8}}));
}

SCREEN NOW() {
  SCREEN V(cga::page_size);
  for (size_t I = 0; I < V.size(); I++) V[I] = PC_VIDEO[I];
  return V;
}

TEST(Text_cells, a_string_past_column_80_goes_on_at_the_next_row) {
  PC_RESET(6);
  const uint8_t TITLE[] = "ABCDEFGHIJKLMNOPQR";
  WRSTR(21, 64, TITLE);
  SCREEN V = NOW();
  EXPECT_EQ(ROWTEXT(V, 21, 64, 17), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(ROWTEXT(V, 22, 1, 2), "R ");
  EXPECT_EQ(ROWTEXT(V, 21, 1, 63), std::string(63, ' '));
}

TEST(Text_cells, an_80_byte_row_touches_nothing_else) {
  PC_RESET(6);
  uint8_t ROW[81];
  memset(ROW, 0xDB, 80);
  ROW[80] = 0;
  WRSTR(12, 1, ROW);
  for (size_t I = 0; I < cga::page_size; I++) {
    size_t IN_BANK = I % cga::odd_bank;
    bool ON_ROW_12 = IN_BANK >= cga::cell_byte(11, 0, 0) && IN_BANK < cga::cell_byte(12, 0, 0);
    EXPECT_EQ(PC_VIDEO[I], ON_ROW_12 ? 0xFF : 0) << std::hex << I;
  }
}

TEST(Text_cells, bytes_draw_their_own_glyphs_unsigned_and_without_control_meaning) {
  PC_RESET(6);
  const uint8_t CODES[] = {0x0A, 0x0D, 0x09, 0x80, 0xAF, 0xE0, 0xFF, 0xFE, 0x7F, 0};
  WRSTR(5, 10, CODES);
  SCREEN V = NOW();
  for (int I = 0; CODES[I]; I++) {
    uint8_t G[8];
    cga::read_cell([&](size_t AT) { return V[AT]; }, 4, 9 + I, G);
    EXPECT_EQ(memcmp(G, FONT + 8 * CODES[I], 8), 0) << "code " << int(CODES[I]);
  }
  EXPECT_EQ(ROWTEXT(V, 6, 1), std::string(80, ' ')) << "0Ah starts no new line";
}

TEST(Text_cells, drawing_replaces_and_a_shorter_string_leaves_the_rest) {
  PC_RESET(6);
  const uint8_t LONG[] = "\xDB\xDB\xDB\xDB\xDB\xDB", SHORT[] = "ab";
  WRSTR(3, 1, LONG);
  WRSTR(3, 1, SHORT);
  EXPECT_EQ(ROWTEXT(NOW(), 3, 1, 7), "ab\xDB\xDB\xDB\xDB ");
}

// Past the grid the 16-bit arithmetic keeps every store inside the segment: row 26 lands in
// the unseen end of the even-line bank, and far-off cells wrap around the segment.
TEST(Text_cells, cells_outside_the_grid_stay_inside_video_memory) {
  PC_RESET(6);
  const uint8_t BLOCK[] = "\xDB";
  WRSTR(26, 1, BLOCK);
  EXPECT_EQ(PC_VIDEO[0x1F40], 0xFF);
  EXPECT_EQ(PC_VIDEO[0x3F40], 0xFF);
  WRSTR(-32768, -32768, BLOCK);  // 320 * -32769 - 32769, taken modulo 10000h
  EXPECT_EQ(PC_VIDEO[VPTR(320u * 32767u + 32767u)], 0xFF);
}

TEST(Banner, three_rows_frame_the_bottom_of_the_screen) {
  TEMPDIR D;
  D.WRITE("hexora.dat", "");
  ROLL_COUNTS = {0, 0, 0, 0, 0, 0};
  SCRIPT SC;
  SC.KEYS = {{KEY::ON_KEYREAD}};
  RUN R = RUN_SCRIPT(SC);
  ASSERT_EQ(R.STATUS, 0);
  std::string TOP = ROWTEXT(R.LAST, 23), MID = ROWTEXT(R.LAST, 24), BOTTOM = ROWTEXT(R.LAST, 25);
  EXPECT_EQ(TOP, "\xC9" + std::string(53, '\xCD') + "\xD1" + std::string(24, '\xCD') + "\xBB");
  EXPECT_EQ(BOTTOM, "\xC8" + std::string(53, '\xCD') + "\xCF" + std::string(24, '\xCD') + "\xBC");
  EXPECT_EQ(MID[0], '\xBA');
  EXPECT_EQ(MID[54], '\xB3');
  EXPECT_EQ(MID[79], '\xBA');
  EXPECT_EQ(MID[1], ' ');
  EXPECT_NE(MID[2], ' ') << "the left field's text starts after one blank";
  EXPECT_EQ(MID[55], ' ');
  EXPECT_NE(MID[56], ' ') << "the right field's text starts after one blank";
  for (char C : MID.substr(1, 53) + MID.substr(55, 24)) EXPECT_TRUE(C >= ' ' && C <= '~');
  EXPECT_EQ(MID[53], ' ');
  EXPECT_EQ(MID[78], ' ');
}

}  // namespace
