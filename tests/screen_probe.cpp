// SPDX-License-Identifier: MIT
// Reads the screen of a hexora-window back from the X server, for the window's end-to-end
// test: prints its 25 rows of 8x8 cells as the font's characters, found by comparing each
// cell's pixels with the glyphs, or asks the window to close, as a window manager's close
// button does.
// A terminal's window is read the same way, its picture in the top left W x H pixels: the
// cells' area that it draws the page in.
// Usage: screen_probe text WINDOW [W H] | screen_probe close WINDOW   (WINDOW: an X window id)
#include "FONT.h"
#include "cp866.h"
#include "utf8.h"
#include "cellmap.h"
#include "pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int on_error(Display *, XErrorEvent *e) {
  fprintf(stderr, "screen_probe: X error %d\n", e->error_code);
  exit(1);
}

// The code whose glyph matches the cell exactly, or -1; a blank cell is 20h.
int match(const uint8_t cell[8]) {
  if (memcmp(cell, GLYPHS + 8 * 0x20, 8) == 0) return 0x20;
  for (int c = 0; c < 256; c++)
    if (memcmp(cell, GLYPHS + 8 * c, 8) == 0) return c;
  return -1;
}

// Each pixel of the 640x200 screen is read at the middle of where the window's frame shows it.
void print_text(Display *d, Window w, int area_w, int area_h) {
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  XImage *i = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!i) exit(1);
  Rect f = area_w > 0 ? frame_in(std::min(area_w, a.width), std::min(area_h, a.height))
                      : frame_in(a.width, a.height);
  auto lit_at = [&](int x, int y) {
    int wx = f.x + int((2 * x + 1) * int64_t(f.w) / (2 * screen_w));
    int wy = f.y + int((2 * y + 1) * int64_t(f.h) / (2 * screen_h));
    unsigned long p = XGetPixel(i, wx, wy);
    return 2 * (p & i->green_mask) > i->green_mask;
  };
  for (int row = 0; row < 25; row++) {
    std::string line;
    for (int col = 0; col < 80; col++) {
      uint8_t cell[8] = {};
      for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++)
          if (lit_at(8 * col + b, 8 * row + r)) cell[r] |= uint8_t(0x80 >> b);
      int code = match(cell);
      line += code < 0 ? utf8::encode(0xFFFD) : utf8::encode(cp866::chars[code]);
    }
    printf("%s\n", line.c_str());
  }
  XDestroyImage(i);
}

void ask_close(Display *d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

}  // namespace

int main(int argc, char **argv) {
  bool text = argc >= 3 && strcmp(argv[1], "text") == 0;
  if (!(text && (argc == 3 || argc == 5)) && !(argc == 3 && strcmp(argv[1], "close") == 0)) {
    fprintf(stderr, "usage: screen_probe text WINDOW [W H] | screen_probe close WINDOW\n");
    return 2;
  }
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "screen_probe: no display\n");
    return 1;
  }
  XSetErrorHandler(on_error);
  Window w = Window(strtoul(argv[2], nullptr, 0));
  if (text)
    print_text(d, w, argc == 5 ? atoi(argv[3]) : 0, argc == 5 ? atoi(argv[4]) : 0);
  else
    ask_close(d, w);
  XCloseDisplay(d);
  return 0;
}
