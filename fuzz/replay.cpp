// Replays a fuzz target's corpus without libFuzzer: every file given, or every file in each
// directory given, is one input. Any failed check aborts, so the run fails.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *DATA, size_t SIZE);

static void REPLAY(const std::filesystem::path &P) {
  std::ifstream IN(P, std::ios::binary);
  std::vector<uint8_t> BYTES((std::istreambuf_iterator<char>(IN)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(BYTES.data(), BYTES.size());
}

int main(int ARGC, char **ARGV) {
  int N = 0;
  for (int I = 1; I < ARGC; I++) {
    std::filesystem::path P = ARGV[I];
    if (std::filesystem::is_directory(P)) {
      for (auto &E : std::filesystem::directory_iterator(P))
        if (E.is_regular_file()) REPLAY(E.path()), N++;
    } else {
      REPLAY(P), N++;
    }
  }
  printf("replayed %d inputs\n", N);
  return N > 0 ? 0 : 1;
}
