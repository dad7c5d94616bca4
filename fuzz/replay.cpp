// SPDX-License-Identifier: MIT
// Replays a fuzz target's corpus without libFuzzer: every file given, or every file in each
// directory given, is one input. Any failed check aborts, so the run fails.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void replay(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char **argv) {
  int n = 0;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (auto &e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) replay(e.path()), n++;
    } else {
      replay(p), n++;
    }
  }
  printf("replayed %d inputs\n", n);
  return n > 0 ? 0 : 1;
}
