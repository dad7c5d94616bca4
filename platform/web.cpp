// The browser back end (make web). The program runs on a worker thread (main() is proxied to
// one); the page's main thread is the rest of the PC: its key presses are the keyboard
// interrupt (web_key), and it shows the frames this file hands it on a canvas and as text.
//
// The worker sends a frame when the program is about to stop drawing: at a mode set, before a
// pause, before the key read sleeps, after console output and at the exit. The program draws
// only between those services, so the page gets every screen the program leaves standing, and
// nothing runs on either side while the program sleeps.
#include "cellmap.h"
#include "cga.h"
#include "cp866.h"
#include "machine.h"
#include "pixels.h"

#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program thread's state: every service runs there.
bool graphics = false;       // mode 6 is in force: the page shows video memory
Console console_screen;      // the text mode screen, as the console wrote it
std::vector<uint8_t> sent;   // what the last frame showed: video memory, or text cells and cursor
bool sent_graphics = false;
bool sent_any = false;
std::vector<uint32_t> pixels(screen_pixels);

std::vector<uint8_t> video_now() {
  std::vector<uint8_t> v(cga::page_size);
  for (size_t i = 0; i < v.size(); i++) v[i] = PC_VIDEO[i].load(std::memory_order_relaxed);
  return v;
}

std::vector<uint8_t> console_now() {
  const uint8_t *cells = &console_screen.cells[0][0];
  std::vector<uint8_t> v(cells, cells + sizeof console_screen.cells);
  v.push_back(uint8_t(console_screen.row));
  v.push_back(uint8_t(console_screen.col));
  return v;
}

// One row of font codes as its characters, trailing blanks left off, and a line feed.
std::string row_text(const uint8_t *codes, int count) {
  while (count > 0 && (codes[count - 1] == ' ' || codes[count - 1] == 0)) count--;
  std::string line;
  for (int i = 0; i < count; i++) line += cp866::text(codes[i]);
  return line + "\n";
}

// The 25 rows of the screen as text: each cell of video memory as the glyph nearest to it.
std::string video_rows(const std::vector<uint8_t> &video) {
  std::string out;
  for (int row = 0; row < cga::rows; row++) {
    uint8_t codes[cga::cols];
    for (int col = 0; col < cga::cols; col++) {
      uint8_t cell[cga::cell_lines];
      cga::read_cell([&](size_t at) { return video[at]; }, row, col, cell);
      codes[col] = cellcode(cell);
    }
    out += row_text(codes, cga::cols);
  }
  return out;
}

std::string console_rows() {
  std::string out;
  for (const auto &cells : console_screen.cells) out += row_text(cells, Console::cols);
  return out;
}

// Hands the page the screen as it stands, unless the page already shows it. The call waits
// for the page to take its copy, so frames arrive in order and before the exit.
void present() {
  std::vector<uint8_t> now = graphics ? video_now() : console_now();
  if (sent_any && graphics == sent_graphics && now == sent) return;
  sent.swap(now);
  sent_graphics = graphics;
  sent_any = true;
  std::string rows;
  if (graphics) {
    video_pixels(sent.data(), pixels.data());
    rows = video_rows(sent);
  } else {
    console_pixels(console_screen, pixels.data());
    rows = console_rows();
  }
  // The ARGB words of black and white are the same bytes as the canvas's RGBA.
  MAIN_THREAD_EM_ASM({ Module["hexoraFrame"](HEAPU8.slice($0, $0 + $1), UTF8ToString($2), $3); },
                     pixels.data(), screen_pixels * 4, rows.c_str(), graphics);
}

int layout[6];

}  // namespace

// The keyboard interrupt, called on the page's main thread for every keystroke.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int code) { PC_KEYIN(uint16_t(code)); }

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

// The text modes, and mode 6 on the canvas.
bool BE_HASMODE(uint8_t mode) { return mode <= 3 || mode == 6 || mode == 7; }

void BE_SETMODE(uint8_t mode) {
  graphics = mode == 6;
  present();
}

void BE_DELAY(uint16_t ms) {
  present();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void BE_KEYWAIT() { present(); }

void BE_CONSOLE(const char *text, size_t len) {
  fwrite(text, 1, len, stdout);
  fflush(stdout);
  console_screen.write(text, len);
  present();
}

void BE_RESTORE() { present(); }

// The process ends on the page's thread, which stops the run's threads and hands the page the
// status. The program thread's own _exit would end only its worker with newer emscripten, and
// the page would never hear of the exit.
void BE_QUIT(int status) { emscripten_force_exit(status); }
