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

using CLOCK = std::chrono::steady_clock;

// Microseconds from fork to the first byte the child writes, or to its end when it writes none.
static double ONE_RUN(const char *PATH) {
  int OUT[2], IN[2];  // OUT: the terminal's master and slave sides
  if (openpty(&OUT[0], &OUT[1], nullptr, nullptr, nullptr) || pipe(IN)) exit(1);
  auto T0 = CLOCK::now();
  pid_t PID = fork();
  if (PID == 0) {
    setsid();
    dup2(IN[0], 0);
    dup2(OUT[1], 1);
    close(IN[1]);
    close(OUT[0]);
    execl(PATH, PATH, (char *)nullptr);
    _exit(127);
  }
  close(OUT[1]);
  close(IN[0]);
  char C;
  ssize_t N = read(OUT[0], &C, 1);
  double US = std::chrono::duration<double, std::micro>(CLOCK::now() - T0).count();
  if (N > 0) kill(PID, SIGTERM);
  waitpid(PID, nullptr, 0);
  close(OUT[0]);
  close(IN[1]);
  return US;
}

static void REPORT(const char *WHAT, std::vector<double> &T) {
  std::sort(T.begin(), T.end());
  printf("  %-26s median %7.0f us, 90th percentile %7.0f us\n", WHAT, T[T.size() / 2],
         T[T.size() * 9 / 10]);
}

int main(int ARGC, char **ARGV) {
  const char *HEXORA = ARGC > 1 ? ARGV[1] : HEXORA_BIN;
  const int RUNS = 200;
  std::vector<double> PROMPT, TRUE_;
  for (int I = 0; I < RUNS; I++) {  // interleaved, so both see the same machine
    PROMPT.push_back(ONE_RUN(HEXORA));
    TRUE_.push_back(ONE_RUN("/bin/true"));
  }
  printf("start-up over %d runs each:\n", RUNS);
  REPORT("exec to the prompt", PROMPT);
  REPORT("exec to the end of true", TRUE_);
  printf("  ratio of the medians: %.2f\n", PROMPT[RUNS / 2] / TRUE_[RUNS / 2]);
}
