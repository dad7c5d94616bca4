// The poll as ROLL would be without the platform's fence: two relaxed loads of the keyboard
// buffer's head and tail, a compare and an increment, in a function of ROLL's own shape. The
// fairness benchmarks set it beside ROLL to show what the fence mends.
#include "pc.h"

uint32_t plain_poll() {
  PC_KBTAIL.store(PC_KBHEAD.load(std::memory_order_relaxed), std::memory_order_relaxed);
  uint32_t n = 0;
  uint16_t h;
  while ((h = PC_KBHEAD.load(std::memory_order_relaxed)) == PC_KBTAIL.load(std::memory_order_relaxed)) ++n;
  PC_KBTAIL.store(h, std::memory_order_relaxed);
  return n;
}
