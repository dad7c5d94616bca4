// SPDX-License-Identifier: MIT
// The window back end (hexora-window). One SDL2 window is the PC's monitor for the whole run:
// in text mode it shows the console, in mode 6 video memory, and its key presses are the
// keyboard. Without a display to open, the keys come from standard input, as in the terminal
// program, and mode 6 is not taken.
//
// The monitor thread makes every SDL call: it opens SDL and the window, runs the events, and
// draws each frame the machine hands, as pixels made on the program's thread, and again on an
// expose or a resize. SDL on X11 and Wayland wants the window, its events and its drawing on
// the one thread that created them, and the main thread runs the program.
// SDL's threads get no signals: the core's own thread takes them (signals.h), so the restore
// runs outside a signal handler.
#include "backend.h"
#include "data_finder.h"
#include "keys.h"
#include "pixels.h"
#include "signals.h"
#include "tty.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The window's life: whether it opened, and its closing, which any thread may ask for.
enum class WindowState { starting, open, none, closed };
struct Life {
  std::mutex m;
  std::condition_variable cv;
  WindowState window = WindowState::starting;  // under m
  bool close_asked = false;                     // under m
  std::thread::id monitor_id;                   // under m
  std::atomic<bool> has_window{false};          // set once BE_START knows
  std::string no_window_why;                    // under m: why there is none, when there is none
} life;

// A display that takes the connection and never answers would hold the start for ever: after
// this long without a window the run goes on without one, as it does without a display.
constexpr auto display_wait = std::chrono::seconds(5);

// The connection to the X server broke: the window and its keys are gone, and no call of the
// window's may be made any more.
std::atomic<bool> display_lost{false};

// The last frame handed, as the monitor's pixels, from the program's thread to the monitor's.
struct Picture {
  std::mutex m;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(screen_pixels, dark);
  bool fresh = false;  // handed and not yet drawn
} picture;

// What another thread sends to wake the monitor from its wait: a frame to draw, the window to
// close.
constexpr Uint32 frame_event = SDL_USEREVENT;
constexpr Uint32 close_event = SDL_USEREVENT + 1;

// The standard-input keyboard: a terminal gives each key press as it comes, without echo.
void keys_from_stdin() {
  tty::enter_keyboard_mode(STDIN_FILENO);
  keyboard_start(STDIN_FILENO, nullptr);
}

// A modifier or lock key alone is no keystroke.
bool modifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
         s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

// The BIOS code of a key press: its ASCII byte when it has one (a letter in its case, a
// control letter with Ctrl), else 0, as the terminal back end codes it.
uint16_t bioscode(const SDL_Keysym &k) {
  if (k.sym < 0 || k.sym > 0x7F) return 0;
  uint8_t c = uint8_t(k.sym);
  if (c >= 'a' && c <= 'z') {
    if (k.mod & KMOD_CTRL) return uint16_t(c & 0x1F);
    if (bool(k.mod & KMOD_SHIFT) != bool(k.mod & KMOD_CAPS)) return uint16_t(c - 'a' + 'A');
  }
  return c;
}

// The monitor: the window and everything it needs. Touched by the monitor thread only.
struct MonitorDevices {
  SDL_Window *win = nullptr;
  SDL_Renderer *ren = nullptr;
  SDL_Texture *picture = nullptr;   // 640x200, enlarged by nearest neighbour
  SDL_Texture *enlarged = nullptr;  // the whole-number enlargement, scaled smoothly to the frame
  int enlarged_w = 0, enlarged_h = 0;
} dev;

// The window's first size: the largest multiple of 320x240 (4:3) within most of the desktop.
void first_size(int &w, int &h) {
  int k = 2;
  SDL_Rect b;
  if (SDL_GetDisplayUsableBounds(0, &b) == 0)
    k = std::max(2, std::min(b.w * 85 / 100 / 320, b.h * 85 / 100 / 240));
  w = 320 * k;
  h = 240 * k;
}

// The video drivers to try: the display servers that the environment names, unless
// SDL_VIDEODRIVER chooses. Empty when there is no display.
std::string drivers() {
  if (const char *chosen = getenv("SDL_VIDEODRIVER")) return chosen;
  std::string list;
  if (getenv("DISPLAY")) list = "x11";
  if (getenv("WAYLAND_DISPLAY")) list += list.empty() ? "wayland" : ",wayland";
  return list;
}

std::string display_named() {
  const char *d = getenv("DISPLAY");
  return data_finder::shown(d ? d : "");
}

// Xlib's answer to a broken connection prints its own words and ends the process with status 1;
// this one says it in the program's words and ends as the end of the keyboard does. It runs on
// whichever thread met the break, and never returns.
int lost_display(void *) {
  display_lost = true;
  PC_NOTE("hexora: the connection to the display " + display_named() + " was lost");
  PC_EXIT(4);
}

// Xlib is loaded by SDL, so its handler is set through the library already in the process.
void answer_lost_display() {
  using Handler = int (*)(void *);
  void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  if (auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetIOErrorHandler"))) set(lost_display);
}

// The window, or false with the reason in WHY.
bool open_window(std::string &why) {
  std::string list = drivers();
  if (list.empty()) {
    why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = std::string("cannot open the display: ") + SDL_GetError();
    return false;
  }
  answer_lost_display();
  int w, h;
  first_size(w, h);
  dev.win = SDL_CreateWindow("Hexora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // Software rendering into the window's own framebuffer (shared memory with the X server): a
  // 640x200 picture needs no GPU, and a GL driver, Mesa's software one above all, would bring
  // tens of threads and megabytes for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (dev.win)
    dev.ren = SDL_CreateRenderer(dev.win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (dev.win && !dev.ren) dev.ren = SDL_CreateRenderer(dev.win, -1, SDL_RENDERER_SOFTWARE);
  if (!dev.ren) {
    why = std::string("cannot open a window: ") + SDL_GetError();
    if (dev.win) SDL_DestroyWindow(dev.win);
    SDL_Quit();
    return false;
  }
  SDL_StopTextInput();
  return true;
}

void drop_textures() {
  if (dev.enlarged) SDL_DestroyTexture(dev.enlarged);
  if (dev.picture) SDL_DestroyTexture(dev.picture);
  dev.enlarged = dev.picture = nullptr;
}

// With life.m held, so no other thread is sending the monitor a wake-up. The window is hidden, not
// destroyed: on X11 SDL sends a wake-up through a second connection to the server, and one
// sent just before may reach the server after this; to a destroyed window it is an error,
// which SDL_Quit would read and end the process with. The exit follows at once, and with the
// process the server frees the window.
void close_window() {
  SDL_HideWindow(dev.win);
  life.window = WindowState::closed;
  life.cv.notify_all();
}

// Shows 640x200 pixels in the window: enlarged by whole numbers, then scaled smoothly into the
// 4:3 frame, with black around it.
void present(const uint32_t *pixels) {
  if (!dev.picture) {
    dev.picture = SDL_CreateTexture(dev.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    screen_w, screen_h);
    if (!dev.picture) return;
    SDL_SetTextureScaleMode(dev.picture, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(dev.picture, nullptr, pixels, screen_w * 4);

  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(dev.ren, &ow, &oh);
  Rect f = frame_in(ow, oh);
  SDL_Texture *drawn = dev.picture;
  SDL_RendererInfo info;
  if (SDL_RenderTargetSupported(dev.ren) && SDL_GetRendererInfo(dev.ren, &info) == 0) {
    Factors k = enlargement(f, info.max_texture_width ? info.max_texture_width : 16384,
                            info.max_texture_height ? info.max_texture_height : 16384);
    int ew = screen_w * k.x, eh = screen_h * k.y;
    if (dev.enlarged && (dev.enlarged_w != ew || dev.enlarged_h != eh)) {
      SDL_DestroyTexture(dev.enlarged);
      dev.enlarged = nullptr;
    }
    if (!dev.enlarged) {
      dev.enlarged = SDL_CreateTexture(dev.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       ew, eh);
      if (dev.enlarged) SDL_SetTextureScaleMode(dev.enlarged, SDL_ScaleModeLinear);
      dev.enlarged_w = ew;
      dev.enlarged_h = eh;
    }
    if (dev.enlarged && SDL_SetRenderTarget(dev.ren, dev.enlarged) == 0) {
      SDL_RenderCopy(dev.ren, dev.picture, nullptr, nullptr);
      SDL_SetRenderTarget(dev.ren, nullptr);
      drawn = dev.enlarged;
    }
  }
  SDL_SetRenderDrawColor(dev.ren, 0, 0, 0, 255);
  SDL_RenderClear(dev.ren);
  SDL_Rect dst{f.x, f.y, f.w, f.h};
  SDL_RenderCopy(dev.ren, drawn, nullptr, &dst);
  SDL_RenderPresent(dev.ren);
}

// One event; true when the picture must be drawn again.
bool handle(const SDL_Event &e) {
  switch (e.type) {
  case SDL_QUIT: signals::end_by(SIGINT);
  case SDL_KEYDOWN: {
    const SDL_Keysym &k = e.key.keysym;
    // Ctrl-C, also where the layout gives the C key a letter that is not Latin.
    bool c_key = k.sym == SDLK_c || (k.sym > 0x7F && k.scancode == SDL_SCANCODE_C);
    if (c_key && (k.mod & KMOD_CTRL)) signals::end_by(SIGINT);
    // Every press and every repeat of a key that has a key code, as the BIOS's typematic
    // repeat enters it; text input is off, so no key comes twice.
    if (k.sym != SDLK_UNKNOWN && !modifier(k.scancode)) {
      PC_KEYIN(bioscode(k));
    }
    return false;
  }
  case SDL_WINDOWEVENT:
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: signals::end_by(SIGINT);
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: return true;
    }
    return false;
  case SDL_RENDER_DEVICE_RESET: drop_textures(); return true;
  case SDL_RENDER_TARGETS_RESET: return true;
  case frame_event: return true;
  }
  return false;
}

// The monitor thread: it sleeps until an event comes, and draws the last frame when one was
// handed or the window needs it.
void monitor() {
  std::string why;
  bool opened = open_window(why);
  {
    std::unique_lock l(life.m);
    if (life.window != WindowState::starting) {  // too late: the run went on without it
      l.unlock();
      if (opened) SDL_Quit();
      return;
    }
    life.monitor_id = std::this_thread::get_id();
    life.window = opened ? WindowState::open : WindowState::none;
    life.no_window_why = why;
  }
  life.cv.notify_all();
  if (!opened) return;

  std::vector<uint32_t> shown(screen_pixels, dark);
  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) continue;
    bool redraw = handle(e);
    while (SDL_PollEvent(&e)) redraw |= handle(e);
    {
      std::lock_guard l(life.m);
      if (life.close_asked) return close_window();
    }
    {
      std::lock_guard l(picture.m);
      if (picture.fresh) shown = picture.pixels;
      redraw |= picture.fresh;
      picture.fresh = false;
    }
    if (redraw) present(shown.data());
  }
}

}  // namespace

void BE_START(int, char **) {
  signals::take_on_own_thread();
  std::thread(monitor).detach();
  std::unique_lock l(life.m);
  if (!life.cv.wait_for(l, display_wait, [] { return life.window != WindowState::starting; })) {
    life.window = WindowState::none;
    life.no_window_why = "no answer from the display " + display_named() + " in " +
                         std::to_string(display_wait.count()) + " s";
  }
  life.has_window = life.window == WindowState::open;
  l.unlock();
  // With a window, its keys are the keyboard and standard input is left alone: its end ends
  // nothing.
  if (!life.has_window) keys_from_stdin();
}

// The text modes always; mode 6 only with a window to show it, and else the reason is said.
bool BE_HASMODE(uint8_t mode) {
  if (mode != 6) return is_text_mode(mode);
  if (life.has_window) return true;
  std::lock_guard l(life.m);
  return PC_CANNOT_SHOW(life.no_window_why);
}

// The frame as pixels, made here so the monitor only copies them to the window: the lines
// that changed, over the last frame's.
void BE_SHOW(const Frame &f) {
  if (!life.has_window || display_lost) return;
  {
    std::lock_guard l(picture.m);
    if (f.graphics)
      video_pixels(f.video, picture.pixels.data(), f.changed_lines);
    else
      console_pixels(f.console, picture.pixels.data(), f.changed_rows);
    picture.fresh = true;
  }
  SDL_Event e{};
  e.type = frame_event;
  SDL_PushEvent(&e);
}

// Closes the window (on the monitor thread, which makes every SDL call) and puts the terminal
// back. Any thread may call it, any number of times.
void BE_RESTORE() {
  if (!display_lost) {
    std::unique_lock l(life.m);
    if (life.window == WindowState::open) {
      if (std::this_thread::get_id() == life.monitor_id) {
        close_window();
      } else {
        life.close_asked = true;
        SDL_Event e{};
        e.type = close_event;
        SDL_PushEvent(&e);
        life.cv.wait(l, [] { return life.window == WindowState::closed; });
      }
    }
  }
  tty::restore();
}

void BE_SETMODE(uint8_t) {}

void BE_DELAY(uint16_t ms) { usual::delay(ms); }

void BE_KEYWAIT() {}

void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }

void BE_QUIT(int status) { usual::quit(status); }
