// SPDX-License-Identifier: MIT
// The terminal probe across slow lines: the program behind the slow line of the tests, on a
// pseudo-terminal whose other side is the test terminal (a UTF-8 one that answers as xterm
// does). For a near terminal, 150 ms and 750 ms away one way (the slow line holds the whole
// round trip on the terminal's way back), a round trip of 3.5 s, and a line of 9600 baud: the
// rounds of questions (each ended by a device attributes request) and how many of them went out
// after the sixth key, the probe's bytes (from the end of the prompt to the last request), the
// time from the sixth key to the screen's first byte (also in round trips: the key's own way
// and the screen's are one) and to the whole screen (the banner's bottom-right corner drawn,
// and the title's first step, which follows the interpretation); then, in runs of their own,
// the time from a Ctrl-C typed once the probe's first questions are at the terminal (the probe
// begins at the prompt) to the terminal put back (the status request that the exit waits for
// sent and the terminal's modes left) and to the program's end. Medians of a few
// runs; on a slow line the whole screen's time follows the length of the record cast.
// Usage: probe_latency [RUNS]   (HEXORA=path, SLOW_LINE=path run other builds)
#include "fake_terminal.h"
#include "terminal_child.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Setting {
  const char *name;
  std::vector<std::string> line;
  double round_trip_ms;  // 0: near
};

struct Result {
  int rounds = 0, questions = 0;
  int rounds_after = 0;  // asked after the sixth key, before the screen
  size_t bytes = 0, screen_bytes = 0;
  double probe_ms = -1, screen_ms = -1;
  double restored_ms = -1, ended_ms = -1;  // after a Ctrl-C in the probe
  bool font = false;    // the screen in the font's characters, not ASCII stand-ins
  bool closed = false;  // the screen closed by itself, without the closing key
};

const char *program() { return getenv("HEXORA") ? getenv("HEXORA") : HEXORA_BIN; }
const char *line_program() { return getenv("SLOW_LINE") ? getenv("SLOW_LINE") : SLOW_LINE_BIN; }

// Where the screen begins: the first clearing after the prompt (the probe writes on the line
// below the prompt, and clears nothing).
size_t screen_start(const std::string &sent) {
  size_t at = sent.find("Please press");
  return at == std::string::npos ? at : sent.find("\x1B[2J", at);
}

// Reads what the program sends for up to LIMIT, answering as the terminal does, until DONE.
template <class Done>
bool pump(int master, FakeTerminal &t, std::string &sent, Clock::duration limit, Done done) {
  auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    sent.append(buf, size_t(n));
    t.feed(std::string(buf, size_t(n)));
    std::string answers = t.take_replies();
    if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) return false;
  }
  return true;
}

// A run to the whole screen, or with INTERRUPT one ended by Ctrl-C during the probe.
Result one_run(const Setting &s, bool interrupt) {
  std::vector<std::string> args = {line_program()};
  args.insert(args.end(), s.line.begin(), s.line.end());
  args.insert(args.end(), {"--", program()});
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  int master;
  pid_t pid = start_on_terminal(argv[0], argv.data(), nullptr, master);
  if (pid < 0) {
    perror("probe_latency: no terminal for the program");
    exit(1);
  }
  FakeTerminal::Options o;
  o.private_reports = true;
  FakeTerminal t(o);
  std::string sent;
  Result r;
  auto has = [&](const char *what) { return sent.find(what) != std::string::npos; };
  if (pump(master, t, sent, 10s, [&] { return has("Please press"); })) {
    if (interrupt) {
      // The probe begins at the prompt: Ctrl-C once its first questions are at the terminal.
      pump(master, t, sent, 30s, [&] { return t.attribute_questions() >= 1; });
      Clock::time_point typed = Clock::now();
      auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - typed).count(); };
      if (write(master, "\x03", 1) != 1) return r;
      pump(master, t, sent, 30s, [&] {
        // Put back: the probe's line erased once more after the status request it waited for.
        size_t asked = sent.find("\x1B[5n");
        if (r.restored_ms < 0 && asked != std::string::npos &&
            sent.find("\r\x1B[K", asked) != std::string::npos)
          r.restored_ms = ms();
        int status;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        r.ended_ms = ms();
        return true;
      });
      if (r.ended_ms < 0) {  // the line closed with the program's end
        waitpid(pid, nullptr, 0);
        r.ended_ms = ms();
        if (r.restored_ms < 0) r.restored_ms = r.ended_ms;
      }
      close(master);
      return r;
    }
    Clock::time_point sixth{};
    size_t before_sixth = 0;
    for (int i = 0; i < 6; i++) {
      pump(master, t, sent, 150ms, [] { return false; });
      before_sixth = sent.size();
      if (write(master, "x", 1) != 1) break;
      sixth = Clock::now();
    }
    auto since = [&] {
      return std::chrono::duration<double, std::milli>(Clock::now() - sixth).count();
    };
    bool whole = pump(master, t, sent, 30s, [&] {
      if (r.probe_ms < 0 && screen_start(sent) != std::string::npos) r.probe_ms = since();
      return t.cell(24, 79) != " " && (t.cell(20, 64) == "■" || t.cell(20, 64) == "*");
    });
    if (whole) {
      r.screen_ms = since();
      r.screen_bytes = sent.size() - screen_start(sent);
      r.font = t.cell(24, 79) == "╝";
      // The screen stays until the closing key: an answer taken for a key would close it.
      pump(master, t, sent, 5s, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; });
      r.closed = !t.on_alternate_screen();
    }
    size_t from = sent.find("Please press"), to = sent.rfind("\x1B[c", screen_start(sent));
    if (from != std::string::npos && to != std::string::npos && to > from)
      r.bytes = to + 3 - sent.find('\n', from) - 1;
    size_t start = screen_start(sent);
    for (size_t at = sent.find("\x1B[c", before_sixth); at < start; at = sent.find("\x1B[c", at + 1))
      r.rounds_after++;
    r.rounds = t.attribute_questions();
    r.questions = t.cursor_questions();
  }
  kill(pid, SIGTERM);
  pump(master, t, sent, 3s, [] { return false; });
  waitpid(pid, nullptr, 0);
  close(master);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 3;
  const Setting settings[] = {
      {"near", {}, 0},
      {"150 ms away", {"-d", "300"}, 300},
      {"750 ms away", {"-d", "1500"}, 1500},
      {"RTT 3.5 s", {"-d", "3500"}, 3500},
      {"9600 baud", {"-r", "960"}, 0},
  };
  printf("The terminal probe across slow lines (medians of %d runs)\n", runs);
  int bad = 0;
  for (const Setting &s : settings) {
    std::vector<double> probe, screen, restored, ended;
    Result last;
    for (int i = 0; i < runs; i++) {
      last = one_run(s, false);
      if (last.screen_ms < 0) bad = 1;
      probe.push_back(last.probe_ms);
      screen.push_back(last.screen_ms);
      Result end = one_run(s, true);
      if (end.ended_ms < 0) bad = 1;
      restored.push_back(end.restored_ms);
      ended.push_back(end.ended_ms);
    }
    std::string trips;
    if (s.round_trip_ms > 0)
      trips = " (" + std::to_string(median(probe) / s.round_trip_ms).substr(0, 4) + " round trips)";
    printf("  %-12s probe: %d rounds (%d after the sixth key), %d cursor questions, %zu bytes; "
           "sixth key to the screen's first byte %.0f ms%s, to the whole screen %.0f ms (the last "
           "screen %zu bytes, %s%s); Ctrl-C in the probe to the terminal put back %.0f ms, to the "
           "end %.0f ms\n",
           s.name, last.rounds, last.rounds_after, last.questions, last.bytes, median(probe),
           trips.c_str(),
           median(screen), last.screen_bytes, last.font ? "the font" : "ASCII",
           last.closed ? ", closed by itself" : "", median(restored), median(ended));
  }
  return bad;
}
