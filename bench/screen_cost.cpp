// SPDX-License-Identifier: MIT
// What the screen costs. The terminal back end runs in a pseudo-terminal of 80x25: the bytes it
// writes for one step of the title marquee against a full redraw of the screen, the time from a
// store into video memory to its bytes on the terminal, and the processor time per second of
// wall time on the closing screen. The window back end's processor time on that screen is
// measured under a virtual X server (Xvfb, keys sent by xdotool) when both are installed, and
// the time from a store to its pixels in the window, read back from the X server.
// Usage: screen_cost [STORES]   (stores timed, 300 unless told)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if HEXORA_WINDOW_LATENCY
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

constexpr int seconds_idle = 10;

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The work folder and the children still running: both gone at exit, however it comes.
std::string work;
std::vector<pid_t> children;

void forget(pid_t p) {
  children.erase(std::remove(children.begin(), children.end(), p), children.end());
}

// The exit status of P once it has ended, or -1 if it is still running after ms.
int wait_exit(pid_t p, int ms) {
  for (int64_t end = now_ns() + int64_t(ms) * 1000000;; sleep_ms(10)) {
    int s;
    if (waitpid(p, &s, WNOHANG) == p) {
      forget(p);
      return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    if (now_ns() > end) return -1;
  }
}

// Asked to end first (an X server removes its lock and socket), then killed.
void end(pid_t p) {
  kill(p, SIGTERM);
  if (wait_exit(p, 1000) >= 0) return;
  kill(p, SIGKILL);
  waitpid(p, nullptr, 0);
  forget(p);
}

void clean_up() {
  while (!children.empty()) end(children.back());
  std::error_code e;
  if (!work.empty()) std::filesystem::remove_all(work, e);
}

[[noreturn]] void fail(const std::string &why) {
  fprintf(stderr, "screen_cost: %s\n", why.c_str());
  exit(1);
}

// In a child: runs argv from the work folder, and dies with this process.
[[noreturn]] void exec(const std::vector<std::string> &argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (chdir(work.c_str()) != 0) _exit(127);
  std::vector<char *> a;
  for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
  a.push_back(nullptr);
  execvp(a[0], a.data());
  _exit(127);
}

// In a child: standard input and output on /dev/null, standard error into err (or /dev/null).
void quiet_stdio(const char *err = "/dev/null") {
  int nul = open("/dev/null", O_RDWR);
  int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(nul, 0);
  dup2(nul, 1);
  dup2(e < 0 ? nul : e, 2);
}

// argv on a new pseudo-terminal of 80x25 that is its controlling terminal and its standard
// input, output and error; fd is the master side, non-blocking. to_close: descriptors the child
// must not hold.
struct PtyChild {
  pid_t pid;
  int fd;
};

// graphics: HEXORA_GRAPHICS for the child, with cells of 10x20 pixels in the kernel's size.
PtyChild start_on_pty(const std::vector<std::string> &argv, const std::vector<int> &to_close = {},
                      const char *graphics = nullptr) {
  winsize w{};
  w.ws_row = 25;
  w.ws_col = 80;
  if (graphics) {
    w.ws_xpixel = 800;
    w.ws_ypixel = 500;
  }
  int master;
  pid_t p = forkpty(&master, nullptr, nullptr, &w);
  if (p < 0) fail("forkpty failed");
  if (p == 0) {
    for (int fd : to_close) close(fd);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (graphics) setenv("HEXORA_GRAPHICS", graphics, 1);
    exec(argv);
  }
  children.push_back(p);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  return {p, master};
}

// One read from the terminal, and when it came.
struct Chunk {
  int64_t at;
  std::string bytes;
};

// Answers the cursor questions in bytes as a UTF-8 terminal that draws every character in one
// column answers them: the back end asks each after one character in the top-left cell.
void answer(int fd, const std::string &bytes) {
  for (size_t at = bytes.find("\x1B[6n"); at != std::string::npos; at = bytes.find("\x1B[6n", at + 1))
    if (write(fd, "\x1B[1;2R", 6) != 6) return;
}

// What fd gives until it has been quiet for quiet_ms, for at most max_ms, or until it ends; the
// cursor questions answered.
std::vector<Chunk> collect(int fd, int quiet_ms, int max_ms) {
  std::vector<Chunk> out;
  int64_t last = now_ns(), end = last + int64_t(max_ms) * 1000000;
  for (;;) {
    int64_t left = std::min(last + int64_t(quiet_ms) * 1000000, end) - now_ns();
    if (left <= 0) return out;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, int(left / 1000000) + 1);
    if (r < 0 && errno != EINTR) return out;
    if (r <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return out;  // the other side has closed (EIO on a pseudo-terminal)
    last = now_ns();
    out.push_back({last, std::string(buf, size_t(n))});
    answer(fd, out.back().bytes);
  }
}

std::string joined(const std::vector<Chunk> &chunks) {
  std::string s;
  for (const Chunk &c : chunks) s += c.bytes;
  return s;
}

// Reads fd until text has come, for at most ms; what came.
std::string wait_for(int fd, const std::string &text, int ms) {
  std::string seen;
  for (int64_t end = now_ns() + int64_t(ms) * 1000000; seen.find(text) == std::string::npos;) {
    int left = int((end - now_ns()) / 1000000);
    if (left <= 0) break;
    std::string more = joined(collect(fd, left, left));
    if (more.empty()) break;
    seen += more;
  }
  return seen;
}

// What fd gives from its next read, which must come within first_ms, until it has been quiet
// for quiet_ms.
std::string next_burst(int fd, int first_ms, int quiet_ms) {
  pollfd p{fd, POLLIN, 0};
  int r;
  while ((r = poll(&p, 1, first_ms)) < 0 && errno == EINTR) {
  }
  if (r <= 0) return "";
  return joined(collect(fd, quiet_ms, 10000));
}

// The bytes of each burst: reads less than 50 ms apart belong to one burst. A marquee step
// comes 125 ms after the last one, while one frame is one write.
std::vector<double> bursts(const std::vector<Chunk> &chunks) {
  std::vector<double> b;
  int64_t last = 0;
  for (const Chunk &c : chunks) {
    if (b.empty() || c.at - last >= 50000000) b.push_back(0);
    b.back() += double(c.bytes.size());
    last = c.at;
  }
  return b;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// A field of a /proc status file, in kB or as a count ("VmHWM", "Threads"); -1 when it is not
// there.
long status_field(const std::string &status, const std::string &name) {
  std::ifstream f(status);
  for (std::string line; std::getline(f, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0) return atol(line.c_str() + name.size() + 1);
  return -1;
}

long status_field(pid_t p, const std::string &name) {
  return status_field("/proc/" + std::to_string(p) + "/status", name);
}

// The sum over the threads of P of what READ gives for each thread's folder in /proc.
template <class Reader> int64_t over_threads(pid_t p, Reader read) {
  int64_t sum = 0;
  std::error_code e;
  std::string tasks = "/proc/" + std::to_string(p) + "/task";
  for (const auto &t : std::filesystem::directory_iterator(tasks, e)) sum += read(t.path());
  return sum;
}

// Processor nanoseconds that all threads of P have used so far.
int64_t cpu_ns(pid_t p) {
  return over_threads(p, [](const std::filesystem::path &t) {
    std::ifstream f(t / "schedstat");
    long long ns;
    return f >> ns ? int64_t(ns) : 0;
  });
}

// How often the threads of P have been switched in so far: each wake-up of a sleeping thread
// counts, and so does each time one was preempted and ran again.
long wakeups(pid_t p) {
  return long(over_threads(p, [](const std::filesystem::path &t) {
    return status_field(t / "status", "voluntary_ctxt_switches") +
           status_field(t / "status", "nonvoluntary_ctxt_switches");
  }));
}

// Memory and threads of a process, read while it runs.
struct Usage {
  long peak_kb, now_kb, threads;
};

Usage usage_of(pid_t p) {
  return {status_field(p, "VmHWM"), status_field(p, "VmRSS"), status_field(p, "Threads")};
}

void print_usage(const char *who, const Usage &u) {
  printf("  %s: peak resident memory %.1f MB (%.1f MB now), %ld threads\n", who,
         double(u.peak_kb) / 1024, double(u.now_kb) / 1024, u.threads);
}

void print_wakeups(const char *who, long wakes, int64_t wall_ns) {
  printf("  %s: %.2f wake-ups a second\n", who, double(wakes) / (double(wall_ns) / 1e9));
}

void print_cpu(const char *who, int64_t ns, int64_t wall_ns) {
  printf("  %s: %.1f microseconds of processor time per second of wall time (%.4f%% of one core)\n",
         who, double(ns) / (double(wall_ns) / 1e9) / 1e3, 100.0 * double(ns) / double(wall_ns));
}

// The data file: the record of hexagram 41 of the shipped book under every number, so the
// screen, and with it every figure, is the same whatever the keys cast.
void write_book(const char *book) {
  std::ifstream in(book, std::ios::binary);
  if (!in) fail(std::string("cannot read the book ") + book);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    lines.push_back(l);
  }
  std::vector<std::string> record;
  for (size_t i = 0; i < lines.size() && lines[i].size() >= 2 && record.empty();) {
    int n = uint8_t(lines[i][0]) - 64, len = uint8_t(lines[i][1]) - 64;
    if (len < 0 || i + 1 + size_t(len) > lines.size()) break;
    if (n == 41) record.assign(lines.begin() + long(i) + 1, lines.begin() + long(i) + 1 + len);
    i += 1 + size_t(len);
  }
  if (record.empty()) fail(std::string("no record of hexagram 41 in ") + book);
  std::ofstream out(work + "/hexora.dat", std::ios::binary);
  for (int n = 1; n <= 64; n++) {
    out << char(64 + n) << char(64 + record.size()) << '\n';
    for (const std::string &l : record) out << l << '\n';
  }
  if (!out.flush()) fail("cannot write the data file");
}

void press_key(int fd) {
  if (write(fd, "x", 1) != 1) fail("cannot type into the terminal");
}

// A consultation in the terminal: the marquee's steps, then the closing screen at rest, then
// full redraws, then the key that ends it.
void terminal(const char *hexora) {
  PtyChild h = start_on_pty({hexora});
  if (wait_for(h.fd, "Please press", 5000).find("Please press") == std::string::npos)
    fail("hexora did not prompt");
  for (int i = 0; i < 6; i++) {
    sleep_ms(150);
    press_key(h.fd);
  }
  // The screen opens at once and the first step goes out with it; 31 steps follow.
  std::vector<double> b = bursts(collect(h.fd, 1000, 15000));
  if (b.size() != 32)
    fail("expected the opened screen and 31 marquee steps, got " + std::to_string(b.size()) +
         " bursts of output");
  std::vector<double> steps(b.begin() + 1, b.end());
  double step = quantile(steps, 0.5);

  int64_t c0 = cpu_ns(h.pid), t0 = now_ns();
  long k0 = wakeups(h.pid);
  size_t idle_bytes = joined(collect(h.fd, seconds_idle * 1000, seconds_idle * 1000)).size();
  int64_t c1 = cpu_ns(h.pid), t1 = now_ns();
  long k1 = wakeups(h.pid);
  Usage u = usage_of(h.pid);

  // A stop and a continue from outside: the back end draws the whole screen again.
  std::vector<double> full;
  for (int i = 0; i < 3; i++) {
    kill(h.pid, SIGSTOP);
    int s;
    if (waitpid(h.pid, &s, WUNTRACED) != h.pid || !WIFSTOPPED(s)) fail("hexora did not stop");
    kill(h.pid, SIGCONT);
    std::string redrawn = next_burst(h.fd, 3000, 300);
    if (redrawn.empty()) fail("no redraw came after SIGCONT");
    full.push_back(double(redrawn.size()));
  }
  double redraw = quantile(full, 0.5);

  press_key(h.fd);
  int status = wait_exit(h.pid, 3000);
  close(h.fd);
  if (status != 0) fail("hexora did not end with status 0 on the closing key");

  printf("terminal back end, TERM=xterm-256color, 80x25, one consultation:\n");
  printf("  the opened screen with the first marquee step: %.0f bytes\n", b[0]);
  printf("  one marquee step: median %.0f bytes over steps 2 to 32 (least %.0f, most %.0f)\n",
         step, quantile(steps, 0), quantile(steps, 1));
  printf("  full redraw after SIGSTOP and SIGCONT: %.0f bytes (median of %zu)\n", redraw,
         full.size());
  printf("  ratio of a marquee step to a full redraw: %.4f (%.2f%%, 1 to %.0f)\n", step / redraw,
         100 * step / redraw, redraw / step);
  printf("  on the closing screen, %.1f s of wall time, %zu bytes written:\n",
         double(t1 - t0) / 1e9, idle_bytes);
  print_cpu("hexora", c1 - c0, t1 - t0);
  print_wakeups("hexora", k1 - k0, t1 - t0);
  print_usage("hexora", u);
}

// The cell the child stores into, row 13, column 40, as the terminal is sent it.
const std::string stored_cell = "\x1B[13;40H";

// The first read from from on that came after the store at stored and sends the character of
// code into that cell, within half a second of it; shown.size() when there is none (the store
// was overwritten before a frame showed it).
// As an image: the cell's image, which each store changes, sixel or kitty.
size_t showing(const std::vector<Chunk> &shown, size_t from, int64_t stored, int code,
               const char *graphics) {
  std::string sent = stored_cell + char(code);
  if (graphics) sent = stored_cell + (strcmp(graphics, "sixel") == 0 ? "\x1BP" : "\x1B_G");
  for (size_t k = from; k < shown.size() && shown[k].at < stored + 500000000; k++)
    if (shown[k].at >= stored && shown[k].bytes.find(sent) != std::string::npos)
      return k;
  return shown.size();
}

// From a store into video memory to its bytes on the terminal, the child storing on its own
// clock while the parent records every read.
// graphics: the page as an image in that protocol.
void latency(const char *child, int stores, const char *graphics = nullptr) {
  int stamps[2];
  if (pipe(stamps)) fail("pipe failed");
  PtyChild c = start_on_pty({child, std::to_string(stores), std::to_string(stamps[1])},
                            {stamps[0]}, graphics);
  close(stamps[1]);
  std::vector<Chunk> shown = collect(c.fd, 2000, 60000 + stores * 100);  // to the child's end
  int status = wait_exit(c.pid, 3000);
  close(c.fd);
  if (status != 0) fail("the child ended with status " + std::to_string(status));

  FILE *stamped = fdopen(stamps[0], "r");
  std::vector<double> ms;
  size_t j = 0;
  long long stored;
  int code, lost = 0;
  while (fscanf(stamped, "%lld %d", &stored, &code) == 2) {
    size_t k = showing(shown, j, stored, code, graphics);
    if (k == shown.size()) {
      lost++;
      continue;
    }
    ms.push_back(double(shown[k].at - stored) / 1e6);
    j = k + 1;
  }
  fclose(stamped);
  if (ms.empty()) fail("no store came through");

  if (graphics) printf("  as %s images, 10x20 cells:\n", graphics);
  printf("  from a store into video memory to its bytes on the terminal, %zu frames:\n", ms.size());
  printf("    median %.2f ms, 90th percentile %.2f ms, worst %.2f ms\n", quantile(ms, 0.5),
         quantile(ms, 0.9), quantile(ms, 1));
  if (lost) printf("    %d stores were never shown\n", lost);
}

bool on_path(const char *name) {
  const char *path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (size_t a = 0, b; a <= p.size(); a = b + 1) {
    b = p.find(':', a);
    if (b == std::string::npos) b = p.size();
    if (access((p.substr(a, b - a) + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs argv with DISPLAY set, quietly; its exit status, or -1 when it took more than ms.
int Outcome(const std::vector<std::string> &argv, const std::string &display, int ms) {
  pid_t p = fork();
  if (p == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    quiet_stdio();
    exec(argv);
  }
  children.push_back(p);
  int s = wait_exit(p, ms);
  if (s < 0) end(p);
  return s;
}

// A virtual X server: it picks a free display and writes its number. Gives the display's name.
std::string start_xvfb(pid_t &x) {
  int d[2];
  if (pipe(d)) fail("pipe failed");
  x = fork();
  if (x == 0) {
    close(d[0]);
    quiet_stdio();
    exec({"Xvfb", "-displayfd", std::to_string(d[1]), "-screen", "0", "1024x768x24", "-nolisten",
          "tcp"});
  }
  children.push_back(x);
  close(d[1]);
  std::string number = wait_for(d[0], "\n", 10000);
  close(d[0]);
  if (number.find('\n') == std::string::npos) fail("Xvfb did not start");
  return ":" + number.substr(0, number.find('\n'));
}

// A consultation in the window on a virtual X server; the processor time on its closing screen.
void window(const char *bin) {
  printf("window back end, hexora-window under Xvfb, one consultation:\n");
  if (!*bin) {
    printf("  skipped: hexora-window is not built (no SDL2)\n");
    return;
  }
  for (const char *tool : {"Xvfb", "xdotool"})
    if (!on_path(tool)) {
      printf("  skipped: %s is not installed\n", tool);
      return;
    }

  pid_t x;
  std::string display = start_xvfb(x);

  std::string err = work + "/window.err";
  pid_t w = fork();
  if (w == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    quiet_stdio(err.c_str());
    exec({bin});
  }
  children.push_back(w);
  auto why = [&](const char *what) {
    std::ifstream f(err);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    fail(std::string(what) + (text.empty() ? "" : ": " + text));
  };
  if (Outcome({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Hexora$", "windowfocus",
           "--sync"},
          display, 10000) != 0)
    why("the window did not open");
  if (Outcome({"xdotool", "key", "--delay", "150", "x", "x", "x", "x", "x", "x"}, display, 10000) != 0)
    why("xdotool could not type");
  sleep_ms(6000);  // the 32 steps of the title take 4 s

  int64_t c0 = cpu_ns(w), s0 = cpu_ns(x), t0 = now_ns();
  long k0 = wakeups(w);
  sleep_ms(seconds_idle * 1000);
  int64_t c1 = cpu_ns(w), s1 = cpu_ns(x), t1 = now_ns();
  long k1 = wakeups(w);
  Usage u = usage_of(w);

  // The key that closes the screen: it ends the run only if the six before it were taken.
  Outcome({"xdotool", "key", "x"}, display, 10000);
  if (wait_exit(w, 5000) != 0) why("hexora-window did not end with status 0 on the closing key");
  end(x);

  printf("  on the closing screen, %.1f s of wall time:\n", double(t1 - t0) / 1e9);
  print_cpu("hexora-window", c1 - c0, t1 - t0);
  print_wakeups("hexora-window", k1 - k0, t1 - t0);
  print_cpu("the X server meanwhile", s1 - s0, t1 - t0);
  print_usage("hexora-window", u);
}

#if HEXORA_WINDOW_LATENCY
// The window of that title among the root's children, or 0.
Window find_window(Display *x, const char *title) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) {
    char *name = nullptr;
    if (XFetchName(x, kids[i], &name) && name && strcmp(name, title) == 0) found = kids[i];
    if (name) XFree(name);
  }
  if (kids) XFree(kids);
  return found;
}

// The pixels of the stored cell (row 13, column 40) in the window, as the X server holds them.
std::string cell_pixels(Display *x, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(x, w, &a)) return {};
  // The 4:3 frame in the window, centred, as the window back end draws it.
  int fw = a.width, fh = a.height;
  if (int64_t(fw) * 3 > int64_t(fh) * 4) fw = fh * 4 / 3; else fh = fw * 3 / 4;
  int fx = (a.width - fw) / 2, fy = (a.height - fh) / 2;
  int x0 = fx + 39 * 8 * fw / 640, x1 = fx + 40 * 8 * fw / 640;
  int y0 = fy + 12 * 8 * fh / 200, y1 = fy + 13 * 8 * fh / 200;
  XImage *im = XGetImage(x, w, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (!im) return {};
  std::string bytes(im->data, size_t(im->bytes_per_line) * size_t(im->height));
  XDestroyImage(im);
  return bytes;
}

// From a store into video memory to its pixels in the window, the child storing on its own
// clock (each store shown at the pause after it) while the cell is read back without pause.
void window_latency(const char *child, int stores) {
  printf("window back end under Xvfb:\n");
  if (!*child || !on_path("Xvfb")) {
    printf("  skipped: %s\n", *child ? "Xvfb is not installed" : "hexora-window is not built");
    return;
  }
  pid_t xs;
  std::string display = start_xvfb(xs);
  int stamps[2];
  if (pipe(stamps)) fail("pipe failed");
  pid_t c = fork();
  if (c == 0) {
    close(stamps[0]);
    setenv("DISPLAY", display.c_str(), 1);
    quiet_stdio();
    exec({child, std::to_string(stores), std::to_string(stamps[1]), "1500"});
  }
  children.push_back(c);
  close(stamps[1]);
  Display *x = XOpenDisplay(display.c_str());
  if (!x) fail("cannot open the X display");
  // The window is unmapped at the exit: a read of it then fails, and is no change.
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  Window w = 0;
  for (int64_t until = now_ns() + 10'000'000'000; !w && now_ns() < until; sleep_ms(20))
    w = find_window(x, "Hexora");
  if (!w) fail("the window did not open");
  int64_t watched = now_ns();

  // Every change of the cell's pixels, with its moment, until the child ends.
  std::vector<int64_t> changes;
  std::string last = cell_pixels(x, w);
  int status = -1;
  for (;;) {
    std::string now = cell_pixels(x, w);
    int64_t t = now_ns();
    if (now != last) {
      changes.push_back(t);
      last.swap(now);
    }
    int st;
    if (waitpid(c, &st, WNOHANG) == c) {
      forget(c);
      status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      break;
    }
  }
  XCloseDisplay(x);
  end(xs);
  if (status != 0) fail("the window child ended with status " + std::to_string(status));

  FILE *stamped = fdopen(stamps[0], "r");
  std::vector<double> ms;
  long long stored;
  int code, lost = 0;
  size_t j = 0;
  while (fscanf(stamped, "%lld %d", &stored, &code) == 2) {
    if (stored < watched) continue;  // before the window was found
    while (j < changes.size() && changes[j] < stored) j++;
    if (j == changes.size() || changes[j] > stored + 30'000'000) {  // the next store comes by then
      lost++;
      continue;
    }
    ms.push_back(double(changes[j] - stored) / 1e6);
  }
  fclose(stamped);
  if (ms.empty()) fail("no store reached the window");
  printf("  from a store into video memory to its pixels in the window, %zu frames:\n", ms.size());
  printf("    median %.2f ms, 90th percentile %.2f ms, worst %.2f ms\n", quantile(ms, 0.5),
         quantile(ms, 0.9), quantile(ms, 1));
  if (lost) printf("    %d stores were never seen\n", lost);
}
#endif

}  // namespace

int main(int argc, char **argv) {
  int stores = argc > 1 ? atoi(argv[1]) : 300;
  if (stores < 1) fail("STORES must be at least 1");
  setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);
  std::error_code e;
  std::string pattern =
      (std::filesystem::temp_directory_path(e) / "hexora-screen-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("cannot make a work folder");
  work = pattern;
  atexit(clean_up);
  write_book(HEXORA_BOOK);

  terminal(HEXORA_BIN);
  latency(SCREEN_CHILD, stores);
  latency(SCREEN_CHILD, stores, "sixel");
  latency(SCREEN_CHILD, stores, "kitty");
  window(HEXORA_WINDOW_BIN);
#if HEXORA_WINDOW_LATENCY
  window_latency(WINDOW_CHILD, stores);
#endif
}
