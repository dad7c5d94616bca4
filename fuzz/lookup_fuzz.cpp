// SPDX-License-Identifier: MIT
// Fuzzes the look-up: the first byte picks the hexagram asked for, the rest is the data file.
// Whatever the file holds, the look-up must leave SN from 0 to 18 with every shown row
// terminated within its 80 bytes, or one of its messages, and never touch rows 18 and 19.
#include "HEXORA.h"
#include "machine.h"
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CHECK(x) ((x) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #x), abort()))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzz_workdir();
  FILE *f = fopen("hexora.dat", "wb");
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  memset(TEXT, 0, sizeof TEXT);
  SN = -1;
  try {
    SFILE(int16_t(data[0] % 64 + 1));
  } catch (const ExitThrown &) {
    abort();  // the file was there: nothing may end the program
  }
  CHECK(SN >= 0 && SN <= 18);
  for (int k = 0; k < SN; k++) CHECK(memchr(TEXT[k], 0, 80) != nullptr);
  for (int k = 18; k < 20; k++)
    for (int i = 0; i < 80; i++) CHECK(TEXT[k][i] == 0);
  return 0;
}
