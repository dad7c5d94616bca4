// SPDX-License-Identifier: MIT
// The CGA page of mode 6 as video memory holds it: two banks of scan lines, 80 bytes a line,
// bit 7 the leftmost pixel, and a text cell's eight bytes spread over both banks. The back ends,
// the tests and the benchmarks read video memory through these names and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cga {

constexpr int width = 640;   // pixels a scan line
constexpr int height = 200;  // scan lines
constexpr int pitch = 80;    // bytes a scan line

// Even scan lines from offset 0, odd ones from 2000h, each bank 100 lines of 80 bytes.
constexpr uint16_t odd_bank = 0x2000;
constexpr size_t bank_shown = size_t(pitch) * (height / 2);  // 8000: up to 1F3Fh and 3F3Fh
// Both banks with their unseen ends (the last 192 bytes of each): offsets 0000h to 3FFFh.
constexpr size_t page_size = 2 * size_t(odd_bank);

constexpr int rows = 25, cols = 80;  // the text cells, 8 x 8 pixels each
constexpr int cell_lines = 8;

// The offset of the first byte of scan line y (0 to 199).
constexpr size_t line_offset(int y) { return size_t(odd_bank) * (y % 2) + size_t(pitch) * (y / 2); }

// Whether an offset of the page is shown, not in the unseen end of its bank.
constexpr bool is_shown(size_t offset) { return offset % odd_bank < bank_shown; }

// The offset of line r (0 to 7, top first) of the text cell at row, col (0-based): the cell's
// top line lies in the even bank at 320 * row + col.
constexpr size_t cell_byte(int row, int col, int r) {
  return line_offset(cell_lines * row + r) + size_t(col);
}

// Reads the eight bytes of a cell, top line first, through byte_at(offset).
template <class ByteAt>
void read_cell(ByteAt byte_at, int row, int col, uint8_t cell[cell_lines]) {
  for (int r = 0; r < cell_lines; r++) cell[r] = byte_at(cell_byte(row, col, r));
}

}  // namespace cga
