// SPDX-License-Identifier: MIT
// The low-level primitives: the timed key wait of the casting, the keyboard discard, and the
// text cell addressing and glyph copy of the graphics screen.
#pragma once

#include "pc.h"

uint32_t ROLL();
void KBFLUSH();
VPTR VADDR(int16_t ROW, int16_t COL);
void PCHAR(VPTR ADDR, const uint8_t *GLYPH);
