// The null back end: every hook at its simplest, with the contract that each back end keeps.
// A new back end starts as a copy of this file; the fuzz targets and the benchmarks link it as
// it is. It has no display and no keyboard: every mode is taken and shows nothing, console
// output goes to standard output, and a key read finds that no key will ever come, so the run
// ends with status 4. The pause and the quit are the machine's shared defaults (machine.cpp).
#include "machine.h"

#include <cstdio>
#include <thread>

// Called once from main() on the program's thread, after PC_RESET and before MAIN: open the
// display and the keyboard, start the keyboard interrupt thread (it calls PC_KEYIN for each
// keystroke, PC_NO_MORE_KEYS at the end of input, then PC_END_ON_SPIN) and the display refresh.
// Here the keyboard's input has ended before it began.
void BE_START(int, char **) {
  std::thread([] {
    PC_NO_MORE_KEYS();
    PC_END_ON_SPIN();
  }).detach();
}

// The adapter: true when it can show the mode. PC_SETMODE asks before each mode set; a mode
// the adapter cannot show is not taken, so PC_GETMODE keeps the old number and the program
// falls back to the console. Must give the same answer for a mode all run long.
bool BE_HASMODE(uint8_t) { return true; }

// The mode in PC_MODE was just set (video memory is already cleared for mode 6): show it. From
// now until the next call, the display refresh shows video memory in mode 6, the console in
// any other. On the program's thread; it may block, but must not call a PC_ service.
void BE_SETMODE(uint8_t) {}

// The key read is about to sleep until PC_KEYIN or PC_NO_MORE_KEYS wakes it: a chance to show the
// finished screen, or to declare that no key will come (the fuzz targets and benchmarks call
// no BE_START). On the program's thread.
void BE_KEYWAIT() { PC_NO_MORE_KEYS(); }

// Console output from PC_PRINTF: len bytes of text, shown at once when standard output is the
// console. On the program's thread.
void BE_CONSOLE(const char *text, size_t len) { fwrite(text, 1, len, stdout); }

// Put the display and the terminal back as they were at the start. Reached from every way
// out, from any thread, possibly more than once: the second call does nothing.
void BE_RESTORE() {}
