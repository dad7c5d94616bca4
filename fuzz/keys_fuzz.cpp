// Fuzzes the key decoder: whatever the bytes, the keystrokes it cuts are non-empty and give
// back exactly the bytes, in order; and bytes fed in any pieces (the first input byte picks
// the piece size) give the same keystrokes as bytes fed at once.
#include "keys.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define CHECK(X) ((X) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #X), abort()))

static std::vector<std::string> DECODE(std::string_view BYTES, size_t PIECE) {
  KEYDECODER D;
  std::vector<std::string> KEYS;
  for (size_t AT = 0; AT < BYTES.size(); AT += PIECE)
    for (std::string &K : D.FEED(BYTES.substr(AT, PIECE))) KEYS.push_back(std::move(K));
  for (std::string &K : D.QUIET()) KEYS.push_back(std::move(K));
  CHECK(!D.PENDING());
  return KEYS;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  std::string_view BYTES(reinterpret_cast<const char *>(DATA + 1), SIZE - 1);
  std::vector<std::string> WHOLE = DECODE(BYTES, BYTES.size() + 1);
  std::string JOINED;
  for (const std::string &K : WHOLE) {
    CHECK(!K.empty());
    JOINED += K;
  }
  CHECK(JOINED == BYTES);
  CHECK(DECODE(BYTES, DATA[0] % 7 + 1) == WHOLE);
  return 0;
}
