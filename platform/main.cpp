// The process: sets up the machine and its back end, runs the program, and ends with its
// result through the same exit as every other way out.
#include "backend.h"
#include "data_finder.h"
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, before anything else
// can take its number: a closed standard input then reads as ended, and nothing of the
// program's own (the wake pipe, the terminal, the data file) is read as the keyboard or written
// as the console. Gives whether standard output was closed.
static bool open_closed_standard_descriptors() {
  bool out_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    out_closed |= fd == STDOUT_FILENO;
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  return out_closed;
}

// The environment as the C library keeps it: main's third parameter is not standard, and a
// main that takes it is not the entry point that every toolchain's start-up calls.
extern "C" char **environ;

int main(int argc, char **argv) {
  bool out_closed = open_closed_standard_descriptors();
  if (isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IONBF, 0);
  std::set_terminate([] {
    PC_RESTORE();
    std::abort();
  });
  PC_RESET(3);
  if (out_closed) PC_CONSOLE_LOST(PC_STDOUT_CLOSED);
  PC_DATADIR = data_finder::installed_dir();
  PC_MOVING = options::parse(argc, argv).moving;
  BE_START(argc, argv);
  PC_EXIT(MAIN(argc, argv, environ));
}
