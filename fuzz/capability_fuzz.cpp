// SPDX-License-Identifier: MIT
// Fuzzes what the terminal back end does with a terminfo string capability: the first two
// bytes are the numbers, the rest the capability. Filling it must never crash (a parameter read
// as a pointer would); one that takes a string, or holds a NUL, gives nothing; one without any
// % directive comes back as it is, less its padding.
#include "capability.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define CHECK(X) ((X) ? (void)0 : (fprintf(stderr, "check failed: %s\n", #X), abort()))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  std::string cap(reinterpret_cast<const char *>(data + 2), size - 2);
  std::string filled = capability::with_numbers(cap, data[0], data[1]);
  if (!capability::takes_only_numbers(cap)) CHECK(filled.empty());
  if (cap.find('%') == std::string::npos && cap.find('\0') == std::string::npos)
    CHECK(filled == capability::without_padding(cap.c_str()));
  return 0;
}
