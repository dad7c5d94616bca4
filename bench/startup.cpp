// Start-up: the time from exec to the prompt's first byte on standard output, against the
// time from exec to the end of /bin/true, in the same run. Each child runs in a session of its
// own with no controlling terminal, so no screen opens; its standard output is a terminal, as
// at a prompt, so the prompt is written at once; its standard input is a pipe that stays open.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

// Microseconds from fork to the first byte the child writes, or to its end when it writes none.
static double one_run(const char *path) {
  int out[2], in[2];  // out: the terminal's master and slave sides
  if (openpty(&out[0], &out[1], nullptr, nullptr, nullptr) || pipe(in)) exit(1);
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(path, path, (char *)nullptr);
    _exit(127);
  }
  close(out[1]);
  close(in[0]);
  char c;
  ssize_t n = read(out[0], &c, 1);
  double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  if (n > 0) kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  close(in[1]);
  return us;
}

static void report(const char *what, std::vector<double> &t) {
  std::sort(t.begin(), t.end());
  printf("  %-26s median %7.0f us, 90th percentile %7.0f us\n", what, t[t.size() / 2],
         t[t.size() * 9 / 10]);
}

int main(int argc, char **argv) {
  const char *hexora = argc > 1 ? argv[1] : HEXORA_BIN;
  const int runs = 200;
  std::vector<double> prompt, true_;
  for (int i = 0; i < runs; i++) {  // interleaved, so both see the same machine
    prompt.push_back(one_run(hexora));
    true_.push_back(one_run("/bin/true"));
  }
  printf("start-up over %d runs each:\n", runs);
  report("exec to the prompt", prompt);
  report("exec to the end of true", true_);
  printf("  ratio of the medians: %.2f\n", prompt[runs / 2] / true_[runs / 2]);
}
