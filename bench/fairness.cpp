// SPDX-License-Identifier: MIT
// Is the casting fair? Casts through the real ROLL, with keys entered by an interrupt thread
// at random moments spread over microseconds to milliseconds, far above the time of one poll:
// the share of yin lines in each of the six places with a 99.9% interval, and a chi-square test
// of the 64 hexagram frequencies; keys busy-waited and slept between. Then what happens when
// keys come faster than the poll can tell apart, as in a paste or a burst of repeats.
// Usage: fairness [CASTS]   (default 100000; the slept run takes a tenth of them)
#include "HEXORA.h"
#include "HEXORA_A.h"
#include "bursts.h"
#include "fair_keys.h"
#include "machine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

static void fair(int casts, KeyGaps gaps, const char *what) {
  int yin[6] = {};
  int hex[65] = {};
  {
    Keyboard keys(gaps);
    for (int c = 0; c < casts; c++) {
      uint16_t total = 0;
      for (int i = 0; i < 6; i++)
        if (ROLL() & 1) {
          total |= uint16_t(1u << (5 - i));
          yin[i]++;
        }
      hex[NMB[total]]++;
    }
  }
  printf("casts: %d (%d lines), keys %s apart at random\n", casts, 6 * casts, what);
  int held = 0;
  for (int i = 0; i < 6; i++) {
    double p = double(yin[i]) / casts, h = half_width(p, casts);
    held += p - h <= 0.5 && 0.5 <= p + h;
    printf("  line %d: yin share %.4f, 99.9%% interval %.4f to %.4f\n", i + 1, p, p - h, p + h);
  }
  printf("  %d of the 6 intervals hold 1/2\n", held);
  double e = casts / 64.0, chi2 = 0;
  for (int n = 1; n <= 64; n++) chi2 += (hex[n] - e) * (hex[n] - e) / e;
  printf("  64 hexagrams: chi-square %.1f with 63 degrees of freedom, p-value %.3f\n", chi2,
         gamma_q(63 / 2.0, chi2 / 2));
}

// Keys entered in bursts of six, gap apart: how many waits a burst ends, and the lines it
// makes. Waits that the burst leaves open are ended by single keys afterwards, not counted.
static void bursts(const char *what, std::chrono::nanoseconds gap, int rounds) {
  int lines = 0, yin = 0;
  for (int r = 0; r < rounds; r++)
    burst_of_six(gap, [&](int, uint32_t n, bool in_burst) {
      if (!in_burst) return;
      lines++;
      yin += n & 1;
    });
  printf("  %s: %d bursts of 6 keys ended %.2f waits each, yin share of those lines %.3f\n",
         what, rounds, double(lines) / rounds, lines ? double(yin) / lines : 0.0);
}

int main(int argc, char **argv) {
  using namespace std::chrono_literals;
  int casts = argc > 1 ? atoi(argv[1]) : 100000;
  PC_RESET(3);
  fair(casts, {5us, 25us, false}, "5 to 25 us (busy-waited)");
  fair(casts / 10, {100us, 500us, true}, "100 to 500 us (slept)");
  printf("  (three coins and yarrow stalks also make each line yin with probability 1/2,\n"
         "   so the first hexagram is uniform under all three methods)\n");
  printf("keys faster than the poll can tell apart:\n");
  bursts("back to back (a paste)", std::chrono::nanoseconds(0), 400);
  bursts("1 us apart", std::chrono::microseconds(1), 400);
  bursts("20 us apart", std::chrono::microseconds(20), 400);
}
