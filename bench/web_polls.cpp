// SPDX-License-Identifier: MIT
// The poll in the browser's worker, for bench/web.mjs. First ROLL's polls per second against
// the bare loop of the same two loads, each wait ended by a key that a second thread enters
// 20 ms after it began, the two taking turns; then the share of odd counts of each, over waits
// whose keys that thread enters 1 to 3 ms after they began, at random (a loop the engine has
// unrolled into copies of unequal times shows here); then CASTS casts whose keys are the page's
// own key events, and the share of yin lines in each of the six places.
#include "HEXORA_A.h"
#include "machine.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A function of its own, as ROLL is: the JIT compiles a loop by what surrounds it.
__attribute__((noinline)) uint32_t bare() {
  uint32_t n = 0;
  uint16_t h;
  while ((h = PC_KBHEAD.load(std::memory_order_relaxed)) == PC_KBTAIL.load(std::memory_order_relaxed)) ++n;
  PC_KBTAIL.store(h, std::memory_order_relaxed);
  return n;
}

// The key that ends each timed wait comes from one thread for the whole run, asked for it once
// a wait: threads started one a wait would each keep a stack until the run ends.
std::atomic<uint32_t> asked{0};
std::atomic<bool> at_random{false};

void key_thread() {
  uint32_t seed = 1;
  for (uint32_t seen = 0;;) {
    emscripten_futex_wait(&asked, seen, INFINITY);
    seen = asked.load();
    if (at_random.load()) {
      // A busy wait: a sleep's wake-up comes on a coarse clock.
      seed = seed * 1664525 + 1013904223;
      double until = emscripten_get_now() + 1 + (seed >> 8) % 2000 / 1000.0;
      while (emscripten_get_now() < until) {}
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    PC_KEYIN(1);
  }
}

uint32_t timed_wait(uint32_t (*wait)(), double &polls, double &ms) {
  asked.fetch_add(1);
  emscripten_futex_wake(&asked, 1);
  double t0 = emscripten_get_now();
  uint32_t n = wait();
  ms += emscripten_get_now() - t0;
  polls += n;
  return n;
}

double odd_share(uint32_t (*wait)(), int waits) {
  double polls = 0, ms = 0;
  int odd = 0;
  for (int i = 0; i < waits; i++) odd += timed_wait(wait, polls, ms) & 1;
  return double(odd) / waits;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int code) { PC_KEYIN(uint16_t(code)); }

int main(int argc, char **argv) {
  int casts = argc > 1 ? atoi(argv[1]) : 400;
  PC_RESET(3);
  std::thread(key_thread).detach();
  double bare_polls = 0, bare_ms = 0, roll_polls = 0, roll_ms = 0;
  for (int i = 0; i < 50; i++) {
    if (i % 2) timed_wait(ROLL, roll_polls, roll_ms);
    timed_wait(bare, bare_polls, bare_ms);
    if (i % 2 == 0) timed_wait(ROLL, roll_polls, roll_ms);
  }
  printf("polls %.0f %.0f\n", roll_polls / roll_ms * 1000, bare_polls / bare_ms * 1000);

  const int waits = 3000;
  at_random = true;
  double roll_odd = odd_share(ROLL, waits), bare_odd = odd_share(bare, waits);
  at_random = false;
  printf("odd %.4f %.4f %d\n", roll_odd, bare_odd, waits);

  printf("ready for %d casts\n", casts);
  int yin[6] = {};
  for (int c = 0; c < casts; c++)
    for (int place = 0; place < 6; place++) yin[place] += ROLL() & 1;
  printf("yin");
  for (int place = 0; place < 6; place++) printf(" %d", yin[place]);
  printf("\n");
  return 0;
}
