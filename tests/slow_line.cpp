// SPDX-License-Identifier: MIT
// A slow line between a terminal and a program, for the tests and benchmarks: it runs COMMAND
// on a pseudo-terminal of its own and passes bytes both ways, the terminal's to the program
// late (as a distant link delays them), the program's to the terminal at a limited rate (as a
// serial line sends them).
//
//   slow_line [-d MS] [-j MS] [-r BYTES_PER_S] [-c N] [-s] -- COMMAND [ARG...]
//
//   -d MS  what the terminal sends reaches the program MS later: the round trip
//   -j MS  and up to MS more or less, at random; the order of the bytes is kept
//   -r N   the program's output reaches the terminal at N bytes a second (9600 baud: 960)
//   -c N   of the terminal's answers (CSI sequences that end in R or c), the first N bytes
//          pass and the rest are lost, the last one cut short, as in vim's terminal
//   -s     the terminal's bytes reach the program one at a time
//   -p N:MS   once, a stall: the terminal's bytes after its Nth answer (a CSI sequence that
//          ends in R or c) reach the program MS later still
//
// Its own terminal is put in raw mode for the run and its size passed on. The exit status is
// the program's (128 + the signal's number when a signal ended it).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Options {
  int delay_ms = 0, jitter_ms = 0;
  long rate = 0;     // bytes a second; 0: no limit
  long cut = -1;     // bytes of answers that pass; -1: all
  bool split = false;
  long stall_after = -1;  // answers of the terminal before the stall; -1: none
  int stall_ms = 0;
};

// Bytes of the terminal on their way to the program.
struct Late {
  Clock::time_point due;
  std::string bytes;
};

volatile sig_atomic_t resized = 0;
void on_winch(int) { resized = 1; }

void copy_size(int from, int to) {
  winsize w{};
  if (ioctl(from, TIOCGWINSZ, &w) == 0) ioctl(to, TIOCSWINSZ, &w);
}

bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Cuts the terminal's answers after the first LIMIT bytes; everything else passes whole.
class AnswerCut {
public:
  explicit AnswerCut(long limit) : left_(limit) {}
  std::string pass(const std::string &in) {
    if (left_ < 0) return in;
    std::string out;
    for (char c : in) {
      if (seq_.empty() && c != '\x1B') {
        out += c;
        continue;
      }
      seq_ += c;
      if (seq_.size() == 2 && c != '[') {
        out += seq_;
        seq_.clear();
      } else if (seq_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        if (c == 'R' || c == 'c') {
          long n = std::min<long>(left_, long(seq_.size()));
          out += seq_.substr(0, size_t(n));
          left_ -= n;
        } else {
          out += seq_;
        }
        seq_.clear();
      }
    }
    return out;
  }

private:
  long left_;
  std::string seq_;
};

// Counts the terminal's answers (CSI sequences that end in R or c) as its bytes pass.
class AnswerCount {
public:
  // How many bytes of IN pass up to the end of the answer numbered LIMIT (all of IN if it does
  // not end there); those are counted.
  size_t count_until(const std::string &in, long limit) {
    for (size_t i = 0; i < in.size(); i++) {
      char c = in[i];
      if (seq_.empty() && c != '\x1B') continue;
      seq_ += c;
      if (seq_.size() == 2 && c != '[') {
        seq_.clear();
      } else if (seq_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        if (c == 'R' || c == 'c') count_++;
        seq_.clear();
        if (count_ >= limit) return i + 1;
      }
    }
    return in.size();
  }
  long counted() const { return count_; }

private:
  long count_ = 0;
  std::string seq_;
};

int usage() {
  fprintf(stderr, "usage: slow_line [-d MS] [-j MS] [-r BYTES_PER_S] [-c N] [-s] [-p N:MS] -- "
                  "COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  int opt;
  while ((opt = getopt(argc, argv, "+d:j:r:c:sp:")) != -1) {
    switch (opt) {
    case 'p':
      if (sscanf(optarg, "%ld:%d", &o.stall_after, &o.stall_ms) != 2) return usage();
      break;
    case 'd': o.delay_ms = atoi(optarg); break;
    case 'j': o.jitter_ms = atoi(optarg); break;
    case 'r': o.rate = atol(optarg); break;
    case 'c': o.cut = atol(optarg); break;
    case 's': o.split = true; break;
    default: return usage();
    }
  }
  if (optind >= argc) return usage();

  winsize size{};
  bool sized = ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;
  termios found{};
  bool raw = tcgetattr(STDIN_FILENO, &found) == 0;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, raw ? &found : nullptr, sized ? &size : nullptr);
  if (child < 0) {
    perror("slow_line: forkpty");
    return 1;
  }
  if (child == 0) {
    execvp(argv[optind], argv + optind);
    perror("slow_line: exec");
    _exit(127);
  }
  if (raw) {
    termios r = found;
    cfmakeraw(&r);
    tcsetattr(STDIN_FILENO, TCSANOW, &r);
  }
  signal(SIGWINCH, on_winch);
  signal(SIGPIPE, SIG_IGN);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> jitter(-o.jitter_ms, o.jitter_ms);
  AnswerCut cut(o.cut);
  std::deque<Late> late;
  Clock::time_point last_due{}, sent_until = Clock::now();
  bool input_open = true;
  AnswerCount answers;
  char buf[4096];
  for (;;) {
    if (resized) {
      resized = 0;
      copy_size(STDIN_FILENO, master);
    }
    Clock::time_point now = Clock::now();
    while (!late.empty() && late.front().due <= now) {
      write_all(master, late.front().bytes.data(), late.front().bytes.size());
      late.pop_front();
    }
    // The program's output: no more than the rate allows up to now.
    size_t room = sizeof buf;
    if (o.rate > 0) {
      auto ahead = std::chrono::duration_cast<std::chrono::microseconds>(sent_until - now);
      if (ahead.count() > 0) room = 0;
      else room = size_t(std::clamp<long>(o.rate / 100, 1, long(sizeof buf)));
    }
    int timeout = 100;
    auto sooner = [&](Clock::time_point t) {
      auto ms = std::chrono::ceil<milliseconds>(t - now).count();
      timeout = int(std::clamp<long>(ms, 0, timeout));
    };
    if (!late.empty()) sooner(late.front().due);
    if (room == 0) sooner(sent_until);
    pollfd p[2] = {{master, short(room ? POLLIN : 0), 0},
                   {STDIN_FILENO, short(input_open ? POLLIN : 0), 0}};
    if (poll(p, 2, timeout) < 0 && errno != EINTR) break;
    if (room > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(master, buf, room);
      if (n <= 0 && errno != EINTR && errno != EAGAIN) break;  // the program has ended
      if (n > 0) {
        write_all(STDOUT_FILENO, buf, size_t(n));
        if (o.rate > 0)
          sent_until = std::max(sent_until, now) +
                       std::chrono::microseconds(n * 1000000L / o.rate);
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        input_open = false;
        continue;
      }
      std::string in = cut.pass(std::string(buf, size_t(n)));
      Clock::time_point due = now + milliseconds(std::max(0, o.delay_ms + jitter(random)));
      due = std::max(due, last_due);
      last_due = due;
      // The stall: what comes up to the end of that answer goes as it would, the rest after it.
      if (o.stall_after >= 0) {
        size_t before = answers.count_until(in, o.stall_after);
        if (before < in.size() || answers.counted() >= o.stall_after) {
          if (before > 0) late.push_back({due, in.substr(0, before)});
          in.erase(0, before);
          o.stall_after = -1;
          due += milliseconds(o.stall_ms);
          last_due = due;
        }
      }
      if (o.split) {
        for (char c : in) late.push_back({due, std::string(1, c)});
        due += milliseconds(int(in.size()));
        last_due = due;
        for (size_t i = 0; i < in.size(); i++)
          late[late.size() - in.size() + i].due += milliseconds(int(i));
      }
      else if (!in.empty())
        late.push_back({due, in});
    }
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &found);
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
