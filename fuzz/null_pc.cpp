// A back end with no devices, for the fuzz targets: every mode taken, no pause, no console.
// A key read finds no key and the keyboard has ended, so it exits; an exit throws.
#include "null_pc.h"

#include "machine.h"

void BE_START(int, char **) {}
bool BE_HASMODE(uint8_t) { return true; }
void BE_SETMODE(uint8_t) {}
void BE_DELAY(uint16_t) {}
void BE_KEYWAIT() { PC_KEYEND(); }
void BE_CONSOLE(const char *, size_t) {}
void BE_RESTORE() {}
void BE_QUIT(int STATUS) { throw NULL_PC_EXIT{STATUS}; }
