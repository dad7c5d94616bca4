// SPDX-License-Identifier: MIT
// The process: sets up the machine and its back end, runs the program, and ends with its
// result through the same exit as every other way out.
#include "backend.h"
#include "data_finder.h"
#include "options.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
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

// The help or the version on standard output, all of it or a reason on standard error: a full
// disk or a closed pipe is a failure to say, not a quiet end by SIGPIPE.
static int print_text(const std::string &program, const std::string &text, bool out_closed) {
  signal(SIGPIPE, SIG_IGN);
  bool ok = !out_closed && fwrite(text.data(), 1, text.size(), stdout) == text.size();
  ok = fflush(stdout) == 0 && ok && !ferror(stdout);
  int e = errno;
  if (ok) return 0;
  fprintf(stderr, "%s: cannot write standard output: %s\n", program.c_str(),
          out_closed ? "standard output is closed" : strerror(e));
  return options::output_status;
}

// What the command line asks for, read before the machine and the back end start: a help, a
// version, a usage error or a book that is not there end the run here, and nothing has touched
// the terminal. Gives the status of such an end, or -1 to go on with the consultation.
static int take_options(int argc, char **argv, bool out_closed) {
  options::Options o = options::parse(argc, argv, getenv("HEXORA_BOOK"));
  std::string program = options::program_name(argc > 0 ? argv[0] : nullptr);
  switch (o.action) {
    case options::Options::help:
      return print_text(program, options::usage(program), out_closed);
    case options::Options::version:
      return print_text(program, options::version(program), out_closed);
    case options::Options::usage_error:
      fprintf(stderr, "%s: %s. Try '%s --help'.\n", program.c_str(), o.error.c_str(), program.c_str());
      return options::usage_status;
    case options::Options::run:
      break;
  }
  PC_MOVING = o.moving;
  if (!o.book.empty()) {
    std::string why;
    PC_BOOK = data_finder::named_book(o.book, PC_DATADIR, why);
    if (PC_BOOK.empty()) {
      fprintf(stderr, "hexora: %s\n", why.c_str());
      return 3;
    }
  }
  return -1;
}

// The environment as the C library keeps it: main's third parameter is not standard, and a
// main that takes it is not the entry point that every toolchain's start-up calls.
extern "C" char **environ;

int main(int argc, char **argv) {
  bool out_closed = open_closed_standard_descriptors();
  PC_DATADIR = data_finder::installed_dir();
  if (int status = take_options(argc, argv, out_closed); status >= 0) return status;
  if (isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IONBF, 0);
  std::set_terminate([] {
    PC_RESTORE();
    std::abort();
  });
  PC_RESET(3);
  if (out_closed) PC_CONSOLE_LOST(PC_STDOUT_CLOSED);
  BE_START(argc, argv);
  PC_EXIT(MAIN(argc, argv, environ));
}
