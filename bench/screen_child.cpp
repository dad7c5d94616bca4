// SPDX-License-Identifier: MIT
// The program that screen_cost runs on the terminal back end in place of the consultation: in
// mode 6 it stores glyphs into one cell, each another than the last, 30 to 50 ms apart at
// random, pausing between them as the program's title does. Each store is shown at the pause
// that follows it. For each it tells the parent the moment just before the store
// (CLOCK_MONOTONIC nanoseconds) and the glyph's code, one line each. The same program runs on the
// window back end as window_child; LEAD_MS is a wait before the first store.
// Usage: screen_child STORES STAMPS_FD [LEAD_MS]
#include "FONT.h"
#include "HEXORA_A.h"
#include "machine.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

int MAIN(int argc, char **argv, char **) {
  if (argc != 3 && argc != 4) return 2;
  int stores = atoi(argv[1]), stamps = atoi(argv[2]);
  PC_SETMODE(6);
  if (PC_GETMODE() != 6) return 3;
  if (argc == 4) PC_DELAY(uint16_t(atoi(argv[3])));
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> gap_ms(30, 50);
  for (int i = 0; i < stores; i++) {
    PC_DELAY(uint16_t(gap_ms(rng)));
    uint8_t code = uint8_t('A' + i % 26);
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    PCHAR(VADDR(13, 40), FONT + 8 * code);
    if (dprintf(stamps, "%lld %d\n", (long long)t.tv_sec * 1000000000 + t.tv_nsec, code) < 0)
      return 5;
  }
  PC_DELAY(100);  // the last store's frame
  PC_SETMODE(3);
  return 0;
}
