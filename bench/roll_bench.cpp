// How fast ROLL polls the keyboard buffer, against the bare loop it is made of: two relaxed
// atomic loads, a compare and an increment. Each wait is ended by a key that another thread
// enters 20 ms later; the figure is polls per second of waiting. The two waits take turns in
// one benchmark, so a change of clock speed or load meets both alike.
#include "HEXORA_A.h"
#include "machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

static uint32_t BARE() {
  uint32_t N = 0;
  uint16_t H;
  while ((H = PC_KBHEAD.load(std::memory_order_relaxed)) == PC_KBTAIL.load(std::memory_order_relaxed)) ++N;
  PC_KBTAIL.store(H, std::memory_order_relaxed);
  return N;
}

// Polls and seconds of one wait, ended by a key 20 ms after it began.
static void TIMED_WAIT(uint32_t (*WAIT)(), double &POLLS, double &SECONDS) {
  std::thread KEY([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PC_KEYIN(1);
  });
  auto T0 = std::chrono::steady_clock::now();
  uint32_t N = WAIT();
  auto T1 = std::chrono::steady_clock::now();
  KEY.join();
  POLLS += N;
  SECONDS += std::chrono::duration<double>(T1 - T0).count();
}

static double RATIO, ROLL_RATE;

static void ROLL_AGAINST_BARE_LOOP(benchmark::State &S) {
  PC_RESET(3);
  double BARE_POLLS = 0, BARE_S = 0, ROLL_POLLS = 0, ROLL_S = 0;
  bool ROLL_FIRST = false;
  for (auto _ : S) {
    if (ROLL_FIRST) TIMED_WAIT(ROLL, ROLL_POLLS, ROLL_S);
    TIMED_WAIT(BARE, BARE_POLLS, BARE_S);
    if (!ROLL_FIRST) TIMED_WAIT(ROLL, ROLL_POLLS, ROLL_S);
    ROLL_FIRST = !ROLL_FIRST;
  }
  ROLL_RATE = ROLL_POLLS / ROLL_S;
  RATIO = ROLL_RATE / (BARE_POLLS / BARE_S);
  S.counters["bare_polls_per_s"] = BARE_POLLS / BARE_S;
  S.counters["ROLL_polls_per_s"] = ROLL_POLLS / ROLL_S;
  S.counters["ratio"] = RATIO;
}

BENCHMARK(ROLL_AGAINST_BARE_LOOP)->Iterations(100)->Unit(benchmark::kMillisecond);

int main(int ARGC, char **ARGV) {
  benchmark::Initialize(&ARGC, ARGV);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printf("ROLL polls per second / bare loop: %.3f (target 0.95 or better)\n", RATIO);
  // The bias that a key press's timing leaves in a line: at most max f / R for a unimodal
  // density f of the moment the key arrives and R polls a second. A person's press spreads
  // over some 10 ms: as a normal spread, max f = 1 / (sigma sqrt(2 pi)).
  const double SIGMA = 0.010, MAX_F = 1 / (SIGMA * std::sqrt(2 * M_PI));
  printf("ROLL polls %.2f G times a second: for key presses spread normally with sigma 10 ms\n"
         "(max f = %.1f per second), |P(yin) - 1/2| <= max f / R = %.1e\n",
         ROLL_RATE / 1e9, MAX_F, MAX_F / ROLL_RATE);
}
