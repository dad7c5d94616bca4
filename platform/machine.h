// SPDX-License-Identifier: MIT
// The machine state that every back end shares, and the calls a back end makes into it.
// machine.cpp implements the PC services of pc.h on this state; a back end (terminal, window,
// the scripted PC of the tests) is the adapter, keyboard, clock and console behind them, and
// supplies the hooks of backend.h.
#pragma once

#include "pc.h"

#include <cstddef>
#include <string>

// The BIOS keyboard buffer: 16 word entries at offsets 1Eh to 3Dh of the BIOS data area; the
// head and tail words hold the offsets of the next entry to read and the next free one.
constexpr uint16_t kb_start = 0x1E;
constexpr uint16_t kb_end = 0x3E;
extern std::atomic<uint16_t> PC_KBBUF[(kb_end - kb_start) / 2];

inline uint16_t kb_next(uint16_t ofs) { return ofs + 2 == kb_end ? kb_start : ofs + 2; }

// The current video mode.
extern std::atomic<uint8_t> PC_MODE;

// Power on: the given video mode with video memory clear, an empty keyboard buffer, input open.
void PC_RESET(uint8_t mode);

// The keyboard interrupt. Enters one keystroke: stores the entry, moves the tail with a
// compare-and-swap (a discard by the program is never undone) and wakes the key read. False
// when the buffer is full: the keystroke is dropped, as the BIOS drops it.
bool PC_KEYIN(uint16_t code);
// Declares that no keystroke will ever come again (end of input, a hung-up terminal): a key
// read, sleeping or to come, ends the run with status 4 ("hexora: keyboard input ended").
void PC_NO_MORE_KEYS();
// True until PC_NO_MORE_KEYS.
bool PC_KEYS_CAN_COME();
// What the keyboard interrupt's thread does after PC_NO_MORE_KEYS; never returns. The casting's
// poll loop calls no service, so no key read ends it: when the program's thread (the one
// PC_RESET ran on) spins without a service call on an empty buffer, this ends the run as a key
// read would.
[[noreturn]] void PC_END_ON_SPIN();

// Where the data file is looked for when the current directory has none ("" for nowhere).
extern std::string PC_DATADIR;
// The data file that the command line named (--book, HEXORA_BOOK), "" for none: it then stands
// for hexora.dat wherever that would be found, and the line file is the one beside it.
extern std::string PC_BOOK;

// A line for standard error, written after the display is put back at exit. From any thread.
void PC_NOTE(const std::string &line);
// This back end cannot show the screen here (no display to open, no terminal, no canvas), for
// WHY, one line: the note "hexora: WHY; the result is printed instead", and false, which is
// then BE_HASMODE's answer for mode 6. The program stays on the console, prints its fallback
// lines there (the hexagram's number) and ends with status 2.
bool PC_CANNOT_SHOW(const std::string &why);
// Writes the notes not yet written to standard error. Only write(2) on fixed storage, so a
// signal handler may call it; PC_RESTORE calls it after the back end's restore.
void PC_WRITE_NOTES();

// Console output cannot reach standard output, for this reason: an errno, or PC_STDOUT_CLOSED
// (the first one given counts). If the program wrote any, the exit says it was lost, in one
// line on standard error.
constexpr int PC_STDOUT_CLOSED = -1;
void PC_CONSOLE_LOST(int why);

// The restore routine of the back end and the rest of the exit: what PC_EXIT calls.
void PC_RESTORE();
