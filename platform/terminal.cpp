// The terminal back end of `hexora`: the keyboard is standard input, the monitor is the
// controlling terminal, driven through terminfo. A display thread shows video memory while
// mode 6 is in force and handles the signals; one restore routine puts the terminal back.
// The prompt needs none of the screen: the terminal's description, the characters of the codes
// and the display thread are made when mode 6 is first asked for.
#include "capability.h"
#include "cellmap.h"
#include "cga.h"
#include "cp866.h"
#include "keys.h"
#include "machine.h"
#include "tty.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int rows = cga::rows, cols = cga::cols;
constexpr auto tick = std::chrono::microseconds(1000000 / 60);
constexpr int key_fd = STDIN_FILENO;

// The terminal's sequences, from terminfo with padding removed.
struct Sequences {
  std::string enter;          // the alternate screen
  std::string hide;           // the cursor hidden
  std::string leave;          // cursor shown, alternate screen left
  std::string clear;          // empty when the terminal cannot clear
  std::string cup;            // the cursor address template
  std::string am_off, am_on;  // auto-margins off and on, if the terminal has them
  std::string insert_on, insert_off, insert_char;
  bool scrolls_at_end = false;  // writing the bottom-right cell would scroll
};

// Set once on the program's thread before the threads that read them start (the wake pipe in
// BE_START, the rest by prepare()); only read afterwards, from anywhere.
struct Setup {
  int term_fd = -1;             // the controlling terminal: the display
  bool can_show = false;        // terminfo can address its cursor
  int wake_pipe[2] = {-1, -1};  // wakes the display thread: a zero byte, or a signal's number
  Sequences seq;
  char leave_bytes[256];        // seq.leave in fixed storage, for a signal handler to write
  size_t leave_length = 0;
  std::array<std::string, 256> texts;  // the characters of the codes, as this terminal takes them
} setup;

// Lock-free: signal handlers and every thread touch these.
struct Shared {
  std::atomic<bool> alt_screen{false};  // the alternate screen is in force
  std::atomic<bool> woken{false};       // a zero byte waits in the wake pipe
  std::atomic<bool> ending{false};      // the run is on its way out: no write waits any more
  // The key read is about to sleep: the keystrokes entered so far, plus a flag in bit 32.
  // While no keystroke comes after it, video memory cannot change.
  std::atomic<uint64_t> keyread_mark{0};
  std::atomic<uint32_t> keystrokes{0};
  std::atomic<bool> display_started{false};  // from now on the display thread reads the pipe
  std::atomic<bool> finished{false};         // restored for the exit: nothing more is shown
} shared;

// Under lock: frames, mode changes, suspension and the restore take turns; after the restore,
// no frame goes out. Recursive, for an exit that begins inside it.
struct Display {
  std::recursive_mutex lock;
  bool showing = false;  // mode 6 is shown
  int height = rows, width = cols;
  uint8_t seen[rows][cols][8];  // the cell bytes at the last scan
  uint8_t codes[rows][cols];    // the code those bytes show
  int on_screen[rows][cols];    // what the terminal shows in each cell; -1 unknown
} display;

// The terminal is written without blocking. A frame waits while the terminal takes nothing (a
// slow line, or output stopped by Ctrl-S) until the run is on its way out.
void write_all(const std::string &out) {
  const char *p = out.data();
  size_t n = out.size();
  while (n > 0) {
    ssize_t w = write(setup.term_fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
    } else if (w < 0 && errno == EAGAIN && !shared.ending) {
      pollfd ready{setup.term_fd, POLLOUT, 0};
      poll(&ready, 1, 50);
    } else if (w == 0 || errno != EINTR) {
      return;
    }
  }
}

// Output that Ctrl-S stopped starts again when flow control is turned off, so it is turned
// off and at once on again: the modes end as they were.
void restart_output() {
  termios now;
  if (tcgetattr(setup.term_fd, &now) != 0 || !(now.c_iflag & IXON)) return;
  termios off = now;
  off.c_iflag &= tcflag_t(~IXON);
  tcsetattr(setup.term_fd, TCSANOW, &off);
  tcsetattr(setup.term_fd, TCSANOW, &now);
}

// Leaving the screen, from anywhere (a signal handler too): it waits a quarter of a second for
// a terminal that takes nothing, then restarts output that Ctrl-S stopped and waits once more,
// then gives up, so that the exit comes whatever the terminal does.
void write_leaving(const char *p, size_t n) {
  for (int waits = 0; n > 0 && waits < 2;) {
    ssize_t w = write(setup.term_fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd ready{setup.term_fd, POLLOUT, 0};
    if (poll(&ready, 1, 250) <= 0 && waits++ == 0) restart_output();
  }
}

// One zero byte waits in the pipe at most, however many keystrokes come, so the pipe never
// fills up and a signal's byte always finds room.
void wake() {
  if (shared.woken.exchange(true)) return;
  char zero = 0;
  [[maybe_unused]] ssize_t w = write(setup.wake_pipe[1], &zero, 1);
}

// The one restore routine: the cursor shown, the alternate screen left, the keyboard's terminal
// modes as they were. Each part is undone once, however often this runs and from wherever: the
// exit, a signal, a crash, a suspension. Only write, poll, tcflush, tcgetattr and tcsetattr:
// safe in a signal handler.
void restore() {
  if (shared.alt_screen.exchange(false)) write_leaving(setup.leave_bytes, setup.leave_length);
  tty::restore();
}

// A capability of the terminal, or "" when it lacks it.
std::string cap(const char *name) {
  const char *s = tigetstr(name);
  return s == reinterpret_cast<const char *>(-1) ? "" : capability::without_padding(s);
}

std::string move_to(int row, int col) { return capability::with_numbers(setup.seq.cup, row, col); }

// Reads the terminal's description on term_fd; the graphics mode can be shown when the cursor
// can be addressed with numbers.
void describe() {
  int status = 0;
  if (setupterm(nullptr, setup.term_fd, &status) != 0) return;
  Sequences &seq = setup.seq;
  seq.cup = cap("cup");
  if (seq.cup.empty() || !capability::takes_only_numbers(seq.cup)) return;
  seq.clear = cap("clear");
  seq.enter = cap("smcup");
  seq.hide = cap("civis");
  std::string rmcup = cap("rmcup");
  seq.leave = cap("cnorm") + (rmcup.empty() ? seq.clear : rmcup);
  seq.am_off = cap("rmam");
  seq.am_on = cap("smam");
  seq.insert_on = cap("smir");
  seq.insert_off = cap("rmir");
  seq.insert_char = cap("ich1");
  if (seq.insert_char.empty()) seq.insert_char = capability::with_numbers(cap("ich"), 1);
  seq.scrolls_at_end = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  if (seq.leave.size() > sizeof setup.leave_bytes) return;
  memcpy(setup.leave_bytes, seq.leave.data(), seq.leave.size());
  setup.leave_length = seq.leave.size();
  setup.can_show = true;
}

void measure() {
  winsize w{};
  if (ioctl(setup.term_fd, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
    display.height = w.ws_row;
    display.width = w.ws_col;
    return;
  }
  int listed_rows = tigetnum("lines"), listed_cols = tigetnum("cols");
  display.height = listed_rows > 0 ? listed_rows : 24;
  display.width = listed_cols > 0 ? listed_cols : 80;
}

// The characters of the codes. Output is UTF-8, also when the locale names no character set
// (C, POSIX); a locale of another character set gets each character in its own encoding, and
// "?" for one it lacks or one whose bytes could read as control bytes there.
void choose_texts() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  const char *set = locale ? nl_langinfo_l(CODESET, locale) : "UTF-8";
  bool utf8 = strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0 ||
              strcmp(set, "ANSI_X3.4-1968") == 0 || strcasecmp(set, "ASCII") == 0;
  for (int c = 0; c < 256; c++) setup.texts[c] = cp866::text(uint8_t(c));
  if (!utf8) {
    locale_t old = uselocale(locale);
    for (int c = 0; c < 256; c++) {
      char buf[MB_LEN_MAX];
      mbstate_t state{};
      size_t n = wcrtomb(buf, wchar_t(cp866::chars[c]), &state);
      bool safe = n != size_t(-1) && n > 0;
      for (size_t i = 0; safe && i < n; i++) {
        uint8_t b = uint8_t(buf[i]);
        safe = b >= 0x20 && b != 0x7F && !(b >= 0x80 && b < 0xA0);
      }
      setup.texts[c] = safe ? std::string(buf, n) : "?";
    }
    uselocale(old);
  }
  if (locale) freelocale(locale);
}

// The terminal was cleared: it shows blanks, and every cell is compared afresh.
void cleared(std::string &out) {
  int shows = -1;
  if (!setup.seq.clear.empty()) {
    out += setup.seq.clear;
    shows = 0x20;
  }
  for (auto &row : display.on_screen)
    for (int &c : row) c = shows;
}

// Reads video memory: the code of each cell whose bytes changed since the last scan.
void scan() {
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      uint8_t cell[8];
      cga::read_cell([](size_t at) { return PC_VIDEO[at].load(std::memory_order_relaxed); }, r, c,
                     cell);
      if (memcmp(cell, display.seen[r][c], 8) == 0) continue;
      memcpy(display.seen[r][c], cell, 8);
      display.codes[r][c] = cellcode(cell);
    }
}

// Writing the bottom-right cell would scroll the screen: write it with the margins off, or
// write its character one cell to the left and push it along with an insert. With neither,
// the cell stays as it is.
void draw_last_cell(std::string &out, int r, int c) {
  const Sequences &seq = setup.seq;
  const std::string &text = setup.texts[display.codes[r][c]];
  if (!seq.am_off.empty() && !seq.am_on.empty()) {
    out += seq.am_off + move_to(r, c) + text + seq.am_on;
  } else if (c > 0 && (!seq.insert_char.empty() || !seq.insert_on.empty())) {
    out += move_to(r, c - 1) + text + move_to(r, c - 1);
    const std::string &left = setup.texts[display.codes[r][c - 1]];
    out += seq.insert_on.empty() ? seq.insert_char + left : seq.insert_on + left + seq.insert_off;
  } else {
    display.on_screen[r][c] = -1;
  }
}

// Adds to out what the terminal needs to show the scanned codes, cell by cell where they
// differ from what it shows, within the part of the screen that fits.
void draw(std::string &out) {
  int shown_rows = std::min(display.height, rows), shown_cols = std::min(display.width, cols);
  int at_r = -1, at_c = -1;  // where the cursor is, if known
  for (int r = 0; r < shown_rows; r++)
    for (int c = 0; c < shown_cols; c++) {
      int code = display.codes[r][c];
      if (display.on_screen[r][c] == code) continue;
      display.on_screen[r][c] = code;
      if (r == display.height - 1 && c == display.width - 1 && setup.seq.scrolls_at_end) {
        draw_last_cell(out, r, c);
        at_r = -1;
        continue;
      }
      if (at_r != r || at_c != c) out += move_to(r, c);
      out += setup.texts[code];
      at_r = r;
      at_c = c + 1;
      if (at_c >= display.width) at_r = -1;  // the cursor waits at the margin: its place is unsure
    }
}

// One frame: what changed in video memory since the last, in one write.
void frame() {
  std::string out;
  scan();
  draw(out);
  write_all(out);
}

// Mode 6 on the terminal: the alternate screen, the cursor hidden, the screen drawn whole, in
// one write. Already on the alternate screen, it is not entered again: that would save the
// cursor anew.
void show() {
  measure();
  std::string out;
  if (!shared.alt_screen.exchange(true)) out += setup.seq.enter;
  out += setup.seq.hide;
  cleared(out);
  scan();
  draw(out);
  write_all(out);
}

// Back from a suspension: the keyboard mode again (the shell may have changed the modes
// meanwhile), and the screen whole if it was shown.
void resume() {
  if (shared.finished) return;
  tty::resume();
  if (display.showing) show();
}

// Suspension, resumption and a new size: the display thread's work too.
constexpr int noted_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void forward(int sig);

// A signal that came before the display thread started: nothing is shown yet, so only the
// keyboard's modes are at stake, and the work is done here, with async-signal-safe calls.
void before_display(int sig) {
  if (sig == SIGWINCH) return;
  if (sig != SIGCONT) {
    restore();
    tty::raise_default(sig);  // ends the run, or stops it until fg
    if (sig != SIGTSTP) _exit(128 + sig);
    tty::catch_signal(SIGTSTP, forward, SA_RESTART);
  }
  if (!shared.finished) tty::resume();
}

// Hands the signal to the display thread. Before it runs, or should the pipe fail for a signal
// that ends the program, the signal is handled here.
void forward(int sig) {
  int e = errno;
  if (sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH) shared.ending = true;
  char b = char(sig);
  if (!shared.display_started.load(std::memory_order_acquire))
    before_display(sig);
  else if (write(setup.wake_pipe[1], &b, 1) != 1 && sig != SIGTSTP && sig != SIGCONT &&
           sig != SIGWINCH) {
    restore();
    tty::raise_default(sig);
  }
  errno = e;
}

void signalled(int sig) {
  std::lock_guard held(display.lock);
  if (sig == SIGWINCH || sig == SIGCONT) {
    if (sig == SIGCONT)
      resume();
    else if (display.showing && !shared.finished)
      show();
    return;
  }
  if (sig == SIGTSTP) {
    restore();
    tty::raise_default(SIGTSTP);  // stops here until fg
    tty::catch_signal(SIGTSTP, forward, SA_RESTART);
    resume();
    return;
  }
  // A signal that ends the program: restored, it ends the program by the default action, so
  // the shell sees which signal it was.
  shared.finished = true;
  restore();
  tty::raise_default(sig);
  _exit(128 + sig);
}

// The display thread: about 60 frames a second while mode 6 is shown, none while the program
// sleeps in the key read with its screen sent; the signals' work between frames.
[[noreturn]] void display_thread() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  bool asleep = false;
  for (;;) {
    int timeout = -1;
    {
      std::lock_guard held(display.lock);
      if (display.showing && !shared.finished && !asleep) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        timeout = int(std::max<decltype(left)>(left, 0));
      }
    }
    pollfd p{setup.wake_pipe[0], POLLIN, 0};
    if (poll(&p, 1, timeout) > 0) {
      shared.woken = false;
      char buf[64];
      ssize_t n;
      while ((n = read(setup.wake_pipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; i++)
          if (buf[i]) signalled(buf[i]);
      asleep = false;
    }
    std::lock_guard held(display.lock);
    if (!display.showing || shared.finished) continue;
    if (Clock::now() < next) continue;
    uint64_t mark = shared.keyread_mark.load(std::memory_order_acquire);
    frame();
    next = Clock::now() + tick;
    asleep = mark && uint32_t(mark) == shared.keystrokes.load();
  }
}

void entered() {
  shared.keystrokes.fetch_add(1);
  wake();
}

// What mode 6 needs, made the first time it is asked for: the terminal, its description, the
// characters of the codes and, when the terminal can show the screen, the display thread.
void prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  setup.term_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (setup.term_fd >= 0) describe();
  if (!setup.can_show) return;
  choose_texts();
  shared.display_started.store(true, std::memory_order_release);
  std::thread(display_thread).detach();
  // From now on the display thread takes the signals, and the program's thread blocks them:
  // none is left waiting on a thread that sleeps in the key read.
  sigset_t taken;
  sigemptyset(&taken);
  for (int sig : tty::ending_signals) sigaddset(&taken, sig);
  for (int sig : noted_signals) sigaddset(&taken, sig);
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
}

}  // namespace

void BE_START(int, char **) {
  if (pipe(setup.wake_pipe) == 0) {
    for (int fd : setup.wake_pipe) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, O_NONBLOCK);
    }
  }
  for (int sig : tty::ending_signals) tty::catch_signal(sig, forward, SA_RESTART);
  for (int sig : noted_signals) tty::catch_signal(sig, forward, SA_RESTART);
  tty::catch_faults(restore);
  tty::enter_keyboard_mode(key_fd);
  keyboard_start(key_fd, entered);
}

bool BE_HASMODE(uint8_t mode) {
  if (mode != 6) return true;
  prepare();
  return setup.can_show;
}

void BE_SETMODE(uint8_t mode) {
  {
    std::lock_guard held(display.lock);
    if (shared.finished) return;
    if (mode == 6) {
      display.showing = true;
      memset(display.seen, 0, sizeof display.seen);
      memset(display.codes, 0x20, sizeof display.codes);
      show();
    } else if (display.showing) {
      display.showing = false;
      if (shared.alt_screen.exchange(false)) write_leaving(setup.leave_bytes, setup.leave_length);
    }
  }
  wake();
}

// The key read is about to sleep. Counted before the buffer is looked at: a keystroke entered
// after this is counted after it, and one entered before is in the buffer, so no sleep follows.
void BE_KEYWAIT() {
  uint32_t k = shared.keystrokes.load();
  if (PC_GETHEAD() != PC_GETTAIL()) return;
  shared.keyread_mark.store(uint64_t(1) << 32 | k, std::memory_order_release);
}

void BE_CONSOLE(const char *text, size_t len) { fwrite(text, 1, len, stdout); }

void BE_RESTORE() {
  shared.ending = true;  // a frame waiting on the terminal lets go of the lock
  std::lock_guard held(display.lock);
  shared.finished = true;
  display.showing = false;
  restore();
}
