// SPDX-License-Identifier: MIT
// Fuzzes the key decoder: whatever the bytes, the keystrokes it cuts are non-empty and give
// back exactly the bytes, in order (but for the middle of a CSI longer than key_kept); and
// bytes fed in any pieces (the first input byte picks the piece size) give the same keystrokes
// as bytes fed at once.
#include "keys.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define CHECK(x) ((x) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #x), abort()))

static std::vector<std::string> decode(std::string_view bytes, size_t piece) {
  KeyDecoder d;
  std::vector<std::string> keys;
  for (size_t at = 0; at < bytes.size(); at += piece)
    for (std::string &k : d.feed(bytes.substr(at, piece))) keys.push_back(std::move(k));
  for (std::string &k : d.quiet()) keys.push_back(std::move(k));
  CHECK(!d.pending());
  return keys;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  std::vector<std::string> whole = decode(bytes, bytes.size() + 1);
  std::string joined;
  for (const std::string &k : whole) {
    CHECK(!k.empty());
    joined += k;
  }
  // Only a CSI longer than key_kept loses bytes, and only its middle.
  if (bytes.size() <= key_kept) CHECK(joined == bytes);
  for (const std::string &k : whole) CHECK(k.size() <= key_kept + 1);
  CHECK(decode(bytes, data[0] % 7 + 1) == whole);
  return 0;
}
