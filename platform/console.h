// SPDX-License-Identifier: MIT
// The text-mode screen that console output writes on, as the window and the browser show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The text screen that the console writes on, as DOS writes it: LF starts the next line at its
// first column, CR goes back to it, BS one cell left, TAB to the next multiple of 8, BEL shows
// nothing, and any other control byte shows its own glyph. Text past column 80 goes on at the
// next line, and a line past row 25 scrolls the screen up. The rest is UTF-8: a character of
// the font shows as its code, any other character or a broken sequence as '?'.
class Console {
public:
  Console();
  void write(const char *text, size_t len);
  // Every cell blank, the cursor home.
  void clear();

  static constexpr int rows = 25;
  static constexpr int cols = 80;
  uint8_t cells[rows][cols];
  int row = 0;  // the cursor, 0-based
  int col = 0;

private:
  void put(uint8_t code);
  void newline();
  void control(uint8_t b);
  std::string part;  // the bytes of an unfinished UTF-8 character
};
