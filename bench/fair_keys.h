// SPDX-License-Identifier: MIT
// What the fairness benchmarks share: a keyboard thread that enters keys through the machine's
// interrupt at random moments, slept or busy-waited between keys, and the statistics of the
// shares they measure.
#pragma once

#include "machine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <sys/prctl.h>
#include <thread>

// The random time between keys: uniform from lo to hi, slept (the kernel's timer wakes the
// keyboard thread) or busy-waited (the thread watches the clock); jittered, each gap then
// lengthened by 1 to 1024 processor cycles at random, so that the key's moment is random to the
// cycle even where the clock and the code would time it alike.
struct KeyGaps {
  std::chrono::nanoseconds lo, hi;
  bool slept;
  bool jittered = false;
};

// About N cycles: a chain of N dependent decrements.
inline void spin_cycles(uint64_t n) {
#if defined(__x86_64__)
  asm volatile("1: dec %0\n\tjnz 1b" : "+r"(n));
#else
  volatile uint64_t i = n;
  while (i > 0) i = i - 1;
#endif
}

inline void busy_wait(std::chrono::nanoseconds ns) {
  auto end = std::chrono::steady_clock::now() + ns;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Keeps the calling thread on CPU (none when negative).
inline void pin_to(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

inline void key_in() { PC_KEYIN(' '); }

// Enters a key after each gap until it is destroyed, through the machine's keyboard interrupt
// or through KEY.
class Keyboard {
 public:
  explicit Keyboard(KeyGaps gaps, int cpu = -1, uint64_t seed = 20261222, void (*key)() = key_in)
      : thread_([this, gaps, cpu, seed, key] {
          pin_to(cpu);
          prctl(PR_SET_TIMERSLACK, 1UL);  // a sleep as long as asked, not 50 us more
          std::mt19937_64 rng(seed);
          std::uniform_int_distribution<int64_t> gap(gaps.lo.count(), gaps.hi.count());
          while (!done_.load(std::memory_order_relaxed)) {
            std::chrono::nanoseconds d(gap(rng));
            if (gaps.slept)
              std::this_thread::sleep_for(d);
            else
              busy_wait(d);
            if (gaps.jittered) spin_cycles(1 + rng() % 1024);
            key();
          }
        }) {}
  ~Keyboard() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The half width of the 99.9% interval of a share measured over n trials.
inline double half_width(double share, long n) {
  return 3.2905 * std::sqrt(share * (1 - share) / double(n));
}

// The upper regularized incomplete gamma function Q(a, x), for the chi-square p-value.
inline double gamma_q(double a, double x) {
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
