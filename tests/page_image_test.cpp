// SPDX-License-Identifier: MIT
// The page as the terminal's image: the frame's pixels at several cell sizes, the sixel and
// kitty bytes decoded back to pixels by small decoders of this test's own, and what the image
// writer sends for the first page, a marquee step and a page at rest, played on a model
// terminal that draws what it is sent.
#include "FONT.h"
#include "image_writer.h"
#include "kitty_image.h"
#include "page_image.h"
#include "sixel.h"

#include <gtest/gtest.h>
#ifdef HEXORA_ZLIB
#include <zlib.h>
#endif

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Video = std::vector<uint8_t>;

// Draws BYTES with the font from row, col (1-based), on to the next row past column 80, as
// the program's string writer does.
void put_text(Video &v, int row, int col, const std::string &bytes) {
  for (unsigned char b : bytes) {
    for (int r = 0; r < 8; r++) v[cga::cell_byte(row - 1, col - 1, r)] = GLYPHS[8 * b + r];
    if (++col > 80) col = 1, row++;
  }
}

const std::string title = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE ";

// A screen as a consultation leaves it: 18 lines of text, the banner's corners and the title.
Video consultation_page(int title_col = 33) {
  Video v(cga::page_size, 0);
  put_text(v, 1, 1, "Hexagram 1");
  put_text(v, 2, 1, "The second line of 1.");
  for (int row = 3; row <= 18; row++)
    put_text(v, row, 1, "Lines of a book, as long as the screen takes them, and all in the font of the P");
  put_text(v, 23, 1, "\xC9\xCD\xD1\xBB");
  put_text(v, 25, 77, "\xC8\xCD\xCF\xBC");
  put_text(v, 21, title_col, title);
  return v;
}

bool lit(const Video &v, int x, int y) {
  return v[cga::line_offset(y) + size_t(x / 8)] & (0x80 >> (x % 8));
}

// A grey picture the size of the cells' area, unpainted pixels -1.
struct Canvas {
  int w, h;
  std::vector<int> px;
  Canvas(int w, int h) : w(w), h(h), px(size_t(w) * size_t(h), -1) {}
  int &at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

int number(const std::string &s, size_t &i) {
  int n = 0;
  while (i < s.size() && isdigit(uint8_t(s[i]))) n = 10 * n + (s[i++] - '0');
  return n;
}

// Draws the sixel image that starts at s[i] (ESC P) onto the canvas at x0, y0, each pixel in
// its register's grey (the register's red percentage times 255 / 100); i ends past its ST.
// Checks the image's own claims: its declared size holds what is painted.
void draw_sixel(const std::string &s, size_t &i, Canvas &c, int x0, int y0) {
  ASSERT_EQ(s.compare(i, 2, "\x1BP"), 0);
  i += 2;
  size_t q = s.find('q', i);
  ASSERT_NE(q, std::string::npos);
  EXPECT_EQ(s.substr(i, q - i), "0;1;0") << "unpainted pixels keep what they show";
  i = q + 1;
  std::map<int, int> grey;
  int colour = 0, x = 0, band = 0, width = -1, height = -1;
  for (;;) {
    ASSERT_LT(i, s.size()) << "no string terminator";
    char ch = s[i];
    if (ch == '\x1B') {
      ASSERT_EQ(s[i + 1], '\\');
      i += 2;
      return;
    }
    if (ch == '"') {
      i++;
      int pan = number(s, i);
      i++;
      int pad = number(s, i);
      EXPECT_EQ(pan, 1);
      EXPECT_EQ(pad, 1) << "square pixels";
      i++;
      width = number(s, i);
      i++;
      height = number(s, i);
    } else if (ch == '#') {
      i++;
      colour = number(s, i);
      if (s[i] == ';') {
        i++;
        EXPECT_EQ(number(s, i), 2) << "RGB";
        int rgb[3];
        for (int &p : rgb) i++, p = number(s, i);
        EXPECT_EQ(rgb[0], rgb[1]);
        EXPECT_EQ(rgb[1], rgb[2]);
        grey[colour] = rgb[0] * 255 / 100;
      }
    } else if (ch == '$') {
      i++, x = 0;
    } else if (ch == '-') {
      i++, x = 0, band += 6;
    } else {
      int n = 1;
      if (ch == '!') {
        i++;
        n = number(s, i);
        ch = s[i];
      }
      ASSERT_GE(ch, '?');
      ASSERT_LE(ch, '~');
      i++;
      ASSERT_TRUE(grey.count(colour)) << "register " << colour << " used before it is set";
      for (int k = 0; k < n; k++, x++)
        for (int r = 0; r < 6; r++)
          if ((ch - '?') >> r & 1) {
            ASSERT_LT(x, width);
            ASSERT_LT(band + r, height) << "painted below the declared height";
            c.at(x0 + x, y0 + band + r) = grey[colour];
          }
    }
  }
}

std::string unbase64(const std::string &in) {
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char ch : in) {
    if (ch == '=') break;
    const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char *p = strchr(digits, ch);
    EXPECT_TRUE(p && *p) << "not base64: " << int(ch);
    v = v << 6 | uint32_t(p - digits);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char(v >> bits & 0xFF);
    }
  }
  return out;
}

// One kitty image: its keys and its pixels in grey.
struct KittyImage {
  std::map<std::string, std::string> keys;
  int w = 0, h = 0;
  std::vector<int> grey;
};

// Reads the kitty commands from s[i] (ESC _ G) up to the one with m=0, checking the chunks.
KittyImage read_kitty(const std::string &s, size_t &i) {
  KittyImage img;
  std::string data;
  for (bool first = true;; first = false) {
    EXPECT_EQ(s.compare(i, 3, "\x1B_G"), 0);
    size_t semi = s.find(';', i), end = s.find("\x1B\\", i);
    EXPECT_LT(semi, end);
    std::string keys = s.substr(i + 3, semi - i - 3), chunk = s.substr(semi + 1, end - semi - 1);
    i = end + 2;
    EXPECT_LE(chunk.size(), kitty::chunk);
    EXPECT_EQ(chunk.size() % 4, 0u);
    std::map<std::string, std::string> k;
    for (size_t at = 0; at < keys.size();) {
      size_t comma = keys.find(',', at), eq = keys.find('=', at);
      if (comma == std::string::npos) comma = keys.size();
      k[keys.substr(at, eq - at)] = keys.substr(eq + 1, comma - eq - 1);
      at = comma + 1;
    }
    if (first)
      img.keys = k;
    else
      EXPECT_EQ(k.size(), 1u) << "a later chunk carries only m: " << keys;
    data += chunk;
    if (k["m"] == "0") break;
    EXPECT_EQ(k["m"], "1");
    EXPECT_EQ(chunk.size(), kitty::chunk) << "only the last chunk is short";
  }
  EXPECT_EQ(img.keys["a"], "T");
  EXPECT_EQ(img.keys["f"], "24");
  EXPECT_EQ(img.keys["q"], "2") << "no answer comes on the keyboard";
  EXPECT_EQ(img.keys["C"], "1") << "the cursor stays";
  img.w = std::stoi(img.keys["s"]);
  img.h = std::stoi(img.keys["v"]);
  std::string raw = unbase64(data);
  std::string rgb(size_t(img.w) * size_t(img.h) * 3, '\0');
  if (img.keys["o"] == "z") {
#ifndef HEXORA_ZLIB
    ADD_FAILURE() << "compressed without zlib";
#else
    uLongf n = uLongf(rgb.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(rgb.data()), &n,
                         reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size())),
              Z_OK);
    EXPECT_EQ(n, rgb.size());
#endif
  } else {
    rgb = raw;
  }
  EXPECT_EQ(rgb.size(), size_t(img.w) * size_t(img.h) * 3);
  for (size_t p = 0; p + 2 < rgb.size(); p += 3) {
    EXPECT_EQ(rgb[p], rgb[p + 1]);
    EXPECT_EQ(rgb[p + 1], rgb[p + 2]);
    img.grey.push_back(uint8_t(rgb[p]));
  }
  return img;
}

// A terminal that draws what it is sent: the cursor moves of the writer below (ESC [ r;c H),
// sixel images at the cursor, kitty images placed at the cursor and kept by number, each sent
// again replacing the last; kitty's delete-all. shown() composes its kitty images, lower
// depth first, over the sixel canvas.
struct ModelTerminal {
  CellSize cell;
  Canvas sixels;
  struct Placed {
    int row, col, z;
    KittyImage img;
  };
  std::map<uint32_t, Placed> kitty;
  int row = 0, col = 0;
  size_t bytes = 0;

  explicit ModelTerminal(CellSize c) : cell(c), sixels(80 * c.w, 25 * c.h) {}

  void take(const std::string &s) {
    bytes += s.size();
    for (size_t i = 0; i < s.size();) {
      ASSERT_EQ(s[i], '\x1B') << "only sequences, at " << i;
      if (s.compare(i, 3, "\x1B[?") == 0) {  // a mode set or reset: nothing drawn
        size_t end = s.find_first_of("hl", i);
        ASSERT_NE(end, std::string::npos);
        i = end + 1;
      } else if (s[i + 1] == '[') {
        i += 2;
        row = number(s, i) - 1;
        ASSERT_EQ(s[i++], ';');
        col = number(s, i) - 1;
        ASSERT_EQ(s[i++], 'H');
      } else if (s[i + 1] == 'P') {
        draw_sixel(s, i, sixels, col * cell.w, row * cell.h);
      } else if (s.compare(i, kitty::delete_all().size(), kitty::delete_all()) == 0) {
        kitty.clear();
        i += kitty::delete_all().size();
      } else {
        KittyImage img = read_kitty(s, i);
        uint32_t id = uint32_t(std::stoul(img.keys["i"]));
        kitty[id] = {row, col, std::stoi(img.keys["z"]), img};
      }
    }
  }

  Canvas shown() const {
    Canvas c = sixels;
    for (int z : {0, 1})
      for (const auto &[id, p] : kitty) {
        if (p.z != z) continue;
        for (int y = 0; y < p.img.h; y++)
          for (int x = 0; x < p.img.w; x++)
            c.at(p.col * cell.w + x, p.row * cell.h + y) = p.img.grey[size_t(y * p.img.w + x)];
      }
    return c;
  }
};

std::string move(int r, int c) { return "\x1B[" + std::to_string(r + 1) + ';' + std::to_string(c + 1) + 'H'; }

// The 25 rows of the canvas read back as the font's codes, each page pixel seen at the middle
// of where the frame shows it, lit above half grey, as the screenshot tests read a terminal.
std::vector<std::string> cells_of(const Canvas &c) {
  int fw = c.w, fh = c.h;
  if (fw * 3 > fh * 4)
    fw = fh * 4 / 3;
  else
    fh = fw * 3 / 4;
  int fx = (c.w - fw) / 2, fy = (c.h - fh) / 2;
  std::vector<std::string> rows;
  for (int row = 0; row < 25; row++) {
    std::string line;
    for (int col = 0; col < 80; col++) {
      uint8_t cell[8] = {};
      for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++) {
          int x = fx + int((2 * (8 * col + b) + 1) * int64_t(fw) / 1280);
          int y = fy + int((2 * (8 * row + r) + 1) * int64_t(fh) / 400);
          Canvas &m = const_cast<Canvas &>(c);
          if (m.at(x, y) > 127) cell[r] |= uint8_t(0x80 >> b);
        }
      int code = '?';
      for (int k = 255; k >= 0; k--)
        if (memcmp(cell, GLYPHS + 8 * k, 8) == 0) code = k;
      if (memcmp(cell, GLYPHS + 8 * ' ', 8) == 0) code = ' ';
      line += char(code);
    }
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return rows;
}

void expect_consultation_rows(const std::vector<std::string> &rows, const std::string &what) {
  EXPECT_EQ(rows[0], "Hexagram 1") << what;
  EXPECT_EQ(rows[1], "The second line of 1.") << what;
  EXPECT_EQ(rows[20], std::string(32, ' ') + title.substr(0, 17)) << what;
  EXPECT_EQ(rows[22], "\xC9\xCD\xD1\xBB") << what;
  EXPECT_EQ(rows[24], std::string(76, ' ') + "\xC8\xCD\xCF\xBC") << what;
}

// 10x20: a frame of 666x500; 40x96: five and twelve times the page; 8x16: smaller than it.
const CellSize xterm_cells{10, 20}, whole_cells{40, 96}, small_cells{8, 16};

TEST(Page_image, a_frame_that_is_a_whole_multiple_shows_each_pixel_as_a_block_in_two_colours) {
  Video v = consultation_page();
  PageImage p(whole_cells);
  p.draw(v.data());
  ASSERT_EQ(p.width(), 3200);
  ASSERT_EQ(p.height(), 2400);
  for (int y = 0; y < p.height(); y++)
    for (int x = 0; x < p.width(); x++)
      ASSERT_EQ(p.at(x, y), lit(v, x / 5, y / 12) ? 255 : 0) << x << "," << y;
}

TEST(Page_image, the_frame_is_4_to_3_in_the_middle_of_the_area_and_the_rest_is_black) {
  Video v(cga::page_size, 0xFF);  // every pixel lit: the frame is all that is lit
  struct Case {
    CellSize cell;
    int x, y, w, h;
  } cases[] = {
      {xterm_cells, 67, 0, 666, 500},   // the height decides
      {{12, 12}, 280, 0, 400, 300},      // below the page's size
      {{6, 40}, 0, 320, 480, 360},      // the width decides
  };
  for (const Case &c : cases) {
    PageImage p(c.cell);
    p.draw(v.data());
    for (int y = 0; y < p.height(); y++)
      for (int x = 0; x < p.width(); x++) {
        bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        ASSERT_EQ(p.at(x, y), in ? 255 : 0) << c.cell.w << "x" << c.cell.h << " at " << x << "," << y;
      }
  }
}

TEST(Page_image, a_bound_keeps_the_whole_rows_and_columns_that_fit) {
  Video v(cga::page_size, 0xFF);
  PageImage p(xterm_cells, {800, 480});
  EXPECT_EQ(p.rows(), 24);
  EXPECT_EQ(p.cols(), 80);
  ASSERT_EQ(p.height(), 480);
  p.draw(v.data());
  // 640x480 in the middle of 800x480.
  EXPECT_EQ(p.at(79, 240), 0);
  EXPECT_EQ(p.at(80, 0), 255);
  EXPECT_EQ(p.at(719, 479), 255);
  EXPECT_EQ(p.at(720, 479), 0);
  PageImage q(xterm_cells, {555, 0});
  EXPECT_EQ(q.cols(), 55);
  EXPECT_EQ(q.rows(), 25);
}

TEST(Page_image, a_smaller_frame_keeps_the_page_s_light_in_grey) {
  Video v = consultation_page();
  PageImage p(small_cells);
  p.draw(v.data());
  int64_t page_lit = 0, frame_light = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 640; x++) page_lit += lit(v, x, y);
  for (int y = 0; y < p.height(); y++)
    for (int x = 0; x < p.width(); x++) frame_light += p.at(x, y);
  // The frame of 533x400 holds 533 * 400 / 128000 of a frame pixel per page pixel.
  double want = double(page_lit) * 255 * 533 * 400 / 128000;
  EXPECT_NEAR(double(frame_light), want, want * 0.01);
}

TEST(Page_image, a_frame_at_least_the_page_s_size_shows_every_cell_s_glyph) {
  for (CellSize cell : {xterm_cells, CellSize{8, 20}, CellSize{9, 20}, whole_cells}) {
    Video v = consultation_page();
    PageImage p(cell);
    p.draw(v.data());
    Canvas c(p.width(), p.height());
    for (int y = 0; y < p.height(); y++)
      for (int x = 0; x < p.width(); x++) c.at(x, y) = p.at(x, y);
    expect_consultation_rows(cells_of(c), std::to_string(cell.w) + "x" + std::to_string(cell.h));
  }
}

TEST(Page_image, changed_cells_are_the_span_of_each_row_that_differs) {
  PageImage a(xterm_cells), b(xterm_cells);
  Video v = consultation_page(34), w = consultation_page(33);
  a.draw(v.data());
  b.draw(w.data());
  EXPECT_TRUE(changed_cells(a, a).empty());
  // The title one column left: its pixels from page column 256 to 415 may differ, in the
  // frame from 67 + 256 * 666 / 640 = 333 to 67 + 416 * 666 / 640 = 500, cells 33 to 49.
  std::vector<CellSpan> spans = changed_cells(a, b);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].row, 20);
  EXPECT_GE(spans[0].col, 33);
  EXPECT_LE(spans[0].col + spans[0].cols, 50);
  EXPECT_GE(spans[0].cols, 14) << "every glyph of the title moved";
}

// A picture of a few rows, each pixel its own grey: decoded, the sixel image holds each
// pixel's level; a rectangle drawn over a canvas paints it all and nothing else, even where its
// last band reaches past it.
TEST(Sixel, decoded_it_paints_each_pixel_of_the_rectangle_in_its_level_and_nothing_more) {
  Video v = consultation_page();
  PageImage p(small_cells);  // grey edges: every level
  p.draw(v.data());
  struct Case {
    int x, y, w, h;
  } cases[] = {{0, 0, 640, 400}, {160, 320, 96, 16}, {8, 5, 17, 7}, {100, 0, 1, 1}};
  for (const Case &k : cases) {
    std::string s = sixel::image(p, k.x, k.y, k.w, k.h);
    Canvas c(p.width(), p.height());
    size_t i = 0;
    draw_sixel(s, i, c, k.x, k.y);
    EXPECT_EQ(i, s.size());
    std::set<int> levels;
    for (int y = 0; y < p.height(); y++)
      for (int x = 0; x < p.width(); x++) {
        bool in = x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h;
        int want = in ? sixel::percent_of(sixel::level_of(p.at(x, y))) * 255 / 100 : -1;
        ASSERT_EQ(c.at(x, y), want) << "at " << x << "," << y;
        if (in) levels.insert(want);
      }
    if (k.w == 640) {
      EXPECT_EQ(levels.size(), size_t(sixel::levels));
    }
    for (char ch : s) EXPECT_TRUE(ch == '\x1B' || (ch >= 0x20 && ch < 0x7F)) << "a control byte";
  }
}

TEST(Sixel, runs_of_one_sixel_are_counted) {
  Video blank(cga::page_size, 0);
  PageImage p(xterm_cells);
  p.draw(blank.data());
  // 84 bands of one colour, each a single run of 800.
  std::string s = sixel::image(p, 0, 0, p.width(), p.height());
  EXPECT_LT(s.size(), 1000u);
  EXPECT_NE(s.find("#0!800~"), std::string::npos);
}

TEST(Kitty, decoded_the_chunks_hold_the_rectangle_s_pixels) {
  Video v = consultation_page();
  PageImage p(xterm_cells);
  p.draw(v.data());
  struct Case {
    int x, y, w, h;
  } cases[] = {{0, 0, 800, 500}, {320, 400, 180, 20}, {0, 0, 1, 1}};
  for (const Case &k : cases) {
    std::string s = kitty::image(p, k.x, k.y, k.w, k.h, 7, 1);
    size_t i = 0;
    KittyImage img = read_kitty(s, i);
    EXPECT_EQ(i, s.size());
    EXPECT_EQ(img.keys["i"], "7");
    EXPECT_EQ(img.keys["z"], "1");
    ASSERT_EQ(img.w, k.w);
    ASSERT_EQ(img.h, k.h);
    for (int y = 0; y < k.h; y++)
      for (int x = 0; x < k.w; x++)
        ASSERT_EQ(img.grey[size_t(y * k.w + x)], p.at(k.x + x, k.y + y)) << x << "," << y;
  }
}

// A consultation's screen on a model terminal: the first frame is the page, a marquee step
// sends only the title's row, at rest nothing; after each step the terminal shows the page.
TEST(Image_writer, the_page_whole_then_only_the_title_s_row_then_nothing) {
  for (Graphics g : {Graphics::sixel, Graphics::kitty}) {
    const char *name = g == Graphics::sixel ? "sixel" : "kitty";
    ImageWriter writer(g, xterm_cells, move);
    ModelTerminal t(xterm_cells);
    Video v = consultation_page(64);
    std::string first = writer.frame(v.data());
    t.take(first);
    for (int col = 63; col >= 33; col--) {
      v = consultation_page(col);
      std::string step = writer.frame(v.data());
      EXPECT_LT(step.size(), first.size() / 5) << name << " step to " << col;
      size_t before = t.bytes;
      t.take(step);
      EXPECT_GT(t.bytes, before) << name << ": the step sent nothing";
      PageImage want(xterm_cells);
      want.draw(v.data());
      Canvas shown = t.shown();
      for (int y = 0; y < want.height(); y++)
        for (int x = 0; x < want.width(); x++) {
          int w = want.at(x, y);
          if (g == Graphics::sixel) w = sixel::percent_of(sixel::level_of(uint8_t(w))) * 255 / 100;
          ASSERT_EQ(shown.at(x, y), w) << name << " after the step to " << col << " at " << x << "," << y;
        }
      if (col == 33) expect_consultation_rows(cells_of(shown), name);
    }
    EXPECT_EQ(writer.frame(v.data()), "") << name << ": the page at rest";
    writer.cleared();
    EXPECT_EQ(writer.frame(v.data()).size(), [&] {
      ImageWriter fresh(g, xterm_cells, move);
      return fresh.frame(v.data()).size();
    }()) << name << ": after a clear the page is sent whole";
  }
}

// A change on the last row, whose sixel bands would reach below the screen, sends the page
// whole in sixel display mode; with cells a multiple of six high it goes alone.
TEST(Image_writer, a_sixel_change_on_the_last_row_goes_without_scrolling) {
  for (CellSize cell : {xterm_cells, CellSize{10, 18}}) {
    ImageWriter writer(Graphics::sixel, cell, move);
    Video v = consultation_page();
    writer.frame(v.data());
    put_text(v, 25, 40, "x");
    std::string step = writer.frame(v.data());
    bool whole = step.find(sixel::no_scrolling) != std::string::npos;
    EXPECT_EQ(whole, cell.h % 6 != 0) << cell.h;
    EXPECT_EQ(step.rfind(whole ? "\x1B[1;1H" : "\x1B[25;", 0), 0u) << cell.h;
  }
}

// A row's kitty image sent again where less changed than before still covers what the last
// one covered, so the page beneath never shows through with its old cells.
TEST(Image_writer, a_kitty_row_sent_again_covers_what_its_last_image_did) {
  ImageWriter writer(Graphics::kitty, xterm_cells, move);
  ModelTerminal t(xterm_cells);
  Video v = consultation_page();
  t.take(writer.frame(v.data()));
  put_text(v, 5, 10, "wide text here");
  t.take(writer.frame(v.data()));
  put_text(v, 5, 10, "w");  // the first cell only: the rest stays as the last image shows it
  put_text(v, 5, 11, "X");
  t.take(writer.frame(v.data()));
  put_text(v, 5, 10, "              ");
  t.take(writer.frame(v.data()));
  PageImage want(xterm_cells);
  want.draw(v.data());
  Canvas shown = t.shown();
  for (int y = 0; y < want.height(); y++)
    for (int x = 0; x < want.width(); x++) ASSERT_EQ(shown.at(x, y), want.at(x, y)) << x << "," << y;
  EXPECT_EQ(writer.leave(), kitty::delete_all());
}

}  // namespace
