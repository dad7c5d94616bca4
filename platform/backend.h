// SPDX-License-Identifier: MIT
// The contract between the machine and a back end. The machine (machine.cpp) runs the PC
// services of pc.h; a back end is the display, keyboard, clock and way out behind them, and
// defines every hook below (BE_). A hook left out or misspelt fails the build: the machine
// calls each one by name and nothing stands in for it, so a back end's hook that only does the
// usual thing says so with the form of `usual` below.
//
// Threads. The program's thread runs main(), MAIN and every service of pc.h, and so calls
// BE_START, BE_HASMODE, BE_SETMODE, BE_SHOW, BE_DELAY, BE_KEYWAIT and BE_CONSOLE, one at a
// time. BE_RESTORE and BE_QUIT come from whichever thread ends the run: the program's, the
// keyboard's, a signal thread, a library's own thread (a window's events), even while BE_SHOW
// runs on the program's thread. The keyboard is a thread of the back end's own, or a library's
// (keys.h has one for standard input).
//
// What a back end calls (machine.h, signals.h): PC_KEYIN for each keystroke and PC_NO_MORE_KEYS
// then PC_END_ON_SPIN at the end of input, from its keyboard's thread, any thread; PC_NOTE, a
// line for standard error at the exit, from any hook and any thread; PC_CANNOT_SHOW in
// BE_HASMODE when mode 6 cannot be shown here; PC_EXIT, PC_RESTORE and signals::end_by to end
// the run, from any thread but inside BE_RESTORE or BE_QUIT. No hook calls the program's
// services of pc.h (PC_GETKEY, PC_DELAY, PC_PRINTF, ...): they are the program's, and would
// hand frames from inside a frame.
//
// Frames: the machine hands the back end the screen at the program's own service calls (a mode
// set, a pause, the key read's sleep, console output, the exit), whenever it differs from the
// last one handed, with what changed since then. The program draws only between those calls,
// so every screen it leaves standing is handed, and nothing runs while it sleeps. A back end
// draws what it is handed, and redraws on its own only for its own events (a resize, an
// expose, SIGCONT), from what it kept; it never reads video memory itself and needs no clock or
// polling thread.
//
// Options: a back end's own settings (an address, a port, a scale) are environment variables
// named with its prefix, HEXORA_NAME_ for the back end NAME (HEXORA_PBM_DIR), read in BE_START
// and listed in the back end's manual page; the command line is the program's alone
// (options.cpp reads it before BE_START).
#pragma once

#include "cga.h"
#include "console.h"
#include "machine.h"

#include <bitset>
#include <cstddef>
#include <cstdint>

// The screen as the machine hands it.
struct Frame {
  bool graphics = false;              // mode 6: video holds the page; a text mode: the console
  uint8_t video[cga::page_size] = {};  // the mode 6 page as video memory holds it (cga.h)
  Console console;                    // the text screen that console output wrote
  // What differs from the last frame handed: in mode 6 the scan lines (0 the top; cga.h gives
  // each one's place in video), in a text mode the console's rows (the cursor's old and new rows
  // among them). All of them in the first frame, after a mode set, and where the last frame was
  // of the other kind; a back end that keeps the last screen redraws only these.
  std::bitset<cga::height> changed_lines;
  std::bitset<Console::rows> changed_rows;
};

// The text modes: every back end takes them, and shows the console in them.
constexpr bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

// Once, on the program's thread, after PC_RESET and before MAIN. Reads the back end's options,
// opens the display if it can and starts the keyboard: a thread that calls PC_KEYIN for each
// keystroke and, at the end of input, PC_NO_MORE_KEYS and then PC_END_ON_SPIN (keyboard_start
// in keys.h does all of it for standard input). A back end on a terminal also takes the
// signals here (signals.h); one whose library starts threads calls
// signals::take_on_own_thread first.
void BE_START(int argc, char **argv);

// The adapter: true when it can show the mode. Asked before each mode set; a mode refused is
// not taken, and the program then stays on the console. True for the text modes
// (is_text_mode), false for any other mode but 6, and for mode 6 whether the display can show
// it; the same answer for a mode all run long. Where it cannot, return PC_CANNOT_SHOW(why).
// Usual: usual::has_mode, the text modes and mode 6.
bool BE_HASMODE(uint8_t mode);

// The mode in PC_MODE was just set (video memory is already cleared for mode 6). Its first
// frame follows at once through BE_SHOW; nothing need be drawn here. Usual: nothing.
void BE_SETMODE(uint8_t mode);

// Shows the frame: in mode 6 the page, in a text mode the console (a back end whose console is
// the terminal itself, as standard output, shows nothing of it). Keep what a redraw on the
// back end's own events needs; the frame lives only until the call returns. It may block (a
// slow terminal), but must let go when BE_RESTORE comes from another thread, and draw nothing
// once that has begun. The machine hands no frame after the restore has begun.
void BE_SHOW(const Frame &frame);

// The pause: returns after about ms milliseconds. The frame is handed before it. Usual:
// usual::delay, a sleep.
void BE_DELAY(uint16_t ms);

// The key read finds the buffer empty and is about to sleep until PC_KEYIN or PC_NO_MORE_KEYS
// wakes it; the frame was handed just before. Usual: nothing.
void BE_KEYWAIT();

// Console output: len bytes of the program's text. Written to standard output through stdio's
// stdout (fwrite), never the descriptor: the exit flushes stdout and tells of output lost
// there. The machine has already written the text on the frame's console. Usual:
// usual::console, fwrite to stdout.
void BE_CONSOLE(const char *text, size_t len);

// Puts the display and the terminal back as they were at the start. Reached from every way out
// (the exit, an ending signal, the end of input), from any thread, also while BE_SHOW runs on
// the program's thread, and possibly more than once: only the first call does anything. When it
// returns nothing more is drawn. The machine prints its notes on standard error after it.
void BE_RESTORE();

// Ends the process with the status (0 to 255), after PC_RESTORE; never returns. From any
// thread. Usual: usual::quit, _exit.
[[noreturn]] void BE_QUIT(int status);

// The usual work of the hooks that most back ends leave as it is: a hook that does only this
// says so, as `void BE_DELAY(uint16_t ms) { usual::delay(ms); }`.
namespace usual {
constexpr bool has_mode(uint8_t mode) { return is_text_mode(mode) || mode == 6; }
void delay(uint16_t ms);                      // sleeps
void console(const char *text, size_t len);  // fwrite to stdout
[[noreturn]] void quit(int status);           // _exit
}  // namespace usual
