// SPDX-License-Identifier: MIT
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
int trigram(int l1, int l2, int l3) { return l1 << 2 | l2 << 1 | l3; }

TEST(King_Wen_table, each_number_once) {
  std::vector<uint16_t> n(NMB, NMB + 64);
  std::sort(n.begin(), n.end());
  for (int i = 0; i < 64; i++) EXPECT_EQ(n[i], i + 1);
}

// Hexagrams by their six lines from the bottom up (0 yang, 1 yin).
TEST(King_Wen_table, hexagrams_by_their_lines) {
  struct Case {
    int number;
    int lines[6];
  } cases[] = {
      {1, {0, 0, 0, 0, 0, 0}},  {2, {1, 1, 1, 1, 1, 1}},  {3, {0, 1, 1, 1, 0, 1}},
      {4, {1, 0, 1, 1, 1, 0}},  {9, {0, 0, 0, 1, 0, 0}},  {10, {0, 0, 1, 0, 0, 0}},
      {11, {0, 0, 0, 1, 1, 1}}, {12, {1, 1, 1, 0, 0, 0}}, {23, {1, 1, 1, 1, 1, 0}},
      {24, {0, 1, 1, 1, 1, 1}}, {29, {1, 0, 1, 1, 0, 1}}, {30, {0, 1, 0, 0, 1, 0}},
      {43, {0, 0, 0, 0, 0, 1}}, {44, {1, 0, 0, 0, 0, 0}}, {63, {0, 1, 0, 1, 0, 1}},
      {64, {1, 0, 1, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    int code = 0;
    for (int i = 0; i < 6; i++) code |= c.lines[i] << (5 - i);
    EXPECT_EQ(NMB[code], c.number) << "code " << code;
  }
}

TEST(King_Wen_table, rows_are_lower_trigrams_columns_upper) {
  const int heaven = trigram(0, 0, 0), thunder = trigram(0, 1, 1), water = trigram(1, 0, 1),
            earth = trigram(1, 1, 1);
  EXPECT_EQ(NMB[thunder * 8 + water], 3);  // Water above Thunder
  EXPECT_EQ(NMB[water * 8 + thunder], 40); // Thunder above Water
  EXPECT_EQ(NMB[heaven * 8 + earth], 11);  // Earth above Heaven
  EXPECT_EQ(NMB[earth * 8 + heaven], 12);
}

// The casting end to end, with the poll counts chosen: the fallback line names the number.
TEST(Casting, parities_make_the_lines_from_the_bottom_up) {
  struct Case {
    std::vector<uint32_t> counts;
    const char *line;
  } cases[] = {
      {{0, 2, 4, 6, 8, 10}, "Remember, please, result : 1\n"},
      {{1, 3, 5, 7, 9, 0xFFFFFFFF}, "Remember, please, result : 2\n"},
      {{7, 0, 0, 0, 0, 0}, "Remember, please, result : 44\n"},
      {{0, 0, 0, 0, 0, 1}, "Remember, please, result : 43\n"},
      {{0, 1, 1, 1, 0, 1}, "Remember, please, result : 3\n"},
  };
  for (const Case &c : cases) {
    roll_counts = c.counts;
    Script s;
    s.monochrome = true;
    s.start_mode = 7;
    Outcome r = run_script(s);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(roll_counts.empty()) << "ROLL called " << 6 - roll_counts.size() << " times";
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

void empty_buffer() { PC_RESET(3); }

int waiting() { return ((PC_KBTAIL - PC_KBHEAD + 32) % 32) / 2; }

// A keyboard that types COUNT keys DELAY after ROLL's opening discard. It waits for that
// discard to empty the buffer (so a key waiting before the call marks it), rather than for a
// fixed time: on a loaded machine ROLL may start late, and keys typed before its discard would
// be thrown away, leaving it to wait for ever.
std::thread type_after_discard(std::chrono::milliseconds delay, int count, uint16_t key) {
  if (waiting() == 0) PC_KEYIN('.');
  return std::thread([=] {
    // A ROLL that never discards must fail its test, not hang it: give up after a while.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waiting() != 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    std::this_thread::sleep_for(delay);
    for (int i = 0; i < count; i++) PC_KEYIN(key);
  });
}

TEST(ROLL, discards_waiting_keys_and_waits_for_a_new_one) {
  empty_buffer();
  for (int i = 0; i < 3; i++) PC_KEYIN('a');
  std::thread keyboard = type_after_discard(std::chrono::milliseconds(30), 1, 'b');
  auto t0 = std::chrono::steady_clock::now();
  __real__Z4ROLLv();
  auto waited = std::chrono::steady_clock::now() - t0;
  keyboard.join();
  EXPECT_GE(waited, std::chrono::milliseconds(25)) << "a waiting key ended the wait";
  EXPECT_EQ(waiting(), 0);
}

TEST(ROLL, keys_that_come_together_make_one_line_and_are_all_discarded) {
  empty_buffer();
  std::thread keyboard = type_after_discard(std::chrono::milliseconds(10), 5, 'x');
  __real__Z4ROLLv();
  keyboard.join();
  // Keys entered after the poll saw the first may still come in; the rest were all discarded.
  EXPECT_LE(waiting(), 4);
  KBFLUSH();
  EXPECT_EQ(waiting(), 0);
}

TEST(ROLL, counts_the_polls_that_found_the_buffer_empty) {
  empty_buffer();
  std::thread keyboard = type_after_discard(std::chrono::milliseconds(20), 1, 'k');
  uint32_t n = __real__Z4ROLLv();
  keyboard.join();
  EXPECT_GT(n, 1000u) << "twenty milliseconds of polling";
}

TEST(Keyboard_buffer, holds_fifteen_keys_and_drops_the_sixteenth) {
  empty_buffer();
  for (int i = 0; i < 15; i++) EXPECT_TRUE(PC_KEYIN(uint16_t(i)));
  EXPECT_FALSE(PC_KEYIN(99));
  EXPECT_EQ(waiting(), 15);
  for (int i = 0; i < 15; i++) EXPECT_EQ(PC_GETKEY(), i);
  EXPECT_FALSE(PC_KBHIT());
}

TEST(Keyboard_buffer, wraps_around_its_end) {
  empty_buffer();
  for (int round = 0; round < 40; round++) {
    EXPECT_TRUE(PC_KEYIN(uint16_t(round)));
    EXPECT_TRUE(PC_KEYIN(uint16_t(round + 1000)));
    EXPECT_EQ(PC_GETKEY(), round);
    EXPECT_EQ(PC_GETKEY(), round + 1000);
    EXPECT_GE(PC_KBHEAD, kb_start);
    EXPECT_LT(PC_KBHEAD, kb_end);
  }
}

TEST(KBFLUSH, empties_a_full_buffer_and_leaves_an_empty_one_alone) {
  empty_buffer();
  for (int i = 0; i < 15; i++) PC_KEYIN('z');
  KBFLUSH();
  EXPECT_FALSE(PC_KBHIT());
  uint16_t head = PC_KBHEAD, tail = PC_KBTAIL;
  KBFLUSH();
  EXPECT_EQ(PC_KBHEAD, head);
  EXPECT_EQ(PC_KBTAIL, tail);
  EXPECT_TRUE(PC_KEYIN('n'));
  EXPECT_EQ(PC_GETKEY(), 'n');
}

// The interrupt keeps entering keys while the program discards them: no key is lost or
// entered twice, and a discard is never undone.
TEST(Keyboard_buffer, discards_race_with_the_interrupt_safely) {
  empty_buffer();
  std::atomic<bool> done{false};
  std::thread keyboard([&] {
    for (int i = 0; i < 20000; i++) PC_KEYIN(uint16_t(i));
    done = true;
  });
  while (!done) KBFLUSH();
  keyboard.join();
  KBFLUSH();
  EXPECT_FALSE(PC_KBHIT());
  EXPECT_TRUE(PC_KEYIN(7));
  EXPECT_EQ(PC_GETKEY(), 7);
}

}  // namespace
