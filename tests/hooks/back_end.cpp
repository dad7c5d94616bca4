// SPDX-License-Identifier: MIT
// A back end with every hook, for the build that tests the hooks' contract: each case leaves
// one out (LEAVE_OUT_BE_...), or spells one wrong (MISSPELT), and its link must fail.
#include "backend.h"

#ifndef LEAVE_OUT_BE_START
void BE_START(int, char **) {}
#endif
#ifndef LEAVE_OUT_BE_HASMODE
bool BE_HASMODE(uint8_t mode) { return usual::has_mode(mode); }
#endif
#ifndef LEAVE_OUT_BE_SETMODE
void BE_SETMODE(uint8_t) {}
#endif
#ifndef LEAVE_OUT_BE_SHOW
void BE_SHOW(const Frame &) {}
#endif
#ifndef LEAVE_OUT_BE_DELAY
void BE_DELAY(uint16_t ms) { usual::delay(ms); }
#endif
#if defined MISSPELT
void BE_KEYWAITS();
void BE_KEYWAITS() {}
#elif !defined LEAVE_OUT_BE_KEYWAIT
void BE_KEYWAIT() {}
#endif
#ifndef LEAVE_OUT_BE_CONSOLE
void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }
#endif
#ifndef LEAVE_OUT_BE_RESTORE
void BE_RESTORE() {}
#endif
#ifndef LEAVE_OUT_BE_QUIT
void BE_QUIT(int status) { usual::quit(status); }
#endif
