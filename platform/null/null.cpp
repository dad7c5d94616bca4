// SPDX-License-Identifier: MIT
// The null back end (hexora-null): a display that shows nothing, and the keys of standard
// input. The template of a new back end: copied and renamed, it runs a whole consultation, and
// a new display goes into BE_SHOW. backend.h holds the contract of every hook; the ones left
// out here keep their defaults (the text modes and mode 6, a sleep, console output to stdout,
// _exit).
#include "backend.h"
#include "keys.h"

#include <unistd.h>

// Opens the display, and starts the keyboard: the reader thread of standard input enters each
// keystroke, and at the end of input lets the machine end the run.
void BE_START(int, char **) { keyboard_start(STDIN_FILENO, nullptr); }

// Draws the frame: frame.video in mode 6 (read through cga.h), frame.console in a text mode.
void BE_SHOW(const Frame &) {}

// Puts the display back; only the first call does anything.
void BE_RESTORE() {}
