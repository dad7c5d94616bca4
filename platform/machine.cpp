// SPDX-License-Identifier: MIT
// The PC services of pc.h on the machine state that every back end shares: video memory and
// mode, the BIOS keyboard buffer and key read, console output, the data file, the exit.
#include "backend.h"
#include "data_finder.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <climits>
#include <cmath>
#include <emscripten.h>
#include <emscripten/threading.h>
#endif

// The usual work of the hooks (backend.h), for the back ends' own definitions to call.
void usual::delay(uint16_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void usual::console(const char *text, size_t len) { fwrite(text, 1, len, stdout); }
void usual::quit(int status) { _exit(status); }

std::atomic<uint8_t> PC_VIDEO[0x10000];
std::atomic<uint8_t> PC_MODE{3};
std::atomic<uint16_t> PC_KBHEAD{kb_start};
std::atomic<uint16_t> PC_KBTAIL{kb_start};
std::atomic<uint16_t> PC_KBBUF[(kb_end - kb_start) / 2];
std::string PC_DATADIR;
std::string PC_BOOK;
int PC_MOVING;
// A book is the folder its first file came from: a later file of the run (the line texts beside
// the data file) is looked for there alone, never in another book's folder.
static std::string book_folder;
// A read of a data file failed: the screen shows what the program makes of it, and the run that
// ends as if all went well ends with 3, the status of a data file that cannot be read.
static std::atomic<bool> read_failed{false};

// Moves on every keystroke entered and at the end of input: what a sleeping key read waits on.
static std::atomic<uint32_t> key_event{0};
static std::atomic<bool> keys_ended{false};
// The notes for standard error, in fixed storage: any thread may add one while the exit, on
// another thread or in a signal handler, writes them out. A note takes its room with an atomic
// compare-and-swap, and is written out once it and every note before it are complete.
constexpr size_t notes_room = 1 << 14;
static char notes[notes_room];
static std::atomic<size_t> notes_taken{0};  // room taken, complete or not
static std::atomic<size_t> notes_done{0};   // complete notes, from the start
static std::atomic<size_t> notes_shown{0};  // written out, from the start
// Console output that was lost: the errno of the first failure (PC_STDOUT_CLOSED when there
// was no standard output), 0 while none was; and whether the program wrote any. The program
// writes them, and the exit reads them from whichever thread it runs on.
static std::atomic<int> lost{0};
static std::atomic<bool> printed{false};
static pthread_t program;  // the thread that PC_RESET ran on, which runs the program

// The screen as the program's thread last handed it, and the console's text screen. The
// restore stops the handing, from whichever thread it runs on.
static Console console;
static Frame handed, next_frame;
static bool handed_any = false;
static bool all_change = true;  // a mode was set: the next frame counts as all new
static std::atomic<bool> restoring{false};

// What differs from the frame handed last, into F's lines or rows; false when nothing does.
static bool changes(Frame &f) {
  f.changed_lines.reset();
  f.changed_rows.reset();
  bool all = all_change || !handed_any || f.graphics != handed.graphics;
  if (f.graphics) {
    for (int y = 0; y < cga::height; y++) {
      size_t at = cga::line_offset(y);
      f.changed_lines[size_t(y)] = all || memcmp(f.video + at, handed.video + at, cga::pitch) != 0;
    }
    return f.changed_lines.any();
  }
  const Console &a = f.console, &b = handed.console;
  for (int r = 0; r < Console::rows; r++)
    f.changed_rows[size_t(r)] = all || memcmp(a.cells[r], b.cells[r], Console::cols) != 0 ||
                                ((r == a.row || r == b.row) && (a.row != b.row || a.col != b.col));
  return f.changed_rows.any();
}

// Hands the back end the screen as it stands, unless it shows that already. On the program's
// thread, at its service calls.
static void hand_frame() {
  if (restoring.load(std::memory_order_acquire)) return;
  Frame &f = next_frame;
  f.graphics = PC_MODE.load(std::memory_order_relaxed) == 6;
  if (f.graphics)
    for (size_t i = 0; i < cga::page_size; i++) f.video[i] = PC_VIDEO[i].load(std::memory_order_relaxed);
  else
    f.console = console;
  if (!changes(f)) return;
  std::swap(handed, next_frame);
  handed_any = true;
  all_change = false;
  BE_SHOW(handed);
}

// The key read's sleep and its wake-up. Under emscripten the standard library's atomic wait
// only polls, with sleeps that grow to 8 ms; the futex wait it stands for sleeps until woken.
static void sleep_for_key(uint32_t seen) {
#ifdef __EMSCRIPTEN__
  emscripten_futex_wait(&key_event, seen, INFINITY);
#else
  key_event.wait(seen, std::memory_order_acquire);
#endif
}

static void wake_for_key() {
  key_event.fetch_add(1, std::memory_order_release);
#ifdef __EMSCRIPTEN__
  emscripten_futex_wake(&key_event, INT_MAX);
#else
  key_event.notify_all();
#endif
}

#ifdef __EMSCRIPTEN__
// The browser's engine compiles a poll loop as small as ROLL's again, and V8 unrolls it into
// four copies with an interrupt check in one of them only. The copies then take unequal times,
// and the parity of the count follows the time spent before odd polls (a yin share near 0.65)
// rather than the key's moment. V8 leaves a loop whole when it holds another loop, so there
// the head is read with a loop on a branch that is never taken (pc.h): one poll per pass, every
// pass alike, at the speed of the plain loop. SpiderMonkey keeps a loop as it is written, and
// the branch's test would halve its speed: there the read is plain. An engine of any other kind
// gets the shape that is fair either way.
EM_JS(int, engine_keeps_loops, (), { return typeof InternalError === 'function' ? 1 : 0; });

bool PC_LOOPS_KEPT() noexcept {
  static const bool kept = engine_keeps_loops() != 0;
  return kept;
}
#endif

// Service calls the program has made so far, counted on the way into each service and on the
// way out. A count that stands still while no key can come means the program is polling the
// keyboard buffer for a key that will never arrive.
static std::atomic<uint32_t> calls{0};

namespace {
struct Service {
  Service() { calls.fetch_add(1, std::memory_order_relaxed); }
  ~Service() { calls.fetch_add(1, std::memory_order_relaxed); }
};
}  // namespace

// The one way out when no key can ever come.
[[noreturn]] static void input_ended() {
  PC_NOTE("hexora: keyboard input ended");
  PC_EXIT(4);
}

void PC_RESET(uint8_t mode) {
  // At the first power-on video memory is clear already: static storage starts zero, and
  // storing into its 64 KiB would only make the prompt wait.
  static bool powered_before = false;
  if (powered_before)
    for (auto &b : PC_VIDEO) b.store(0, std::memory_order_relaxed);
  powered_before = true;
  PC_MODE = mode;
  PC_KBHEAD = kb_start;
  PC_KBTAIL = kb_start;
  keys_ended = false;
  calls = 0;
  notes_taken = 0;
  notes_done = 0;
  notes_shown = 0;
  lost = 0;
  printed = false;
  program = pthread_self();
  console.clear();
  handed_any = false;
  all_change = true;
  restoring = false;
  book_folder.clear();
  read_failed = false;
}

uint8_t PC_GETMODE() {
  Service s;
  return PC_MODE.load();
}

void PC_SETMODE(uint8_t mode) {
  Service s;
  if (!BE_HASMODE(mode)) return;
  if (mode == 6)
    for (auto &b : PC_VIDEO) b.store(0, std::memory_order_relaxed);
  PC_MODE = mode;
  all_change = true;
  BE_SETMODE(mode);
  hand_frame();
}

bool PC_KEYIN(uint16_t code) {
  uint16_t t = PC_KBTAIL.load(std::memory_order_acquire);
  for (;;) {
    uint16_t n = kb_next(t);
    if (n == PC_KBHEAD.load(std::memory_order_acquire)) return false;
    PC_KBBUF[(t - kb_start) / 2].store(code, std::memory_order_relaxed);
    // The program may have stored into the tail meanwhile; then enter the key at its new tail.
    if (PC_KBTAIL.compare_exchange_weak(t, n, std::memory_order_release,
                                        std::memory_order_acquire))
      break;
  }
  wake_for_key();
  return true;
}

void PC_NO_MORE_KEYS() {
  keys_ended = true;
  wake_for_key();
}

bool PC_KEYS_CAN_COME() { return !keys_ended; }

static std::chrono::steady_clock::duration cputime(clockid_t c) {
  timespec t{};
  clock_gettime(c, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// When the call count stands still for 200 ms with the buffer empty, and the program's thread
// spent processor time meanwhile (so it spins, rather than being held up in a write or by the
// scheduler), no key can ever end the loop.
void PC_END_ON_SPIN() {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  clockid_t cpu;
  bool measured = pthread_getcpuclockid(program, &cpu) == 0;
  auto spent = [&] { return measured ? cputime(cpu) : Clock::duration::zero(); };
  uint32_t seen = calls.load(std::memory_order_relaxed);
  Clock::time_point since = Clock::now();
  Clock::duration spent_before = spent();
  for (;;) {
    std::this_thread::sleep_for(20ms);
    uint32_t now = calls.load(std::memory_order_relaxed);
    if (now != seen || PC_GETHEAD() != PC_GETTAIL()) {
      seen = now;
      since = Clock::now();
      spent_before = spent();
      continue;
    }
    if (Clock::now() - since >= 200ms && (!measured || spent() - spent_before >= 100ms)) input_ended();
  }
}

int PC_KBHIT() {
  Service s;
  return PC_KBHEAD.load(std::memory_order_relaxed) != PC_KBTAIL.load(std::memory_order_acquire);
}

uint16_t PC_GETKEY() {
  Service s;
  for (;;) {
    uint32_t e = key_event.load(std::memory_order_acquire);
    uint16_t h = PC_KBHEAD.load(std::memory_order_relaxed);
    if (h != PC_KBTAIL.load(std::memory_order_acquire)) {
      uint16_t code = PC_KBBUF[(h - kb_start) / 2].load(std::memory_order_relaxed);
      PC_KBHEAD.store(kb_next(h), std::memory_order_release);
      return code;
    }
    if (keys_ended) input_ended();
    hand_frame();
    BE_KEYWAIT();
    sleep_for_key(e);
  }
}

void PC_DELAY(uint16_t ms) {
  Service s;
  hand_frame();
  BE_DELAY(ms);
}

void PC_PRINTF(const char *fmt, ...) {
  Service s;
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  std::vector<char> big;
  if (size_t(n) >= sizeof small) {
    big.resize(size_t(n) + 1);
    va_start(ap, fmt);
    vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
  }
  printed = true;
  const char *text = big.empty() ? small : big.data();
  console.write(text, size_t(n));
  BE_CONSOLE(text, size_t(n));
  if (ferror(stdout)) PC_CONSOLE_LOST(errno);  // the back ends' console is stdout
  hand_frame();
}

void PC_NOTE(const std::string &line) {
  size_t n = line.size() + 1;
  size_t at = notes_taken.load(std::memory_order_relaxed);
  do
    if (at + n > notes_room) return;  // no room left: this note is dropped, the others kept
  while (!notes_taken.compare_exchange_weak(at, at + n, std::memory_order_relaxed));
  memcpy(notes + at, line.data(), line.size());
  notes[at + n - 1] = '\n';
  // Complete in order: a note waits for the ones that took their room before it.
  for (size_t before = at; !notes_done.compare_exchange_weak(
           before, at + n, std::memory_order_release, std::memory_order_relaxed);)
    before = at;
}

bool PC_CANNOT_SHOW(const std::string &why) {
  PC_NOTE("hexora: " + why + "; the result is printed instead");
  return false;
}

void PC_WRITE_NOTES() {
  size_t upto = notes_done.load(std::memory_order_acquire);
  size_t from = notes_shown.exchange(upto);
  while (from < upto) {
    ssize_t w = write(STDERR_FILENO, notes + from, upto - from);
    if (w > 0)
      from += size_t(w);
    else if (w == 0 || errno != EINTR)
      break;
  }
}


void PC_CONSOLE_LOST(int why) {
  int none = 0;
  lost.compare_exchange_strong(none, why);
}

void PC_RESTORE() {
  // Flushed unless another thread holds stdout: a write stuck on a stopped terminal must not
  // hold up an exit by a signal.
  if (ftrylockfile(stdout) == 0) {
    if (fflush_unlocked(stdout) != 0 || ferror_unlocked(stdout)) PC_CONSOLE_LOST(errno);
    funlockfile(stdout);
  }
  if (int why = lost.exchange(0); why && printed)
    PC_NOTE(std::string("hexora: console output lost: ") +
            (why == PC_STDOUT_CLOSED ? "standard output is closed" : strerror(why)));
  restoring.store(true, std::memory_order_release);
  BE_RESTORE();
  PC_WRITE_NOTES();
}

void PC_EXIT(int status) {
  if (status == 0 && read_failed) status = 3;
  if (pthread_equal(program, pthread_self())) hand_frame();  // the screen the program left
  PC_RESTORE();
  BE_QUIT(status & 0xFF);
}

// The data file.

// The data file, read through a buffer of its own.
struct DataFile : PC_FILE {
  int fd = -1;
  std::string path;     // as the notes name it
  bool end = false;     // a read has met the end of the file
  bool err = false;     // a read has failed
  bool marked = false;  // the bytes in view stop at a 1Ah: the end comes after them
  uint8_t buf[1 << 16];
};

static std::string currentdir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : ".";
}

// Opens PATH if it is a regular file. Opening never blocks (a FIFO would wait for a writer)
// and nothing but a regular file is taken (a device may never end, a directory reads nothing).
static DataFile *open_regular(const std::string &path, std::string &why) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + data_finder::shown(path) + ": " + strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = data_finder::shown(path) + " is not a regular file";
    return nullptr;
  }
  DataFile *f = new DataFile;
  f->fd = fd;
  f->path = data_finder::shown(path);
  return f;
}

// The first file of the name found is the one: one that cannot be opened is said, never passed
// over for a file in the next folder.
PC_FILE *PC_FOPEN(const char *name) {
  Service s;
  if (!PC_BOOK.empty()) {
    std::string path = strcmp(name, "hexora.dat") == 0 ? PC_BOOK : data_finder::line_file_beside(PC_BOOK);
    std::string why;
    DataFile *f = open_regular(path, why);
    if (!f) PC_NOTE("hexora: " + why);
    return f;
  }
  std::vector<std::string> tried = book_folder.empty() ? data_finder::folders(PC_DATADIR)
                                                       : std::vector<std::string>{book_folder};
  for (const std::string &folder : tried) {
    std::string path = data_finder::find_in(folder, name);
    if (path.empty()) continue;
    std::string why;
    if (DataFile *f = open_regular(path, why)) {
      book_folder = folder;
      return f;
    }
    PC_NOTE("hexora: " + why);
    return nullptr;
  }
  std::string line = std::string("hexora: cannot open ") + name + "; looked in " +
                     data_finder::shown(tried[0] == "." ? currentdir() : tried[0]);
  if (tried.size() > 1) line += " and " + data_finder::shown(PC_DATADIR);
  line += ", in any letter case";
  PC_NOTE(line);
  return nullptr;
}

// Reads the next bytes and applies text mode to them in place: every CR dropped, and the first
// 1Ah the end of the file.
int PC_FREFILL(PC_FILE *file) {
  DataFile *f = static_cast<DataFile *>(file);
  f->end |= f->marked;
  while (!f->end && !f->err) {
    ssize_t n = read(f->fd, f->buf, sizeof f->buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      f->err = true;
      read_failed = true;
      PC_NOTE("hexora: cannot read " + f->path + ": " + strerror(e));
      break;
    }
    if (n == 0) {
      f->end = true;
      break;
    }
    uint8_t *end = f->buf + n;
    if (uint8_t *mark = static_cast<uint8_t *>(memchr(f->buf, 0x1A, size_t(n)))) {
      end = mark;
      f->marked = true;
    }
    uint8_t *kept = f->buf;
    for (uint8_t *from = f->buf; from < end;) {
      uint8_t *cr = static_cast<uint8_t *>(memchr(from, 0x0D, size_t(end - from)));
      uint8_t *upto = cr ? cr : end;
      memmove(kept, from, size_t(upto - from));
      kept += upto - from;
      from = upto + (cr != nullptr);
    }
    f->AT = f->buf;
    f->LIMIT = kept;
    if (kept > f->buf) return *f->AT++;
    f->end |= f->marked;
  }
  return PC_EOF;
}

int PC_FEOF(PC_FILE *f) { return static_cast<DataFile *>(f)->end; }
int PC_FERROR(PC_FILE *f) { return static_cast<DataFile *>(f)->err; }

int PC_FCLOSE(PC_FILE *file) {
  Service s;
  DataFile *f = static_cast<DataFile *>(file);
  int r = close(f->fd);
  int e = errno;
  if (r != 0) PC_NOTE("hexora: cannot close " + f->path + ": " + strerror(e));
  delete f;
  return r;
}
