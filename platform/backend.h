// SPDX-License-Identifier: MIT
// The contract between the machine and a back end. The machine (machine.cpp) runs the PC
// services of pc.h; a back end is the display, keyboard, clock and way out behind them, and
// supplies the hooks below (BE_). It calls the machine through machine.h: PC_KEYIN for each
// keystroke, PC_NO_MORE_KEYS and PC_END_ON_SPIN at the end of input, PC_NOTE, PC_RESTORE.
//
// Threads: the program's thread runs main(), MAIN and every PC_ service, and so every hook but
// BE_RESTORE and BE_QUIT. The keyboard is a thread of the back end's own (keys.h has one for
// standard input). No hook may call a PC_ service of pc.h.
//
// Frames: the machine hands the back end the screen at the program's own service calls (a mode
// set, a pause, the key read's sleep, console output, the exit), whenever it differs from the
// last one handed. The program draws only between those calls, so every screen it leaves
// standing is handed, and nothing runs while it sleeps. A back end draws what it is handed, and
// redraws on its own only for its own events (a resize, an expose, SIGCONT), from what it
// kept; it never reads video memory itself and needs no clock or polling thread.
//
// Required: BE_START, BE_SHOW, BE_RESTORE. The rest have defaults in machine.cpp (weak
// definitions), which a back end replaces by defining its own.
#pragma once

#include "cga.h"
#include "console.h"
#include "machine.h"

#include <cstddef>
#include <cstdint>

// The screen as the machine hands it.
struct Frame {
  bool graphics = false;              // mode 6: video holds the page; a text mode: the console
  uint8_t video[cga::page_size] = {};  // the mode 6 page as video memory holds it (cga.h)
  Console console;                    // the text screen that console output wrote
};

// The text modes: every back end takes them, and shows the console in them.
constexpr bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

// Once, on the program's thread, after PC_RESET and before MAIN. Opens the display if it can
// and starts the keyboard: a thread that calls PC_KEYIN for each keystroke and, at the end of
// input, PC_NO_MORE_KEYS and then PC_END_ON_SPIN (keyboard_start in keys.h does all of it for
// standard input). A back end on a terminal also takes the signals here (signals.h).
void BE_START(int argc, char **argv);

// The adapter: true when it can show the mode. Asked before each mode set; a mode refused is
// not taken, and the program then stays on the console. True for the text modes
// (is_text_mode), false for any other mode but 6, and for mode 6 whether the display can show
// it; the same answer for a mode all run long. Default: the text modes and mode 6.
bool BE_HASMODE(uint8_t mode);

// The mode in PC_MODE was just set (video memory is already cleared for mode 6). Its first
// frame follows at once through BE_SHOW; nothing need be drawn here. Default: nothing.
void BE_SETMODE(uint8_t mode);

// Shows the frame: in mode 6 the page, in a text mode the console (a back end whose console is
// the terminal itself, as standard output, shows nothing of it). Keep what a redraw on the
// back end's own events needs; the frame lives only until the call returns. It may block (a
// slow terminal), but must let go when BE_RESTORE comes from another thread, and draw nothing
// once that has begun. The machine hands no frame after the restore has begun.
void BE_SHOW(const Frame &frame);

// The pause: returns after about ms milliseconds. The frame is handed before it. Default: a
// sleep.
void BE_DELAY(uint16_t ms);

// The key read finds the buffer empty and is about to sleep until PC_KEYIN or PC_NO_MORE_KEYS
// wakes it; the frame was handed just before. Default: nothing.
void BE_KEYWAIT();

// Console output: len bytes of the program's text. Written to standard output through stdio's
// stdout (fwrite), never the descriptor: the exit flushes stdout and tells of output lost
// there. The machine has already written the text on the frame's console. Default: fwrite to
// stdout.
void BE_CONSOLE(const char *text, size_t len);

// Puts the display and the terminal back as they were at the start. Reached from every way out
// (the exit, an ending signal, the end of input), from any thread, also while BE_SHOW runs on
// the program's thread, and possibly more than once: only the first call does anything. When it
// returns nothing more is drawn. The machine prints its notes on standard error after it.
void BE_RESTORE();

// Ends the process with the status (0 to 255), after PC_RESTORE; never returns. From any
// thread. Default: _exit.
[[noreturn]] void BE_QUIT(int status);
