// SPDX-License-Identifier: MIT
// The browser back end (make web). The program runs on a worker thread (main() is proxied to
// one); the page's main thread is the rest of the PC: its key presses are the keyboard
// interrupt (web_key), and it shows the frames this file hands it on a canvas and as text.
//
// The machine hands a frame when the program is about to stop drawing (at a mode set, before a
// pause, before the key read sleeps, after console output and at the exit), and it goes to the
// page at once. Nothing runs on either side while the program sleeps. The frame is sent again
// when the key read is about to sleep, marked as the screen at rest: it stays as it is until a
// key comes.
#include "backend.h"
#include "cellmap.h"
#include "cga.h"
#include "cp866.h"
#include "pixels.h"

#include <emscripten.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The last frame handed, as the page was sent it: its pixels, and its rows as text, each row
// made again only when it changed.
std::vector<uint32_t> pixels(screen_pixels);
std::array<std::string, cga::rows> row_texts;
std::string rows;
bool graphics = false;

// Sends the page the last frame; resting, it is the screen the key read leaves standing.
void send(bool resting) {
  // The ARGB words of black and white are the same bytes as the canvas's RGBA.
  MAIN_THREAD_EM_ASM(
      { Module["hexoraFrame"](HEAPU8.slice($0, $0 + $1), UTF8ToString($2), $3, $4); },
      pixels.data(), screen_pixels * 4, rows.c_str(), graphics, resting);
}

// One row of font codes as its characters, trailing blanks left off, and a line feed.
std::string row_text(const uint8_t *codes, int count) {
  while (count > 0 && (codes[count - 1] == ' ' || codes[count - 1] == 0)) count--;
  std::string line;
  for (int i = 0; i < count; i++) line += cp866::text(codes[i]);
  return line + "\n";
}

// The rows of the screen whose scan lines changed as text: each cell of video memory as the
// glyph nearest to it.
void video_rows(const uint8_t *video, const std::bitset<cga::height> &lines) {
  for (int row = 0; row < cga::rows; row++) {
    bool changed = false;
    for (int y = row * cga::cell_lines; y < (row + 1) * cga::cell_lines; y++) changed |= lines[size_t(y)];
    if (!changed) continue;
    uint8_t codes[cga::cols];
    for (int col = 0; col < cga::cols; col++) {
      uint8_t cell[cga::cell_lines];
      cga::read_cell([&](size_t at) { return video[at]; }, row, col, cell);
      codes[col] = cellcode(cell);
    }
    row_texts[size_t(row)] = row_text(codes, cga::cols);
  }
}

void console_rows(const Console &console, const std::bitset<Console::rows> &changed) {
  for (int row = 0; row < Console::rows; row++)
    if (changed[size_t(row)]) row_texts[size_t(row)] = row_text(console.cells[row], Console::cols);
}

int layout[6];

// The page asks for a still screen (its visitor's reduced motion): the pauses take no time, so
// the title stands at its place at once, on the same final screen.
std::atomic<bool> still{false};

}  // namespace

// The keyboard interrupt, called on the page's main thread for every keystroke. True when the
// key went into an empty buffer: a wait of the casting ends on it, where a key that finds
// others waiting makes one line with them.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(int code) {
  bool empty = PC_KBHEAD.load(std::memory_order_acquire) == PC_KBTAIL.load(std::memory_order_acquire);
  return PC_KEYIN(uint16_t(code)) && empty;
}

// Whether keys wait in the buffer that the program has not taken yet.
extern "C" EMSCRIPTEN_KEEPALIVE int web_keys_waiting() {
  return PC_KBHEAD.load(std::memory_order_acquire) != PC_KBTAIL.load(std::memory_order_acquire);
}

// Set before main() runs.
extern "C" EMSCRIPTEN_KEEPALIVE void web_still(int on) { still = on != 0; }

// Where the screen goes in a w x h box of device pixels, by the window program's rule: the
// 4:3 frame (x, y, width, height), then the whole-number enlargement in each direction, which
// the page scales down smoothly into the frame.
extern "C" EMSCRIPTEN_KEEPALIVE const int *web_layout(int w, int h, int max_side) {
  Rect f = frame_in(w, h);
  Factors k = enlargement(f, max_side, max_side);
  const int v[6] = {f.x, f.y, f.w, f.h, k.x, k.y};
  memcpy(layout, v, sizeof v);
  return layout;
}

void BE_START(int, char **) {}

// Mode 6 wants a canvas to draw on, which a browser may refuse a page.
bool BE_HASMODE(uint8_t mode) {
  if (mode != 6) return is_text_mode(mode);
  if (MAIN_THREAD_EM_ASM_INT({ return document.createElement('canvas').getContext('2d') ? 1 : 0; }))
    return true;
  return PC_CANNOT_SHOW("the browser gives the page no canvas to draw on");
}

void BE_SETMODE(uint8_t) {}

// With a still screen the pause takes no time.
void BE_DELAY(uint16_t ms) {
  if (!still.load(std::memory_order_relaxed)) usual::delay(ms);
}

// Hands the page the frame, as pixels and as text, what changed made anew over the last one;
// the call waits for the page to take its copy, so frames arrive in order and before the exit.
void BE_SHOW(const Frame &f) {
  graphics = f.graphics;
  if (f.graphics) {
    video_pixels(f.video, pixels.data(), f.changed_lines);
    video_rows(f.video, f.changed_lines);
  } else {
    console_pixels(f.console, pixels.data(), f.changed_rows);
    console_rows(f.console, f.changed_rows);
  }
  rows.clear();
  for (const std::string &line : row_texts) rows += line;
  send(false);
}

void BE_KEYWAIT() { send(true); }

// Written out at once: the page shows standard output as it comes.
void BE_CONSOLE(const char *text, size_t len) {
  fwrite(text, 1, len, stdout);
  fflush(stdout);
}

void BE_RESTORE() {}

// The end of the run, told to the page's thread, which ends the runtime and with it this
// thread; until then this thread sleeps. The exit is called through a pointer the compiler
// cannot see through: it does come back here, and must not run into a trap.
void BE_QUIT(int status) {
  void (*volatile force_exit)(int) = emscripten_force_exit;
  force_exit(status);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
