// How fast ROLL polls the keyboard buffer, against the bare loop it is made of: two relaxed
// atomic loads, a compare and an increment. Each wait is ended by a key that another thread
// enters 20 ms later; the figure is polls per second of waiting, and the ratio of the two.
#include "HEXORA_A.h"
#include "machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

static uint32_t BARE() {
  uint32_t N = 0;
  uint16_t H;
  while ((H = PC_KBHEAD.load(std::memory_order_relaxed)) == PC_KBTAIL.load(std::memory_order_relaxed)) ++N;
  PC_KBTAIL.store(H, std::memory_order_relaxed);
  return N;
}

static double POLLS_PER_S[2];

template <int WHICH, uint32_t (*WAIT)()>
static void POLLS(benchmark::State &S) {
  PC_RESET(3);
  double POLLS = 0, SECONDS = 0;
  for (auto _ : S) {
    std::thread KEY([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PC_KEYIN(1);
    });
    auto T0 = std::chrono::steady_clock::now();
    uint32_t N = WAIT();
    auto T1 = std::chrono::steady_clock::now();
    KEY.join();
    double DT = std::chrono::duration<double>(T1 - T0).count();
    S.SetIterationTime(DT);
    POLLS += N;
    SECONDS += DT;
  }
  POLLS_PER_S[WHICH] = POLLS / SECONDS;
  S.counters["polls_per_s"] = POLLS / SECONDS;
}

BENCHMARK(POLLS<0, BARE>)->Name("bare_loop")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(POLLS<1, ROLL>)->Name("ROLL")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int ARGC, char **ARGV) {
  benchmark::Initialize(&ARGC, ARGV);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (POLLS_PER_S[0] > 0 && POLLS_PER_S[1] > 0)
    printf("ROLL polls per second / bare loop: %.3f (target 0.95 or better)\n",
           POLLS_PER_S[1] / POLLS_PER_S[0]);
}
