// The monitor's pixels for the window back end: mode 6 video memory, the console's text cells,
// and the frame geometry.
#include "pixels.h"

#include "FONT.h"
#include "cp866.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>

void video_pixels(const uint8_t *video, uint32_t *out) {
  for (int y = 0; y < screen_h; y++) {
    const uint8_t *line = video + cga::line_offset(y);
    for (int x = 0; x < screen_w; x++)
      *out++ = line[x / 8] & (0x80 >> (x % 8)) ? lit : dark;
  }
}

Console::Console() { clear(); }

void Console::clear() {
  memset(cells, ' ', sizeof cells);
  row = col = 0;
  part.clear();
}

void Console::newline() {
  col = 0;
  if (++row < rows) return;
  memmove(cells[0], cells[1], sizeof cells - sizeof cells[0]);
  memset(cells[rows - 1], ' ', cols);
  row = rows - 1;
}

// The cursor moves on past the cell, to the next line after the last column, as the BIOS
// teletype output moves it.
void Console::put(uint8_t code) {
  cells[row][col] = code;
  if (++col == cols) newline();
}

void Console::control(uint8_t b) {
  switch (b) {
  case '\n': newline(); break;
  case '\r': col = 0; break;
  case '\b': col = std::max(col - 1, 0); break;
  case '\t':
    do put(' ');
    while (col % 8 != 0);
    break;
  case '\a': break;
  default: put(b);
  }
}

// The font code of a whole sequence; '?' for a character the font lacks or a malformed one.
static uint8_t sequence_code(const std::string &s) {
  size_t i = 0;
  std::optional<char32_t> c = utf8::decode(s, i);
  return c ? cp866::code_of(*c).value_or('?') : '?';
}

void Console::write(const char *text, size_t len) {
  for (size_t i = 0; i < len; i++) {
    uint8_t b = uint8_t(text[i]);
    if (!part.empty()) {
      if (b >= 0x80 && b <= 0xBF) {
        part += char(b);
        if (int(part.size()) == utf8::lead_length(uint8_t(part[0]))) {
          put(sequence_code(part));
          part.clear();
        }
        continue;
      }
      put('?');
      part.clear();
    }
    if (b < 0x20 || b == 0x7F)
      control(b);
    else if (b < 0x80)
      put(b);
    else if (utf8::lead_length(b))
      part = char(b);
    else
      put('?');
  }
}

void console_pixels(const Console &c, uint32_t *out) {
  for (int y = 0; y < screen_h; y++)
    for (int x = 0; x < screen_w; x++) {
      int row = y / 8, col = x / 8;
      bool on = GLYPHS[8 * c.cells[row][col] + y % 8] & (0x80 >> (x % 8));
      if (row == c.row && col == c.col && y % 8 >= 6) on = true;
      *out++ = on ? lit : dark;
    }
}

Rect frame_in(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  int fw = w, fh = h;
  if (int64_t(w) * 3 > int64_t(h) * 4)
    fw = int(int64_t(h) * 4 / 3);
  else
    fh = int(int64_t(w) * 3 / 4);
  return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

Factors enlargement(const Rect &frame, int maxw, int maxh) {
  auto factor = [](int size, int source, int max) {
    int k = (size + source - 1) / source;
    return std::max(1, std::min(k, max / source));
  };
  return {factor(frame.w, screen_w, maxw), factor(frame.h, screen_h, maxh)};
}
