// The program that screen_cost runs on the terminal back end in place of the consultation: in
// mode 6 it stores glyphs into one cell, each another than the last, 30 to 50 ms apart at
// random. The stores keep their own time, so they fall anywhere between two frames, and each
// has a frame of its own. For each it tells the parent the moment just before the store
// (CLOCK_MONOTONIC nanoseconds) and the glyph's code, one line each.
// Usage: screen_child STORES STAMPS_FD
#include "FONT.h"
#include "HEXORA_A.h"
#include "machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

int MAIN(int ARGC, char **ARGV, char **) {
  if (ARGC != 3) return 2;
  int STORES = atoi(ARGV[1]), STAMPS = atoi(ARGV[2]);
  PC_SETMODE(6);
  if (PC_GETMODE() != 6) return 3;
  std::mt19937 RNG(20261222);
  std::uniform_int_distribution<int> GAP_US(30000, 50000);
  for (int I = 0; I < STORES; I++) {
    std::this_thread::sleep_for(std::chrono::microseconds(GAP_US(RNG)));
    uint8_t CODE = uint8_t('A' + I % 26);
    timespec T;
    clock_gettime(CLOCK_MONOTONIC, &T);
    PCHAR(VADDR(13, 40), FONT + 8 * CODE);
    if (dprintf(STAMPS, "%lld %d\n", (long long)T.tv_sec * 1000000000 + T.tv_nsec, CODE) < 0)
      return 5;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last store's frame
  PC_SETMODE(3);
  return 0;
}
