// SPDX-License-Identifier: MIT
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

#define CHECK(x) ((x) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #x), abort()))

static void agrees_with_the_program(const std::string &bytes, const DatFile &f, int num) {
  FILE *fp = fopen("hexora.dat", "wb");
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
  memset(TEXT, 0, sizeof TEXT);
  try {
    SFILE(int16_t(num));
  } catch (const ExitThrown &) {
    abort();  // the file was there: nothing may end the program
  }
  DatShown s = look_up(f, num);
  CHECK(SN == int(s.rows.size()));
  for (int k = 0; k < SN; k++)
    CHECK(memcmp(TEXT[k], s.rows[k].c_str(), s.rows[k].size() + 1) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzz_workdir();
  std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  DatFile f = read_dat(bytes);
  agrees_with_the_program(bytes, f, data[0] % 64 + 1);

  if (check_dat(f).empty())
    for (int n = 1; n <= 64; n++) CHECK(look_up(f, n).found);

  std::vector<DatProblem> notes;
  std::string source = unpack_dat(bytes, notes), back;
  std::vector<SourceError> errors;
  bool packed = pack_source(source, back, errors);
  CHECK(notes.empty() == (packed && back == bytes));
  if (packed) {
    std::vector<DatProblem> again;
    std::string source2 = unpack_dat(back, again), back2;
    CHECK(again.empty());
    CHECK(pack_source(source2, back2, errors) && back2 == back);
  }
  return 0;
}
