// The terminal back end of `hexora`: the keyboard is standard input, the monitor is the
// controlling terminal, driven through terminfo. A display thread shows video memory while
// mode 6 is in force and handles the signals; one restore routine puts the terminal back.
#include "cellmap.h"
#include "cga.h"
#include "keys.h"
#include "machine.h"

#include "FONT.h"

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

constexpr int ROWS = cga::rows, COLS = cga::cols;
constexpr auto TICK = std::chrono::microseconds(1000000 / 60);

// The devices.
int TERMFD = -1;       // the controlling terminal: the display
bool CANSHOW = false;  // terminfo can address its cursor
const int KEYFD = STDIN_FILENO;
bool KEYTTY = false;  // standard input is a terminal, put in keyboard mode
termios SAVED, KEYMODE;

// Wakes the display thread: a zero byte, or the number of a signal that arrived.
int WAKEPIPE[2] = {-1, -1};

// The terminal's sequences, from terminfo with padding removed, prepared at the start.
struct SEQUENCES {
  std::string ENTER;          // the alternate screen
  std::string HIDE;           // the cursor hidden
  std::string LEAVE;          // cursor shown, alternate screen left
  std::string CLEAR;          // empty when the terminal cannot clear
  std::string CUP;            // the cursor address template
  std::string AM_OFF, AM_ON;  // auto-margins off and on, if the terminal has them
  std::string INSERT_ON, INSERT_OFF, INSERT_CHAR;
  bool SCROLLS_AT_END = false;  // writing the bottom-right cell would scroll
} SEQ;

// What the restore writes, in fixed storage, so that a signal handler can write it.
char LEAVE_BYTES[256];
size_t LEAVE_LENGTH = 0;

// What is in force now. Lock-free, so the restore routine may run in a signal handler.
std::atomic<bool> ALTSCREEN{false};
std::atomic<bool> KEYMODE_ON{false};

// The display: frames, mode changes, suspension and the restore take turns under this lock;
// after the restore, no frame goes out. Recursive, for an exit that begins inside it.
std::recursive_mutex DISPLAY;
bool SHOWING = false;   // mode 6 is shown
bool FINISHED = false;  // restored for the exit: nothing more is shown
int HEIGHT = ROWS, WIDTH = COLS;
uint8_t SEEN[ROWS][COLS][8];         // the cell bytes at the last scan
uint8_t CODES[ROWS][COLS];           // the code those bytes show
int SHOWN[ROWS][COLS];               // what the terminal shows in each cell; -1 unknown
std::array<std::string, 256> TEXTS;  // the characters of the codes, as this terminal takes them

// The key read is about to sleep: the keystrokes entered so far, plus a flag in bit 32.
// While no keystroke comes after it, video memory cannot change.
std::atomic<uint64_t> KEYREAD_MARK{0};
std::atomic<uint32_t> KEYSTROKES{0};

void WRITEALL(int FD, const char *P, size_t N) {
  while (N > 0) {
    ssize_t W = write(FD, P, N);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return;
    P += W;
    N -= size_t(W);
  }
}

// One zero byte waits in the pipe at most, however many keystrokes come, so the pipe never
// fills up and a signal's byte always finds room.
std::atomic<bool> WOKEN{false};

void WAKE() {
  if (WOKEN.exchange(true)) return;
  char Z = 0;
  [[maybe_unused]] ssize_t W = write(WAKEPIPE[1], &Z, 1);
}

// The one restore routine: the cursor shown, the alternate screen left, the keyboard's terminal
// modes as they were. Each part is undone once, however often this runs and from wherever: the
// exit, a signal, a crash, a suspension. Only write and tcsetattr: safe in a signal handler.
void RESTORE() {
  if (ALTSCREEN.exchange(false)) WRITEALL(TERMFD, LEAVE_BYTES, LEAVE_LENGTH);
  if (KEYMODE_ON.exchange(false)) tcsetattr(KEYFD, TCSANOW, &SAVED);
}

// A terminfo string without its padding ($<5> and the like).
std::string PADLESS(const char *S) {
  std::string R;
  for (; S && *S; S++) {
    const char *END = S[0] == '$' && S[1] == '<' ? strchr(S, '>') : nullptr;
    if (END)
      S = END;
    else
      R += *S;
  }
  return R;
}

// A capability of the terminal, or "" when it lacks it.
std::string CAP(const char *NAME) {
  const char *S = tigetstr(NAME);
  return S == reinterpret_cast<const char *>(-1) ? "" : PADLESS(S);
}

std::string MOVE(int ROW, int COL) { return PADLESS(tiparm(SEQ.CUP.c_str(), ROW, COL)); }

// Reads the terminal's description on TERMFD; the graphics mode can be shown when the cursor can
// be addressed.
void DESCRIBE() {
  int STATUS = 0;
  if (setupterm(nullptr, TERMFD, &STATUS) != 0) return;
  SEQ.CUP = CAP("cup");
  if (SEQ.CUP.empty()) return;
  SEQ.CLEAR = CAP("clear");
  SEQ.ENTER = CAP("smcup");
  SEQ.HIDE = CAP("civis");
  std::string RMCUP = CAP("rmcup");
  SEQ.LEAVE = CAP("cnorm") + (RMCUP.empty() ? SEQ.CLEAR : RMCUP);
  SEQ.AM_OFF = CAP("rmam");
  SEQ.AM_ON = CAP("smam");
  SEQ.INSERT_ON = CAP("smir");
  SEQ.INSERT_OFF = CAP("rmir");
  SEQ.INSERT_CHAR = CAP("ich1");
  if (SEQ.INSERT_CHAR.empty() && !CAP("ich").empty())
    SEQ.INSERT_CHAR = PADLESS(tiparm(CAP("ich").c_str(), 1));
  SEQ.SCROLLS_AT_END = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  if (SEQ.LEAVE.size() > sizeof LEAVE_BYTES) return;
  memcpy(LEAVE_BYTES, SEQ.LEAVE.data(), SEQ.LEAVE.size());
  LEAVE_LENGTH = SEQ.LEAVE.size();
  CANSHOW = true;
}

void MEASURE() {
  winsize W{};
  if (ioctl(TERMFD, TIOCGWINSZ, &W) == 0 && W.ws_row > 0 && W.ws_col > 0) {
    HEIGHT = W.ws_row;
    WIDTH = W.ws_col;
    return;
  }
  int L = tigetnum("lines"), C = tigetnum("cols");
  HEIGHT = L > 0 ? L : 24;
  WIDTH = C > 0 ? C : 80;
}

// The characters of the codes. Output is UTF-8, also when the locale names no character set
// (C, POSIX); a locale of another character set gets each character in its own encoding, and
// "?" for one it lacks or one whose bytes could read as control bytes there.
void CHOOSE_TEXTS() {
  locale_t L = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  const char *SET = L ? nl_langinfo_l(CODESET, L) : "UTF-8";
  bool UTF = strcasecmp(SET, "UTF-8") == 0 || strcasecmp(SET, "UTF8") == 0 ||
             strcmp(SET, "ANSI_X3.4-1968") == 0 || strcasecmp(SET, "ASCII") == 0;
  for (int C = 0; C < 256; C++) TEXTS[C] = CODETEXT(uint8_t(C));
  if (!UTF) {
    locale_t OLD = uselocale(L);
    for (int C = 0; C < 256; C++) {
      char BUF[MB_LEN_MAX];
      mbstate_t STATE{};
      size_t N = wcrtomb(BUF, wchar_t(FONT_CHARS[C]), &STATE);
      bool SAFE = N != size_t(-1) && N > 0;
      for (size_t I = 0; SAFE && I < N; I++) {
        uint8_t B = uint8_t(BUF[I]);
        SAFE = B >= 0x20 && B != 0x7F && !(B >= 0x80 && B < 0xA0);
      }
      TEXTS[C] = SAFE ? std::string(BUF, N) : "?";
    }
    uselocale(OLD);
  }
  if (L) freelocale(L);
}

// The terminal was cleared: it shows blanks, and every cell is compared afresh.
void CLEARED(std::string &OUT) {
  if (SEQ.CLEAR.empty()) {
    for (auto &ROW : SHOWN)
      for (int &C : ROW) C = -1;
    return;
  }
  OUT += SEQ.CLEAR;
  for (auto &ROW : SHOWN)
    for (int &C : ROW) C = 0x20;
}

// Sends what changed in video memory since the last frame, in one write.
void FRAME() {
  std::string OUT;
  for (int R = 0; R < ROWS; R++)
    for (int C = 0; C < COLS; C++) {
      uint8_t CELL[8];
      cga::read_cell([](size_t AT) { return PC_VIDEO[AT].load(std::memory_order_relaxed); }, R, C,
                     CELL);
      if (memcmp(CELL, SEEN[R][C], 8) == 0) continue;
      memcpy(SEEN[R][C], CELL, 8);
      CODES[R][C] = CELLCODE(CELL);
    }

  int VROWS = std::min(HEIGHT, ROWS), VCOLS = std::min(WIDTH, COLS);
  int AT_R = -1, AT_C = -1;  // where the cursor is, if known
  for (int R = 0; R < VROWS; R++)
    for (int C = 0; C < VCOLS; C++) {
      int CODE = CODES[R][C];
      if (SHOWN[R][C] == CODE) continue;
      SHOWN[R][C] = CODE;
      bool LAST = R == HEIGHT - 1 && C == WIDTH - 1;
      if (LAST && SEQ.SCROLLS_AT_END) {
        // Writing here would scroll the screen: with the margins off, or by writing the
        // character one cell to the left and pushing it along with an insert.
        if (!SEQ.AM_OFF.empty() && !SEQ.AM_ON.empty()) {
          OUT += SEQ.AM_OFF + MOVE(R, C) + TEXTS[CODE] + SEQ.AM_ON;
        } else if (C > 0 && (!SEQ.INSERT_CHAR.empty() || !SEQ.INSERT_ON.empty())) {
          OUT += MOVE(R, C - 1) + TEXTS[CODE] + MOVE(R, C - 1);
          const std::string &LEFT = TEXTS[CODES[R][C - 1]];
          OUT += SEQ.INSERT_ON.empty() ? SEQ.INSERT_CHAR + LEFT
                                       : SEQ.INSERT_ON + LEFT + SEQ.INSERT_OFF;
        } else {
          SHOWN[R][C] = -1;  // no safe way: the cell stays as it is
        }
        AT_R = -1;
        continue;
      }
      if (AT_R != R || AT_C != C) OUT += MOVE(R, C);
      OUT += TEXTS[CODE];
      AT_R = R;
      AT_C = C + 1;
      if (AT_C >= WIDTH) AT_R = -1;  // the cursor waits at the margin: its place is unsure
    }
  if (!OUT.empty()) WRITEALL(TERMFD, OUT.data(), OUT.size());
}

// Mode 6 on the terminal: the alternate screen, the cursor hidden, the screen drawn whole.
// Already on the alternate screen, it is not entered again: that would save the cursor anew.
void SHOW() {
  MEASURE();
  std::string OUT;
  if (!ALTSCREEN.exchange(true)) OUT += SEQ.ENTER;
  OUT += SEQ.HIDE;
  CLEARED(OUT);
  WRITEALL(TERMFD, OUT.data(), OUT.size());
  FRAME();
}

// Back from a suspension: the keyboard mode again (the shell may have changed the modes
// meanwhile), and the screen whole if it was shown.
void RESUME() {
  if (FINISHED) return;
  if (KEYTTY) {
    KEYMODE_ON = true;
    tcsetattr(KEYFD, TCSANOW, &KEYMODE);
  }
  if (SHOWING) SHOW();
}

void DEFAULT_AND_RAISE(int SIG) {
  signal(SIG, SIG_DFL);
  sigset_t S;
  sigemptyset(&S);
  sigaddset(&S, SIG);
  pthread_sigmask(SIG_UNBLOCK, &S, nullptr);
  raise(SIG);
}

constexpr int ENDING[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                          SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
constexpr int CRASHING[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int NOTED[] = {SIGTSTP, SIGCONT, SIGWINCH};

// Hands the signal to the display thread. Should the pipe fail, a signal that ends the program
// still ends it restored, from here.
void FORWARD(int SIG) {
  int E = errno;
  char B = char(SIG);
  if (write(WAKEPIPE[1], &B, 1) != 1 && SIG != SIGTSTP && SIG != SIGCONT && SIG != SIGWINCH) {
    RESTORE();
    signal(SIG, SIG_DFL);
    raise(SIG);
  }
  errno = E;
}

void CRASHED(int SIG) {
  RESTORE();
  raise(SIG);  // the handler was reset to the default on entry
}

// Installs HANDLER for SIG, unless the program was started with SIG ignored.
void CATCH(int SIG, void (*HANDLER)(int), int FLAGS) {
  struct sigaction OLD;
  if (sigaction(SIG, nullptr, &OLD) == 0 && OLD.sa_handler == SIG_IGN) return;
  struct sigaction A {};
  A.sa_handler = HANDLER;
  sigfillset(&A.sa_mask);
  A.sa_flags = FLAGS;
  sigaction(SIG, &A, nullptr);
}

void SIGNALLED(int SIG) {
  std::lock_guard L(DISPLAY);
  if (SIG == SIGWINCH || SIG == SIGCONT) {
    if (SIG == SIGCONT)
      RESUME();
    else if (SHOWING && !FINISHED)
      SHOW();
    return;
  }
  if (SIG == SIGTSTP) {
    RESTORE();
    DEFAULT_AND_RAISE(SIGTSTP);  // stops here until fg
    CATCH(SIGTSTP, FORWARD, SA_RESTART);
    RESUME();
    return;
  }
  // A signal that ends the program: restored, it ends the program by the default action, so
  // the shell sees which signal it was.
  FINISHED = true;
  RESTORE();
  DEFAULT_AND_RAISE(SIG);
  _exit(128 + SIG);
}

// The display thread: about 60 frames a second while mode 6 is shown, none while the program
// sleeps in the key read with its screen sent; the signals' work between frames.
[[noreturn]] void DISPLAY_THREAD() {
  using CLOCK = std::chrono::steady_clock;
  CLOCK::time_point NEXT = CLOCK::now();
  bool ASLEEP = false;
  for (;;) {
    int TIMEOUT = -1;
    {
      std::lock_guard L(DISPLAY);
      if (SHOWING && !FINISHED && !ASLEEP) {
        auto LEFT = std::chrono::ceil<std::chrono::milliseconds>(NEXT - CLOCK::now()).count();
        TIMEOUT = int(std::max<decltype(LEFT)>(LEFT, 0));
      }
    }
    pollfd P{WAKEPIPE[0], POLLIN, 0};
    if (poll(&P, 1, TIMEOUT) > 0) {
      WOKEN = false;
      char BUF[64];
      ssize_t N;
      while ((N = read(WAKEPIPE[0], BUF, sizeof BUF)) > 0)
        for (ssize_t I = 0; I < N; I++)
          if (BUF[I]) SIGNALLED(BUF[I]);
      ASLEEP = false;
    }
    std::lock_guard L(DISPLAY);
    if (!SHOWING || FINISHED) continue;
    if (CLOCK::now() < NEXT) continue;
    uint64_t MARK = KEYREAD_MARK.load(std::memory_order_acquire);
    FRAME();
    NEXT = CLOCK::now() + TICK;
    ASLEEP = MARK && uint32_t(MARK) == KEYSTROKES.load();
  }
}

void ENTERED() {
  KEYSTROKES.fetch_add(1);
  WAKE();
}

}  // namespace

void BE_START(int, char **) {
  if (pipe(WAKEPIPE) == 0) {
    for (int FD : WAKEPIPE) {
      fcntl(FD, F_SETFD, FD_CLOEXEC);
      fcntl(FD, F_SETFL, O_NONBLOCK);
    }
  }
  for (int SIG : ENDING) CATCH(SIG, FORWARD, SA_RESTART);
  for (int SIG : NOTED) CATCH(SIG, FORWARD, SA_RESTART);
  for (int SIG : CRASHING) CATCH(SIG, CRASHED, SA_RESETHAND | SA_NODEFER);

  if (isatty(KEYFD) && tcgetattr(KEYFD, &SAVED) == 0) {
    KEYTTY = true;
    KEYMODE = SAVED;
    KEYMODE.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
    KEYMODE.c_iflag &= tcflag_t(~IXON);  // Ctrl-S is a key, and output never stalls
    KEYMODE.c_cc[VMIN] = 1;
    KEYMODE.c_cc[VTIME] = 0;
    KEYMODE_ON = true;
    tcsetattr(KEYFD, TCSANOW, &KEYMODE);
  }

  TERMFD = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (TERMFD >= 0) DESCRIBE();
  CHOOSE_TEXTS();

  std::thread(DISPLAY_THREAD).detach();
  KEYBOARD_START(KEYFD, ENTERED);
}

bool BE_HASMODE(uint8_t MODE) { return MODE != 6 || CANSHOW; }

void BE_SETMODE(uint8_t MODE) {
  {
    std::lock_guard L(DISPLAY);
    if (FINISHED) return;
    if (MODE == 6) {
      SHOWING = true;
      memset(SEEN, 0, sizeof SEEN);
      memset(CODES, 0x20, sizeof CODES);
      SHOW();
    } else if (SHOWING) {
      SHOWING = false;
      if (ALTSCREEN.exchange(false)) WRITEALL(TERMFD, SEQ.LEAVE.data(), SEQ.LEAVE.size());
    }
  }
  WAKE();
}

void BE_DELAY(uint16_t MS) { std::this_thread::sleep_for(std::chrono::milliseconds(MS)); }

// The key read is about to sleep. Counted before the buffer is looked at: a keystroke entered
// after this is counted after it, and one entered before is in the buffer, so no sleep follows.
void BE_KEYWAIT() {
  uint32_t K = KEYSTROKES.load();
  if (PC_GETHEAD() != PC_GETTAIL()) return;
  KEYREAD_MARK.store(uint64_t(1) << 32 | K, std::memory_order_release);
}

void BE_CONSOLE(const char *TEXT, size_t LEN) { fwrite(TEXT, 1, LEN, stdout); }

void BE_RESTORE() {
  std::lock_guard L(DISPLAY);
  FINISHED = true;
  SHOWING = false;
  RESTORE();
}

void BE_QUIT(int STATUS) { _exit(STATUS); }
