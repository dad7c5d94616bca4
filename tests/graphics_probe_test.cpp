// SPDX-License-Identifier: MIT
// What the terminal's answers tell of its images, and how mode 6 is shown from them: real
// terminals' answers, the multiplexers, the environment's choice.
#include "graphics_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The replies build up one Answers, a later one adding to what the earlier ones left. One that
// take refuses fails the test, yet the loop goes on and the caller still gets the rest.
graphics::Answers answered(const std::vector<std::string> &replies) {
  graphics::Answers a;
  for (const std::string &r : replies) EXPECT_TRUE(graphics::take(a, r)) << r;
  return a;
}

// The kernel's sizes stay at their defaults here, so the cell size has to come from the answers.
// The texts passed for forced are literals, which outlive the Setting whether it holds a view or a
// copy.
graphics::Setting setting(std::string_view forced, bool tmux = false, bool screen = false,
                          bool xterm = false) {
  graphics::Setting s;
  s.in_xterm = xterm;
  s.forced = forced;
  s.in_tmux = tmux;
  s.in_screen = screen;
  return s;
}

// Without pixels it is a kernel that knows the cells but not their size: kernel(25, 80) alone
// gives a cell of {0, 0}, but is enough to divide an area the terminal told.
graphics::Setting kernel(int rows, int cols, int pixels_w = 0, int pixels_h = 0) {
  graphics::Setting s;
  s.rows = rows;
  s.cols = cols;
  s.pixels_w = pixels_w;
  s.pixels_h = pixels_h;
  return s;
}

TEST(Graphics_answers, each_answer_tells_its_part) {
  graphics::Answers a = answered({"\x1B[?63;1;2;4;6;9;15;16;22;28;29c", "\x1B[6;20;10t",
                                  "\x1B[4;500;800t", "\x1B[8;25;80t", "\x1B[?2;0;1000;1000S"});
  EXPECT_TRUE(a.sixel);
  EXPECT_FALSE(a.kitty);
  // The answers 6 and 4 give height before width, CellSize width first: 6;20;10 is a cell 10 wide
  // and 20 high, as 4;500;800 is an area 800 wide and 500 high.
  EXPECT_EQ(a.cell, (CellSize{10, 20}));
  EXPECT_EQ(a.area_w, 800);
  EXPECT_EQ(a.area_h, 500);
  EXPECT_EQ(a.rows, 25);
  EXPECT_EQ(a.cols, 80);
  EXPECT_EQ(a.sixel_w, 1000);
  EXPECT_EQ(a.sixel_h, 1000);

  graphics::Answers k = answered({"\x1B_Gi=31;OK\x1B\\", "\x1B[?62;c"});
  EXPECT_TRUE(k.kitty);
  EXPECT_FALSE(k.sixel);
  graphics::Answers e = answered({"\x1B_Gi=31;ENOTSUPPORTED:no\x1B\\", "\x1B[?1;2c"});
  EXPECT_FALSE(e.kitty) << "an error is no";
  EXPECT_FALSE(e.sixel) << "attribute 2 is no 4, nor is the class 1 or a 64";
  graphics::Answers f = answered({"\x1B[?2;3;0;0S", "\x1B[?64;1c"});
  EXPECT_EQ(f.sixel_w, 0) << "a failed answer gives no size";
  EXPECT_FALSE(f.sixel) << "the class 64 is not attribute 4";
}

TEST(Graphics_answers, other_sequences_are_not_these_answers) {
  graphics::Answers a;
  // One Answers takes the whole list, so a refused reply that had still set an image flag or the
  // cell would show after the loop. Several are near misses: another image number (i=7), a cell
  // answer with one size missing, one with a letter among its digits.
  for (const char *r : {"\x1B[1;5R", "\x1B[A", "\x1B[2~", "\x1B[>1;10;0c", "\x1B_Gi=7;OK\x1B\\",
                        "\x1B[6;20t", "\x1B[6;2x;10t", "\x1B[?1;0;10S", "\x1B[9;1;1t"})
    EXPECT_FALSE(graphics::take(a, r)) << r;
  EXPECT_FALSE(a.sixel || a.kitty);
  EXPECT_EQ(a.cell, CellSize{});
}

TEST(Graphics_answers, the_cell_size_from_the_cells_answer_the_area_or_the_kernel) {
  struct Case {
    const char *name;
    graphics::Answers a;
    graphics::Setting s;
    // Worked through: 880/80 by 650/25 is 11 by 26, and the kernel's 1600/160 by 1000/50 is 10 by
    // 20. In the first case the cell answer stands although an area came too.
    CellSize want;
  } cases[] = {
      {"its own answer", answered({"\x1B[6;20;10t", "\x1B[4;600;990t"}), {}, {10, 20}},
      {"the area over the cells", answered({"\x1B[4;650;880t", "\x1B[8;25;80t"}), {}, {11, 26}},
      {"the area over the kernel's cells", answered({"\x1B[4;650;880t"}), kernel(25, 80), {11, 26}},
      {"the kernel's pixels", {}, kernel(50, 160, 1600, 1000), {10, 20}},
      {"nothing", {}, kernel(25, 80), {0, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(graphics::cell_size(c.a, c.s), c.want) << c.name;
}

TEST(Graphics_choice, found_where_the_terminal_says_forced_by_the_environment) {
  graphics::Answers xterm = answered({"\x1B[?63;1;2;4;6;9;15;16;22;28;29c", "\x1B[6;20;10t"});
  graphics::Answers kitty = answered({"\x1B_Gi=31;OK\x1B\\", "\x1B[?62;c", "\x1B[6;26;11t"});
  graphics::Answers both = answered({"\x1B_Gi=31;OK\x1B\\", "\x1B[?62;4c", "\x1B[6;26;11t"});
  graphics::Answers plain = answered({"\x1B[?1;2c", "\x1B[6;20;10t"});
  graphics::Answers no_size = answered({"\x1B[?63;4c"});
  struct Case {
    const char *name;
    // A reference, so the answers above have to outlive the table. Forcing overrides what the
    // terminal offers but not the need of a cell size: no_size with sixel forced falls to text.
    const graphics::Answers &a;
    graphics::Setting s;
    Graphics want;
  } cases[] = {
      {"sixel", xterm, {}, Graphics::sixel},
      {"kitty", kitty, {}, Graphics::kitty},
      {"kitty before sixel", both, {}, Graphics::kitty},
      {"neither", plain, {}, Graphics::text},
      {"no cell size", no_size, {}, Graphics::text},

      {"forced text", xterm, setting("text"), Graphics::text},
      {"forced sixel", plain, setting("sixel"), Graphics::sixel},
      {"forced kitty", xterm, setting("kitty"), Graphics::kitty},
      {"forced, but no cell size", no_size, setting("sixel"), Graphics::text},
      {"an unknown choice is none", xterm, setting("auto"), Graphics::sixel},
      {"GNU screen", xterm, setting("", false, true), Graphics::text},
      {"tmux with sixel", xterm, setting("", true), Graphics::text},
      {"kitty inside tmux", kitty, setting("", true), Graphics::text},
      {"forced inside GNU screen", kitty, setting("kitty", false, true), Graphics::kitty},
  };
  for (const Case &c : cases) EXPECT_EQ(graphics::choose(c.a, c.s).graphics, c.want) << c.name;
}

TEST(Graphics_choice, a_sixel_image_bounded_as_the_terminal_says_or_as_xterm_s_default) {
  graphics::Answers told = answered({"\x1B[?63;4c", "\x1B[6;20;10t", "\x1B[?2;0;1000;400S"});
  graphics::Answers untold = answered({"\x1B[?63;4c", "\x1B[6;20;10t"});
  graphics::Answers kitty = answered({"\x1B_Gi=31;OK\x1B\\", "\x1B[6;20;10t"});
  using graphics::Choice;
  EXPECT_EQ(graphics::choose(told, setting("", false, false, true)),
            (Choice{Graphics::sixel, {10, 20}, {1000, 400}}));
  // No size was told, so xterm_bound is used because the Setting says xterm. The same answers
  // outside xterm leave the bound empty, and kitty gets none even inside it.
  EXPECT_EQ(graphics::choose(untold, setting("", false, false, true)),
            (Choice{Graphics::sixel, {10, 20}, graphics::xterm_bound}));
  EXPECT_EQ(graphics::choose(untold, setting("")), (Choice{Graphics::sixel, {10, 20}, {}}));
  EXPECT_EQ(graphics::choose(kitty, setting("", false, false, true)),
            (Choice{Graphics::kitty, {10, 20}, {}}));
}

}  // namespace
