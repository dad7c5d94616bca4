// SPDX-License-Identifier: MIT
// The terminal back end of `hexora`: the keyboard is standard input, the monitor is the
// controlling terminal, driven through terminfo. Each frame the machine hands in mode 6 is
// written at once, as the changes since the last: in characters of the font, or as the page's
// image where the terminal draws sixel or kitty images; a signal thread redraws after a resize
// or a suspension and handles the signals; one restore routine puts the terminal back. The prompt
// needs none of the screen: the terminal's description and the characters of the codes are
// made when mode 6 is first asked for.
#include "capability.h"
#include "cellmap.h"
#include "cga.h"
#include "cp866.h"
#include "data_finder.h"
#include "graphics_probe.h"
#include "image_writer.h"
#include "keys.h"
#include "backend.h"
#include "screen_writer.h"
#include "terminal_probe.h"
#include "terminal_text.h"
#include "signals.h"
#include "tty.h"
#include "utf8.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <mutex>
#include <new>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int rows = cga::rows, cols = cga::cols;
constexpr int key_fd = STDIN_FILENO;

// The terminal's sequences, from terminfo with padding removed.
struct Sequences {
  std::string enter;               // the alternate screen, the line-drawing set made ready
  std::string hide;                // the cursor hidden; empty when it cannot be
  std::string leave;               // the screen cleared, cursor shown, alternate screen left
  std::string clear;               // empty when the terminal cannot clear
  std::string cup;                 // the cursor address template
  std::string ask_cursor;          // the cursor position question
  std::string acsc, smacs, rmacs;  // the line-drawing set
  WriterSequences writer;
};

// Set once on the program's thread: the wake pipe in BE_START before the signal thread starts,
// the keyboard mode after it, the rest by prepare() before the first frame; only read
// afterwards, from anywhere.
struct Setup {
  std::atomic<int> term_fd{-1};  // the controlling terminal: the display; read by a signal's
                                 // end before the display's lock
  bool can_show = false;        // terminfo can address its cursor
  int wake_pipe[2] = {-1, -1};  // wakes the signal thread: a signal's number
  Sequences seq;
  char leave_bytes[256];        // seq.leave in fixed storage, for a signal handler to write
  size_t leave_length = 0;
  bool keyboard_mode = false;   // standard input is a terminal, in keyboard mode
  bool can_ask = false;         // the terminal's answers come in on the keyboard
  graphics::Setting place;      // where the program runs, for the choice of images
  std::string forced;           // HEXORA_GRAPHICS, which place.forced views
  char image_leave[64];         // what takes the images away, before the screen is cleared
  size_t image_leave_length = 0;
} setup;

// The terminal's answers, from the keyboard's reader to the probe.
ReplyBox replies;

// Lock-free: signal handlers and every thread touch these.
struct Shared {
  std::atomic<bool> alt_screen{false};  // the alternate screen is in force
  std::atomic<bool> images_shown{false};  // images that a clear leaves may be on the screen
  std::atomic<bool> ending{false};      // the run is on its way out: no write waits any more
  std::atomic<bool> display_started{false};  // from now on the signal thread reads the pipe
  std::atomic<bool> finished{false};         // restored for the exit: nothing more is shown
  // Dropping what is queued for the terminal and leaving the screen exclude each other: a drop
  // after the leaving sequences went out would take them away too, and leave the terminal on
  // the program's screen with its cursor hidden. 0: drawing; 1: being dropped; 2: left.
  std::atomic<int> output{0};
} shared;

// Under lock: frames, mode changes, suspension and the restore take turns; after the restore,
// no frame goes out. Recursive, for an exit that begins inside it.
struct Display {
  std::recursive_mutex lock;
  bool showing = false;  // mode 6 is shown
  int height = rows, width = cols;
  uint8_t video[cga::page_size];       // the last frame's page, for a redraw
  uint8_t seen[rows][cols][8];         // the cell bytes at the last scan
  uint8_t codes[rows][cols];           // the code those bytes show
  TerminalFacts facts;                 // the locale's part from the start, the terminal's
  bool probed = false;                 // at the first show, when it is asked what it takes
  std::optional<ScreenWriter> writer;  // knows what the terminal shows
  graphics::Answers answers;           // what the terminal told of its images
  graphics::Choice choice;             // how mode 6 is shown: characters, or images
  // With images: knows what the terminal shows. On the heap, not in an optional: g++ 14 takes
  // the optional's payload of vectors for uninitialised where it is replaced.
  std::unique_ptr<ImageWriter> images;
  bool no_images = false;       // an image could not be made: characters from then on
  bool told_too_large = false;  // the note of cells too large for an image is written
} display;

// The terminal is written without blocking. A frame waits while the terminal takes nothing (a
// slow line, or output stopped by Ctrl-S) until the run is on its way out; then the rest of it
// is left unsent.
void write_all(const std::string &out) {
  const char *p = out.data();
  size_t n = out.size();
  while (n > 0 && !shared.ending) {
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

// What the terminal has not yet been sent is dropped, unless the screen has been left: then the
// queue holds the leaving sequences.
void drop_queued_output() {
  int drawing = 0;
  if (setup.term_fd < 0 || !shared.output.compare_exchange_strong(drawing, 1)) return;
  tcflush(setup.term_fd, TCOFLUSH);
  shared.output.store(0);
}

// The images taken away and the alternate screen left, once; a drop under way is let finish
// first (a bounded spin, as this may run in a signal handler), and none comes after.
void leave_screen() {
  for (long spins = 0; spins < 100000000; spins++) {
    int drawing = 0;
    if (shared.output.compare_exchange_weak(drawing, 2) || drawing == 2) break;
  }
  if (shared.images_shown.exchange(false)) write_leaving(setup.image_leave, setup.image_leave_length);
  if (shared.alt_screen.exchange(false)) write_leaving(setup.leave_bytes, setup.leave_length);
}

// The one restore routine: the cursor shown, the alternate screen left, the keyboard's terminal
// modes as they were. Each part is undone once, however often this runs and from wherever: the
// exit, a signal, a crash, a suspension. Only write, poll, tcflush, tcgetattr and tcsetattr:
// safe in a signal handler.
void restore() {
  leave_screen();
  tty::restore();
}

// A capability of the terminal, or "" when it lacks it.
std::string cap(const char *name) {
  const char *s = tigetstr(name);
  return s == reinterpret_cast<const char *>(-1) ? "" : capability::without_padding(s);
}

std::string move_to(int row, int col) { return capability::with_numbers(setup.seq.cup, row, col); }

// TERM as a message names it: its control bytes escaped, and no longer than a line.
std::string term_named() {
  const char *term = getenv("TERM");
  std::string t = term ? term : "";
  return "TERM=" + data_finder::shown(t.size() > 64 ? t.substr(0, 64) + "..." : t);
}

// Why the terminal's description was not read, from setupterm's status.
std::string why_no_description(int status) {
  const char *term = getenv("TERM");
  if (!term || !*term) return "TERM is empty or not set: no terminal description to draw the screen with";
  if (strlen(term) > 128)
    return "TERM is too long to name a terminal (" + std::to_string(strlen(term)) + " bytes)";
  if (status == 1) return term_named() + " is a hardcopy terminal";
  if (status == -1) return "no terminfo database to look up " + term_named() + " in";
  return "no terminfo entry for " + term_named();
}

// Reads the terminal's description on term_fd; the graphics mode can be shown when the cursor
// can be addressed with numbers. When it cannot, the reason.
std::string describe() {
  int status = 0;
  if (setupterm(nullptr, setup.term_fd, &status) != 0) return why_no_description(status);
  Sequences &seq = setup.seq;
  seq.cup = cap("cup");
  if (seq.cup.empty()) return term_named() + " cannot move its cursor (its terminfo entry has no cup)";
  if (!capability::takes_only_numbers(seq.cup))
    return term_named() + ": its cursor address (cup) takes more than numbers";
  seq.clear = cap("clear");
  seq.enter = cap("smcup") + cap("enacs");
  seq.hide = cap("civis");
  seq.ask_cursor = cap("u7");
  if (seq.ask_cursor.empty()) seq.ask_cursor = "\x1B[6n";
  seq.acsc = cap("acsc");
  seq.smacs = cap("smacs");
  seq.rmacs = cap("rmacs");
  // Cleared first: a terminal that ignores the alternate screen is left blank, not covered.
  seq.leave = seq.rmacs + seq.clear + cap("cnorm") + cap("rmcup");
  WriterSequences &w = seq.writer;
  w.move = move_to;
  w.margins_off = cap("rmam");
  w.margins_on = cap("smam");
  w.insert_on = cap("smir");
  w.insert_off = cap("rmir");
  auto one = [](const char *single, const char *counted) {
    std::string s = cap(single);
    if (s.empty()) s = capability::with_numbers(cap(counted), 1);
    return s;
  };
  w.insert_char = one("ich1", "ich");
  w.delete_char = one("dch1", "dch");
  w.line_insert = one("il1", "il");
  w.smacs = seq.smacs;
  w.rmacs = seq.rmacs;
  w.scrolls_at_end = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  w.park_cursor = seq.hide.empty();
  if (seq.leave.size() > sizeof setup.leave_bytes)
    return term_named() + ": the sequences that leave the screen take " + std::to_string(seq.leave.size()) +
           " bytes, over " + std::to_string(sizeof setup.leave_bytes);
  memcpy(setup.leave_bytes, seq.leave.data(), seq.leave.size());
  setup.leave_length = seq.leave.size();
  setup.can_show = true;
  return "";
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

// What the locale tells: its kind of set, and its own bytes for the font's characters.
void read_locale() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  display.facts.locale_set = locale_set_of(locale);
  static std::array<std::string, 256> own;
  static std::array<char32_t, 128> shown;
  for (int c = 0; c < 256; c++) own[c] = locale_bytes(locale, cp866::chars[c]);
  for (int b = 0x80; b < 0x100; b++) shown[b - 0x80] = locale_char(locale, uint8_t(b));
  if (locale) freelocale(locale);
  display.facts.locale_char = [](uint8_t b) { return b >= 0x80 ? shown[b - 0x80] : char32_t(0); };
  display.facts.locale_bytes = [](char32_t ch) {
    std::optional<uint8_t> code = cp866::code_of(ch);
    return code ? own[*code] : std::string();
  };
  display.facts.acsc = setup.seq.acsc;
  display.facts.smacs = setup.seq.smacs;
  display.facts.rmacs = setup.seq.rmacs;
}

// The terminal's answers reach the keyboard's reader when standard input is that terminal, the
// controlling one (tcgetsid fails on any other).
bool answers_come_on_keyboard() { return setup.keyboard_mode && tcgetsid(key_fd) != -1; }

// Whether the terminal is asked about images: not where the characters are forced, nor inside
// GNU screen, which takes the kitty question for a message of its own.
bool graphics_asked() { return setup.place.forced != "text" && !setup.place.in_screen; }

// Asks the terminal, on the cleared screen, whether it reads UTF-8 and which characters it
// draws wider than one cell; its answers come through the keyboard's reader. The first round
// also asks what the terminal tells of images (graphics_probe.h), before its device
// attributes request.
ProbeAnswer probe() {
  bool first_round = true;
  auto end = ReplyBox::Clock::now() + probe_bound;
  auto ask = [&](const std::vector<std::string> &texts, bool private_form,
                 std::chrono::milliseconds first, std::chrono::milliseconds patience) {
    // On the way out nothing more is asked: the probe ends where it stands.
    if (shared.ending) return Round{};
    // The first round asks in both forms, and a terminal that takes the private one for the
    // plain one answers both plainly.
    replies.asked(private_form ? 0 : first_round ? 2 * texts.size() : texts.size());
    std::string_view question = private_form ? ask_private : setup.seq.ask_cursor;
    std::string bytes = round_bytes(texts, question, move_to(0, 0));
    if (first_round && graphics_asked())
      bytes.insert(bytes.size() - ask_attributes.size(), graphics::questions);
    first_round = false;
    write_all(bytes);
    Round r = replies.collect(first, patience, end);
    for (const std::string &a : r.others) graphics::take(display.answers, a);
    return r;
  };
  return probe_terminal(ask, display.facts, display.width);
}

// Asks the terminal that was not probed, on the cleared screen, whether it draws images and
// how large its cells are: its answers come before those to the device attributes request that
// ends the round.
void ask_graphics() {
  if (!graphics_asked() || shared.ending) return;
  replies.asked(0);
  write_all(std::string(graphics::questions) + std::string(ask_attributes));
  Round r = replies.collect(first_answer_bound, answer_bound,
                            ReplyBox::Clock::now() + probe_bound);
  for (const std::string &a : r.others) graphics::take(display.answers, a);
}

// The terminal is cleared: it shows blanks, and every cell is compared afresh.
void cleared(std::string &out) {
  out += setup.seq.clear;
  display.writer->cleared(!setup.seq.clear.empty());
}

// The page's image could not be made, for want of memory: the characters instead for the rest
// of the run, and why on standard error.
void images_failed() {
  CellSize cell = display.choice.cell;
  display.images.reset();
  display.choice = {};
  display.no_images = true;
  PC_NOTE("hexora: no memory for the page as an image in cells of " + std::to_string(cell.w) +
          "x" + std::to_string(cell.h) + " pixels; it is shown in characters");
}

// How mode 6 is shown, for the terminal as it is now: its cell size may have changed with its
// size (a new font), and the kernel's size in pixels tells it anew.
void choose_graphics() {
  winsize w{};
  graphics::Setting place = setup.place;
  if (ioctl(setup.term_fd, TIOCGWINSZ, &w) == 0) {
    place.pixels_w = w.ws_xpixel;
    place.pixels_h = w.ws_ypixel;
    place.rows = w.ws_row;
    place.cols = w.ws_col;
  }
  graphics::Answers told = display.answers;
  if (PageImage::fits({place.cols > 0 ? place.pixels_w / place.cols : 0,
                       place.rows > 0 ? place.pixels_h / place.rows : 0}))
    told.cell = {};  // the kernel's cell size is the newer: the answer came at the start
  graphics::Choice c = display.no_images ? graphics::Choice{} : graphics::choose(told, place);
  bool wanted = told.kitty || told.sixel || place.forced == "sixel" || place.forced == "kitty";
  CellSize claimed = told.cell;
  if (c.graphics == Graphics::text && wanted && claimed.w > 0 && claimed.h > 0 &&
      !PageImage::fits(claimed) && !display.told_too_large) {
    display.told_too_large = true;
    PC_NOTE("hexora: the terminal's cells of " + std::to_string(claimed.w) + "x" +
            std::to_string(claimed.h) + " pixels make an image larger than " +
            std::to_string(PageImage::most_pixels) + " pixels; the page is shown in characters");
  }
  if (c == display.choice && (display.images || c.graphics == Graphics::text)) return;
  display.choice = c;
  display.images.reset();
  if (c.graphics == Graphics::text) return;
  try {
    display.images = std::make_unique<ImageWriter>(c.graphics, c.cell, move_to, c.bound);
  } catch (const std::bad_alloc &) {
    return images_failed();
  }
  std::string leave = display.images->leave();
  if (leave.size() <= sizeof setup.image_leave) {
    memcpy(setup.image_leave, leave.data(), leave.size());
    setup.image_leave_length = leave.size();
  }
}

// Mode 6 as an image: the page whole on the cleared screen. False when there is no memory
// for it; then nothing is added.
bool show_image(std::string &out) {
  display.images->cleared();
  std::string image;
  try {
    image = display.images->frame(display.video);
  } catch (const std::bad_alloc &) {
    images_failed();
    return false;
  }
  out += setup.seq.clear;
  if (setup.image_leave_length) shared.images_shown = true;
  out += image;
  return true;
}

// Reads the last frame's page: the code of each cell whose bytes changed since the last scan,
// on the rows of the scan lines in CHANGED (term.h takes the name `lines`).
void scan(const std::bitset<cga::height> &changed = std::bitset<cga::height>().set()) {
  for (int r = 0; r < rows; r++) {
    bool any = false;
    for (int y = r * cga::cell_lines; y < (r + 1) * cga::cell_lines; y++) any |= changed[size_t(y)];
    if (!any) continue;
    for (int c = 0; c < cols; c++) {
      uint8_t cell[8];
      cga::read_cell([](size_t at) { return display.video[at]; }, r, c, cell);
      if (memcmp(cell, display.seen[r][c], 8) == 0) continue;
      memcpy(display.seen[r][c], cell, 8);
      display.codes[r][c] = cellcode(cell);
    }
  }
}

// One frame: what changed on the page since the last (CHANGED), in one write.
void show();
void frame(const std::bitset<cga::height> &changed) {
  if (display.images) {
    std::string out;
    try {
      out = display.images->frame(display.video, changed);
    } catch (const std::bad_alloc &) {
      images_failed();
      return show();
    }
    return write_all(out);
  }
  scan(changed);
  write_all(display.writer->frame(display.codes));
}

// Mode 6 on the terminal: the alternate screen, the cursor hidden, the screen drawn whole, in
// one write. Already on the alternate screen, it is not entered again: that would save the
// cursor anew. The first time, the terminal is asked what it takes before anything is drawn.
void show() {
  measure();
  std::string out;
  if (!shared.alt_screen.exchange(true)) {
    int left = 2;
    shared.output.compare_exchange_strong(left, 0);  // on the screen again: drawing
    out += setup.seq.enter;
  }
  out += setup.seq.hide;
  if (!display.probed) {
    display.probed = true;
    if (setup.can_ask && worth_probing(display.facts.locale_set)) {
      write_all(out + setup.seq.clear);
      out.clear();
      display.facts.probe = probe();
    }
    if (setup.can_ask && !display.facts.probe.asked) {
      write_all(out + setup.seq.clear);
      out.clear();
      ask_graphics();
    }
    display.writer.emplace(setup.seq.writer, texts_of_font(display.facts));
  }
  choose_graphics();
  if (display.images && show_image(out)) return write_all(out);
  display.writer->resize(display.height, display.width);
  // An image that could not be drawn on may still stand: a kitty terminal keeps it past a clear.
  if (display.no_images && shared.images_shown.exchange(false))
    out.append(setup.image_leave, setup.image_leave_length);
  cleared(out);
  scan();
  out += display.writer->frame(display.codes);
  write_all(out);
}

// Back from a suspension: the keyboard mode again (the shell may have changed the modes
// meanwhile), and the screen whole if it was shown.
void resume() {
  if (shared.finished) return;
  tty::resume();
  if (display.showing) show();
}

// Suspension, resumption and a new size: the signal thread's work too.
constexpr int noted_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void forward(int sig);

// A signal that came before the signal thread started: nothing is shown yet, so only the
// keyboard's modes are at stake, and the work is done here, with async-signal-safe calls.
void before_display(int sig) {
  if (sig == SIGWINCH) return;
  if (sig != SIGCONT) {
    restore();
    if (sig != SIGTSTP) PC_WRITE_NOTES();
    signals::raise_default(sig);  // ends the run, or stops it until fg
    if (sig != SIGTSTP) _exit(128 + sig);
    signals::catch_signal(SIGTSTP, forward, SA_RESTART);
  }
  if (!shared.finished) tty::resume();
}

// Hands the signal to the signal thread. Before it runs, or should the pipe fail for a signal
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
    PC_WRITE_NOTES();
    signals::raise_default(sig);
  }
  errno = e;
}

// The run ends by a signal: the probe stops where it stands and what the terminal has not yet
// been sent is dropped, so on a slow line the exit waits neither for the probe's patience nor
// for the rest of the screen. Before the display's lock, which the probe holds while it waits.
void ending_now() {
  replies.stop();
  drop_queued_output();
}

void signalled(int sig) {
  bool ends = sig != SIGWINCH && sig != SIGCONT && sig != SIGTSTP;
  if (ends) ending_now();
  std::lock_guard held(display.lock);
  if (sig == SIGWINCH || sig == SIGCONT) {
    if (sig == SIGCONT)
      resume();
    else if (display.showing && !shared.finished)
      show();
    return;
  }
  if (sig == SIGTSTP) {
    signals::stop_here(restore, [] {
      signals::catch_signal(SIGTSTP, forward, SA_RESTART);
      resume();
    });
    return;
  }
  // Again, now that no frame is being written: what the last one left queued is dropped too.
  drop_queued_output();
  signals::end_by(sig);
}

// The signal thread: it sleeps until a signal's number comes down the pipe, and does its work.
[[noreturn]] void signal_thread() {
  for (;;) {
    pollfd p{setup.wake_pipe[0], POLLIN, 0};
    if (poll(&p, 1, -1) <= 0) continue;
    char buf[64];
    ssize_t n;
    while ((n = read(setup.wake_pipe[0], buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; i++)
        if (buf[i]) signalled(buf[i]);
  }
}

// What the environment tells of images: the choice forced, and the multiplexers.
void read_place() {
  auto env = [](const char *name) {
    const char *v = getenv(name);
    return std::string(v ? v : "");
  };
  setup.forced = env("HEXORA_GRAPHICS");
  graphics::Setting &p = setup.place;
  p.forced = setup.forced;
  std::string term = env("TERM");
  p.in_tmux = !env("TMUX").empty() || term.rfind("tmux", 0) == 0;
  p.in_screen = !p.in_tmux && (!env("STY").empty() || term.rfind("screen", 0) == 0);
  p.in_xterm = !env("XTERM_VERSION").empty();
}

// What mode 6 needs, made the first time it is asked for: the terminal, its description, the
// characters of the codes. Under the display's lock, as a Ctrl-C in the meantime has the
// signal thread read the terminal's descriptor; none of this waits on the terminal.
void prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  std::lock_guard held(display.lock);
  setup.term_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  std::string why = setup.term_fd >= 0 ? describe()
                                       : std::string("no terminal to show the screen on: /dev/tty: ") + strerror(errno);
  if (!setup.can_show) {
    PC_CANNOT_SHOW(why);
    return;
  }
  read_locale();
  setup.can_ask = answers_come_on_keyboard();
  read_place();
}

// From now on the signal thread takes the signals, and the program's thread blocks them, as
// does every thread it starts afterwards: none is left waiting on a thread that sleeps in the
// key read, and every ending signal leaves the one way, with the notes.
void start_signal_thread() {
  if (setup.wake_pipe[0] < 0) return;  // no pipe: the handler does the work
  shared.display_started.store(true, std::memory_order_release);
  std::thread(signal_thread).detach();
  sigset_t taken;
  sigemptyset(&taken);
  for (int sig : signals::ending_signals) sigaddset(&taken, sig);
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
  for (int sig : signals::ending_signals) signals::catch_signal(sig, forward, SA_RESTART);
  for (int sig : noted_signals) signals::catch_signal(sig, forward, SA_RESTART);
  signals::catch_faults(restore);
  start_signal_thread();
  setup.keyboard_mode = tty::enter_keyboard_mode(key_fd);
  keyboard_start(key_fd, nullptr, [](std::string_view r) { return replies.offer(r); });
}

bool BE_HASMODE(uint8_t mode) {
  if (mode != 6) return is_text_mode(mode);
  prepare();
  return setup.can_show;
}

// Mode 6 is shown from its first frame on, and each frame after it as its changes; a frame of a
// text mode leaves the alternate screen, and the console is the terminal itself.
void BE_SHOW(const Frame &f) {
  std::lock_guard held(display.lock);
  if (shared.finished) return;
  if (f.graphics) {
    memcpy(display.video, f.video, sizeof display.video);
    if (display.showing) return frame(f.changed_lines);
    display.showing = true;
    memset(display.seen, 0, sizeof display.seen);
    memset(display.codes, 0x20, sizeof display.codes);
    show();
  } else if (display.showing) {
    display.showing = false;
    leave_screen();
  }
}

void BE_RESTORE() {
  shared.ending = true;  // a frame waiting on the terminal lets go of the lock
  replies.stop();
  // Answers the terminal still owes are taken here, not left to reach the shell; a terminal
  // that is gone owes nothing.
  pollfd gone{setup.term_fd, POLLOUT, 0};
  if (setup.term_fd >= 0 && !(poll(&gone, 1, 0) == 1 && (gone.revents & (POLLHUP | POLLERR)))) {
    std::string_view last = replies.closing();
    if (!last.empty()) write_leaving(last.data(), last.size());
    replies.settle();
  }
  std::lock_guard held(display.lock);
  shared.finished = true;
  display.showing = false;
  restore();
}

void BE_SETMODE(uint8_t) {}

void BE_DELAY(uint16_t ms) { usual::delay(ms); }

void BE_KEYWAIT() {}

void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }

void BE_QUIT(int status) { usual::quit(status); }
