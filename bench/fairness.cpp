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
static double GAMMA_Q(double A, double X) {
  if (X <= 0) return 1;
  double LOGPRE = A * std::log(X) - X - std::lgamma(A);
  if (X < A + 1) {  // series for P, then Q = 1 - P
    double SUM = 1 / A, TERM = SUM;
    for (int N = 1; N < 1000; N++) {
      TERM *= X / (A + N);
      SUM += TERM;
      if (TERM < SUM * 1e-15) break;
    }
    return 1 - SUM * std::exp(LOGPRE);
  }
  double B = X + 1 - A, C = 1e300, D = 1 / B, H = D;  // continued fraction (Lentz)
  for (int N = 1; N < 1000; N++) {
    double AN = -N * (N - A);
    B += 2;
    D = AN * D + B;
    if (std::fabs(D) < 1e-300) D = 1e-300;
    C = B + AN / C;
    if (std::fabs(C) < 1e-300) C = 1e-300;
    D = 1 / D;
    double DEL = D * C;
    H *= DEL;
    if (std::fabs(DEL - 1) < 1e-15) break;
  }
  return std::exp(LOGPRE) * H;
}

static void BUSY_WAIT(std::chrono::nanoseconds NS) {
  auto END = std::chrono::steady_clock::now() + NS;
  while (std::chrono::steady_clock::now() < END) {
  }
}

static void FAIR(int CASTS) {
  std::atomic<bool> DONE{false};
  std::thread KEYBOARD([&] {
    std::mt19937_64 RNG(20261222);
    std::uniform_int_distribution<int> GAP_US(100, 500);
    while (!DONE) {
      std::this_thread::sleep_for(std::chrono::microseconds(GAP_US(RNG)));
      PC_KEYIN(' ');
    }
  });
  int YIN[6] = {};
  int HEX[65] = {};
  for (int C = 0; C < CASTS; C++) {
    uint16_t TOTAL = 0;
    for (int I = 0; I < 6; I++)
      if (ROLL() & 1) {
        TOTAL |= uint16_t(1u << (5 - I));
        YIN[I]++;
      }
    HEX[NMB[TOTAL]]++;
  }
  DONE = true;
  KEYBOARD.join();

  printf("casts: %d (%d lines), keys 100 to 500 us apart at random\n", CASTS, 6 * CASTS);
  for (int I = 0; I < 6; I++) {
    double P = double(YIN[I]) / CASTS, HALF = 2.5758 * std::sqrt(P * (1 - P) / CASTS);
    printf("  line %d: yin share %.4f, 99%% interval %.4f to %.4f\n", I + 1, P, P - HALF, P + HALF);
  }
  double E = CASTS / 64.0, CHI2 = 0;
  for (int N = 1; N <= 64; N++) CHI2 += (HEX[N] - E) * (HEX[N] - E) / E;
  printf("  64 hexagrams: chi-square %.1f with 63 degrees of freedom, p-value %.3f\n", CHI2,
         GAMMA_Q(63 / 2.0, CHI2 / 2));
  printf("  (three coins and yarrow stalks also make each line yin with probability 1/2,\n"
         "   so the first hexagram is uniform under all three methods)\n");
}

// Keys entered in bursts of six, GAP apart: how many waits a burst ends, and the lines it
// makes. Waits that the burst leaves open are ended by single keys afterwards, not counted.
static void BURSTS(const char *WHAT, std::chrono::nanoseconds GAP, int ROUNDS) {
  int LINES = 0, YIN = 0;
  for (int R = 0; R < ROUNDS; R++) {
    std::atomic<int> PHASE{0};  // 1 while the burst comes, 2 once it is over
    std::atomic<int> ENDED{0};
    std::thread KEYBOARD([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      PHASE = 1;
      for (int K = 0; K < 6; K++) {
        PC_KEYIN(' ');
        if (GAP.count()) BUSY_WAIT(GAP);
      }
      BUSY_WAIT(std::chrono::microseconds(50));
      PHASE = 2;
      while (ENDED < 6) {
        PC_KEYIN(' ');
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int I = 0; I < 6; I++) {
      uint32_t N = ROLL();
      if (PHASE == 1) {
        LINES++;
        YIN += N & 1;
      }
      ENDED++;
    }
    KEYBOARD.join();
    KBFLUSH();
  }
  printf("  %s: %d bursts of 6 keys ended %.2f waits each, yin share of those lines %.3f\n",
         WHAT, ROUNDS, double(LINES) / ROUNDS, LINES ? double(YIN) / LINES : 0.0);
}

int main(int ARGC, char **ARGV) {
  int PER_HEXAGRAM = ARGC > 1 ? atoi(ARGV[1]) : 100;
  PC_RESET(3);
  FAIR(64 * PER_HEXAGRAM);
  printf("keys faster than the poll can tell apart:\n");
  BURSTS("back to back (a paste)", std::chrono::nanoseconds(0), 400);
  BURSTS("1 us apart", std::chrono::microseconds(1), 400);
  BURSTS("20 us apart", std::chrono::microseconds(20), 400);
}
