// The monitor's pixels for the window back end: mode 6 video memory, the console's text cells,
// and the frame geometry.
#include "pixels.h"

#include "FONT.h"
#include "cp866.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>

void VIDEO_PIXELS(const uint8_t *VIDEO, uint32_t *OUT) {
  for (int Y = 0; Y < SCREEN_H; Y++) {
    const uint8_t *LINE = VIDEO + cga::line_offset(Y);
    for (int X = 0; X < SCREEN_W; X++)
      *OUT++ = LINE[X / 8] & (0x80 >> (X % 8)) ? LIT : DARK;
  }
}

CONSOLE::CONSOLE() { CLEAR(); }

void CONSOLE::CLEAR() {
  memset(CELLS, ' ', sizeof CELLS);
  ROW = COL = 0;
  PART.clear();
}

void CONSOLE::NEWLINE() {
  COL = 0;
  if (++ROW < ROWS) return;
  memmove(CELLS[0], CELLS[1], sizeof CELLS - sizeof CELLS[0]);
  memset(CELLS[ROWS - 1], ' ', COLS);
  ROW = ROWS - 1;
}

// The cursor moves on past the cell, to the next line after the last column, as the BIOS
// teletype output moves it.
void CONSOLE::PUT(uint8_t CODE) {
  CELLS[ROW][COL] = CODE;
  if (++COL == COLS) NEWLINE();
}

void CONSOLE::CONTROL(uint8_t B) {
  switch (B) {
  case '\n': NEWLINE(); break;
  case '\r': COL = 0; break;
  case '\b': COL = std::max(COL - 1, 0); break;
  case '\t':
    do PUT(' ');
    while (COL % 8 != 0);
    break;
  case '\a': break;
  default: PUT(B);
  }
}

// The font code of a whole sequence; '?' for a character the font lacks or a malformed one.
static uint8_t SEQUENCE_CODE(const std::string &S) {
  size_t I = 0;
  std::optional<char32_t> C = utf8::decode(S, I);
  return C ? cp866::code_of(*C).value_or('?') : '?';
}

void CONSOLE::WRITE(const char *TEXT, size_t LEN) {
  for (size_t I = 0; I < LEN; I++) {
    uint8_t B = uint8_t(TEXT[I]);
    if (!PART.empty()) {
      if (B >= 0x80 && B <= 0xBF) {
        PART += char(B);
        if (int(PART.size()) == utf8::lead_length(uint8_t(PART[0]))) {
          PUT(SEQUENCE_CODE(PART));
          PART.clear();
        }
        continue;
      }
      PUT('?');
      PART.clear();
    }
    if (B < 0x20 || B == 0x7F)
      CONTROL(B);
    else if (B < 0x80)
      PUT(B);
    else if (utf8::lead_length(B))
      PART = char(B);
    else
      PUT('?');
  }
}

void CONSOLE_PIXELS(const CONSOLE &C, uint32_t *OUT) {
  for (int Y = 0; Y < SCREEN_H; Y++)
    for (int X = 0; X < SCREEN_W; X++) {
      int ROW = Y / 8, COL = X / 8;
      bool ON = GLYPHS[8 * C.CELLS[ROW][COL] + Y % 8] & (0x80 >> (X % 8));
      if (ROW == C.ROW && COL == C.COL && Y % 8 >= 6) ON = true;
      *OUT++ = ON ? LIT : DARK;
    }
}

RECT FRAME_IN(int W, int H) {
  W = std::max(W, 0);
  H = std::max(H, 0);
  int FW = W, FH = H;
  if (int64_t(W) * 3 > int64_t(H) * 4)
    FW = int(int64_t(H) * 4 / 3);
  else
    FH = int(int64_t(W) * 3 / 4);
  return {(W - FW) / 2, (H - FH) / 2, FW, FH};
}

FACTORS ENLARGEMENT(const RECT &FRAME, int MAXW, int MAXH) {
  auto FACTOR = [](int SIZE, int SOURCE, int MAX) {
    int K = (SIZE + SOURCE - 1) / SOURCE;
    return std::max(1, std::min(K, MAX / SOURCE));
  };
  return {FACTOR(FRAME.W, SCREEN_W, MAXW), FACTOR(FRAME.H, SCREEN_H, MAXH)};
}
