// Reads the screen of a hexora-window back from the X server, for the window's end-to-end
// test: prints its 25 rows of 8x8 cells as the font's characters, found by comparing each
// cell's pixels with the glyphs, or asks the window to close, as a window manager's close
// button does.
// Usage: screen_probe text WINDOW | screen_probe close WINDOW   (WINDOW: an X window id)
#include "FONT.h"
#include "cp866.h"
#include "utf8.h"
#include "cellmap.h"
#include "pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int ON_ERROR(Display *, XErrorEvent *E) {
  fprintf(stderr, "screen_probe: X error %d\n", E->error_code);
  exit(1);
}

// The code whose glyph matches the cell exactly, or -1; a blank cell is 20h.
int MATCH(const uint8_t CELL[8]) {
  if (memcmp(CELL, GLYPHS + 8 * 0x20, 8) == 0) return 0x20;
  for (int C = 0; C < 256; C++)
    if (memcmp(CELL, GLYPHS + 8 * C, 8) == 0) return C;
  return -1;
}

// Each pixel of the 640x200 screen is read at the middle of where the window's frame shows it.
void PRINT_TEXT(Display *D, Window W) {
  XWindowAttributes A;
  XGetWindowAttributes(D, W, &A);
  XImage *I = XGetImage(D, W, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap);
  if (!I) exit(1);
  RECT F = FRAME_IN(A.width, A.height);
  auto LIT_AT = [&](int X, int Y) {
    int WX = F.X + int((2 * X + 1) * int64_t(F.W) / (2 * SCREEN_W));
    int WY = F.Y + int((2 * Y + 1) * int64_t(F.H) / (2 * SCREEN_H));
    unsigned long P = XGetPixel(I, WX, WY);
    return 2 * (P & I->green_mask) > I->green_mask;
  };
  for (int ROW = 0; ROW < 25; ROW++) {
    std::string LINE;
    for (int COL = 0; COL < 80; COL++) {
      uint8_t CELL[8] = {};
      for (int R = 0; R < 8; R++)
        for (int B = 0; B < 8; B++)
          if (LIT_AT(8 * COL + B, 8 * ROW + R)) CELL[R] |= uint8_t(0x80 >> B);
      int CODE = MATCH(CELL);
      LINE += CODE < 0 ? utf8::encode(0xFFFD) : utf8::encode(cp866::chars[CODE]);
    }
    printf("%s\n", LINE.c_str());
  }
  XDestroyImage(I);
}

void ASK_CLOSE(Display *D, Window W) {
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = W;
  E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(D, W, False, NoEventMask, &E);
  XSync(D, False);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || (strcmp(argv[1], "text") != 0 && strcmp(argv[1], "close") != 0)) {
    fprintf(stderr, "usage: screen_probe text|close WINDOW\n");
    return 2;
  }
  Display *D = XOpenDisplay(nullptr);
  if (!D) {
    fprintf(stderr, "screen_probe: no display\n");
    return 1;
  }
  XSetErrorHandler(ON_ERROR);
  Window W = Window(strtoul(argv[2], nullptr, 0));
  if (strcmp(argv[1], "text") == 0)
    PRINT_TEXT(D, W);
  else
    ASK_CLOSE(D, W);
  XCloseDisplay(D);
  return 0;
}
