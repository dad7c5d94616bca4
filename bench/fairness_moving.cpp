// SPDX-License-Identifier: MIT
// Are the moving lines fair? Casts through the real ROLL, with keys entered by an interrupt
// thread at random moments, and gives each count the values of both methods: the share of each
// of 6, 7, 8 and 9 in each of the six places with its 99.9% interval (three coins: 1/8, 3/8,
// 3/8, 1/8; yarrow stalks: 1/16, 5/16, 7/16, 3/16), and the chi-square of the four values.
// Then the values of lines whose keys came together, where the count is too small to be fair.
// Usage: fairness_moving [CASTS]   (default 100000; the slept run takes a tenth of them)
#include "HEXORA.h"
#include "HEXORA_A.h"
#include "bursts.h"
#include "fair_keys.h"
#include "machine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

struct Method {
  const char *name;
  int16_t number;       // LINE's method
  double odds[4];       // of 6, 7, 8, 9
};

const Method methods[] = {
    {"three coins", 1, {1 / 8.0, 3 / 8.0, 3 / 8.0, 1 / 8.0}},
    {"yarrow stalks", 2, {1 / 16.0, 5 / 16.0, 7 / 16.0, 3 / 16.0}},
};

// The p-value of a chi-square of the four values' counts against the method's odds.
double chi_square(const long counts[4], long n, const double odds[4], double &p) {
  double chi2 = 0;
  for (int v = 0; v < 4; v++) {
    double e = odds[v] * double(n);
    chi2 += (double(counts[v]) - e) * (double(counts[v]) - e) / e;
  }
  p = gamma_q(3 / 2.0, chi2 / 2);
  return chi2;
}

void report(const Method &m, long counts[6][4], long casts) {
  printf("  %s:\n", m.name);
  int held = 0;
  long all[4] = {};
  for (int place = 0; place < 6; place++) {
    printf("    line %d:", place + 1);
    for (int v = 0; v < 4; v++) {
      double share = double(counts[place][v]) / double(casts), h = half_width(share, casts);
      bool in = share - h <= m.odds[v] && m.odds[v] <= share + h;
      held += in;
      all[v] += counts[place][v];
      printf("  %d %.4f (%.4f-%.4f)%s", 6 + v, share, share - h, share + h, in ? "" : " *");
    }
    double p;
    double chi2 = chi_square(counts[place], casts, m.odds, p);
    printf("  chi-square %.2f, p %.3f\n", chi2, p);
  }
  double p;
  double chi2 = chi_square(all, 6 * casts, m.odds, p);
  printf("    %d of the 24 intervals hold their odds (* where not); all places: chi-square %.2f "
         "with 3 degrees of freedom, p-value %.3f\n", held, chi2, p);
}

void fair(long casts, KeyGaps gaps, const char *what) {
  long counts[2][6][4] = {};
  {
    Keyboard keys(gaps);
    for (long c = 0; c < casts; c++)
      for (int place = 0; place < 6; place++) {
        uint32_t n = ROLL();
        for (int m = 0; m < 2; m++) counts[m][place][LINE(n, methods[m].number) - 6]++;
      }
  }
  printf("casts: %ld (%ld lines), keys %s apart at random, both methods from the same counts\n", casts,
         6 * casts, what);
  for (int m = 0; m < 2; m++) report(methods[m], counts[m], casts);
}

// Keys entered back to back, six at a time: the lines that one burst makes, and their values.
void together(int rounds) {
  long counts[2][4] = {}, lines = 0;
  for (int r = 0; r < rounds; r++)
    burst_of_six(std::chrono::nanoseconds(0), [&](int i, uint32_t n, bool in_burst) {
      if (!in_burst || i == 0) return;  // the waits that the burst itself ended, after its first key
      lines++;
      for (int m = 0; m < 2; m++) counts[m][LINE(n, methods[m].number) - 6]++;
    });
  printf("keys back to back (a paste): %ld lines after a burst's first key\n", lines);
  for (int m = 0; m < 2; m++)
    printf("  %s: 6 %.3f, 7 %.3f, 8 %.3f, 9 %.3f\n", methods[m].name,
           lines ? double(counts[m][0]) / double(lines) : 0.0, lines ? double(counts[m][1]) / double(lines) : 0.0,
           lines ? double(counts[m][2]) / double(lines) : 0.0, lines ? double(counts[m][3]) / double(lines) : 0.0);
}

}  // namespace

int main(int argc, char **argv) {
  using namespace std::chrono_literals;
  long casts = argc > 1 ? atol(argv[1]) : 100000;
  PC_RESET(3);
  fair(casts, {5us, 25us, false}, "5 to 25 us (busy-waited)");
  fair(casts / 10, {100us, 500us, true}, "100 to 500 us (slept)");
  together(400);
}
