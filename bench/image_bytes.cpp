// SPDX-License-Identifier: MIT
// What the page costs as a terminal's image: the bytes of the first page, of one step of the
// title marquee and of the page at rest, in sixel and in the kitty protocol, at the cell sizes
// of a few terminals; and the time the image writer takes from video memory to those bytes.
// The page is the one a consultation of hexagram 1 in the shipped book shows.
// Usage: image_bytes [BOOK]
#include "FONT.h"
#include "image_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Video = std::vector<uint8_t>;

void put_text(Video &v, int row, int col, const std::string &bytes) {
  for (unsigned char b : bytes) {
    for (int r = 0; r < 8; r++) v[cga::cell_byte(row - 1, col - 1, r)] = GLYPHS[8 * b + r];
    if (++col > 80) col = 1, row++;
  }
}

// The lines of record 1 of a packed book: a header (40h + number, 40h + count), then the lines.
std::vector<std::string> record_one(const std::string &book) {
  std::ifstream in(book, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  all.erase(std::remove(all.begin(), all.end(), '\r'), all.end());
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].size() < 2 || lines[i][0] != 0x41) continue;
    size_t n = size_t(lines[i][1] - 0x40);
    return std::vector<std::string>(lines.begin() + long(i) + 1,
                                    lines.begin() + long(std::min(lines.size(), i + 1 + n)));
  }
  return {};
}

std::string repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

const std::string title = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE ";

Video page(const std::vector<std::string> &lines, int title_col) {
  Video v(cga::page_size, 0);
  for (size_t i = 0; i < lines.size() && i < 18; i++) put_text(v, int(i) + 1, 1, lines[i].substr(0, 79));
  put_text(v, 23, 1, "\xC9" + repeat("\xCD", 53) + "\xD1" + repeat("\xCD", 24) + "\xBB");
  put_text(v, 24, 1, "\xBA" + std::string(53, ' ') + "\xB3" + std::string(24, ' ') + "\xBA");
  put_text(v, 25, 1, "\xC8" + repeat("\xCD", 53) + "\xCF" + repeat("\xCD", 24) + "\xBC");
  if (title_col) put_text(v, 21, title_col, title);
  return v;
}

std::string move(int r, int c) { return "\x1B[" + std::to_string(r + 1) + ';' + std::to_string(c + 1) + 'H'; }

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char **argv) {
  std::string book = argc > 1 ? argv[1] : HEXORA_BOOK;
  std::vector<std::string> lines = record_one(book);
  if (lines.empty()) {
    fprintf(stderr, "image_bytes: no record 1 in %s\n", book.c_str());
    return 1;
  }
  struct Terminal {
    const char *name;
    CellSize cell;
  } terminals[] = {
      {"xterm, 6x13 font", {6, 13}},
      {"xterm, 10x20 font", {10, 20}},
      {"kitty, 14 pt", {11, 26}},
      {"a 4K screen", {20, 40}},
  };
  printf("%-18s %-6s %10s %12s %10s %8s %10s %10s\n", "cells", "", "first page", "step (mean)",
         "step (max)", "at rest", "page ms", "step ms");
  for (const Terminal &t : terminals)
    for (Graphics g : {Graphics::sixel, Graphics::kitty}) {
      ImageWriter w(g, t.cell, move);
      Video v = page(lines, 0);
      auto start = std::chrono::steady_clock::now();
      size_t first = w.frame(v.data()).size();
      double page_ms = ms_since(start);
      size_t total = 0, most = 0;
      int steps = 0;
      start = std::chrono::steady_clock::now();
      for (int col = 64; col >= 33; col--, steps++) {
        v = page(lines, col);
        size_t n = w.frame(v.data()).size();
        total += n;
        most = std::max(most, n);
      }
      double step_ms = ms_since(start) / steps;
      size_t rest = w.frame(v.data()).size();
      char cells[32];
      snprintf(cells, sizeof cells, "%dx%d", t.cell.w, t.cell.h);
      printf("%-18s %-6s %10zu %12zu %10zu %8zu %10.2f %10.2f   %s\n", cells,
             g == Graphics::sixel ? "sixel" : "kitty", first, total / size_t(steps), most, rest, page_ms,
             step_ms, t.name);
    }
  return 0;
}
