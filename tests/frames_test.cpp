// SPDX-License-Identifier: MIT
// The frames the machine hands the display say what changed since the last one handed: the
// scan lines of mode 6, the console's rows of a text mode; all of them after a mode set.
#include "HEXORA.h"
#include "cga.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

namespace {

// The scan lines from FIRST up to END.
std::bitset<200> lines(int first, int end) {
  std::bitset<200> b;
  for (int y = first; y < end; y++) b.set(size_t(y));
  return b;
}

std::bitset<25> rows(std::initializer_list<int> list) {
  std::bitset<25> b;
  for (int r : list) b.set(size_t(r));
  return b;
}

// Three full blocks, whose glyph lights every scan line of its cell.
const uint8_t FULL[] = "\xDB\xDB\xDB";

// The scan lines of the text row ROW (1 to 25).
std::bitset<200> row_lines(int row) { return lines(8 * (row - 1), 8 * row); }

TEST(Frames, the_first_of_mode_6_is_all_new_then_only_what_changed) {
  struct Case {
    const char *name;
    void (*body)();
    std::bitset<200> changed;  // the frame after the mode set's
  } cases[] = {
      {"one store, into scan line 37", [] { INITGR(); PC_POKEB(VPTR(cga::line_offset(37) + 5), 0x80); PC_DELAY(1); },
       lines(37, 38)},
      {"one store, into the odd bank's last line", [] { INITGR(); PC_POKEB(VPTR(cga::line_offset(199)), 1); PC_DELAY(1); },
       lines(199, 200)},
      {"a row of text", [] { INITGR(); WRSTR(5, 1, FULL); PC_DELAY(1); },
       row_lines(5)},
      {"a string across the edge into the next row",
       [] { INITGR(); WRSTR(3, 79, FULL); PC_DELAY(1); },
       row_lines(3) | row_lines(4)},
  };
  for (const Case &c : cases) {
    Outcome r = run_script(Script{}, c.body);
    ASSERT_EQ(r.status, 0) << c.name;
    ASSERT_EQ(r.frames.size(), 2u) << c.name << ": the mode set's and the change's";
    EXPECT_TRUE(r.frames[0].graphics) << c.name;
    EXPECT_TRUE(r.frames[0].lines.all()) << c.name << ": the mode set's frame";
    EXPECT_TRUE(r.frames[1].graphics) << c.name;
    EXPECT_EQ(r.frames[1].lines, c.changed) << c.name;
  }
}

TEST(Frames, a_mode_set_makes_all_new_even_on_the_same_screen) {
  Outcome r = run_script(Script{}, [] {
    PC_SETMODE(6);
    PC_DELAY(1);    // nothing changed: no frame
    PC_SETMODE(6);  // mode 6 again, the screen as blank as it was
    PC_SETMODE(3);  // the text mode: the console whole
  });
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_TRUE(r.frames[0].graphics && r.frames[0].lines.all());
  EXPECT_TRUE(r.frames[1].graphics && r.frames[1].lines.all());
  EXPECT_FALSE(r.frames[2].graphics);
  EXPECT_TRUE(r.frames[2].rows.all());
}

TEST(Frames, console_output_changes_its_rows_and_the_cursor_s) {
  struct Case {
    const char *name;
    const char *text;
    std::bitset<25> changed;
  } cases[] = {
      {"a word on the first row", "word", rows({0})},
      {"a line: the cursor goes to the second row", "word\n", rows({0, 1})},
      {"a blank line only moves the cursor", "\n", rows({0, 1})},
      {"two lines", "one\ntwo\n", rows({0, 1, 2})},
  };
  static const char *text;
  for (const Case &c : cases) {
    text = c.text;
    Outcome r = run_script(Script{}, [] {
      PC_DELAY(1);  // the blank console, all new
      PC_PRINTF("%s", text);
    });
    ASSERT_EQ(r.status, 0) << c.name;
    ASSERT_EQ(r.frames.size(), 2u) << c.name;
    EXPECT_TRUE(r.frames[0].rows.all()) << c.name;
    EXPECT_EQ(r.frames[1].rows, c.changed) << c.name;
  }
}

// Whether LINES are some of the scan lines of row ROW, and at least one.
bool within_row(const std::bitset<200> &lines, int row) {
  return lines.any() && (lines & ~row_lines(row)).none();
}

TEST(Frames, each_step_of_the_marquee_changes_row_21_alone) {
  Script sc;
  sc.keys = {{Key::on_keyread}};     // the closing key, once the title rests
  roll_counts = {0, 0, 0, 0, 0, 0};  // hexagram 1, whose record is there
  TempDir d;
  d.write("hexora.dat", "AA\nthe one line\n");
  Outcome r = run_script(sc);
  ASSERT_EQ(r.status, 0);
  // The prompt's, the mode set's, the screen at the first step, the 31 steps after it, and the
  // text mode's again.
  ASSERT_EQ(r.frames.size(), 35u);
  EXPECT_FALSE(r.frames[0].graphics);
  EXPECT_TRUE(r.frames[1].lines.all());
  std::bitset<200> drawn = row_lines(1) | row_lines(21) | row_lines(23) | row_lines(24) | row_lines(25);
  EXPECT_TRUE(r.frames[2].lines.any() && (r.frames[2].lines & ~drawn).none())
      << "the text, the title's first step and the banner";
  EXPECT_TRUE((r.frames[2].lines & row_lines(23)).any() && (r.frames[2].lines & row_lines(1)).any());
  for (size_t i = 3; i < 34; i++) EXPECT_TRUE(within_row(r.frames[i].lines, 21)) << "step " << i - 2;
  EXPECT_FALSE(r.frames[34].graphics);
  EXPECT_TRUE(r.frames[34].rows.all());
}

}  // namespace
