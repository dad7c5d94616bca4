// SPDX-License-Identifier: MIT
// The page as an image on the terminal: whole, then only what changed.
#include "image_writer.h"

#include "kitty_image.h"
#include "sixel.h"

#include <algorithm>
#include <utility>
#include <vector>

ImageWriter::ImageWriter(Graphics protocol, CellSize cell,
                         std::function<std::string(int row, int col)> move, ImageBound bound)
    : protocol_(protocol), move_(std::move(move)), shown_(cell, bound), next_(cell, bound) {}

void ImageWriter::cleared() { whole_ = true; }

std::string ImageWriter::cells(int row, int col, int rows, int cols, uint32_t id, int z) const {
  CellSize c = next_.cell();
  int x = col * c.w, y = row * c.h, w = cols * c.w, h = rows * c.h;
  std::string out = move_(row, col);
  if (protocol_ == Graphics::sixel && row == 0 && rows == next_.rows())
    return out + sixel::no_scrolling + sixel::image(next_, x, y, w, h) + sixel::scrolling;
  if (protocol_ == Graphics::sixel) return out + sixel::image(next_, x, y, w, h);
  return out + kitty::image(next_, x, y, w, h, id, z);
}

std::string ImageWriter::frame(const uint8_t *video, const std::bitset<cga::height> &lines) {
  next_.draw(video, lines | last_lines_);
  last_lines_ = lines;
  std::vector<CellSpan> spans;
  if (!whole_) spans = changed_cells(shown_, next_);
  // A sixel image on the last row whose last band reaches below it would scroll the screen:
  // the page goes whole instead, which the terminal draws without scrolling.
  for (const CellSpan &s : spans)
    if (protocol_ == Graphics::sixel && s.row == cga::rows - 1 && next_.cell().h % 6 != 0) whole_ = true;
  std::string out;
  if (whole_) {
    whole_ = false;
    for (auto &o : over_) o = {0, 0};
    if (protocol_ == Graphics::kitty) out += kitty::delete_all();
    out += cells(0, 0, next_.rows(), next_.cols(), page_id, 0);
  } else {
    for (const CellSpan &s : spans) {
      if (protocol_ == Graphics::sixel) {
        out += cells(s.row, s.col, 1, s.cols, 0, 0);
        continue;
      }
      // The row's image is sent anew in place of the last one, which is taken away with it:
      // it spans what changed now and what the last one covered.
      auto &o = over_[size_t(s.row)];
      int first = s.col, end = s.col + s.cols;
      if (o[1] > o[0]) {
        first = std::min(first, o[0]);
        end = std::max(end, o[1]);
      }
      o = {first, end};
      out += cells(s.row, first, 1, end - first, first_row_id + uint32_t(s.row), 1);
    }
  }
  std::swap(shown_, next_);
  return out;
}

std::string ImageWriter::leave() const {
  return protocol_ == Graphics::kitty ? kitty::delete_all() : std::string();
}
