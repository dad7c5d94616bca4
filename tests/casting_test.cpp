// The casting: the King Wen table, the parity of the poll counts, ROLL and KBFLUSH on the
// BIOS keyboard buffer.
#include "HEXORA.h"
#include "HEXORA_A.h"
#include "machine.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

extern "C" uint32_t __real__Z4ROLLv();

namespace {

// Trigram value (bottom line in bit 2, top in bit 0, set = yin) by its lines from the bottom.
int TRIGRAM(int L1, int L2, int L3) { return L1 << 2 | L2 << 1 | L3; }

TEST(King_Wen_table, each_number_once) {
  std::vector<uint16_t> N(NMB, NMB + 64);
  std::sort(N.begin(), N.end());
  for (int I = 0; I < 64; I++) EXPECT_EQ(N[I], I + 1);
}

// Hexagrams by their six lines from the bottom up (0 yang, 1 yin).
TEST(King_Wen_table, hexagrams_by_their_lines) {
  struct CASE {
    int NUMBER;
    int LINES[6];
  } CASES[] = {
      {1, {0, 0, 0, 0, 0, 0}},  {2, {1, 1, 1, 1, 1, 1}},  {3, {0, 1, 1, 1, 0, 1}},
      {4, {1, 0, 1, 1, 1, 0}},  {9, {0, 0, 0, 1, 0, 0}},  {10, {0, 0, 1, 0, 0, 0}},
      {11, {0, 0, 0, 1, 1, 1}}, {12, {1, 1, 1, 0, 0, 0}}, {23, {1, 1, 1, 1, 1, 0}},
      {24, {0, 1, 1, 1, 1, 1}}, {29, {1, 0, 1, 1, 0, 1}}, {30, {0, 1, 0, 0, 1, 0}},
      {43, {0, 0, 0, 0, 0, 1}}, {44, {1, 0, 0, 0, 0, 0}}, {63, {0, 1, 0, 1, 0, 1}},
      {64, {1, 0, 1, 0, 1, 0}},
  };
  for (const CASE &C : CASES) {
    int CODE = 0;
    for (int I = 0; I < 6; I++) CODE |= C.LINES[I] << (5 - I);
    EXPECT_EQ(NMB[CODE], C.NUMBER) << "code " << CODE;
  }
}

TEST(King_Wen_table, rows_are_lower_trigrams_columns_upper) {
  const int HEAVEN = TRIGRAM(0, 0, 0), THUNDER = TRIGRAM(0, 1, 1), WATER = TRIGRAM(1, 0, 1),
            EARTH = TRIGRAM(1, 1, 1);
  EXPECT_EQ(NMB[THUNDER * 8 + WATER], 3);  // Water above Thunder
  EXPECT_EQ(NMB[WATER * 8 + THUNDER], 40); // Thunder above Water
  EXPECT_EQ(NMB[HEAVEN * 8 + EARTH], 11);  // Earth above Heaven
  EXPECT_EQ(NMB[EARTH * 8 + HEAVEN], 12);
}

// The casting end to end, with the poll counts chosen: the fallback line names the number.
TEST(Casting, parities_make_the_lines_from_the_bottom_up) {
  struct CASE {
    std::vector<uint32_t> COUNTS;
    const char *LINE;
  } CASES[] = {
      {{0, 2, 4, 6, 8, 10}, "Remember, please, result : 1\n"},
      {{1, 3, 5, 7, 9, 0xFFFFFFFF}, "Remember, please, result : 2\n"},
      {{7, 0, 0, 0, 0, 0}, "Remember, please, result : 44\n"},
      {{0, 0, 0, 0, 0, 1}, "Remember, please, result : 43\n"},
      {{0, 1, 1, 1, 0, 1}, "Remember, please, result : 3\n"},
  };
  for (const CASE &C : CASES) {
    ROLL_COUNTS = C.COUNTS;
    SCRIPT S;
    S.MONOCHROME = true;
    S.START_MODE = 7;
    RUN R = RUN_SCRIPT(S);
    EXPECT_EQ(R.STATUS, 2);
    EXPECT_TRUE(ROLL_COUNTS.empty()) << "ROLL called " << 6 - ROLL_COUNTS.size() << " times";
    EXPECT_NE(R.OUT.find(C.LINE), std::string::npos) << R.OUT;
  }
}

void EMPTY_BUFFER() { PC_RESET(3); }

int WAITING() { return ((PC_KBTAIL - PC_KBHEAD + 32) % 32) / 2; }

TEST(ROLL, discards_waiting_keys_and_waits_for_a_new_one) {
  EMPTY_BUFFER();
  for (int I = 0; I < 3; I++) PC_KEYIN('a');
  std::thread KEYBOARD([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PC_KEYIN('b');
  });
  auto T0 = std::chrono::steady_clock::now();
  __real__Z4ROLLv();
  auto WAITED = std::chrono::steady_clock::now() - T0;
  KEYBOARD.join();
  EXPECT_GE(WAITED, std::chrono::milliseconds(25)) << "a waiting key ended the wait";
  EXPECT_EQ(WAITING(), 0);
}

TEST(ROLL, keys_that_come_together_make_one_line_and_are_all_discarded) {
  EMPTY_BUFFER();
  std::thread KEYBOARD([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int I = 0; I < 5; I++) PC_KEYIN('x');
  });
  __real__Z4ROLLv();
  KEYBOARD.join();
  // Keys entered after the poll saw the first may still come in; the rest were all discarded.
  EXPECT_LE(WAITING(), 4);
  KBFLUSH();
  EXPECT_EQ(WAITING(), 0);
}

TEST(ROLL, counts_the_polls_that_found_the_buffer_empty) {
  EMPTY_BUFFER();
  std::thread KEYBOARD([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PC_KEYIN('k');
  });
  uint32_t N = __real__Z4ROLLv();
  KEYBOARD.join();
  EXPECT_GT(N, 1000u) << "twenty milliseconds of polling";
}

TEST(Keyboard_buffer, holds_fifteen_keys_and_drops_the_sixteenth) {
  EMPTY_BUFFER();
  for (int I = 0; I < 15; I++) EXPECT_TRUE(PC_KEYIN(uint16_t(I)));
  EXPECT_FALSE(PC_KEYIN(99));
  EXPECT_EQ(WAITING(), 15);
  for (int I = 0; I < 15; I++) EXPECT_EQ(PC_GETKEY(), I);
  EXPECT_FALSE(PC_KBHIT());
}

TEST(Keyboard_buffer, wraps_around_its_end) {
  EMPTY_BUFFER();
  for (int ROUND = 0; ROUND < 40; ROUND++) {
    EXPECT_TRUE(PC_KEYIN(uint16_t(ROUND)));
    EXPECT_TRUE(PC_KEYIN(uint16_t(ROUND + 1000)));
    EXPECT_EQ(PC_GETKEY(), ROUND);
    EXPECT_EQ(PC_GETKEY(), ROUND + 1000);
    EXPECT_GE(PC_KBHEAD, KB_START);
    EXPECT_LT(PC_KBHEAD, KB_END);
  }
}

TEST(KBFLUSH, empties_a_full_buffer_and_leaves_an_empty_one_alone) {
  EMPTY_BUFFER();
  for (int I = 0; I < 15; I++) PC_KEYIN('z');
  KBFLUSH();
  EXPECT_FALSE(PC_KBHIT());
  uint16_t HEAD = PC_KBHEAD, TAIL = PC_KBTAIL;
  KBFLUSH();
  EXPECT_EQ(PC_KBHEAD, HEAD);
  EXPECT_EQ(PC_KBTAIL, TAIL);
  EXPECT_TRUE(PC_KEYIN('n'));
  EXPECT_EQ(PC_GETKEY(), 'n');
}

// The interrupt keeps entering keys while the program discards them: no key is lost or
// entered twice, and a discard is never undone.
TEST(Keyboard_buffer, discards_race_with_the_interrupt_safely) {
  EMPTY_BUFFER();
  std::atomic<bool> DONE{false};
  std::thread KEYBOARD([&] {
    for (int I = 0; I < 20000; I++) PC_KEYIN(uint16_t(I));
    DONE = true;
  });
  while (!DONE) KBFLUSH();
  KEYBOARD.join();
  KBFLUSH();
  EXPECT_FALSE(PC_KBHIT());
  EXPECT_TRUE(PC_KEYIN(7));
  EXPECT_EQ(PC_GETKEY(), 7);
}

}  // namespace
