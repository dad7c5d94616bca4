// The window back end (hexora-window). One SDL2 window is the PC's monitor for the whole run:
// in text mode it shows the console, in mode 6 video memory, and its key presses are the
// keyboard. Without a display to open, the keys come from standard input, as in the terminal
// program, and mode 6 is not taken.
//
// The monitor thread makes every SDL call: it opens SDL and the window, runs the events, and
// redraws when what it shows has changed. SDL on X11 and Wayland wants the window, its events
// and its drawing on the one thread that created them, and the main thread runs the program.
// Signals are taken by a thread of their own with sigwait, so the restore runs outside a
// signal handler.
#include "keys.h"
#include "machine.h"
#include "pixels.h"
#include "tty.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The window's life, guarded by M.
enum class WINDOW_STATE { STARTING, OPEN, NONE, CLOSED };
std::mutex M;
std::condition_variable CV;
WINDOW_STATE WINDOW = WINDOW_STATE::STARTING;
bool CLOSE_ASKED = false;
std::thread::id MONITOR_ID;

std::atomic<bool> HAS_WINDOW{false};
std::atomic<bool> GRAPHICS{false};  // mode 6 is in force: the window shows video memory

// What the console wrote, as the text mode shows it; the count moves with every write.
std::mutex TEXT_M;
CONSOLE SCREEN_TEXT;
std::atomic<uint32_t> TEXT_WRITES{0};

// The signals that end the run, and Ctrl-Z, taken by the signal thread; those that came
// ignored stay ignored.
sigset_t SIGNALS;

// The monitor looks at its events and at what the program changed this often. It polls
// between sleeps: SDL's wait wakes itself through a second X connection, whose wake-up can
// reach the server after the window is gone at the exit and end the process with an X error.
constexpr int FRAME_MS = 16;

// The standard-input keyboard: a terminal gives each key press as it comes, without echo.
void KEYS_FROM_STDIN() {
  tty::enter_keyboard_mode(STDIN_FILENO);
  KEYBOARD_START(STDIN_FILENO, nullptr);
}

// Ends the run as the signal does: everything put back, then the signal again with its
// default action, so the parent sees it.
[[noreturn]] void END_BY(int SIG) {
  PC_RESTORE();
  tty::raise_default(SIG);
  _exit(128 + SIG);
}

void SIGNAL_THREAD() {
  for (;;) {
    int SIG;
    if (sigwait(&SIGNALS, &SIG) != 0) continue;
    if (SIG != SIGTSTP) END_BY(SIG);
    // Ctrl-Z: stop with the terminal put back, and take it again on the way on.
    tty::restore();
    tty::raise_default(SIGTSTP);
    tty::resume();
  }
}

// Blocks the signals in the calling thread and so in every thread it starts afterwards. A fault
// cannot wait for a thread: its handler puts the terminal back and ends the run at once.
void TAKE_SIGNALS() {
  tty::catch_faults(tty::restore);
  sigemptyset(&SIGNALS);
  bool ANY = false;
  for (int SIG : tty::ending_signals) {
    if (tty::ignored(SIG)) continue;
    sigaddset(&SIGNALS, SIG);
    ANY = true;
  }
  if (!tty::ignored(SIGTSTP)) {
    sigaddset(&SIGNALS, SIGTSTP);
    ANY = true;
  }
  if (!ANY) return;
  pthread_sigmask(SIG_BLOCK, &SIGNALS, nullptr);
  std::thread(SIGNAL_THREAD).detach();
}

// A modifier or lock key alone is no keystroke.
bool MODIFIER(SDL_Scancode S) {
  return (S >= SDL_SCANCODE_LCTRL && S <= SDL_SCANCODE_RGUI) || S == SDL_SCANCODE_CAPSLOCK ||
         S == SDL_SCANCODE_NUMLOCKCLEAR || S == SDL_SCANCODE_SCROLLLOCK || S == SDL_SCANCODE_MODE;
}

// The BIOS code of a key press: its ASCII byte when it has one (a letter in its case, a
// control letter with Ctrl), else 0, as the terminal back end codes it.
uint16_t BIOSCODE(const SDL_Keysym &K) {
  if (K.sym < 0 || K.sym > 0x7F) return 0;
  uint8_t C = uint8_t(K.sym);
  if (C >= 'a' && C <= 'z') {
    if (K.mod & KMOD_CTRL) return uint16_t(C & 0x1F);
    if (bool(K.mod & KMOD_SHIFT) != bool(K.mod & KMOD_CAPS)) return uint16_t(C - 'a' + 'A');
  }
  return C;
}

// The monitor: the window and everything it needs. Touched by the monitor thread only.
struct MONITOR_DEVICES {
  SDL_Window *WIN = nullptr;
  SDL_Renderer *REN = nullptr;
  SDL_Texture *PICTURE = nullptr;   // 640x200, enlarged by nearest neighbour
  SDL_Texture *ENLARGED = nullptr;  // the whole-number enlargement, scaled smoothly to the frame
  int ENLARGED_W = 0, ENLARGED_H = 0;
} DEV;

// The window's first size: the largest multiple of 320x240 (4:3) within most of the desktop.
void FIRST_SIZE(int &W, int &H) {
  int K = 2;
  SDL_Rect B;
  if (SDL_GetDisplayUsableBounds(0, &B) == 0)
    K = std::max(2, std::min(B.w * 85 / 100 / 320, B.h * 85 / 100 / 240));
  W = 320 * K;
  H = 240 * K;
}

// The video drivers to try: the display servers that the environment names, unless
// SDL_VIDEODRIVER chooses. Empty when there is no display.
std::string DRIVERS() {
  if (const char *CHOSEN = getenv("SDL_VIDEODRIVER")) return CHOSEN;
  std::string LIST;
  if (getenv("DISPLAY")) LIST = "x11";
  if (getenv("WAYLAND_DISPLAY")) LIST += LIST.empty() ? "wayland" : ",wayland";
  return LIST;
}

bool OPEN_WINDOW() {
  std::string LIST = DRIVERS();
  if (LIST.empty()) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, LIST.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  int W, H;
  FIRST_SIZE(W, H);
  DEV.WIN = SDL_CreateWindow("Hexora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (DEV.WIN) DEV.REN = SDL_CreateRenderer(DEV.WIN, -1, SDL_RENDERER_TARGETTEXTURE);
  if (DEV.WIN && !DEV.REN) DEV.REN = SDL_CreateRenderer(DEV.WIN, -1, 0);
  if (!DEV.REN) {
    if (DEV.WIN) SDL_DestroyWindow(DEV.WIN);
    SDL_Quit();
    return false;
  }
  SDL_StopTextInput();
  return true;
}

void DROP_TEXTURES() {
  if (DEV.ENLARGED) SDL_DestroyTexture(DEV.ENLARGED);
  if (DEV.PICTURE) SDL_DestroyTexture(DEV.PICTURE);
  DEV.ENLARGED = DEV.PICTURE = nullptr;
}

// With M held.
void CLOSE_WINDOW() {
  DROP_TEXTURES();
  SDL_DestroyRenderer(DEV.REN);
  SDL_DestroyWindow(DEV.WIN);
  SDL_Quit();
  DEV = MONITOR_DEVICES{};
  WINDOW = WINDOW_STATE::CLOSED;
  CV.notify_all();
}

// Shows 640x200 pixels in the window: enlarged by whole numbers, then scaled smoothly into the
// 4:3 frame, with black around it.
void SHOW(const uint32_t *PIXELS) {
  if (!DEV.PICTURE) {
    DEV.PICTURE = SDL_CreateTexture(DEV.REN, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREEN_W, SCREEN_H);
    if (!DEV.PICTURE) return;
    SDL_SetTextureScaleMode(DEV.PICTURE, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(DEV.PICTURE, nullptr, PIXELS, SCREEN_W * 4);

  int OW = 0, OH = 0;
  SDL_GetRendererOutputSize(DEV.REN, &OW, &OH);
  RECT F = FRAME_IN(OW, OH);
  SDL_Texture *SHOWN = DEV.PICTURE;
  SDL_RendererInfo INFO;
  if (SDL_RenderTargetSupported(DEV.REN) && SDL_GetRendererInfo(DEV.REN, &INFO) == 0) {
    FACTORS K = ENLARGEMENT(F, INFO.max_texture_width ? INFO.max_texture_width : 16384,
                            INFO.max_texture_height ? INFO.max_texture_height : 16384);
    int EW = SCREEN_W * K.X, EH = SCREEN_H * K.Y;
    if (DEV.ENLARGED && (DEV.ENLARGED_W != EW || DEV.ENLARGED_H != EH)) {
      SDL_DestroyTexture(DEV.ENLARGED);
      DEV.ENLARGED = nullptr;
    }
    if (!DEV.ENLARGED) {
      DEV.ENLARGED = SDL_CreateTexture(DEV.REN, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       EW, EH);
      if (DEV.ENLARGED) SDL_SetTextureScaleMode(DEV.ENLARGED, SDL_ScaleModeLinear);
      DEV.ENLARGED_W = EW;
      DEV.ENLARGED_H = EH;
    }
    if (DEV.ENLARGED && SDL_SetRenderTarget(DEV.REN, DEV.ENLARGED) == 0) {
      SDL_RenderCopy(DEV.REN, DEV.PICTURE, nullptr, nullptr);
      SDL_SetRenderTarget(DEV.REN, nullptr);
      SHOWN = DEV.ENLARGED;
    }
  }
  SDL_SetRenderDrawColor(DEV.REN, 0, 0, 0, 255);
  SDL_RenderClear(DEV.REN);
  SDL_Rect DST{F.X, F.Y, F.W, F.H};
  SDL_RenderCopy(DEV.REN, SHOWN, nullptr, &DST);
  SDL_RenderPresent(DEV.REN);
}

// One event; true when the picture must be drawn again.
bool HANDLE(const SDL_Event &E) {
  switch (E.type) {
  case SDL_QUIT: END_BY(SIGINT);
  case SDL_KEYDOWN: {
    const SDL_Keysym &K = E.key.keysym;
    // Ctrl-C, also where the layout gives the C key a letter that is not Latin.
    bool C_KEY = K.sym == SDLK_c || (K.sym > 0x7F && K.scancode == SDL_SCANCODE_C);
    if (C_KEY && (K.mod & KMOD_CTRL)) END_BY(SIGINT);
    // Every press and every repeat of a key that has a key code, as the BIOS's typematic
    // repeat enters it; text input is off, so no key comes twice.
    if (K.sym != SDLK_UNKNOWN && !MODIFIER(K.scancode)) PC_KEYIN(BIOSCODE(K));
    return false;
  }
  case SDL_WINDOWEVENT:
    switch (E.window.event) {
    case SDL_WINDOWEVENT_CLOSE: END_BY(SIGINT);
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return true;
    }
    return false;
  case SDL_RENDER_DEVICE_RESET: DROP_TEXTURES(); return true;
  case SDL_RENDER_TARGETS_RESET: return true;
  }
  return false;
}

void MONITOR() {
  bool OPENED = OPEN_WINDOW();
  {
    std::lock_guard L(M);
    MONITOR_ID = std::this_thread::get_id();
    WINDOW = OPENED ? WINDOW_STATE::OPEN : WINDOW_STATE::NONE;
  }
  CV.notify_all();
  if (!OPENED) return;

  std::vector<uint32_t> PIXELS(SCREEN_PIXELS);
  std::vector<uint8_t> SHOWN(cga::page_size), NOW(cga::page_size);
  bool SHOWN_GRAPHICS = false;
  uint32_t SHOWN_WRITES = 0;
  bool DIRTY = true;
  for (;; SDL_Delay(FRAME_MS)) {
    SDL_Event E;
    while (SDL_PollEvent(&E)) DIRTY |= HANDLE(E);
    {
      std::lock_guard L(M);
      if (CLOSE_ASKED) return CLOSE_WINDOW();
    }
    // What the monitor shows now, compared with what it showed.
    bool G = GRAPHICS.load();
    DIRTY |= G != SHOWN_GRAPHICS;
    if (G) {
      for (size_t I = 0; I < cga::page_size; I++) NOW[I] = PC_VIDEO[I].load(std::memory_order_relaxed);
      DIRTY |= NOW != SHOWN;
    } else {
      DIRTY |= TEXT_WRITES.load() != SHOWN_WRITES;
    }
    if (!DIRTY) continue;
    SHOWN_GRAPHICS = G;
    if (G) {
      SHOWN.swap(NOW);
      VIDEO_PIXELS(SHOWN.data(), PIXELS.data());
    } else {
      std::lock_guard L(TEXT_M);
      SHOWN_WRITES = TEXT_WRITES.load();
      CONSOLE_PIXELS(SCREEN_TEXT, PIXELS.data());
    }
    SHOW(PIXELS.data());
    DIRTY = false;
  }
}

}  // namespace

void BE_START(int, char **) {
  TAKE_SIGNALS();
  std::thread(MONITOR).detach();
  std::unique_lock L(M);
  CV.wait(L, [] { return WINDOW != WINDOW_STATE::STARTING; });
  HAS_WINDOW = WINDOW == WINDOW_STATE::OPEN;
  L.unlock();
  // With a window, its keys are the keyboard and standard input is left alone: its end ends
  // nothing.
  if (!HAS_WINDOW) KEYS_FROM_STDIN();
}

// The text modes always; mode 6 only with a window to show it.
bool BE_HASMODE(uint8_t MODE) { return MODE <= 3 || MODE == 7 || (MODE == 6 && HAS_WINDOW); }

// The monitor shows the change at its next frame; a text mode shows the console as written.
void BE_SETMODE(uint8_t MODE) { GRAPHICS = MODE == 6; }

void BE_KEYWAIT() {}

void BE_CONSOLE(const char *TEXT, size_t LEN) {
  fwrite(TEXT, 1, LEN, stdout);
  std::lock_guard L(TEXT_M);
  SCREEN_TEXT.WRITE(TEXT, LEN);
  TEXT_WRITES++;
}

// Closes the window (on the monitor thread, which makes every SDL call) and puts the terminal
// back. Any thread may call it, any number of times.
void BE_RESTORE() {
  {
    std::unique_lock L(M);
    if (WINDOW == WINDOW_STATE::OPEN) {
      if (std::this_thread::get_id() == MONITOR_ID) {
        CLOSE_WINDOW();
      } else {
        CLOSE_ASKED = true;
        CV.wait(L, [] { return WINDOW == WINDOW_STATE::CLOSED; });
      }
    }
  }
  tty::restore();
}
