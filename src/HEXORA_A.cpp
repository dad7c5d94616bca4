// SPDX-License-Identifier: MIT
// The low-level primitives: ROLL and KBFLUSH on the BIOS keyboard buffer's head and tail
// words, VADDR and PCHAR on the video memory of mode 6.
#include "HEXORA_A.h"

// Waits for one key press and returns how many polls found the buffer empty before it came.
// The poll is two fresh reads and one compare; only the parity of the count is used.
uint32_t ROLL() {
  PC_SETTAIL(PC_GETHEAD());
  uint32_t N = 0;
  uint16_t H;
  while ((H = PC_GETHEAD()) == PC_GETTAIL()) ++N;
  PC_SETTAIL(H);
  return N;
}

void KBFLUSH() { PC_SETTAIL(PC_GETHEAD()); }

// The top scan line of a cell, in the even-line bank. Worked out in 16 bits, so any row and
// column give an offset inside the segment.
VPTR VADDR(int16_t ROW, int16_t COL) {
  return VPTR(320u * uint16_t(ROW - 1) + uint16_t(COL - 1));
}

// Glyph rows 0, 2, 4, 6 go to the even-line bank, 1, 3, 5, 7 to the same place in the odd one.
void PCHAR(VPTR ADDR, const uint8_t *GLYPH) {
  for (int K = 0; K < 4; K++) {
    PC_POKEB(ADDR, GLYPH[2 * K]);
    PC_POKEB(ADDR ^ 0x2000, GLYPH[2 * K + 1]);
    ADDR += 80;
  }
}
