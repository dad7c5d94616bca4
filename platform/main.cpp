// The process: sets up the machine and its back end, runs the program, and ends with its
// result through the same exit as every other way out.
#include "data_finder.h"
#include "machine.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char **argv, char **envp) {
  if (isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IONBF, 0);
  std::set_terminate([] {
    PC_RESTORE();
    std::abort();
  });
  PC_RESET(3);
  PC_DATADIR = data_finder::installed_dir();
  BE_START(argc, argv);
  PC_EXIT(MAIN(argc, argv, envp));
}
