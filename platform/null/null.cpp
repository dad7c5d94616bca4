// SPDX-License-Identifier: MIT
// The null back end (hexora-null): a display that shows nothing, and the keys of standard
// input. The template of a new back end: copied and renamed, it runs a whole consultation, and
// a new display goes into BE_SHOW. backend.h holds the contract of every hook; each is defined
// here, the ones with nothing of their own as their usual form.
#include "backend.h"
#include "keys.h"

#include <unistd.h>

// Reads the options, opens the display, and starts the keyboard: the reader thread of standard
// input enters each keystroke, and at the end of input lets the machine end the run.
void BE_START(int, char **) { keyboard_start(STDIN_FILENO, nullptr); }

// The text modes and mode 6; a display that cannot open says why with PC_CANNOT_SHOW.
bool BE_HASMODE(uint8_t mode) { return usual::has_mode(mode); }

void BE_SETMODE(uint8_t) {}

// Draws the frame: frame.video in mode 6 (read through cga.h), frame.console in a text mode;
// frame.changed_lines and frame.changed_rows say what changed since the last one.
void BE_SHOW(const Frame &) {}

void BE_DELAY(uint16_t ms) { usual::delay(ms); }

void BE_KEYWAIT() {}

void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }

// Puts the display back; only the first call does anything.
void BE_RESTORE() {}

void BE_QUIT(int status) { usual::quit(status); }
