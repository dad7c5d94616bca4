// SPDX-License-Identifier: MIT
// The page of mode 6 as a terminal draws it as an image: the 80x25 cells' area in the
// terminal's own pixels, the 640x200 page in the largest 4:3 frame of it, the rest black, and
// which cells of two such pictures differ. Pure, used by the terminal back end's image writer.
#pragma once

#include "cga.h"

#include <bitset>
#include <cstdint>
#include <vector>

// A character cell in the terminal's pixels.
struct CellSize {
  int w = 0, h = 0;
  bool operator==(const CellSize &) const = default;
};

// The largest image the terminal draws, in pixels; 0 where it sets no bound.
struct ImageBound {
  int w = 0, h = 0;
  bool operator==(const ImageBound &) const = default;
};

class PageImage {
public:
  // The most pixels a picture of the 80x25 cells' area may have: 8 million, about the whole of
  // a 3840x2160 monitor. Real cells are under 50 pixels a side (5 million for the area); a
  // terminal that claims more is wrong, or would have this program hold two pictures of a byte a
  // pixel (16 MB at the cap) and scale and send them at each frame, where cells of 512x512
  // would take half a gigabyte each and seconds a frame.
  static constexpr int64_t most_pixels = 8'000'000;
  // Whether a picture can be made for cells of this size: each side from 1 to 512 pixels, and
  // the cells' area within most_pixels.
  static bool fits(CellSize cell);

  // The picture covers the 80x25 cells' area, or as many whole rows and columns of it from
  // the top left as the bound allows.
  explicit PageImage(CellSize cell, ImageBound bound = {});

  // Video memory (cga::page_size bytes) into the frame. Each pixel of the frame takes the
  // share of lit page pixels it covers: the window's whole-number enlargement followed by a
  // smooth scale down to the frame comes to this. Where the frame is a whole multiple of the
  // page it is exactly that enlargement, in two colours; where it is at least the page's size,
  // the middle of each page pixel shows it alone. After the first drawing only the scan lines
  // in LINES are read: the rest are those of the last drawing.
  void draw(const uint8_t *video, const std::bitset<cga::height> &lines = std::bitset<cga::height>().set());

  int width() const { return width_; }
  int height() const { return height_; }
  CellSize cell() const { return cell_; }
  int rows() const { return rows_; }  // the cells the picture covers
  int cols() const { return cols_; }
  // Grey from 0 (dark) to 255 (lit).
  uint8_t at(int x, int y) const { return grey_[size_t(y) * size_t(width_) + size_t(x)]; }
  const uint8_t *row(int y) const { return grey_.data() + size_t(y) * size_t(width_); }

private:
  // Where one pixel of the frame takes its light from along an axis: the page pixels from
  // `from` on, each with its weight, the weights of a frame pixel adding up to the page's size.
  struct Share {
    int from;
    std::vector<int> weights;
  };
  static std::vector<Share> shares(int frame, int page);

  CellSize cell_;
  int rows_, cols_;
  int width_, height_;
  int frame_x_, frame_y_;
  std::vector<Share> across_, down_;
  std::vector<uint8_t> grey_;
  std::vector<uint8_t> drawn_;  // the scan lines last drawn, 80 bytes each, top first
  bool drawn_any_ = false;
};

// A run of cells on one cell row: from column `col` (0-based), `cols` of them.
struct CellSpan {
  int row, col, cols;
  bool operator==(const CellSpan &) const = default;
};

// The cells whose pixels differ between two pictures of the same cell size and bound: on each
// cell row with a difference, the span from its first changed cell to its last, top row first.
std::vector<CellSpan> changed_cells(const PageImage &before, const PageImage &after);
