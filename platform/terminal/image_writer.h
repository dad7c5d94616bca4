// SPDX-License-Identifier: MIT
// What the terminal back end sends to show the page as an image, where the terminal draws
// them: the page whole after a clear, then only the cells that changed, and nothing while the
// page rests. A pure function of the pictures, the protocol and the cursor's sequence.
#pragma once

#include "page_image.h"

#include <array>
#include <functional>
#include <string>

// How the terminal shows mode 6: as characters of the font, or as an image in one protocol.
enum class Graphics { text, sixel, kitty };

class ImageWriter {
public:
  // move: the cursor to a cell, both from 0. bound: the largest image the terminal draws.
  ImageWriter(Graphics protocol, CellSize cell, std::function<std::string(int row, int col)> move,
              ImageBound bound = {});

  // The terminal has just been cleared, or its images are lost: the next frame sends the page
  // whole.
  void cleared();
  // The bytes that make the terminal show the page in VIDEO (cga::page_size bytes); from then
  // on it shows it. LINES: the scan lines that changed since the last page given, where that is
  // known.
  std::string frame(const uint8_t *video, const std::bitset<cga::height> &lines = std::bitset<cga::height>().set());
  // The bytes that take the image away before the screen is cleared: a kitty terminal keeps
  // its images past a clear.
  std::string leave() const;

  CellSize cell() const { return shown_.cell(); }

  // The kitty image numbers: the page, and the cells sent over it on each row.
  static constexpr uint32_t page_id = 1, first_row_id = 2;

private:
  std::string cells(int row, int col, int rows, int cols, uint32_t id, int z) const;

  Graphics protocol_;
  std::function<std::string(int, int)> move_;
  PageImage shown_, next_;
  bool whole_ = true;
  // The scan lines of the last page given that changed: next_ was drawn the page before it.
  std::bitset<cga::height> last_lines_ = std::bitset<cga::height>().set();
  // kitty: the columns of each row's image over the page, [first, end); none while equal.
  std::array<std::array<int, 2>, cga::rows> over_{};
};
