// SPDX-License-Identifier: MIT
// Fuzzes the data file tool's reader of the line file and its round trip. The first byte picks
// the hexagram asked for, the rest is the line file. The reader must give the rows that the
// program's own look-up leaves, for the hexagram and for the book's words; unpack must have
// notes exactly when packing its source would not give the file back.
#include "HEXORA.h"
#include "booksource.h"
#include "harness.h"
#include "linefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CHECK(x) ((x) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #x), abort()))

// The row the program keeps of a line: its first 79 bytes and a NUL.
static void same_rows(const LinRecord *r, const uint8_t (*rows)[80], int16_t count) {
  CHECK(count == (r ? int(r->lines.size()) : 0));
  for (int i = 0; i < count; i++) {
    std::string kept = r->lines[i].substr(0, 79);
    CHECK(memcmp(rows[i], kept.c_str(), kept.size() + 1) == 0);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzz_workdir();
  std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  int num = data[0] % 64 + 1;
  FILE *fp = fopen("hexora.lin", "wb");
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
  try {
    LFILE(int16_t(num));
  } catch (const ExitThrown &) {
    abort();  // nothing about the line file may end the program
  }
  LinFile f = read_lin(bytes);
  CHECK(LFOUND == 1);
  for (int p = 1; p <= lin_max_place; p++) same_rows(lin_find(f, num, p), LTEXT[p], LN[p]);
  for (int w = 1; w <= lin_words; w++) same_rows(lin_find(f, 0, w), WORDS[w], WN[w]);

  const std::string dat = "AA\r\nx\r\n";
  std::vector<DatProblem> notes, lin_notes;
  std::string source = unpack_book(dat, &bytes, notes, lin_notes), back, lin_back;
  std::vector<SourceError> errors;
  bool packed = pack_book(source, back, lin_back, errors);
  CHECK(notes.empty());
  CHECK(lin_notes.empty() == (packed && back == dat && lin_back == bytes));
  return 0;
}
