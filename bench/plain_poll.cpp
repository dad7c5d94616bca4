// SPDX-License-Identifier: MIT
// The poll as ROLL would be without the platform's fence: two relaxed loads, a compare and an
// increment, in a function of ROLL's own shape. plain_poll reads the machine's head and tail
// words, which share a cache line; apart_poll reads a pair of its own two lines apart, into
// which apart_key enters keys. Each copy of this file
// (one for each shift of the code) has its own pair. The fairness benchmarks set them beside ROLL.
#include "pc.h"

namespace {
struct alignas(128) Apart {
  std::atomic<uint16_t> tail{0};
  char gap[126];
  std::atomic<uint16_t> head{0};
};
Apart apart;

// Inlined, so that each poll below is a loop of its own on its own words, as ROLL's is.
[[gnu::always_inline]] inline uint32_t poll(std::atomic<uint16_t> &head, std::atomic<uint16_t> &tail) {
  tail.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
  uint32_t n = 0;
  uint16_t h;
  while ((h = head.load(std::memory_order_relaxed)) == tail.load(std::memory_order_relaxed)) ++n;
  tail.store(h, std::memory_order_relaxed);
  return n;
}
}  // namespace

uint32_t plain_poll() { return poll(PC_KBHEAD, PC_KBTAIL); }
uint32_t apart_poll() { return poll(apart.head, apart.tail); }

void apart_key() {
  uint16_t t = apart.tail.load(std::memory_order_acquire);
  while (!apart.tail.compare_exchange_weak(t, uint16_t(t + 2), std::memory_order_release,
                                           std::memory_order_acquire)) {
  }
}
