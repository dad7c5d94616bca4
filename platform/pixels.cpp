// SPDX-License-Identifier: MIT
// The monitor's pixels for the window and the browser: mode 6 video memory, the console's text
// cells, and the frame geometry.
#include "pixels.h"

#include "FONT.h"

#include <algorithm>

void video_pixels(const uint8_t *video, uint32_t *out, const std::bitset<screen_h> &lines) {
  for (int y = 0; y < screen_h; y++) {
    // A line left out keeps its old pixels, so out must still hold the previous picture unless all
    // the lines are set.
    if (!lines[size_t(y)]) continue;
    const uint8_t *line = video + cga::line_offset(y);
    uint32_t *to = out + size_t(y) * screen_w;
    // Bit 7 is the leftmost pixel: x = 10 reads byte 1 with the mask 0x80 >> 2, which is 0x20.
    for (int x = 0; x < screen_w; x++)
      *to++ = line[x / 8] & (0x80 >> (x % 8)) ? lit : dark;
  }
}

void video_pixels(const uint8_t *video, uint32_t *out) {
  video_pixels(video, out, std::bitset<screen_h>().set());
}

void console_pixels(const Console &c, uint32_t *out, const std::bitset<Console::rows> &rows) {
  for (int y = 0; y < screen_h; y++) {
    int row = y / 8;
    if (!rows[size_t(row)]) continue;
    uint32_t *to = out + size_t(y) * screen_w;
    for (int x = 0; x < screen_w; x++) {
      int col = x / 8;
      // The font holds eight bytes for each code, one per pixel row: y = 17 is row 2 of the cells,
      // pixel row 1, so code 65 reads byte 521.
      bool on = GLYPHS[8 * c.cells[row][col] + y % 8] & (0x80 >> (x % 8));
      // Drawn with the cell's row, so when the cursor moves to another row, ROWS needs both the
      // old one and the new one.
      if (row == c.row && col == c.col && y % 8 >= 6) on = true;
      *to++ = on ? lit : dark;
    }
  }
}

void console_pixels(const Console &c, uint32_t *out) {
  console_pixels(c, out, std::bitset<Console::rows>().set());
}

Rect frame_in(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  int fw = w, fh = h;
  // Compares w/h with 4/3 by 64-bit products, which cannot overflow: 1920x1080 gives 5760 > 4320,
  // so the height rules and the frame is 1440x1080 at x = 240.
  if (int64_t(w) * 3 > int64_t(h) * 4)
    fw = int(int64_t(h) * 4 / 3);
  else
    fh = int(int64_t(w) * 3 / 4);
  return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

Factors enlargement(const Rect &frame, int maxw, int maxh) {
  auto factor = [](int size, int source, int max) {
    // Division rounded up: a frame 1440 wide needs 3 times 640. The result is at least 1, even for
    // an empty frame or a maximum below the source size.
    int k = (size + source - 1) / source;
    return std::max(1, std::min(k, max / source));
  };
  return {factor(frame.w, screen_w, maxw), factor(frame.h, screen_h, maxh)};
}
