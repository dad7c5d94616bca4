// SPDX-License-Identifier: MIT
// How fast ROLL polls the keyboard buffer, against the bare loop of the same two relaxed loads,
// compare and increment without the platform's fence before the head's read. Each wait is ended
// by a key that another thread enters 20 ms later; the figure is polls per second of waiting.
// The two waits take turns in one benchmark, so a change of clock speed or load meets both alike.
#include "HEXORA_A.h"
#include "machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

static uint32_t bare() {
  uint32_t n = 0;
  uint16_t h;
  while ((h = PC_KBHEAD.load(std::memory_order_relaxed)) == PC_KBTAIL.load(std::memory_order_relaxed)) ++n;
  PC_KBTAIL.store(h, std::memory_order_relaxed);
  return n;
}

// Polls and seconds of one wait, ended by a key 20 ms after it began.
static void timed_wait(uint32_t (*wait)(), double &polls, double &seconds) {
  std::thread keyboard([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PC_KEYIN(1);
  });
  auto t0 = std::chrono::steady_clock::now();
  uint32_t n = wait();
  auto t1 = std::chrono::steady_clock::now();
  keyboard.join();
  polls += n;
  seconds += std::chrono::duration<double>(t1 - t0).count();
}

static double ratio, roll_rate;

static void roll_against_bare_loop(benchmark::State &s) {
  PC_RESET(3);
  double bare_polls = 0, bare_s = 0, roll_polls = 0, roll_s = 0;
  bool roll_first = false;
  for (auto _ : s) {
    if (roll_first) timed_wait(ROLL, roll_polls, roll_s);
    timed_wait(bare, bare_polls, bare_s);
    if (!roll_first) timed_wait(ROLL, roll_polls, roll_s);
    roll_first = !roll_first;
  }
  roll_rate = roll_polls / roll_s;
  ratio = roll_rate / (bare_polls / bare_s);
  s.counters["bare_polls_per_s"] = bare_polls / bare_s;
  s.counters["ROLL_polls_per_s"] = roll_polls / roll_s;
  s.counters["ratio"] = ratio;
}

BENCHMARK(roll_against_bare_loop)->Iterations(100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printf("ROLL polls per second / bare loop: %.3f (the fence holds each poll until the one\n"
         "before it has completed; the bare loop overlaps them)\n", ratio);
  // The bias that a key press's timing leaves in a line: at most max f / R for a unimodal
  // density f of the moment the key arrives and R polls a second. A person's press spreads
  // over some 10 ms: as a normal spread, max f = 1 / (sigma sqrt(2 pi)).
  const double sigma = 0.010, max_f = 1 / (sigma * std::sqrt(2 * M_PI));
  printf("ROLL polls %.2f G times a second: for key presses spread normally with sigma 10 ms\n"
         "(max f = %.1f per second), |P(yin) - 1/2| <= max f / R = %.1e\n",
         roll_rate / 1e9, max_f, max_f / roll_rate);
}
