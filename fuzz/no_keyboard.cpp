// SPDX-License-Identifier: MIT
// The devices of the fuzz targets, the benchmarks and the key reader's test: no display, and a
// keyboard whose input has ended before it began, so a key read ends the run (status 4). The
// exit is no_keyboard_exit.cpp's, or the fuzz harness's, which throws.
#include "backend.h"

#include <thread>

void BE_START(int, char **) {
  std::thread([] {
    PC_NO_MORE_KEYS();
    PC_END_ON_SPIN();
  }).detach();
}

// Every mode is taken and shows nothing.
bool BE_HASMODE(uint8_t) { return true; }
void BE_SETMODE(uint8_t) {}
void BE_SHOW(const Frame &) {}
void BE_DELAY(uint16_t ms) { usual::delay(ms); }
void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }

// Without BE_START (the targets call the program's parts directly) no key may come either.
void BE_KEYWAIT() { PC_NO_MORE_KEYS(); }

void BE_RESTORE() {}
