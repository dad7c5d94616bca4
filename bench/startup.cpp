// SPDX-License-Identifier: MIT
// Start-up as the user meets it: the program on a pseudo-terminal that is its controlling
// terminal and its standard input, output and error (so /dev/tty opens and TERM names a
// terminal with a description), from the fork to the first byte of the prompt on the terminal;
// against /bin/true run the same way, from the fork to its end. The two take turns, so both
// see the same machine.
// Usage: startup [PROGRAM] [ROUNDS]
#include "terminal_child.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds from the fork to the first byte the child writes on its terminal, or to its end
// when it writes none (the master then reads the end of the terminal).
double one_run(const char *path) {
  char *const argv[] = {const_cast<char *>(path), nullptr};
  int master;
  auto start = Clock::now();
  pid_t pid = start_on_terminal(path, argv, nullptr, master);
  if (pid < 0) {
    perror("startup: no terminal for the child");
    exit(1);
  }
  char byte;
  ssize_t n = read(master, &byte, 1);
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (n > 0) kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  close(master);
  if (n <= 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    fprintf(stderr, "startup: %s failed\n", path);
    exit(1);
  }
  return us;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double percentile_90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() * 9 / 10];
}

}  // namespace

int main(int argc, char **argv) {
  const char *hexora = argc > 1 ? argv[1] : HEXORA_BIN;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
  setenv("TERM", "xterm-256color", 1);
  std::vector<double> prompt, true_;
  for (int i = 0; i < rounds; i++) {
    prompt.push_back(one_run(hexora));
    true_.push_back(one_run("/bin/true"));
  }
  printf("start-up on a pseudo-terminal that is the controlling terminal, TERM=xterm-256color, "
         "%d runs each in turn:\n", rounds);
  printf("  fork to the prompt's first byte  median %6.0f us, 90th percentile %6.0f us\n",
         median(prompt), percentile_90(prompt));
  printf("  fork to the end of /bin/true     median %6.0f us, 90th percentile %6.0f us\n",
         median(true_), percentile_90(true_));
  printf("  ratio of the medians: %.2f (target 1.5 or less)\n", median(prompt) / median(true_));
}
