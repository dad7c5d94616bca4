// The scripted PC's back end and its run harness.
#include "scripted_pc.h"

#include "FONT.h"
#include "HEXORA.h"
#include "cga.h"
#include "machine.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <unistd.h>
#include <mutex>
#include <thread>

namespace {

struct SCRIPT_EXIT {
  int STATUS;
};

std::mutex M;
std::condition_variable CV;
std::vector<KEY> KEYS;
size_t NEXT;                // the next key of the script to enter
uint32_t CLOCK;
bool GRAPHICS;
uint32_t KEYWAITS, KEYREADS;
bool STOP;
bool MONOCHROME;
RUN *NOW;

// The program's initialised data as it is at load time, for a fresh start of each run.
const std::array<uint8_t, sizeof GOMSG> GOMSG_AT_LOAD = [] {
  std::array<uint8_t, sizeof GOMSG> A;
  memcpy(A.data(), GOMSG, sizeof GOMSG);
  return A;
}();

bool DUE(const KEY &K) {
  switch (K.WHEN) {
  case KEY::AT_CLOCK: return CLOCK >= K.T;
  case KEY::ON_GRAPHICS: return GRAPHICS;
  case KEY::ON_KEYREAD: return KEYWAITS > KEYREADS;
  case KEY::AFTER_MS:
  case KEY::UNTIL_GRAPHICS: break;
  }
  return false;
}

// The keyboard interrupt: enters the script's keys, each when its moment comes.
void INTERRUPT() {
  std::unique_lock L(M);
  while (!STOP && NEXT < KEYS.size()) {
    const KEY K = KEYS[NEXT];
    if (K.WHEN == KEY::UNTIL_GRAPHICS) {
      while (!CV.wait_for(L, std::chrono::milliseconds(K.T), [] { return STOP || GRAPHICS; }))
        PC_KEYIN(K.CODE);
      NEXT++;
      CV.notify_all();
      continue;
    }
    if (K.WHEN == KEY::AFTER_MS) {
      if (CV.wait_for(L, std::chrono::milliseconds(K.T), [] { return STOP; })) break;
    } else {
      CV.wait(L, [&] { return STOP || DUE(K); });
      if (STOP) break;
      if (K.WHEN == KEY::ON_KEYREAD) KEYREADS++;
    }
    PC_KEYIN(K.CODE);
    NEXT++;
    CV.notify_all();
  }
}

// After the program moved the clock or the mode, waits until every key due by now is in.
void SETTLE(std::unique_lock<std::mutex> &L) {
  CV.notify_all();
  CV.wait(L, [] { return NEXT >= KEYS.size() || !DUE(KEYS[NEXT]); });
}

SCREEN SHOWN() {
  SCREEN V(cga::page_size);
  for (size_t I = 0; I < V.size(); I++) V[I] = PC_VIDEO[I].load(std::memory_order_relaxed);
  return V;
}

}  // namespace

void BE_START(int, char **) {}

bool BE_HASMODE(uint8_t MODE) { return !MONOCHROME || MODE == 7; }

void BE_SETMODE(uint8_t MODE) {
  std::unique_lock L(M);
  NOW->MODESETS.push_back(MODE);
  if (MODE == 6) {
    GRAPHICS = true;
    SETTLE(L);
  }
}

void BE_DELAY(uint16_t MS) {
  std::unique_lock L(M);
  NOW->PAUSES.push_back({CLOCK, MS, SHOWN()});
  CLOCK += MS;
  SETTLE(L);
}

void BE_KEYWAIT() {
  std::unique_lock L(M);
  KEYWAITS++;
  SETTLE(L);
  // No key will ever come: the key read ends the run as at the end of real input.
  if (NEXT >= KEYS.size()) PC_KEYEND();
}

void BE_CONSOLE(const char *TEXT, size_t LEN) { NOW->OUT.append(TEXT, LEN); }

void BE_RESTORE() {}

void BE_QUIT(int STATUS) { throw SCRIPT_EXIT{STATUS}; }

RUN RUN_SCRIPT(const SCRIPT &S, void (*BODY)()) {
  RUN R;
  PC_RESET(S.START_MODE);
  memset(TEXT, 0, sizeof TEXT);
  SN = ECODE = OMODE = 0;
  memcpy(GOMSG, GOMSG_AT_LOAD.data(), sizeof GOMSG);
  for (uint16_t CODE : S.KEYS_WAITING) PC_KEYIN(CODE);
  {
    std::lock_guard L(M);
    KEYS = S.KEYS;
    NEXT = 0;
    CLOCK = 0;
    GRAPHICS = false;
    KEYWAITS = KEYREADS = 0;
    STOP = false;
    MONOCHROME = S.MONOCHROME;
    NOW = &R;
  }
  std::thread KEYBOARD(INTERRUPT);
  try {
    if (BODY) {
      BODY();
      PC_EXIT(0);
    }
    char *NOARGS[] = {nullptr};
    PC_EXIT(MAIN(0, NOARGS, NOARGS));
  } catch (const SCRIPT_EXIT &E) {
    R.STATUS = E.STATUS;
  }
  {
    std::lock_guard L(M);
    STOP = true;
    R.CLOCK = CLOCK;
    NOW = nullptr;
  }
  CV.notify_all();
  KEYBOARD.join();
  R.MODE = PC_MODE;
  R.LAST = SHOWN();
  R.KEYS_LEFT = ((PC_KBTAIL - PC_KBHEAD + (KB_END - KB_START)) % (KB_END - KB_START)) / 2;
  return R;
}

int CELL(const SCREEN &V, int ROW, int COL) {
  uint8_t G[8];
  cga::read_cell([&](size_t AT) { return V[AT]; }, ROW - 1, COL - 1, G);
  if (memcmp(G, GLYPHS + 8 * 0x20, 8) == 0) return 0x20;
  for (int C = 0; C < 256; C++)
    if (memcmp(G, GLYPHS + 8 * C, 8) == 0) return C;
  return -1;
}

std::string ROWTEXT(const SCREEN &V, int ROW, int COL, int LEN) {
  std::string S;
  for (int C = COL; C < COL + LEN; C++) {
    int CODE = CELL(V, ROW, C);
    S += CODE < 0 ? '?' : char(CODE);
  }
  return S;
}

std::vector<KEY> CASTING_KEYS() { return {KEY{KEY::UNTIL_GRAPHICS, 3}}; }

std::vector<uint32_t> ROLL_COUNTS;
bool FAIL_NEXT_CLOSE;
bool FAIL_DATA_READS;

extern "C" uint32_t __real__Z4ROLLv();
extern "C" uint32_t __wrap__Z4ROLLv() {
  if (ROLL_COUNTS.empty()) return __real__Z4ROLLv();
  uint32_t N = ROLL_COUNTS.front();
  ROLL_COUNTS.erase(ROLL_COUNTS.begin());
  return N;
}

// Whether FD is open on a file named hexora.dat, in any letter case.
static bool DATA_FILE(int FD) {
  char LINK[4096];
  ssize_t N = readlink(("/proc/self/fd/" + std::to_string(FD)).c_str(), LINK, sizeof LINK - 1);
  if (N < 0) return false;
  LINK[N] = 0;
  const char *BASE = strrchr(LINK, '/');
  return BASE && strcasecmp(BASE + 1, "hexora.dat") == 0;
}

extern "C" int __real_close(int FD);
extern "C" int __wrap_close(int FD) {
  bool FAIL = FAIL_NEXT_CLOSE && DATA_FILE(FD);
  int R = __real_close(FD);
  if (!FAIL) return R;
  FAIL_NEXT_CLOSE = false;
  errno = EIO;
  return -1;
}

extern "C" ssize_t __real_read(int FD, void *BUF, size_t N);
extern "C" ssize_t __wrap_read(int FD, void *BUF, size_t N) {
  if (FAIL_DATA_READS && DATA_FILE(FD)) {
    errno = EIO;
    return -1;
  }
  return __real_read(FD, BUF, N);
}

TEMPDIR::TEMPDIR() {
  char BUF[4096];
  OLD = getcwd(BUF, sizeof BUF) ? BUF : ".";
  std::string TEMPLATE = (std::filesystem::temp_directory_path() / "hexora-test-XXXXXX").string();
  PATH = mkdtemp(TEMPLATE.data());
  if (chdir(PATH.c_str()) != 0) abort();
}

TEMPDIR::~TEMPDIR() {
  if (chdir(OLD.c_str()) != 0) abort();
  std::filesystem::remove_all(PATH);
}

void TEMPDIR::WRITE(const std::string &NAME, const std::string &BYTES) const {
  FILE *FP = fopen((PATH + "/" + NAME).c_str(), "wb");
  fwrite(BYTES.data(), 1, BYTES.size(), FP);
  fclose(FP);
}
