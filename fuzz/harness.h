// SPDX-License-Identifier: MIT
// What the fuzz targets add to the devices of no_keyboard.cpp: an exit that is thrown, so a target can tell
// that the program ended, and a work directory for the data file.
#pragma once

struct ExitThrown {
  int status;
};

// Makes a fresh directory the current one, once; it is removed at a normal exit. The targets
// write each input there as the data file.
void fuzz_workdir();
