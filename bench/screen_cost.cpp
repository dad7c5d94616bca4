// What the screen costs. The terminal back end runs in a pseudo-terminal of 80x25: the bytes it
// writes for one step of the title marquee against a full redraw of the screen, the time from a
// store into video memory to its bytes on the terminal, and the processor time per second of
// wall time on the closing screen. The window back end's processor time on that screen is
// measured under a virtual X server (Xvfb, keys sent by xdotool) when both are installed.
// Usage: screen_cost [STORES]   (stores timed, 300 unless told)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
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

namespace {

constexpr int SECONDS_IDLE = 10;

int64_t NOW_NS() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

void SLEEP_MS(int MS) { std::this_thread::sleep_for(std::chrono::milliseconds(MS)); }

// The work folder and the children still running: both gone at exit, however it comes.
std::string WORK;
std::vector<pid_t> CHILDREN;

void FORGET(pid_t P) {
  CHILDREN.erase(std::remove(CHILDREN.begin(), CHILDREN.end(), P), CHILDREN.end());
}

// The exit status of P once it has ended, or -1 if it is still running after MS.
int WAIT_EXIT(pid_t P, int MS) {
  for (int64_t END = NOW_NS() + int64_t(MS) * 1000000;; SLEEP_MS(10)) {
    int S;
    if (waitpid(P, &S, WNOHANG) == P) {
      FORGET(P);
      return WIFEXITED(S) ? WEXITSTATUS(S) : 128 + WTERMSIG(S);
    }
    if (NOW_NS() > END) return -1;
  }
}

// Asked to end first (an X server removes its lock and socket), then killed.
void END(pid_t P) {
  kill(P, SIGTERM);
  if (WAIT_EXIT(P, 1000) >= 0) return;
  kill(P, SIGKILL);
  waitpid(P, nullptr, 0);
  FORGET(P);
}

void CLEAN_UP() {
  while (!CHILDREN.empty()) END(CHILDREN.back());
  std::error_code E;
  if (!WORK.empty()) std::filesystem::remove_all(WORK, E);
}

[[noreturn]] void FAIL(const std::string &WHY) {
  fprintf(stderr, "screen_cost: %s\n", WHY.c_str());
  exit(1);
}

// In a child: runs ARGV from the work folder, and dies with this process.
[[noreturn]] void EXEC(const std::vector<std::string> &ARGV) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (chdir(WORK.c_str()) != 0) _exit(127);
  std::vector<char *> A;
  for (const std::string &S : ARGV) A.push_back(const_cast<char *>(S.c_str()));
  A.push_back(nullptr);
  execvp(A[0], A.data());
  _exit(127);
}

// In a child: standard input and output on /dev/null, standard error into ERR (or /dev/null).
void QUIET_STDIO(const char *ERR = "/dev/null") {
  int NUL = open("/dev/null", O_RDWR);
  int E = open(ERR, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(NUL, 0);
  dup2(NUL, 1);
  dup2(E < 0 ? NUL : E, 2);
}

// ARGV on a new pseudo-terminal of 80x25 that is its controlling terminal and its standard
// input, output and error; FD is the master side, non-blocking. CLOSE: descriptors the child
// must not hold.
struct PTY_CHILD {
  pid_t PID;
  int FD;
};

PTY_CHILD START_ON_PTY(const std::vector<std::string> &ARGV, const std::vector<int> &CLOSE = {}) {
  winsize W{};
  W.ws_row = 25;
  W.ws_col = 80;
  int MASTER;
  pid_t P = forkpty(&MASTER, nullptr, nullptr, &W);
  if (P < 0) FAIL("forkpty failed");
  if (P == 0) {
    for (int FD : CLOSE) close(FD);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    EXEC(ARGV);
  }
  CHILDREN.push_back(P);
  fcntl(MASTER, F_SETFL, fcntl(MASTER, F_GETFL) | O_NONBLOCK);
  fcntl(MASTER, F_SETFD, FD_CLOEXEC);
  return {P, MASTER};
}

// One read from the terminal, and when it came.
struct CHUNK {
  int64_t AT;
  std::string BYTES;
};

// Answers the cursor questions in BYTES as a UTF-8 terminal that draws every character in one
// column answers them: the back end asks each after one character in the top-left cell.
void ANSWER(int FD, const std::string &BYTES) {
  for (size_t AT = BYTES.find("\x1B[6n"); AT != std::string::npos; AT = BYTES.find("\x1B[6n", AT + 1))
    if (write(FD, "\x1B[1;2R", 6) != 6) return;
}

// What FD gives until it has been quiet for QUIET_MS, for at most MAX_MS, or until it ends; the
// cursor questions answered.
std::vector<CHUNK> COLLECT(int FD, int QUIET_MS, int MAX_MS) {
  std::vector<CHUNK> OUT;
  int64_t LAST = NOW_NS(), END = LAST + int64_t(MAX_MS) * 1000000;
  for (;;) {
    int64_t LEFT = std::min(LAST + int64_t(QUIET_MS) * 1000000, END) - NOW_NS();
    if (LEFT <= 0) return OUT;
    pollfd P{FD, POLLIN, 0};
    int R = poll(&P, 1, int(LEFT / 1000000) + 1);
    if (R < 0 && errno != EINTR) return OUT;
    if (R <= 0) continue;
    char BUF[65536];
    ssize_t N = read(FD, BUF, sizeof BUF);
    if (N < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (N <= 0) return OUT;  // the other side has closed (EIO on a pseudo-terminal)
    LAST = NOW_NS();
    OUT.push_back({LAST, std::string(BUF, size_t(N))});
    ANSWER(FD, OUT.back().BYTES);
  }
}

std::string JOINED(const std::vector<CHUNK> &CHUNKS) {
  std::string S;
  for (const CHUNK &C : CHUNKS) S += C.BYTES;
  return S;
}

// Reads FD until TEXT has come, for at most MS; what came.
std::string WAIT_FOR(int FD, const std::string &TEXT, int MS) {
  std::string SEEN;
  for (int64_t END = NOW_NS() + int64_t(MS) * 1000000; SEEN.find(TEXT) == std::string::npos;) {
    int LEFT = int((END - NOW_NS()) / 1000000);
    if (LEFT <= 0) break;
    std::string MORE = JOINED(COLLECT(FD, LEFT, LEFT));
    if (MORE.empty()) break;
    SEEN += MORE;
  }
  return SEEN;
}

// What FD gives from its next read, which must come within FIRST_MS, until it has been quiet
// for QUIET_MS.
std::string NEXT_BURST(int FD, int FIRST_MS, int QUIET_MS) {
  pollfd P{FD, POLLIN, 0};
  int R;
  while ((R = poll(&P, 1, FIRST_MS)) < 0 && errno == EINTR) {
  }
  if (R <= 0) return "";
  return JOINED(COLLECT(FD, QUIET_MS, 10000));
}

// The bytes of each burst: reads less than 50 ms apart belong to one burst. A marquee step
// comes 125 ms after the last one, while one frame is one write.
std::vector<double> BURSTS(const std::vector<CHUNK> &CHUNKS) {
  std::vector<double> B;
  int64_t LAST = 0;
  for (const CHUNK &C : CHUNKS) {
    if (B.empty() || C.AT - LAST >= 50000000) B.push_back(0);
    B.back() += double(C.BYTES.size());
    LAST = C.AT;
  }
  return B;
}

double QUANTILE(std::vector<double> V, double Q) {
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, size_t(Q * double(V.size())))];
}

// Processor nanoseconds that all threads of P have used so far.
int64_t CPU_NS(pid_t P) {
  int64_t SUM = 0;
  std::error_code E;
  std::string TASKS = "/proc/" + std::to_string(P) + "/task";
  for (const auto &T : std::filesystem::directory_iterator(TASKS, E)) {
    std::ifstream F(T.path() / "schedstat");
    long long NS;
    if (F >> NS) SUM += NS;
  }
  return SUM;
}

void PRINT_CPU(const char *WHO, int64_t NS, int64_t WALL_NS) {
  printf("  %s: %.1f microseconds of processor time per second of wall time (%.4f%% of one core)\n",
         WHO, double(NS) / (double(WALL_NS) / 1e9) / 1e3, 100.0 * double(NS) / double(WALL_NS));
}

// The data file: the record of hexagram 41 of the shipped book under every number, so the
// screen, and with it every figure, is the same whatever the keys cast.
void WRITE_BOOK(const char *BOOK) {
  std::ifstream IN(BOOK, std::ios::binary);
  if (!IN) FAIL(std::string("cannot read the book ") + BOOK);
  std::vector<std::string> LINES;
  for (std::string L; std::getline(IN, L);) {
    L.erase(std::remove(L.begin(), L.end(), '\r'), L.end());
    LINES.push_back(L);
  }
  std::vector<std::string> RECORD;
  for (size_t I = 0; I < LINES.size() && LINES[I].size() >= 2 && RECORD.empty();) {
    int N = uint8_t(LINES[I][0]) - 64, LEN = uint8_t(LINES[I][1]) - 64;
    if (LEN < 0 || I + 1 + size_t(LEN) > LINES.size()) break;
    if (N == 41) RECORD.assign(LINES.begin() + long(I) + 1, LINES.begin() + long(I) + 1 + LEN);
    I += 1 + size_t(LEN);
  }
  if (RECORD.empty()) FAIL(std::string("no record of hexagram 41 in ") + BOOK);
  std::ofstream OUT(WORK + "/hexora.dat", std::ios::binary);
  for (int N = 1; N <= 64; N++) {
    OUT << char(64 + N) << char(64 + RECORD.size()) << '\n';
    for (const std::string &L : RECORD) OUT << L << '\n';
  }
  if (!OUT.flush()) FAIL("cannot write the data file");
}

void KEY(int FD) {
  if (write(FD, "x", 1) != 1) FAIL("cannot type into the terminal");
}

// A consultation in the terminal: the marquee's steps, then the closing screen at rest, then
// full redraws, then the key that ends it.
void TERMINAL(const char *HEXORA) {
  PTY_CHILD H = START_ON_PTY({HEXORA});
  if (WAIT_FOR(H.FD, "Please press", 5000).find("Please press") == std::string::npos)
    FAIL("hexora did not prompt");
  for (int I = 0; I < 6; I++) {
    SLEEP_MS(150);
    KEY(H.FD);
  }
  // The screen opens at once and the first step goes out with it; 31 steps follow.
  std::vector<double> B = BURSTS(COLLECT(H.FD, 1000, 15000));
  if (B.size() != 32)
    FAIL("expected the opened screen and 31 marquee steps, got " + std::to_string(B.size()) +
         " bursts of output");
  std::vector<double> STEPS(B.begin() + 1, B.end());
  double STEP = QUANTILE(STEPS, 0.5);

  int64_t C0 = CPU_NS(H.PID), T0 = NOW_NS();
  size_t IDLE_BYTES = JOINED(COLLECT(H.FD, SECONDS_IDLE * 1000, SECONDS_IDLE * 1000)).size();
  int64_t C1 = CPU_NS(H.PID), T1 = NOW_NS();

  // A stop and a continue from outside: the back end draws the whole screen again.
  std::vector<double> FULL;
  for (int I = 0; I < 3; I++) {
    kill(H.PID, SIGSTOP);
    int S;
    if (waitpid(H.PID, &S, WUNTRACED) != H.PID || !WIFSTOPPED(S)) FAIL("hexora did not stop");
    kill(H.PID, SIGCONT);
    std::string REDRAWN = NEXT_BURST(H.FD, 3000, 300);
    if (REDRAWN.empty()) FAIL("no redraw came after SIGCONT");
    FULL.push_back(double(REDRAWN.size()));
  }
  double REDRAW = QUANTILE(FULL, 0.5);

  KEY(H.FD);
  int STATUS = WAIT_EXIT(H.PID, 3000);
  close(H.FD);
  if (STATUS != 0) FAIL("hexora did not end with status 0 on the closing key");

  printf("terminal back end, TERM=xterm-256color, 80x25, one consultation:\n");
  printf("  the opened screen with the first marquee step: %.0f bytes\n", B[0]);
  printf("  one marquee step: median %.0f bytes over steps 2 to 32 (least %.0f, most %.0f)\n",
         STEP, QUANTILE(STEPS, 0), QUANTILE(STEPS, 1));
  printf("  full redraw after SIGSTOP and SIGCONT: %.0f bytes (median of %zu)\n", REDRAW,
         FULL.size());
  printf("  ratio of a marquee step to a full redraw: %.4f (%.2f%%, 1 to %.0f)\n", STEP / REDRAW,
         100 * STEP / REDRAW, REDRAW / STEP);
  printf("  on the closing screen, %.1f s of wall time, %zu bytes written:\n",
         double(T1 - T0) / 1e9, IDLE_BYTES);
  PRINT_CPU("hexora", C1 - C0, T1 - T0);
}

// The cell the child stores into, row 13, column 40, as the terminal is sent it.
const std::string STORED_CELL = "\x1B[13;40H";

// The first read from FROM on that came after the store at STORED and sends the character of
// CODE into that cell, within half a second of it; SHOWN.size() when there is none (the store
// was overwritten before a frame showed it).

size_t SHOWING(const std::vector<CHUNK> &SHOWN, size_t FROM, int64_t STORED, int CODE) {
  for (size_t K = FROM; K < SHOWN.size() && SHOWN[K].AT < STORED + 500000000; K++)
    if (SHOWN[K].AT >= STORED && SHOWN[K].BYTES.find(STORED_CELL + char(CODE)) != std::string::npos)
      return K;
  return SHOWN.size();
}

// From a store into video memory to its bytes on the terminal, the child storing on its own
// clock while the parent records every read.
void LATENCY(const char *CHILD, int STORES) {
  int STAMPS[2];
  if (pipe(STAMPS)) FAIL("pipe failed");
  PTY_CHILD C =
      START_ON_PTY({CHILD, std::to_string(STORES), std::to_string(STAMPS[1])}, {STAMPS[0]});
  close(STAMPS[1]);
  std::vector<CHUNK> SHOWN = COLLECT(C.FD, 2000, 60000 + STORES * 100);  // to the child's end
  int STATUS = WAIT_EXIT(C.PID, 3000);
  close(C.FD);
  if (STATUS != 0) FAIL("the child ended with status " + std::to_string(STATUS));

  FILE *STAMPED = fdopen(STAMPS[0], "r");
  std::vector<double> MS;
  size_t J = 0;
  long long STORED;
  int CODE, LOST = 0;
  while (fscanf(STAMPED, "%lld %d", &STORED, &CODE) == 2) {
    size_t K = SHOWING(SHOWN, J, STORED, CODE);
    if (K == SHOWN.size()) {
      LOST++;
      continue;
    }
    MS.push_back(double(SHOWN[K].AT - STORED) / 1e6);
    J = K + 1;
  }
  fclose(STAMPED);
  if (MS.empty()) FAIL("no store came through");

  printf("  from a store into video memory to its bytes on the terminal, %zu frames:\n", MS.size());
  printf("    median %.2f ms, 90th percentile %.2f ms, worst %.2f ms (a frame each %.2f ms)\n",
         QUANTILE(MS, 0.5), QUANTILE(MS, 0.9), QUANTILE(MS, 1), 1000.0 / 60);
  if (LOST) printf("    %d stores were never shown\n", LOST);
}

bool ON_PATH(const char *NAME) {
  const char *PATH = getenv("PATH");
  std::string P = PATH ? PATH : "/usr/bin:/bin";
  for (size_t A = 0, B; A <= P.size(); A = B + 1) {
    B = P.find(':', A);
    if (B == std::string::npos) B = P.size();
    if (access((P.substr(A, B - A) + "/" + NAME).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs ARGV with DISPLAY set, quietly; its exit status, or -1 when it took more than MS.
int RUN(const std::vector<std::string> &ARGV, const std::string &DISPLAY, int MS) {
  pid_t P = fork();
  if (P == 0) {
    setenv("DISPLAY", DISPLAY.c_str(), 1);
    QUIET_STDIO();
    EXEC(ARGV);
  }
  CHILDREN.push_back(P);
  int S = WAIT_EXIT(P, MS);
  if (S < 0) END(P);
  return S;
}

// A consultation in the window on a virtual X server; the processor time on its closing screen.
void WINDOW(const char *BIN) {
  printf("window back end, hexora-window under Xvfb, one consultation:\n");
  if (!*BIN) {
    printf("  skipped: hexora-window is not built (no SDL2)\n");
    return;
  }
  for (const char *TOOL : {"Xvfb", "xdotool"})
    if (!ON_PATH(TOOL)) {
      printf("  skipped: %s is not installed\n", TOOL);
      return;
    }

  // The X server picks a free display and writes its number.
  int D[2];
  if (pipe(D)) FAIL("pipe failed");
  pid_t X = fork();
  if (X == 0) {
    close(D[0]);
    QUIET_STDIO();
    EXEC({"Xvfb", "-displayfd", std::to_string(D[1]), "-screen", "0", "1024x768x24", "-nolisten",
          "tcp"});
  }
  CHILDREN.push_back(X);
  close(D[1]);
  std::string NUMBER = WAIT_FOR(D[0], "\n", 10000);
  close(D[0]);
  if (NUMBER.find('\n') == std::string::npos) FAIL("Xvfb did not start");
  std::string DISPLAY = ":" + NUMBER.substr(0, NUMBER.find('\n'));

  std::string ERR = WORK + "/window.err";
  pid_t W = fork();
  if (W == 0) {
    setenv("DISPLAY", DISPLAY.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    QUIET_STDIO(ERR.c_str());
    EXEC({BIN});
  }
  CHILDREN.push_back(W);
  auto WHY = [&](const char *WHAT) {
    std::ifstream F(ERR);
    std::string TEXT((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    FAIL(std::string(WHAT) + (TEXT.empty() ? "" : ": " + TEXT));
  };
  if (RUN({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Hexora$", "windowfocus",
           "--sync"},
          DISPLAY, 10000) != 0)
    WHY("the window did not open");
  if (RUN({"xdotool", "key", "--delay", "150", "x", "x", "x", "x", "x", "x"}, DISPLAY, 10000) != 0)
    WHY("xdotool could not type");
  SLEEP_MS(6000);  // the 32 steps of the title take 4 s

  int64_t C0 = CPU_NS(W), S0 = CPU_NS(X), T0 = NOW_NS();
  SLEEP_MS(SECONDS_IDLE * 1000);
  int64_t C1 = CPU_NS(W), S1 = CPU_NS(X), T1 = NOW_NS();

  // The key that closes the screen: it ends the run only if the six before it were taken.
  RUN({"xdotool", "key", "x"}, DISPLAY, 10000);
  if (WAIT_EXIT(W, 5000) != 0) WHY("hexora-window did not end with status 0 on the closing key");
  END(X);

  printf("  on the closing screen, %.1f s of wall time:\n", double(T1 - T0) / 1e9);
  PRINT_CPU("hexora-window", C1 - C0, T1 - T0);
  PRINT_CPU("the X server meanwhile", S1 - S0, T1 - T0);
}

}  // namespace

int main(int ARGC, char **ARGV) {
  int STORES = ARGC > 1 ? atoi(ARGV[1]) : 300;
  if (STORES < 1) FAIL("STORES must be at least 1");
  setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);
  std::error_code E;
  std::string TEMPLATE =
      (std::filesystem::temp_directory_path(E) / "hexora-screen-XXXXXX").string();
  if (!mkdtemp(TEMPLATE.data())) FAIL("cannot make a work folder");
  WORK = TEMPLATE;
  atexit(CLEAN_UP);
  WRITE_BOOK(HEXORA_BOOK);

  TERMINAL(HEXORA_BIN);
  LATENCY(SCREEN_CHILD, STORES);
  WINDOW(HEXORA_WINDOW_BIN);
}
