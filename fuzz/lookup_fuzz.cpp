// Fuzzes the look-up: the first byte picks the hexagram asked for, the rest is the data file.
// Whatever the file holds, the look-up must leave SN from 0 to 18 with every shown row
// terminated within its 80 bytes, or one of its messages, and never touch rows 18 and 19.
#include "HEXORA.h"
#include "machine.h"
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CHECK(X) ((X) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #X), abort()))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  fuzz_workdir();
  FILE *F = fopen("hexora.dat", "wb");
  fwrite(DATA + 1, 1, SIZE - 1, F);
  fclose(F);

  memset(TEXT, 0, sizeof TEXT);
  SN = -1;
  try {
    SFILE(int16_t(DATA[0] % 64 + 1));
  } catch (const ExitThrown &) {
    abort();  // the file was there: nothing may end the program
  }
  CHECK(SN >= 0 && SN <= 18);
  for (int K = 0; K < SN; K++) CHECK(memchr(TEXT[K], 0, 80) != nullptr);
  for (int K = 18; K < 20; K++)
    for (int I = 0; I < 80; I++) CHECK(TEXT[K][I] == 0);
  return 0;
}
