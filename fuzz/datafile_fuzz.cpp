// Fuzzes the data file tool's reader and its round trip. The first byte picks the hexagram
// asked for, the rest is the data file. The reader must give the rows that the program's own
// look-up leaves; check may find no problem only in a file that shows every hexagram; unpack
// must have notes exactly when packing its source would not give the file back; and a file
// that pack wrote must unpack with no notes and pack again to the same bytes.
#include "HEXORA.h"
#include "booksource.h"
#include "datafile.h"
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#define CHECK(X) ((X) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #X), abort()))

static void AGREES_WITH_THE_PROGRAM(const std::string &BYTES, const DAT_FILE &F, int NUM) {
  FILE *FP = fopen("hexora.dat", "wb");
  fwrite(BYTES.data(), 1, BYTES.size(), FP);
  fclose(FP);
  memset(TEXT, 0, sizeof TEXT);
  try {
    SFILE(int16_t(NUM));
  } catch (const ExitThrown &) {
    abort();  // the file was there: nothing may end the program
  }
  DAT_SHOWN S = LOOK_UP(F, NUM);
  CHECK(SN == int(S.ROWS.size()));
  for (int K = 0; K < SN; K++)
    CHECK(memcmp(TEXT[K], S.ROWS[K].c_str(), S.ROWS[K].size() + 1) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  fuzz_workdir();
  std::string BYTES(reinterpret_cast<const char *>(DATA) + 1, SIZE - 1);
  DAT_FILE F = READ_DAT(BYTES);
  AGREES_WITH_THE_PROGRAM(BYTES, F, DATA[0] % 64 + 1);

  if (CHECK_DAT(F).empty())
    for (int N = 1; N <= 64; N++) CHECK(LOOK_UP(F, N).FOUND);

  std::vector<DAT_PROBLEM> NOTES;
  std::string SOURCE = UNPACK_DAT(BYTES, NOTES), BACK;
  std::vector<SOURCE_ERROR> ERRORS;
  bool PACKED = PACK_SOURCE(SOURCE, BACK, ERRORS);
  CHECK(NOTES.empty() == (PACKED && BACK == BYTES));
  if (PACKED) {
    std::vector<DAT_PROBLEM> AGAIN;
    std::string SOURCE2 = UNPACK_DAT(BACK, AGAIN), BACK2;
    CHECK(AGAIN.empty());
    CHECK(PACK_SOURCE(SOURCE2, BACK2, ERRORS) && BACK2 == BACK);
  }
  return 0;
}
