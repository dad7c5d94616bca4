// SPDX-License-Identifier: MIT
// Tests of the frame writer: what it sends for the cases that matter (a marquee step, a
// changed cell and its right neighbour, the bottom-right cell, the parked cursor, the
// line-drawing set), and a small terminal that carries out what it sends, so that random
// frames on terminals of several sizes always end with the terminal showing the screen.
#include "screen_writer.h"

#include "cp866.h"
#include "fake_terminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

std::string move_to(int r, int c) { return "\x1B[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H"; }

WriterSequences xterm_like() {
  WriterSequences s;
  s.move = move_to;
  s.delete_char = "\x1B[P";
  s.insert_char = "\x1B[@";
  s.margins_off = "\x1B[?7l";
  s.margins_on = "\x1B[?7h";
  s.smacs = "\x0E";
  s.rmacs = "\x0F";
  s.scrolls_at_end = true;
  return s;
}

// The texts of the font in UTF-8, with the box pieces of the banner in the line-drawing set.
std::array<CellText, 256> texts(bool line_drawing) {
  std::array<CellText, 256> t;
  for (int c = 0; c < 256; c++) t[c] = {cp866::text(uint8_t(c))};
  if (line_drawing) {
    t[0xCD] = {"q", true};
    t[0xBA] = {"x", true};
    t[0xC9] = {"l", true};
  }
  return t;
}

// A terminal of the given size with automatic margins: writing the bottom-right cell scrolls
// it, which must never happen. The line-drawing set is its G1, as on a VT100.
FakeTerminal terminal(int height, int width) {
  FakeTerminal::Options o;
  o.height = height;
  o.width = width;
  FakeTerminal t(o);
  t.feed("\x1B)0");
  return t;
}

std::string expected_cell(const std::array<CellText, 256> &t, int code) {
  return t[code].line_drawing ? "acs:" + t[code].bytes : t[code].bytes;
}

void expect_shows(const FakeTerminal &term, int height, int width, const ScreenCodes &codes,
                  const std::array<CellText, 256> &t) {
  for (int r = 0; r < std::min(height, cga::rows); r++)
    for (int c = 0; c < std::min(width, cga::cols); c++)
      ASSERT_EQ(term.cell(r, c), expected_cell(t, codes[r][c])) << "row " << r << " col " << c;
  for (int r = 0; r < height; r++)
    for (int c = cga::cols; c < width; c++)
      ASSERT_EQ(term.cell(r, c), " ") << "nothing right of column 80, row " << r;
  EXPECT_EQ(term.scrolls(), 0);
}

struct Screen {
  ScreenCodes codes;
  Screen() { memset(codes, ' ', sizeof codes); }
  void write(int r, int c, const std::string &cp866) {
    for (char b : cp866) {
      codes[r][c] = uint8_t(b);
      if (++c == cga::cols) c = 0, r++;
      if (r == cga::rows) return;
    }
  }
};

const std::string title = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE ";

TEST(Screen_writer, a_marquee_step_is_one_delete_of_a_character) {
  ScreenWriter w(xterm_like(), texts(false));
  w.cleared(true);
  Screen s;
  s.write(20, 63, title);
  w.frame(s.codes);
  for (int col = 62; col >= 32; col--) {
    s.write(20, col, title);
    EXPECT_EQ(w.frame(s.codes), move_to(20, col) + "\x1B[P") << "title at column " << col + 1;
  }
}

TEST(Screen_writer, a_changed_cell_is_sent_with_the_cell_to_its_right) {
  ScreenWriter w(xterm_like(), texts(false));
  w.cleared(true);
  Screen s;
  s.write(4, 10, "abc");
  w.frame(s.codes);
  s.write(4, 11, "X");
  EXPECT_EQ(w.frame(s.codes), move_to(4, 11) + "Xc");
  s.write(4, 79, "Y");
  EXPECT_EQ(w.frame(s.codes), move_to(4, 79) + "Y") << "no cell right of the last column";
}

TEST(Screen_writer, writes_the_bottom_right_cell_without_a_scroll) {
  // By turning the margins off; by an insert of a character; by an insert of a line (pcansi
  // and the many others that have neither).
  for (int way : {0, 1, 2}) {
    WriterSequences seqs = xterm_like();
    seqs.line_insert = "\x1B[L";
    if (way > 0) seqs.margins_off = seqs.margins_on = "";
    if (way > 1) seqs.insert_char = seqs.insert_on = seqs.insert_off = "";
    for (bool acs : {false, true}) {
      ScreenWriter w(seqs, texts(acs));
      FakeTerminal term = terminal(25, 80);
      w.cleared(true);
      Screen s;
      s.write(23, 0, "\xC9\xCD row above");
      s.write(24, 70, "0123456789");
      term.feed(w.frame(s.codes));
      expect_shows(term, 25, 80, s.codes, texts(acs));
      s.write(24, 70, "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBA");
      s.write(23, 5, "X");
      term.feed(w.frame(s.codes));
      expect_shows(term, 25, 80, s.codes, texts(acs));
      EXPECT_EQ(w.shown(24, 79), 0xBA) << way;
    }
  }
}

TEST(Screen_writer, parks_the_cursor_on_row_22_where_it_cannot_be_hidden) {
  WriterSequences seqs = xterm_like();
  seqs.park_cursor = true;
  ScreenWriter w(seqs, texts(false));
  w.cleared(true);
  Screen s;
  s.write(20, 40, "title");
  std::string out = w.frame(s.codes);
  EXPECT_EQ(out.substr(out.size() - move_to(21, 0).size()), move_to(21, 0));
  EXPECT_EQ(w.frame(s.codes), "") << "nothing changed: nothing sent";
}

TEST(Screen_writer, switches_to_the_line_drawing_set_once_a_run_and_back_at_the_end) {
  ScreenWriter w(xterm_like(), texts(true));
  w.cleared(true);
  Screen s;
  s.write(22, 0, "\xC9\xCD\xCD");
  EXPECT_EQ(w.frame(s.codes), move_to(22, 0) + "\x0Elqq\x0F" " ");
}

TEST(Screen_writer, a_segment_moved_right_keeps_the_rest_of_the_row) {
  ScreenWriter w(xterm_like(), texts(false));
  FakeTerminal term = terminal(25, 80);
  w.cleared(true);
  Screen s;
  s.write(3, 0, std::string(79, 'x') + "|");
  s.write(3, 20, "moving segment of text");
  term.feed(w.frame(s.codes));
  s.write(3, 20, " moving segment of text");
  std::string out = w.frame(s.codes);
  term.feed(out);
  expect_shows(term, 25, 80, s.codes, texts(false));
  EXPECT_LT(out.size(), 25u) << "a delete and an insert, not the segment again";
}

// Random frames: cells changed here and there, segments moved left and right, on terminals
// smaller, equal and wider than the screen; the terminal shows the screen after every frame.
TEST(Screen_writer, every_frame_leaves_the_terminal_showing_the_screen) {
  std::mt19937 rng(13);
  for (auto [h, w_] : {std::pair{25, 80}, {24, 80}, {25, 70}, {30, 100}, {25, 81}})
    for (bool acs : {false, true})
    for (bool lines_only : {false, true}) {
      auto t = texts(acs);
      WriterSequences seqs = xterm_like();
      if (lines_only) {  // the bottom-right cell only by an inserted line
        seqs.margins_off = seqs.margins_on = seqs.insert_char = "";
        seqs.line_insert = "\x1B[L";
      }
      ScreenWriter w(seqs, t);
      w.resize(h, w_);
      FakeTerminal term = terminal(h, w_);
      w.cleared(true);
      Screen s;
      for (int step = 0; step < 300; step++) {
        int r = int(rng() % cga::rows), c = int(rng() % cga::cols);
        switch (rng() % 3) {
        case 0: s.codes[r][c] = uint8_t(rng() % 256); break;
        case 1: {  // a segment one column left
          int len = int(rng() % 30) + 2;
          for (int k = c; k + 1 < std::min(c + len, cga::cols); k++) s.codes[r][k] = s.codes[r][k + 1];
          break;
        }
        case 2: {  // one column right
          int len = int(rng() % 30) + 2;
          for (int k = std::min(c + len, cga::cols - 1); k > c; k--) s.codes[r][k] = s.codes[r][k - 1];
          s.codes[r][c] = uint8_t(rng() % 256);
          break;
        }
        }
        term.feed(w.frame(s.codes));
        expect_shows(term, h, w_, s.codes, t);
        if (HasFatalFailure()) return;
      }
    }
}

}  // namespace
