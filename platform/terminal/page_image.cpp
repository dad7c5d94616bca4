// SPDX-License-Identifier: MIT
// The page as the terminal's image: the frame's grey pixels and the cells that changed.
#include "page_image.h"

#include "pixels.h"

#include <algorithm>
#include <cstring>

// Scales a one-bit page into a grey picture with a black surround, and finds the cells in which
// two pictures differ. The constructor settles the covered cells and the frame's place, and has
// shares divide the page's pixels among the frame's along each axis. Each draw applies those
// weights to the picture's own copy of the page, redoing just the frame rows that changed scan
// lines touch.
bool PageImage::fits(CellSize cell) {
  return cell.w > 0 && cell.h > 0 && cell.w <= 512 && cell.h <= 512 &&
         int64_t(cell.w) * cga::cols * cell.h * cga::rows <= most_pixels;
}

// Frame pixel i covers page positions [i * page, (i + 1) * page) in units of 1 / frame; page
// pixel s covers [s * frame, (s + 1) * frame).
std::vector<PageImage::Share> PageImage::shares(int frame, int page) {
  std::vector<Share> out(size_t(std::max(frame, 0)));
  for (int i = 0; i < frame; i++) {
    int64_t start = int64_t(i) * page, end = start + page;
    Share &s = out[size_t(i)];
    s.from = int(start / frame);
    for (int64_t at = start; at < end;) {
      // Each step ends at the next page pixel's edge or at the frame pixel's own end. With frame 3
      // and page 2 the weights are {2}, {1, 1} and {2}, from page pixels 0, 0 and 1.
      int64_t next = std::min(end, (at / frame + 1) * frame);
      s.weights.push_back(int(next - at));
      at = next;
    }
  }
  return out;
}

PageImage::PageImage(CellSize cell, ImageBound bound) : cell_(cell) {
  auto within = [](int cells, int size, int most) {
    return most > 0 ? std::min(cells, most / size) : cells;
  };
  bool ok = fits(cell);
  // Sizes that do not fit give no rows or columns, which also keeps a zero cell side out of the
  // division in within.
  rows_ = ok ? within(cga::rows, cell.h, bound.h) : 0;
  cols_ = ok ? within(cga::cols, cell.w, bound.w) : 0;
  width_ = cols_ * cell.w;
  height_ = rows_ * cell.h;
  Rect f = frame_in(width_, height_);
  frame_x_ = f.x;
  frame_y_ = f.y;
  across_ = shares(f.w, cga::width);
  down_ = shares(f.h, cga::height);
  grey_.assign(size_t(width_) * size_t(height_), 0);
  drawn_.assign(size_t(cga::pitch) * cga::height, 0);
}

void PageImage::draw(const uint8_t *video, const std::bitset<cga::height> &lines) {
  // Only the frame's rows whose scan lines changed since this picture's last drawing.
  bool changed[cga::height];
  for (int y = 0; y < cga::height; y++) {
    const uint8_t *now = video + cga::line_offset(y), *then = drawn_.data() + size_t(y) * cga::pitch;
    // A line left out of LINES keeps its old copy in drawn_, so a later draw that names it still
    // finds the difference.
    changed[y] = !drawn_any_ || (lines[size_t(y)] && memcmp(now, then, cga::pitch) != 0);
    if (changed[y]) memcpy(drawn_.data() + size_t(y) * cga::pitch, now, cga::pitch);
  }
  drawn_any_ = true;
  const int64_t whole = int64_t(cga::width) * cga::height;  // a frame pixel's weights together
  std::vector<int> line(across_.size());
  for (size_t fy = 0; fy < down_.size(); fy++) {
    const Share &d = down_[fy];
    bool any = false;
    for (size_t j = 0; j < d.weights.size(); j++) any = any || changed[d.from + int(j)];
    if (!any) continue;
    std::fill(line.begin(), line.end(), 0);
    for (size_t j = 0; j < d.weights.size(); j++) {
      const uint8_t *src = drawn_.data() + size_t(d.from + int(j)) * cga::pitch;
      for (size_t fx = 0; fx < across_.size(); fx++) {
        const Share &a = across_[fx];
        int sum = 0;
        for (size_t i = 0; i < a.weights.size(); i++) {
          int x = a.from + int(i);
          sum += (src[x / 8] >> (7 - x % 8) & 1) * a.weights[i];
        }
        line[fx] += sum * d.weights[j];
      }
    }
    uint8_t *out = grey_.data() + (size_t(frame_y_) + fy) * size_t(width_) + size_t(frame_x_);
    // Adding half of whole rounds to the nearest grey: a pixel half lit has 64000 of 128000, which
    // gives 128.
    for (size_t fx = 0; fx < line.size(); fx++) out[fx] = uint8_t((line[fx] * 255 + whole / 2) / whole);
  }
}

std::vector<CellSpan> changed_cells(const PageImage &before, const PageImage &after) {
  std::vector<CellSpan> spans;
  CellSize cell = after.cell();
  // Pictures of different shape give an empty list, the same result as equal ones, so the caller
  // has to tell the two apart.
  if (!(before.cell() == cell) || before.rows() != after.rows() || before.cols() != after.cols())
    return spans;
  for (int r = 0; r < after.rows(); r++) {
    int first = -1, last = -1;
    for (int c = 0; c < after.cols(); c++) {
      bool differs = false;
      for (int y = r * cell.h; y < (r + 1) * cell.h && !differs; y++)
        differs = memcmp(before.row(y) + c * cell.w, after.row(y) + c * cell.w, size_t(cell.w)) != 0;
      if (!differs) continue;
      if (first < 0) first = c;
      last = c;
    }
    // Unchanged cells in between are included: changes in columns 3 and 7 give a span of 5 from
    // column 3.
    if (first >= 0) spans.push_back({r, first, last - first + 1});
  }
  return spans;
}
