// SPDX-License-Identifier: MIT
// The program against a hostile terminal: on a pseudo-terminal whose other side is the test
// terminal, silent but for what each case sends. After the sixth key the case floods the probe
// for some seconds with one answer again and again (cursor reports, window reports, kitty
// answers), never with the device attributes that end its round; or the terminal claims cells
// of many pixels for its kitty images. For each: the time from the sixth key to the screen's
// first drawing (the banner in characters, or the first image), and the program's peak
// resident memory, against a consultation on a terminal that answers as xterm does.
// Usage: probe_floods [FLOOD_SECONDS]   (HEXORA=path runs another build of the program)
#include "fake_terminal.h"
#include "terminal_child.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Case {
  const char *name;
  const char *flood;  // sent again and again after the sixth key; nullptr: none
  FakeTerminal::Options terminal;
};

FakeTerminal::Options silent() {
  FakeTerminal::Options o;
  o.answers = false;
  return o;
}

FakeTerminal::Options kitty_cells(const char *report) {
  FakeTerminal::Options o;
  o.kitty = true;
  o.cell_report = report;
  return o;
}

struct Result {
  double screen_ms = -1;
  double peak_mb = -1;
};

Result one_run(const char *program, const Case &c, double flood_s) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  char *argv[] = {const_cast<char *>(program), nullptr};
  int master;
  pid_t pid = start_on_terminal(program, argv, nullptr, master);
  if (pid < 0) {
    perror("probe_floods: no terminal for the program");
    exit(1);
  }
  FakeTerminal t(c.terminal);
  std::string sent, chunk;
  for (int i = 0; c.flood && i < 256; i++) chunk += c.flood;
  Clock::time_point sixth{};
  bool flooding = false;
  Result r;
  auto drawn = [&] {
    std::string corner = t.text(22, 0, 2);
    return corner == "╔═" || corner == "+=" || t.kitty_images() > 0;
  };
  // Reads what the program sends, answering as the terminal does and flooding while the flood
  // lasts, until DONE or LIMIT.
  auto pump = [&](Clock::duration limit, auto done) {
    auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
      if (flooding && Clock::now() - sixth < std::chrono::duration<double>(flood_s) &&
          write(master, chunk.data(), chunk.size()) < 0)
        return;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, flooding ? 0 : 10) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      if (sent.size() < 65536) sent.append(buf, size_t(n));  // for the prompt
      t.feed(std::string(buf, size_t(n)));
      std::string answers = t.take_replies();
      if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) return;
    }
  };
  pump(10s, [&] { return sent.find("Please press") != std::string::npos; });
  for (int i = 0; i < 6; i++) {
    pump(150ms, [] { return false; });
    if (write(master, "x", 1) != 1) break;
    sixth = Clock::now();
  }
  flooding = c.flood != nullptr;
  pump(60s, drawn);
  if (drawn())
    r.screen_ms = std::chrono::duration<double, std::milli>(Clock::now() - sixth).count();
  pump(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(flood_s)),
       [&] { return Clock::now() - sixth > std::chrono::duration<double>(flood_s); });
  flooding = false;
  pump(1s, [] { return false; });
  kill(pid, SIGTERM);
  int status;
  rusage use{};
  for (auto end = Clock::now() + 10s; Clock::now() < end;) {
    if (wait4(pid, &status, WNOHANG, &use) == pid) {
      r.peak_mb = double(use.ru_maxrss) / 1024;
      break;
    }
    pump(20ms, [] { return false; });
  }
  if (r.peak_mb < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  double flood_s = argc > 1 ? atof(argv[1]) : 5;
  const char *program = getenv("HEXORA") ? getenv("HEXORA") : HEXORA_BIN;
  const Case cases[] = {
      {"an xterm that answers", nullptr, {}},
      {"cursor reports", "\x1B[1;1R", silent()},
      {"window reports", "\x1B[6;20;10t", silent()},
      {"kitty answers", "\x1B_Gi=31;OK\x1B\\", silent()},
      {"kitty, cells of 10x20", nullptr, kitty_cells("\x1B[6;20;10t")},
      {"kitty, cells of 128x256", nullptr, kitty_cells("\x1B[6;256;128t")},
      {"kitty, cells of 512x512", nullptr, kitty_cells("\x1B[6;512;512t")},
  };
  printf("The program against hostile terminals (floods of %.0f s after the sixth key)\n", flood_s);
  int bad = 0;
  for (const Case &c : cases) {
    if (getenv("SKIP_512") && std::string(c.name).find("512") != std::string::npos) continue;
    Result r = one_run(program, c, c.flood ? flood_s : 0);
    if (r.screen_ms < 0 || r.peak_mb < 0) bad = 1;
    printf("  %-26s sixth key to the screen %6.0f ms, peak memory %7.1f MB\n", c.name,
           r.screen_ms, r.peak_mb);
  }
  return bad;
}
