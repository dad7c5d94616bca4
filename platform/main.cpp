// The process: sets up the machine and its back end, runs the program, and ends with its
// result through the same exit as every other way out.
#include "machine.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <unistd.h>

// The installed data directory: share/hexora beside the bin/ that holds this executable.
static std::string DATADIR() {
  std::error_code E;
  std::filesystem::path EXE = std::filesystem::read_symlink("/proc/self/exe", E);
  if (E) return "";
  return (EXE.parent_path().parent_path() / "share" / "hexora").string();
}

int main(int argc, char **argv, char **envp) {
  if (isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IONBF, 0);
  std::set_terminate([] {
    PC_RESTORE();
    std::abort();
  });
  PC_RESET(3);
  PC_DATADIR = DATADIR();
  BE_START(argc, argv);
  PC_EXIT(MAIN(argc, argv, envp));
}
