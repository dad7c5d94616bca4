// SPDX-License-Identifier: MIT
// The terminal's answers about images, and the choice of how mode 6 is shown.
#include "graphics_probe.h"

#include <optional>
#include <string>
#include <vector>

namespace graphics {

namespace {

// The numbers of a CSI answer ESC [ LEAD n ; n ... FINAL, or nothing when it is not of that form.
std::optional<std::vector<int>> numbers(std::string_view r, std::string_view lead, char final) {
  // The length test comes first: ESC, [, the lead and the final take 3 + lead.size() characters,
  // so the subtraction in the loop below cannot wrap.
  if (r.size() < 3 + lead.size() || r.substr(0, 2) != "\x1B[" || r.substr(2, lead.size()) != lead ||
      r.back() != final)
    return std::nullopt;
  // Starting from one 0 makes an empty parameter count as 0: "4;;10" gives {4, 0, 10}, and no
  // parameters at all give {0}.
  std::vector<int> out{0};
  for (char c : r.substr(2 + lead.size(), r.size() - 3 - lead.size())) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Tested before the multiplication, so the largest value that can arise is 100000 * 10 + 9,
      // well within an int.
      if (out.back() > 100000) return std::nullopt;
      out.back() = out.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

bool take(Answers &a, std::string_view r) {
  if (r.substr(0, 3) == "\x1B_G") {
    // ESC _ G i=31 ; OK ESC \, the keys before the ';' in any order.
    size_t semi = r.find(';');
    if (semi == std::string_view::npos) return false;
    // Commas at both ends let the search match a whole key wherever it stands: ",i=31," is not
    // found in ",i=310,".
    std::string keys = "," + std::string(r.substr(3, semi - 3)) + ",";
    if (keys.find(",i=" + std::string(kitty_query_id) + ",") == std::string::npos) return false;
    a.kitty = r.substr(semi + 1, 2) == "OK";
    return true;
  }
  if (auto n = numbers(r, "?", 'c')) {
    // Starts at 1 because the first number is the terminal's class, not an attribute: "?62;4c"
    // sets sixel, "?4c" does not.
    for (size_t i = 1; i < n->size(); i++)
      if ((*n)[i] == 4) a.sixel = true;
    return true;
  }
  if (auto n = numbers(r, "", 't'); n && n->size() == 3) {
    // These reports give the height before the width, the reverse of CellSize's order.
    int kind = (*n)[0], h = (*n)[1], w = (*n)[2];
    if (kind == 6) a.cell = {w, h};
    else if (kind == 4) a.area_w = w, a.area_h = h;
    else if (kind == 8) a.rows = h, a.cols = w;
    else return false;
    return true;
  }
  // A nonzero status, the second number, still consumes the answer but leaves the bound as it was.
  if (auto n = numbers(r, "?", 'S'); n && n->size() == 4 && (*n)[0] == 2) {
    if ((*n)[1] == 0) a.sixel_w = (*n)[2], a.sixel_h = (*n)[3];
    return true;
  }
  return false;
}

CellSize cell_size(const Answers &a, const Setting &s) {
  if (PageImage::fits(a.cell)) return a.cell;
  // Whole pixels only: 1000 over 80 cells gives 12. Zero cells give 0 instead of a division by
  // zero.
  auto over = [](int pixels, int cells) { return cells > 0 ? pixels / cells : 0; };
  CellSize area{over(a.area_w, a.cols ? a.cols : s.cols), over(a.area_h, a.rows ? a.rows : s.rows)};
  if (PageImage::fits(area)) return area;
  CellSize kernel{over(s.pixels_w, s.cols), over(s.pixels_h, s.rows)};
  if (PageImage::fits(kernel)) return kernel;
  return {};
}

Choice choose(const Answers &a, const Setting &s) {
  CellSize cell = cell_size(a, s);
  Graphics g = Graphics::text;
  // Tested ahead of the forced protocols, so even those give text without a usable cell size. An
  // unknown forced value falls through to the automatic choice.
  if (!PageImage::fits(cell) || s.forced == "text")
    g = Graphics::text;
  else if (s.forced == "sixel")
    g = Graphics::sixel;
  else if (s.forced == "kitty")
    g = Graphics::kitty;
  else if (s.in_screen || s.in_tmux)
    g = Graphics::text;
  else if (a.kitty)
    g = Graphics::kitty;
  else if (a.sixel)
    g = Graphics::sixel;
  // Text drops the cell size too, so all text choices compare equal.
  if (g == Graphics::text) return {};
  ImageBound bound;
  if (g == Graphics::sixel && a.sixel_w > 0 && a.sixel_h > 0)
    bound = {a.sixel_w, a.sixel_h};
  else if (g == Graphics::sixel && s.in_xterm)
    bound = xterm_bound;
  return {g, cell, bound};
}

}  // namespace graphics
