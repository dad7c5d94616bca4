// SPDX-License-Identifier: MIT
// DEC sixel images of the page's picture.
#include "sixel.h"

#include <array>
#include <vector>

namespace sixel {

namespace {

// A run of one sixel character: repeated with "!n" where that is shorter.
void put_run(std::string &out, char c, int n) {
  if (n > 3) {
    out += '!';
    out += std::to_string(n);
    out += c;
  } else {
    out.append(size_t(n), c);
  }
}

}  // namespace

std::string image(const PageImage &picture, int x, int y, int w, int h) {
  std::string out = "\x1BP0;1;0q";  // 1: pixels a band leaves unpainted keep what they show
  out += "\"1;1;" + std::to_string(w) + ';' + std::to_string(h);
  for (int l = 0; l < levels; l++) {
    std::string p = std::to_string(percent_of(l));
    out += '#' + std::to_string(l) + ";2;" + p + ';' + p + ';' + p;
  }
  std::vector<std::array<uint8_t, levels>> bits(static_cast<size_t>(w));
  for (int band = 0; band < h; band += 6) {
    for (auto &b : bits) b.fill(0);
    std::array<bool, levels> used{};
    for (int r = 0; r < 6 && band + r < h; r++) {
      const uint8_t *line = picture.row(y + band + r) + x;
      for (int i = 0; i < w; i++) {
        int l = level_of(line[i]);
        bits[size_t(i)][size_t(l)] |= uint8_t(1 << r);
        used[size_t(l)] = true;
      }
    }
    bool first = true;
    for (int l = 0; l < levels; l++) {
      if (!used[size_t(l)]) continue;
      if (!first) out += '$';  // back to the band's start, for the next colour
      first = false;
      out += '#' + std::to_string(l);
      int end = w;  // what is left blank at the end needs no sixels
      while (end > 0 && bits[size_t(end - 1)][size_t(l)] == 0) end--;
      for (int i = 0; i < end;) {
        uint8_t six = bits[size_t(i)][size_t(l)];
        int n = 1;
        while (i + n < end && bits[size_t(i + n)][size_t(l)] == six) n++;
        put_run(out, char('?' + six), n);
        i += n;
      }
    }
    if (band + 6 < h) out += '-';
  }
  out += "\x1B\\";
  return out;
}

}  // namespace sixel
