// SPDX-License-Identifier: MIT
// The bytes of one frame on the terminal, row by row, each row by its cheapest way.
#include "screen_writer.h"

#include <algorithm>

namespace {
constexpr int blank = 0x20;
constexpr int unknown = -1;
constexpr int park_row = 21;  // row 22: the screen never draws there but a blank
}  // namespace

ScreenWriter::ScreenWriter(WriterSequences seqs, const std::array<CellText, 256> &texts)
    : seqs_(std::move(seqs)), texts_(texts) {
  cleared(false);
}

void ScreenWriter::resize(int height, int width) {
  height_ = height;
  width_ = width;
  cleared(false);
}

void ScreenWriter::cleared(bool known_blank) {
  int v = known_blank ? blank : unknown;
  for (auto &row : shown_) std::fill(std::begin(row), std::end(row), v);
  beyond_ = v;
  cursor_ = Cursor{known_blank ? 0 : -1, known_blank ? 0 : -1, false};
}

void ScreenWriter::put_text(Plan &p, const CellText &t) const {
  if (t.line_drawing != p.cursor.line_drawing) {
    p.bytes += t.line_drawing ? seqs_.smacs : seqs_.rmacs;
    p.cursor.line_drawing = t.line_drawing;
  }
  p.bytes += t.bytes;
}

void ScreenWriter::goto_cell(Plan &p, int r, int c) const {
  if (p.cursor.row == r && p.cursor.col == c) return;
  p.bytes += seqs_.move(r, c);
  p.cursor.row = r;
  p.cursor.col = c;
}

// The last row written whole on the row above it, where no cell is the screen's last, then
// pushed down by a blank line inserted there; the row above is written again on that line.
void ScreenWriter::put_last_row_by_inserted_line(Plan &p, int r) const {
  auto write_row = [&](int row, auto code_at) {
    p.cursor.col = -1;
    goto_cell(p, row, 0);
    for (int c = 0; c < width_ && c < cga::cols; c++) {
      int code = code_at(c);
      put_text(p, texts_[code < 0 ? blank : code]);
    }
    p.cursor.row = p.cursor.col = -1;  // at the start of the next row, or at the margin
  };
  write_row(r - 1, [&](int c) {
    if (p.shown[c] < 0) p.shown[c] = blank;
    return p.shown[c];
  });
  goto_cell(p, r - 1, 0);
  p.bytes += seqs_.line_insert;
  write_row(r - 1, [&](int c) { return shown_[r - 1][c]; });
}

void ScreenWriter::put_cell(Plan &p, int r, int c, int code) const {
  p.shown[c] = code;
  bool last = r == height_ - 1 && c == width_ - 1;
  if (last && seqs_.scrolls_at_end) {
    // Writing here would scroll the screen: with the margins off, or by writing the character
    // one cell to the left and pushing it along with an insert.
    if (!seqs_.margins_off.empty() && !seqs_.margins_on.empty()) {
      p.bytes += seqs_.margins_off;
      goto_cell(p, r, c);
      put_text(p, texts_[code]);
      p.bytes += seqs_.margins_on;
    } else if (c > 0 && (!seqs_.insert_char.empty() || !seqs_.insert_on.empty())) {
      goto_cell(p, r, c - 1);
      put_text(p, texts_[code]);
      p.cursor.col = -1;
      goto_cell(p, r, c - 1);
      int left = p.shown[c - 1];
      const CellText &t = texts_[left < 0 ? blank : left];
      if (left < 0) p.shown[c - 1] = blank;
      if (seqs_.insert_on.empty()) {
        p.bytes += seqs_.insert_char;
        put_text(p, t);
      } else {
        p.bytes += seqs_.insert_on;
        put_text(p, t);
        p.bytes += seqs_.insert_off;
      }
    } else if (r > 0 && !seqs_.line_insert.empty()) {
      put_last_row_by_inserted_line(p, r);
    } else {
      p.shown[c] = unknown;  // no safe way: the cell stays as it is
    }
    p.cursor.row = p.cursor.col = -1;
    return;
  }
  goto_cell(p, r, c);
  put_text(p, texts_[code]);
  p.cursor.col = c + 1;
  if (p.cursor.col >= width_) p.cursor.row = p.cursor.col = -1;  // waiting at the margin
}

ScreenWriter::Plan ScreenWriter::plan_row(int r, const Row &want, Shift shift, int low,
                                          int high) const {
  int cols = std::min(width_, cga::cols);
  Plan p{"", cursor_, {}};
  std::copy(std::begin(shown_[r]), std::end(shown_[r]), p.shown.begin());
  // What the terminal brings in at the right end when it deletes a character.
  int fill = width_ > cols ? beyond_ : blank;
  auto remove_at = [&](int at) {
    goto_cell(p, r, at);
    p.bytes += seqs_.delete_char;
    std::copy(p.shown.begin() + at + 1, p.shown.begin() + cols, p.shown.begin() + at);
    p.shown[cols - 1] = fill;
  };
  auto insert_at = [&](int at) {
    goto_cell(p, r, at);
    p.bytes += seqs_.insert_char;
    std::copy_backward(p.shown.begin() + at, p.shown.begin() + cols - 1, p.shown.begin() + cols);
    p.shown[at] = blank;
  };
  switch (shift) {
  case Shift::none: break;
  case Shift::delete_at_low: remove_at(low); break;
  case Shift::insert_at_low: insert_at(low); break;
  case Shift::move_left:  // the cells from low to high one column to the left
    remove_at(low);
    insert_at(high);
    break;
  case Shift::move_right:  // the cells from low to high one column to the right
    remove_at(high);
    insert_at(low);
    break;
  }
  // Each cell that still differs, and the one to its right.
  std::array<bool, cga::cols> send{};
  for (int c = 0; c < cols; c++)
    if (p.shown[c] != want[c]) {
      send[c] = true;
      if (c + 1 < cols) send[c + 1] = true;
    }
  for (int c = 0; c < cols; c++)
    if (send[c]) put_cell(p, r, c, want[c]);
  return p;
}

std::string ScreenWriter::frame(const ScreenCodes &codes) {
  int rows = std::min(height_, cga::rows), cols = std::min(width_, cga::cols);
  bool can_delete = !seqs_.delete_char.empty(), can_insert = !seqs_.insert_char.empty();
  std::string out;
  for (int r = 0; r < rows; r++) {
    Row want{};
    int low = -1, high = -1;
    for (int c = 0; c < cols; c++) {
      want[c] = codes[r][c];
      if (shown_[r][c] != want[c]) {
        if (low < 0) low = c;
        high = c;
      }
    }
    if (low < 0) continue;
    Plan best = plan_row(r, want, Shift::none, low, high);
    auto consider = [&](Shift s) {
      Plan p = plan_row(r, want, s, low, high);
      if (p.bytes.size() < best.bytes.size()) best = std::move(p);
    };
    if (can_delete) consider(Shift::delete_at_low);
    // A lone insert pushes the row's last cell on: only where no column follows it.
    if (can_insert && width_ <= cga::cols) consider(Shift::insert_at_low);
    if (can_delete && can_insert && high > low) {
      consider(Shift::move_left);
      consider(Shift::move_right);
    }
    out += best.bytes;
    cursor_ = best.cursor;
    std::copy(best.shown.begin(), best.shown.begin() + cols, shown_[r]);
  }
  if (out.empty()) return out;
  Plan end{"", cursor_, {}};
  if (end.cursor.line_drawing) put_text(end, CellText{"", false});
  if (seqs_.park_cursor && height_ > park_row) goto_cell(end, park_row, 0);
  cursor_ = end.cursor;
  return out + end.bytes;
}
