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
// begins at the prompt) to the terminal put back (the probe's line erased on the way out, or where
// nothing is left to erase, the program's end) and to the program's end, and the same for a Ctrl-C typed
// in the casting once the probe is over (its rounds answered, and none asked for a round trip
// and half a second more), as most are; with each, how many runs asked the terminal's status on
// the way out. Medians of a few runs; on a slow line the whole screen's time follows the length
// of the record cast.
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
  double restored_ms = -1, ended_ms = -1;  // after a Ctrl-C
  bool asked_status = false;                // the exit asked the terminal's status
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

// When each byte the program sent came: the end of each read, by its time.
struct Arrivals {
  std::vector<std::pair<size_t, Clock::time_point>> reads;
  Clock::time_point of(size_t at) const {
    for (const auto &[end, when] : reads)
      if (end > at) return when;
    return reads.empty() ? Clock::now() : reads.back().second;
  }
};

// Reads what the program sends for up to LIMIT, answering as the terminal does, until DONE.
template <class Done>
bool pump(int master, FakeTerminal &t, std::string &sent, Clock::duration limit, Done done,
          Arrivals *arrivals = nullptr) {
  auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    sent.append(buf, size_t(n));
    if (arrivals) arrivals->reads.push_back({sent.size(), Clock::now()});
    t.feed(std::string(buf, size_t(n)));
    std::string answers = t.take_replies();
    if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) return false;
  }
  return true;
}

// Where a run is ended by Ctrl-C: none (to the whole screen), in the probe, after it.
enum class Interrupt { none, in_probe, after_probe };

constexpr const char *ask_status_bytes = "\x1B[5n";

// A run to the whole screen, or one ended by Ctrl-C as INTERRUPT says.
Result one_run(const Setting &s, Interrupt interrupt) {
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
    if (interrupt != Interrupt::none) {
      // The probe begins at the prompt: Ctrl-C once its first questions are at the terminal,
      // or once it is over.
      pump(master, t, sent, 30s, [&] { return t.attribute_questions() >= 1; });
      if (interrupt == Interrupt::after_probe) {
        auto quiet = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(s.round_trip_ms + 500));
        for (int rounds = 0; rounds != t.attribute_questions();) {
          rounds = t.attribute_questions();
          pump(master, t, sent, quiet, [] { return false; });
        }
      }
      Arrivals arrivals;
      size_t from = sent.size();
      Clock::time_point typed = Clock::now();
      auto ms = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - typed).count();
      };
      if (write(master, "\x03", 1) != 1) return r;
      bool ended = pump(master, t, sent, 30s, [&] {
        int status;
        return waitpid(pid, &status, WNOHANG) == pid;
      }, &arrivals);
      if (!ended) waitpid(pid, nullptr, 0);  // the line closed with the program's end
      r.ended_ms = ms(Clock::now());
      // Put back: the probe's line erased on the way out, the last bytes before the end that
      // no question follows; where there is none, nothing was left to put back but the modes.
      const std::string erased = "\r\x1B[K";
      size_t last = sent.rfind(erased);
      r.restored_ms = last != std::string::npos && last >= from &&
                              sent.find("\x1B[c", last) == std::string::npos
                          ? ms(arrivals.of(last + erased.size() - 1))
                          : r.ended_ms;
      r.asked_status = sent.find(std::string(ask_status_bytes), from) != std::string::npos;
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
    std::vector<double> probe, screen;
    std::vector<double> restored[2], ended[2];
    int asked[2] = {0, 0};
    Result last;
    for (int i = 0; i < runs; i++) {
      last = one_run(s, Interrupt::none);
      if (last.screen_ms < 0) bad = 1;
      probe.push_back(last.probe_ms);
      screen.push_back(last.screen_ms);
      for (int k = 0; k < 2; k++) {
        Result end = one_run(s, k == 0 ? Interrupt::in_probe : Interrupt::after_probe);
        if (end.ended_ms < 0) bad = 1;
        restored[k].push_back(end.restored_ms);
        ended[k].push_back(end.ended_ms);
        asked[k] += end.asked_status;
      }
    }
    std::string trips;
    if (s.round_trip_ms > 0)
      trips = " (" + std::to_string(median(probe) / s.round_trip_ms).substr(0, 4) + " round trips)";
    printf("  %-12s probe: %d rounds (%d after the sixth key), %d cursor questions, %zu bytes; "
           "sixth key to the screen's first byte %.0f ms%s, to the whole screen %.0f ms (the last "
           "screen %zu bytes, %s%s); Ctrl-C in the probe to the terminal put back %.0f ms, to the "
           "end %.0f ms (status asked in %d of %d); Ctrl-C after the probe to the terminal put "
           "back %.0f ms, to the end %.0f ms (status asked in %d of %d)\n",
           s.name, last.rounds, last.rounds_after, last.questions, last.bytes, median(probe),
           trips.c_str(),
           median(screen), last.screen_bytes, last.font ? "the font" : "ASCII",
           last.closed ? ", closed by itself" : "", median(restored[0]), median(ended[0]), asked[0],
           runs, median(restored[1]), median(ended[1]), asked[1], runs);
  }
  return bad;
}
