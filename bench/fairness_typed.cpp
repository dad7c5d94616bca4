// SPDX-License-Identifier: MIT
// Is the casting fair as a person meets it? Whole consultations of the built program, each on a
// pseudo-terminal of its own that is its controlling terminal and keyboard, with six keys typed
// at a person's pace (40 to 200 ms apart at random; letters, arrow keys and Cyrillic letters,
// so the reader thread and the key decoder are in the path). TERM=dumb gives no screen, so the
// program prints the hexagram's number; the six lines are read back from it through NMB. Several
// consultations run side by side.
// Usage: fairness_typed [SECONDS] [SESSIONS]   (defaults: 60, 4)
#include "HEXORA.h"
#include "terminal_child.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What one key press of each kind sends.
const char *const keys[] = {"x", "q", " ", "\x1b[A", "\x1b[D", "\xd0\xb6", "\xd1\x8f"};

struct Tally {
  std::mutex lock;
  int casts = 0;
  int yin[6] = {};
  int failures = 0;
  std::string failure;
};

// Reads the terminal into SEEN until it holds TEXT, for at most MS; false when it did not come.
bool read_until(int fd, std::string &seen, const std::string &text, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (seen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) continue;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;  // the terminal's other side has closed
    seen.append(buf, size_t(n));
  }
  return true;
}

// One consultation typed on a new terminal: the hexagram's number, or 0 with WHY set.
int one_cast(const char *hexora, std::mt19937_64 &rng, std::string &why) {
  std::uniform_int_distribution<int> gap_ms(40, 200);
  std::uniform_int_distribution<size_t> key(0, sizeof keys / sizeof *keys - 1);
  static char term[] = "TERM=dumb", lc[] = "LC_ALL=C.UTF-8";
  char *envp[] = {term, lc, nullptr};
  char *argv[] = {const_cast<char *>(hexora), nullptr};

  int master;
  pid_t pid = start_on_terminal(hexora, argv, envp, master);
  if (pid < 0) {
    why = "no terminal for the child";
    return 0;
  }

  int number = 0;
  std::string seen;
  if (!read_until(master, seen, "any key...", 5000)) {
    why = "no prompt: " + seen;
  } else {
    for (int i = 0; i < 6; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(rng)));
      const char *k = keys[key(rng)];
      if (write(master, k, strlen(k)) < 0) break;
    }
    const std::string label = "result : ";
    if (read_until(master, seen, label, 5000) &&
        read_until(master, seen.erase(0, seen.find(label)), "\n", 2000))
      number = atoi(seen.c_str() + label.size());
    if (number < 1 || number > 64) {
      why = "no result line: " + seen;
      number = 0;
    }
  }
  if (number == 0) kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(master);
  if (number && !(WIFEXITED(status) && WEXITSTATUS(status) == 2)) {
    why = "the fallback did not end with status 2";
    number = 0;
  }
  return number;
}

void session(const char *hexora, Clock::time_point end, uint64_t seed, Tally &tally) {
  std::mt19937_64 rng(seed);
  uint16_t code_of[65] = {};
  for (uint16_t c = 0; c < 64; c++) code_of[NMB[c]] = c;
  while (Clock::now() < end) {
    std::string why;
    int number = one_cast(hexora, rng, why);
    std::lock_guard hold(tally.lock);
    if (!number) {
      tally.failures++;
      tally.failure = why;
      continue;
    }
    tally.casts++;
    for (int i = 0; i < 6; i++) tally.yin[i] += code_of[number] >> (5 - i) & 1;
  }
}

void print_share(const char *what, int yin, int lines) {
  double p = double(yin) / lines, half = 2.5758 * std::sqrt(p * (1 - p) / lines);
  printf("  %s: yin share %.3f, 99%% interval %.3f to %.3f (%d lines)\n", what, p, p - half,
         p + half, lines);
}

}  // namespace

int main(int argc, char **argv) {
  int seconds = argc > 1 ? atoi(argv[1]) : 60;
  int sessions = argc > 2 ? atoi(argv[2]) : 4;
  if (seconds < 1 || sessions < 1) {
    fprintf(stderr, "usage: fairness_typed [SECONDS] [SESSIONS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Tally tally;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> running;
  for (int s = 0; s < sessions; s++)
    running.emplace_back(session, HEXORA_BIN, end, 20261222u + uint64_t(s), std::ref(tally));
  for (std::thread &t : running) t.join();

  printf("casts typed on a terminal: %d consultations in %d s, %d at a time, keys 40 to 200 ms "
         "apart at random\n", tally.casts, seconds, sessions);
  if (tally.failures)
    printf("  %d consultations failed, the last: %s\n", tally.failures, tally.failure.c_str());
  if (tally.casts == 0) return 1;
  int all = 0;
  for (int i = 0; i < 6; i++) {
    all += tally.yin[i];
    std::string what = "line " + std::to_string(i + 1);
    print_share(what.c_str(), tally.yin[i], tally.casts);
  }
  print_share("all six places", all, 6 * tally.casts);
  return tally.failures ? 1 : 0;
}
