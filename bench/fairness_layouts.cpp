// SPDX-License-Identifier: MIT
// Is the parity fair wherever the compiler puts the poll loop? ROLL and the plain poll (the same
// loop without the platform's fence; "apart" with its two words on cache lines of their own),
// each compiled at several shifts of the loop within a 64-byte line of code, wait for keys that
// a keyboard thread enters at random moments, busy-waited or slept between keys. For each: the
// share of odd counts with its 99.9% interval, the lowest and highest share among the run's ten
// tenths (a lean that comes and goes shows there), and the polls a second; where the share
// leans, the shares of the counts modulo 4.
// Usage: fairness_layouts [--lines N] [--keys busy|jitter|slept] [--cpus POLL,KEYS] [--long]
//   --lines  waits per row (default 100000)
//   --keys   only keys so timed, at every shift, for every poll (by default busy-waited keys
//            so, and jittered and slept keys for fewer shifts and for ROLL and plain only)
//   --cpus   the CPUs of the polling thread and of the keyboard thread
//   --long   also keys 100 to 500 us, 1 to 5 ms and 40 to 200 ms apart, slept (some ten
//            minutes more)
#include "fair_keys.h"
#include "poll_shifts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The copies of ROLL's module and of the plain poll, one for each shift (see CMakeLists.txt).
#define X(S) uint32_t ROLL_##S(); uint32_t plain_poll_##S(); uint32_t apart_poll_##S(); void apart_key_##S();
POLL_SHIFTS
#undef X

namespace {

using namespace std::chrono_literals;

struct Poll {
  int shift;
  const char *name;
  uint32_t (*wait)();
  void (*key)();
};

const Poll polls[] = {
#define X(S) {S, "ROLL", ROLL_##S, key_in}, {S, "plain", plain_poll_##S, key_in}, \
             {S, "apart", apart_poll_##S, apart_key_##S},
    POLL_SHIFTS
#undef X
};

std::string shown(KeyGaps g) {
  auto us = [](std::chrono::nanoseconds d) {
    return d >= 1ms ? std::to_string(d / 1ms) + " ms" : std::to_string(d / 1us) + " us";
  };
  std::string lo = us(g.lo), hi = us(g.hi);
  if (lo.substr(lo.size() - 2) == hi.substr(hi.size() - 2)) lo.resize(lo.size() - 3);
  return std::string(g.slept ? "slept " : g.jittered ? "busy+jitter " : "busy ") + lo + "-" + hi;
}

int leaning = 0;

void row(const Poll &p, KeyGaps gaps, long lines, int key_cpu) {
  PC_RESET(3);
  long residues[4] = {};
  long odd = 0, tenth = std::max(lines / 10, 1L), odd_in_tenth = 0;
  double polls = 0, seconds = 0, lowest = 1, highest = 0;
  {
    Keyboard keys(gaps, key_cpu, 7919u * unsigned(p.shift) + 1, p.key);
    for (long i = 0; i < lines; i++) {
      auto t0 = std::chrono::steady_clock::now();
      uint32_t n = p.wait();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      polls += n;
      odd += n & 1;
      odd_in_tenth += n & 1;
      residues[n & 3]++;
      if ((i + 1) % tenth == 0) {
        lowest = std::min(lowest, double(odd_in_tenth) / double(tenth));
        highest = std::max(highest, double(odd_in_tenth) / double(tenth));
        odd_in_tenth = 0;
      }
    }
  }
  double share = double(odd) / double(lines), h = half_width(share, lines);
  bool holds = share - h <= 0.5 && 0.5 <= share + h;
  if (!holds && std::strcmp(p.name, "ROLL") == 0) leaning++;
  printf("%5d  %-5s  %-22s %7ld  %.4f  %.4f to %.4f  %.3f to %.3f  %5.2f G  %s\n", p.shift,
         p.name, shown(gaps).c_str(), lines, share, share - h, share + h, lowest, highest,
         polls / seconds / 1e9, holds ? "holds 1/2" : "LEANS");
  if (!holds)  // a lean of the parity alone leaves 0 and 2, 1 and 3 equally likely
    printf("%49s counts mod 4: %.3f %.3f %.3f %.3f\n", "", double(residues[0]) / double(lines),
           double(residues[1]) / double(lines), double(residues[2]) / double(lines),
           double(residues[3]) / double(lines));
  fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  long lines = 100000;
  int poll_cpu = -1, key_cpu = -1;
  bool long_gaps = false;
  std::string only;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--lines") && i + 1 < argc)
      lines = atol(argv[++i]);
    else if (!strcmp(argv[i], "--cpus") && i + 1 < argc && sscanf(argv[++i], "%d,%d", &poll_cpu, &key_cpu) == 2)
      ;
    else if (!strcmp(argv[i], "--keys") && i + 1 < argc)
      only = argv[++i];
    else if (!strcmp(argv[i], "--long"))
      long_gaps = true;
    else {
      fprintf(stderr, "usage: fairness_layouts [--lines N] [--keys busy|jitter|slept] "
                      "[--cpus POLL,KEYS] [--long]\n");
      return 2;
    }
  }
  pin_to(poll_cpu);
  printf("shift: bytes of padding before the poll's function, which starts a 64-byte line\n");
  printf("shift  poll   keys                     lines  odd     99.9%% interval    tenths          polls/s\n");
  auto is = [](const Poll &p, const char *name) { return std::strcmp(p.name, name) == 0; };
  const KeyGaps busy{5us, 25us, false}, jittered{5us, 25us, false, true}, slept{10us, 50us, true};
  if (!only.empty()) {
    KeyGaps gaps = only == "slept" ? slept : only == "jitter" ? jittered : busy;
    for (const Poll &p : polls) row(p, gaps, lines, key_cpu);
    return 0;
  }
  for (const Poll &p : polls) row(p, busy, lines, key_cpu);
  for (const Poll &p : polls)
    if (p.shift % 16 == 0 && !is(p, "apart")) row(p, jittered, lines, key_cpu);
  for (const Poll &p : polls)
    if (p.shift % 8 == 0 && !is(p, "apart")) row(p, slept, lines, key_cpu);
  if (long_gaps)
    for (const Poll &p : polls)
      if (p.shift % 16 == 0 && !is(p, "apart")) {
        row(p, {100us, 500us, true}, lines / 4, key_cpu);
        row(p, {1ms, 5ms, true}, lines / 20, key_cpu);
        row(p, {40ms, 200ms, true}, lines / 100, key_cpu);
      }
  printf("ROLL: %s\n", leaning ? "an interval without 1/2" : "every interval holds 1/2");
  return 0;
}
