// SPDX-License-Identifier: MIT
// The text-mode screen: console output as DOS writes it on 80x25 cells of the font.
#include "console.h"

#include "cp866.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
