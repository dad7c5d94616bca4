// The PC services of pc.h on the machine state that every back end shares: video memory and
// mode, the BIOS keyboard buffer and key read, console output, the data file, the exit.
#include "machine.h"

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

// The hooks that are the same in every back end with real devices. Weak, so that a back end
// with its own clock or its own way out (the scripted PC of the tests) defines them instead.
__attribute__((weak)) void BE_DELAY(uint16_t MS) {
  std::this_thread::sleep_for(std::chrono::milliseconds(MS));
}

__attribute__((weak)) void BE_QUIT(int STATUS) { _exit(STATUS); }

std::atomic<uint8_t> PC_VIDEO[0x10000];
std::atomic<uint8_t> PC_MODE{3};
std::atomic<uint16_t> PC_KBHEAD{KB_START};
std::atomic<uint16_t> PC_KBTAIL{KB_START};
std::atomic<uint16_t> PC_KBBUF[(KB_END - KB_START) / 2];
std::string PC_DATADIR;

// Moves on every keystroke entered and at the end of input: what a sleeping key read waits on.
static std::atomic<uint32_t> KB_EVENT{0};
static std::atomic<bool> KB_ENDED{false};
static std::string NOTES;
static std::string LOST;      // why console output was lost, "" while it was not
static bool PRINTED = false;  // the program wrote console output
static pthread_t PROGRAM;  // the thread that PC_RESET ran on, which runs the program

// Service calls the program has made so far, counted on the way into each service and on the
// way out. A count that stands still while no key can come means the program is polling the
// keyboard buffer for a key that will never arrive.
static std::atomic<uint32_t> CALLS{0};

namespace {
struct SERVICE {
  SERVICE() { CALLS.fetch_add(1, std::memory_order_relaxed); }
  ~SERVICE() { CALLS.fetch_add(1, std::memory_order_relaxed); }
};
}  // namespace

// The one way out when no key can ever come.
[[noreturn]] static void INPUT_ENDED() {
  PC_NOTE("hexora: keyboard input ended");
  PC_EXIT(4);
}

void PC_RESET(uint8_t MODE) {
  for (auto &B : PC_VIDEO) B.store(0, std::memory_order_relaxed);
  PC_MODE = MODE;
  PC_KBHEAD = KB_START;
  PC_KBTAIL = KB_START;
  KB_ENDED = false;
  CALLS = 0;
  NOTES.clear();
  LOST.clear();
  PRINTED = false;
  PROGRAM = pthread_self();
}

uint8_t PC_GETMODE() {
  SERVICE S;
  return PC_MODE.load();
}

void PC_SETMODE(uint8_t MODE) {
  SERVICE S;
  if (!BE_HASMODE(MODE)) return;
  if (MODE == 6)
    for (auto &B : PC_VIDEO) B.store(0, std::memory_order_relaxed);
  PC_MODE = MODE;
  BE_SETMODE(MODE);
}

bool PC_KEYIN(uint16_t CODE) {
  uint16_t T = PC_KBTAIL.load(std::memory_order_acquire);
  for (;;) {
    uint16_t N = KB_NEXT(T);
    if (N == PC_KBHEAD.load(std::memory_order_acquire)) return false;
    PC_KBBUF[(T - KB_START) / 2].store(CODE, std::memory_order_relaxed);
    // The program may have stored into the tail meanwhile; then enter the key at its new tail.
    if (PC_KBTAIL.compare_exchange_weak(T, N, std::memory_order_release,
                                        std::memory_order_acquire))
      break;
  }
  KB_EVENT.fetch_add(1, std::memory_order_release);
  KB_EVENT.notify_all();
  return true;
}

void PC_KEYEND() {
  KB_ENDED = true;
  KB_EVENT.fetch_add(1, std::memory_order_release);
  KB_EVENT.notify_all();
}

bool PC_KEYENDED() { return KB_ENDED; }

static std::chrono::steady_clock::duration CPUTIME(clockid_t C) {
  timespec T{};
  clock_gettime(C, &T);
  return std::chrono::seconds(T.tv_sec) + std::chrono::nanoseconds(T.tv_nsec);
}

// When the call count stands still for 200 ms with the buffer empty, and the program's thread
// spent processor time meanwhile (so it spins, rather than being held up in a write or by the
// scheduler), no key can ever end the loop.
void PC_WATCH_ENDED() {
  using namespace std::chrono_literals;
  using CLOCK = std::chrono::steady_clock;
  clockid_t CPU;
  bool MEASURED = pthread_getcpuclockid(PROGRAM, &CPU) == 0;
  auto SPENT = [&] { return MEASURED ? CPUTIME(CPU) : CLOCK::duration::zero(); };
  uint32_t SEEN = CALLS.load(std::memory_order_relaxed);
  CLOCK::time_point SINCE = CLOCK::now();
  CLOCK::duration SPENT_BEFORE = SPENT();
  for (;;) {
    std::this_thread::sleep_for(20ms);
    uint32_t NOW = CALLS.load(std::memory_order_relaxed);
    if (NOW != SEEN || PC_GETHEAD() != PC_GETTAIL()) {
      SEEN = NOW;
      SINCE = CLOCK::now();
      SPENT_BEFORE = SPENT();
      continue;
    }
    if (CLOCK::now() - SINCE >= 200ms && (!MEASURED || SPENT() - SPENT_BEFORE >= 100ms)) INPUT_ENDED();
  }
}

int PC_KBHIT() {
  SERVICE S;
  return PC_KBHEAD.load(std::memory_order_relaxed) != PC_KBTAIL.load(std::memory_order_acquire);
}

uint16_t PC_GETKEY() {
  SERVICE S;
  for (;;) {
    uint32_t E = KB_EVENT.load(std::memory_order_acquire);
    uint16_t H = PC_KBHEAD.load(std::memory_order_relaxed);
    if (H != PC_KBTAIL.load(std::memory_order_acquire)) {
      uint16_t CODE = PC_KBBUF[(H - KB_START) / 2].load(std::memory_order_relaxed);
      PC_KBHEAD.store(KB_NEXT(H), std::memory_order_release);
      return CODE;
    }
    if (KB_ENDED) INPUT_ENDED();
    BE_KEYWAIT();
    KB_EVENT.wait(E, std::memory_order_acquire);
  }
}

void PC_DELAY(uint16_t MS) {
  SERVICE S;
  BE_DELAY(MS);
}

void PC_PRINTF(const char *FMT, ...) {
  SERVICE S;
  char SMALL[256];
  va_list AP;
  va_start(AP, FMT);
  int N = vsnprintf(SMALL, sizeof SMALL, FMT, AP);
  va_end(AP);
  if (N < 0) return;
  std::vector<char> BIG;
  if (size_t(N) >= sizeof SMALL) {
    BIG.resize(size_t(N) + 1);
    va_start(AP, FMT);
    vsnprintf(BIG.data(), BIG.size(), FMT, AP);
    va_end(AP);
  }
  PRINTED = true;
  BE_CONSOLE(BIG.empty() ? SMALL : BIG.data(), size_t(N));
  if (ferror(stdout)) PC_CONSOLE_LOST(strerror(errno));  // the back ends' console is stdout
}

void PC_NOTE(const std::string &LINE) { NOTES += LINE + "\n"; }

void PC_CONSOLE_LOST(const std::string &WHY) {
  if (LOST.empty()) LOST = WHY;
}

void PC_RESTORE() {
  if (fflush(stdout) != 0 || ferror(stdout)) PC_CONSOLE_LOST(strerror(errno));
  if (PRINTED && !LOST.empty()) {
    PC_NOTE("hexora: console output lost: " + LOST);
    LOST.clear();
  }
  BE_RESTORE();
  if (!NOTES.empty()) {
    fputs(NOTES.c_str(), stderr);
    NOTES.clear();
  }
}

void PC_EXIT(int STATUS) {
  PC_RESTORE();
  BE_QUIT(STATUS & 0xFF);
}

// The data file.

// The data file, read through a buffer of its own.
struct DATA_FILE : PC_FILE {
  int FD = -1;
  bool END = false;      // a read has met the end of the file
  bool ERR = false;      // a read has failed
  bool MARKED = false;   // the bytes in view stop at a 1Ah: the end comes after them
  uint8_t BUF[1 << 16];
};

static std::string CURRENTDIR() {
  char BUF[4096];
  return getcwd(BUF, sizeof BUF) ? BUF : ".";
}

// Opens PATH if it is a regular file. Opening never blocks (a FIFO would wait for a writer)
// and nothing but a regular file is taken (a device may never end, a directory reads nothing).
static DATA_FILE *OPEN_REGULAR(const std::string &PATH, std::string &WHY) {
  int FD = open(PATH.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (FD < 0) {
    WHY = "cannot open " + data_finder::shown(PATH) + ": " + strerror(errno);
    return nullptr;
  }
  struct stat ST;
  if (fstat(FD, &ST) != 0 || !S_ISREG(ST.st_mode)) {
    close(FD);
    WHY = data_finder::shown(PATH) + " is not a regular file";
    return nullptr;
  }
  DATA_FILE *F = new DATA_FILE;
  F->FD = FD;
  return F;
}

// The first file of the name found is the one: one that cannot be opened is said, never passed
// over for a file in the next folder.
PC_FILE *PC_FOPEN(const char *NAME) {
  SERVICE S;
  std::vector<std::string> TRIED = data_finder::folders(PC_DATADIR);
  for (const std::string &FOLDER : TRIED) {
    std::string PATH = data_finder::find_in(FOLDER, NAME);
    if (PATH.empty()) continue;
    std::string WHY;
    if (PC_FILE *F = OPEN_REGULAR(PATH, WHY)) return F;
    PC_NOTE("hexora: " + WHY);
    return nullptr;
  }
  std::string LINE = std::string("hexora: cannot open ") + NAME + "; looked in " +
                     data_finder::shown(CURRENTDIR());
  if (TRIED.size() > 1) LINE += " and " + data_finder::shown(PC_DATADIR);
  LINE += ", in any letter case";
  PC_NOTE(LINE);
  return nullptr;
}

// Reads the next bytes and applies text mode to them in place: every CR dropped, and the first
// 1Ah the end of the file.
int PC_FREFILL(PC_FILE *FILE) {
  DATA_FILE *F = static_cast<DATA_FILE *>(FILE);
  F->END |= F->MARKED;
  while (!F->END && !F->ERR) {
    ssize_t N = read(F->FD, F->BUF, sizeof F->BUF);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      (N < 0 ? F->ERR : F->END) = true;
      break;
    }
    uint8_t *END = F->BUF + N;
    if (uint8_t *MARK = static_cast<uint8_t *>(memchr(F->BUF, 0x1A, size_t(N)))) {
      END = MARK;
      F->MARKED = true;
    }
    uint8_t *KEPT = F->BUF;
    for (uint8_t *FROM = F->BUF; FROM < END;) {
      uint8_t *CR = static_cast<uint8_t *>(memchr(FROM, 0x0D, size_t(END - FROM)));
      uint8_t *UPTO = CR ? CR : END;
      memmove(KEPT, FROM, size_t(UPTO - FROM));
      KEPT += UPTO - FROM;
      FROM = UPTO + (CR != nullptr);
    }
    F->AT = F->BUF;
    F->LIMIT = KEPT;
    if (KEPT > F->BUF) return *F->AT++;
    F->END |= F->MARKED;
  }
  return PC_EOF;
}

int PC_FEOF(PC_FILE *F) { return static_cast<DATA_FILE *>(F)->END; }
int PC_FERROR(PC_FILE *F) { return static_cast<DATA_FILE *>(F)->ERR; }

int PC_FCLOSE(PC_FILE *F) {
  SERVICE S;
  int R = close(static_cast<DATA_FILE *>(F)->FD);
  delete static_cast<DATA_FILE *>(F);
  return R;
}
