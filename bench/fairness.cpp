// Is the casting fair? Casts through the real ROLL, with keys entered by an interrupt thread
// at random moments spread over hundreds of microseconds, far above the time of one poll:
// the share of yin lines in each of the six places with a 99% interval, and a chi-square test
// of the 64 hexagram frequencies. Then what happens when keys come faster than the poll can
// tell apart, as in a paste or a burst of repeats.
#include "HEXORA.h"
#include "HEXORA_A.h"
#include "machine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

// The upper regularized incomplete gamma function Q(A, X), for the chi-square p-value.
static double gamma_q(double a, double x) {
  if (x <= 0) return 1;
  double logpre = a * std::log(x) - x - std::lgamma(a);
  if (x < a + 1) {  // series for P, then Q = 1 - P
    double sum = 1 / a, term = sum;
    for (int n = 1; n < 1000; n++) {
      term *= x / (a + n);
      sum += term;
      if (term < sum * 1e-15) break;
    }
    return 1 - sum * std::exp(logpre);
  }
  double b = x + 1 - a, c = 1e300, d = 1 / b, h = d;  // continued fraction (Lentz)
  for (int n = 1; n < 1000; n++) {
    double an = -n * (n - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = b + an / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-15) break;
  }
  return std::exp(logpre) * h;
}

static void busy_wait(std::chrono::nanoseconds ns) {
  auto end = std::chrono::steady_clock::now() + ns;
  while (std::chrono::steady_clock::now() < end) {
  }
}

static void fair(int casts) {
  std::atomic<bool> done{false};
  std::thread keyboard([&] {
    std::mt19937_64 rng(20261222);
    std::uniform_int_distribution<int> gap_us(100, 500);
    while (!done) {
      std::this_thread::sleep_for(std::chrono::microseconds(gap_us(rng)));
      PC_KEYIN(' ');
    }
  });
  int yin[6] = {};
  int hex[65] = {};
  for (int c = 0; c < casts; c++) {
    uint16_t total = 0;
    for (int i = 0; i < 6; i++)
      if (ROLL() & 1) {
        total |= uint16_t(1u << (5 - i));
        yin[i]++;
      }
    hex[NMB[total]]++;
  }
  done = true;
  keyboard.join();

  printf("casts: %d (%d lines), keys 100 to 500 us apart at random\n", casts, 6 * casts);
  for (int i = 0; i < 6; i++) {
    double p = double(yin[i]) / casts, half = 2.5758 * std::sqrt(p * (1 - p) / casts);
    printf("  line %d: yin share %.4f, 99%% interval %.4f to %.4f\n", i + 1, p, p - half, p + half);
  }
  double e = casts / 64.0, chi2 = 0;
  for (int n = 1; n <= 64; n++) chi2 += (hex[n] - e) * (hex[n] - e) / e;
  printf("  64 hexagrams: chi-square %.1f with 63 degrees of freedom, p-value %.3f\n", chi2,
         gamma_q(63 / 2.0, chi2 / 2));
  printf("  (three coins and yarrow stalks also make each line yin with probability 1/2,\n"
         "   so the first hexagram is uniform under all three methods)\n");
}

// Keys entered in bursts of six, gap apart: how many waits a burst ends, and the lines it
// makes. Waits that the burst leaves open are ended by single keys afterwards, not counted.
static void bursts(const char *what, std::chrono::nanoseconds gap, int rounds) {
  int lines = 0, yin = 0;
  for (int r = 0; r < rounds; r++) {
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
      if (phase == 1) {
        lines++;
        yin += n & 1;
      }
      ended++;
    }
    keyboard.join();
    KBFLUSH();
  }
  printf("  %s: %d bursts of 6 keys ended %.2f waits each, yin share of those lines %.3f\n",
         what, rounds, double(lines) / rounds, lines ? double(yin) / lines : 0.0);
}

int main(int argc, char **argv) {
  int per_hexagram = argc > 1 ? atoi(argv[1]) : 100;
  PC_RESET(3);
  fair(64 * per_hexagram);
  printf("keys faster than the poll can tell apart:\n");
  bursts("back to back (a paste)", std::chrono::nanoseconds(0), 400);
  bursts("1 us apart", std::chrono::microseconds(1), 400);
  bursts("20 us apart", std::chrono::microseconds(20), 400);
}
