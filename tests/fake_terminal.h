// SPDX-License-Identifier: MIT
// A small terminal for the tests: it carries out the sequences that the terminal back end
// sends for the terminfo entries the tests use (xterm, vt100, screen), keeps the cells it
// shows, and answers the cursor question. How it reads bytes and how wide it draws a
// character are set per test, so it can stand for an 8-bit terminal, a UTF-8 one, or an East
// Asian one that draws ambiguous characters two columns wide.
#pragma once

#include <functional>
#include <string>
#include <vector>

class FakeTerminal {
public:
  struct Options {
    int height = 25, width = 80;
    bool utf8 = true;            // reads UTF-8; else every byte is a character of its own
    bool wide_ambiguous = false;  // draws every character beyond ASCII two columns wide but ¢
                                  // (narrow in every terminal), and those of the line-drawing
                                  // set too
    bool answers = true;          // answers the cursor question and device attributes
    bool private_reports = false;  // answers the private cursor question too, as xterm does
    std::vector<std::string> wide_chars;  // characters drawn two columns wide
    int answer_limit = -1;        // answers no more than this many bytes in all, the last
                                  // cut short, as vim's terminal does; -1: no limit
    bool alternate_screen = true;  // false: ignores the alternate screen, as GNU screen does by
                                   // default
    bool c1_controls = false;     // 8-bit: reads bytes 80h-9Fh as controls; 9Ah asks for its
                                  // device attributes, as the real ones do
    std::string cell_report;      // the answer to ESC [ 16 t, the cell's size; "": none
    bool kitty = false;           // answers the kitty graphics question OK
  };

  explicit FakeTerminal(Options o);

  // Carries out BYTES; what the terminal answers is added to the replies.
  void feed(const std::string &bytes);
  // The answers since the last call.
  std::string take_replies();

  // What a cell shows: its character ("" for the right half of a wide one), with "acs:" before
  // a character of the line-drawing set.
  const std::string &cell(int row, int col) const { return screen()[row][col]; }
  // A row as text from COL, LEN cells, a line-drawing character given as its VT100 letter.
  std::string text(int row, int col, int len) const;
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_shown() const { return cursor_shown_; }
  bool on_alternate_screen() const { return alternate_; }
  int scrolls() const { return scrolls_; }
  int c1_bytes() const { return c1_bytes_; }
  int cursor_questions() const { return questions_; }
  int attribute_questions() const { return attribute_questions_; }
  int kitty_images() const { return kitty_images_; }  // kitty graphics commands that draw
  int status_questions() const { return status_questions_; }
  // Whether every cell of the screen in view is blank.
  bool blank() const;

private:
  using Grid = std::vector<std::vector<std::string>>;
  Grid &screen() { return alternate_ ? alt_ : main_; }
  const Grid &screen() const { return alternate_ ? alt_ : main_; }
  void put(const std::string &ch, int width);
  void csi(const std::string &params, char final);
  void erase(int from_row, int from_col, int to_row, int to_col);
  void line_feed();
  int width_of(const std::string &ch) const;
  void answer(const std::string &bytes);

  Options o_;
  Grid main_, alt_;
  bool alternate_ = false;
  int row_ = 0, col_ = 0;
  bool pending_wrap_ = false, margins_ = true, insert_ = false, cursor_shown_ = true;
  bool g1_graphics_ = false, g0_graphics_ = false, shifted_out_ = false;
  int scrolls_ = 0, c1_bytes_ = 0, questions_ = 0, attribute_questions_ = 0, answered_ = 0;
  int kitty_images_ = 0, status_questions_ = 0;
  std::string pending_;  // an unfinished sequence or character from the last feed
  std::string replies_;
};
