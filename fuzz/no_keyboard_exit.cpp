// SPDX-License-Identifier: MIT
// The exit of the devices without a keyboard (no_keyboard.cpp), for the benchmarks and the
// tests that take them: the usual _exit.
#include "backend.h"

void BE_QUIT(int status) { usual::quit(status); }
