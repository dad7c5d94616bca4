// SPDX-License-Identifier: MIT
// Keys that come together, for the fairness benchmarks that cast through the real ROLL.
#pragma once

#include "HEXORA_A.h"
#include "fair_keys.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// One burst: six keys entered GAP apart while the program's thread casts six lines. LINE(i, n,
// in_burst) is told each wait's count and whether the burst itself ended it; the waits that the
// burst leaves open are ended by single keys afterwards.
template <class Line>
void burst_of_six(std::chrono::nanoseconds gap, Line line) {
  std::atomic<int> phase{0};  // 1 while the burst comes, 2 once it is over
  std::atomic<int> ended{0};
  std::thread keyboard([&] {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    phase = 1;
    for (int k = 0; k < 6; k++) {
      PC_KEYIN(' ');
      if (gap.count()) busy_wait(gap);
    }
    busy_wait(std::chrono::microseconds(50));
    phase = 2;
    while (ended < 6) {
      PC_KEYIN(' ');
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 6; i++) {
    uint32_t n = ROLL();
    line(i, n, phase == 1);
    ended++;
  }
  keyboard.join();
  KBFLUSH();
}
