// SPDX-License-Identifier: MIT
// What the terminal back end sends to bring the terminal from what it shows to the screen's
// new cells: a pure function of the two, the terminal's sequences and the texts of the codes.
// Each changed cell is sent with the cell to its right, whose picture a wide glyph may have
// spilled into; a row whose cells moved by one column is shifted by the terminal itself with
// one delete or insert of a character; the bottom-right cell is written without a scroll; and
// where the cursor cannot be hidden it is parked on row 22, which the screen leaves blank.
#pragma once

#include "cga.h"
#include "terminal_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The terminal's sequences, from terminfo; "" for one it lacks.
struct WriterSequences {
  std::function<std::string(int row, int col)> move;  // the cursor to a cell, both from 0
  std::string delete_char, insert_char;               // one character at the cursor
  std::string insert_on, insert_off;                  // insert mode
  std::string line_insert;                            // one blank line at the cursor's row
  std::string margins_off, margins_on;                // automatic margins
  std::string smacs, rmacs;                           // the line-drawing set in and out
  bool scrolls_at_end = false;  // writing the bottom-right cell scrolls the screen
  bool park_cursor = false;     // the cursor cannot be hidden
};

using ScreenCodes = uint8_t[cga::rows][cga::cols];

class ScreenWriter {
public:
  ScreenWriter(WriterSequences seqs, const std::array<CellText, 256> &texts);

  // The terminal's size. What it shows is unknown until it is cleared.
  void resize(int height, int width);
  // The terminal has just been cleared: it shows blanks, or, when it could not be cleared,
  // nothing known.
  void cleared(bool blank);
  // The bytes that make the terminal show CODES; from then on it shows them.
  std::string frame(const ScreenCodes &codes);

  // The code the terminal shows in a cell, -1 when unknown.
  int shown(int row, int col) const { return shown_[row][col]; }

private:
  // What writing a row costs and leaves behind, tried on a copy before it is chosen.
  struct Cursor {
    int row = -1, col = -1;  // -1: not known
    bool line_drawing = false;
  };
  using Row = std::array<int, cga::cols>;
  struct Plan {
    std::string bytes;
    Cursor cursor;
    Row shown;
  };
  enum class Shift { none, delete_at_low, insert_at_low, move_left, move_right };

  Plan plan_row(int r, const Row &want, Shift shift, int low, int high) const;
  void put_cell(Plan &p, int r, int c, int code) const;
  void put_last_row_by_inserted_line(Plan &p, int r) const;
  void put_text(Plan &p, const CellText &t) const;
  void goto_cell(Plan &p, int r, int c) const;

  WriterSequences seqs_;
  std::array<CellText, 256> texts_;
  int height_ = cga::rows, width_ = cga::cols;
  int beyond_ = -1;  // what the terminal shows right of column 80, when it is wider
  int shown_[cga::rows][cga::cols];
  Cursor cursor_;
};
