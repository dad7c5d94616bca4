// SPDX-License-Identifier: MIT
// The closing screen on the virtual clock: the interpretation rows, the title marquee of
// row 21 and the closing key.
#include "HEXORA.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

namespace {

// These are 17 bytes, so the title fills columns 64 to 80 at its first step and 33 to 49 at its
// last.
const std::string title = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";
const std::string blank_row(80, ' ');

// The column where row 21 shows the title during a pause, or 0 when it shows none.
int title_column(const Screen &v) {
  std::string row = rowtext(v, 21);
  size_t at = row.find(title);
  return at == std::string::npos ? 0 : int(at) + 1;
}

// A consultation that always casts hexagram 1, on a data file with that record.
Outcome consult(const std::string &data, std::vector<Key> closing) {
  TempDir d;
  d.write("hexora.dat", data);
  roll_counts = {0, 0, 0, 0, 0, 0};
  Script sc;
  sc.keys = closing;
  return run_script(sc);
}

// From 64 down to 33 makes 32 steps. Step i begins at 125 * i ms, so the last pause runs from 3875
// to 4000 ms, and the title then stays where it is.
TEST(Marquee, scrolls_from_column_64_to_33_one_step_each_125_ms) {
  Outcome r = consult("AA\nthe one line\n", {{Key::on_keyread}});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.pauses.size(), 32u);
  for (int i = 0; i < 32; i++) {
    EXPECT_EQ(r.pauses[i].clock_ms, uint32_t(125 * i));
    EXPECT_EQ(r.pauses[i].ms, 125);
    EXPECT_EQ(title_column(r.pauses[i].screen), 64 - i) << "step " << i;
  }
  std::string row = rowtext(r.last, 21);
  EXPECT_EQ(row, std::string(32, ' ') + title + std::string(31, ' ')) << "rests on 33 to 49";
  EXPECT_EQ(rowtext(r.last, 22), blank_row) << "the first step's blank fell on row 22";
  EXPECT_EQ(r.modesets, (std::vector<uint8_t>{6, 3}));
  EXPECT_EQ(r.keys_left, 0);
}

// The title ends on column 80 at this step, so the blank that follows it runs over to column 1 of
// row 22, which therefore has to be empty.
TEST(Marquee, the_first_step_puts_the_title_on_columns_64_to_80) {
  Outcome r = consult("AA\nx\n", {{Key::on_keyread}});
  ASSERT_FALSE(r.pauses.empty());
  EXPECT_EQ(rowtext(r.pauses[0].screen, 21, 64, 17), title);
  EXPECT_EQ(rowtext(r.pauses[0].screen, 22, 1, 1), " ");
}

TEST(Marquee, a_key_during_the_scroll_stops_it_where_it_stands_and_ends_the_wait) {
  // The script holds this key alone. If the scroll took it and the closing wait asked for another,
  // the run would end with 4.
  Outcome r = consult("AA\nx\n", {{Key::at_clock, 1000}});
  EXPECT_EQ(r.status, 0) << "that one key also closed the screen";
  // Drawn at 64 down to 57: the key came at 1000 ms, as the eighth pause ended.
  ASSERT_EQ(r.pauses.size(), 8u);
  EXPECT_EQ(title_column(r.last), 57);
  EXPECT_EQ(r.keys_left, 0);
}

// WAIT_KEY is called directly, because a whole consultation flushes keys that arrive this early.
// The waiting key is seen before the first step, so there is neither a title nor a pause, and it
// is used up.
TEST(Marquee, a_key_pending_at_the_start_draws_nothing) {
  Script sc;
  sc.keys_waiting = {'k'};
  Outcome r = run_script(sc, [] { WAIT_KEY(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.pauses.empty());
  EXPECT_EQ(rowtext(r.last, 21), blank_row);
  EXPECT_EQ(r.keys_left, 0);
}

// Both early keys have to be gone when the marquee starts. If one were left, there would be no
// pauses, as in the test above; the third key is the one that closes the screen.
TEST(Marquee, keys_from_before_the_flush_neither_shorten_it_nor_close_the_screen) {
  Outcome r = consult("AA\nx\n", {{Key::on_graphics, 0, 'a'}, {Key::on_graphics, 0, 'b'},
                              {Key::on_keyread}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.pauses.size(), 32u);
  EXPECT_EQ(title_column(r.last), 33);
}

// The count byte "@" is 40h, no lines. The record is found, so no message appears either, and the
// marquee runs as usual.
TEST(Closing_screen, no_lines_leave_rows_1_to_20_blank) {
  Outcome r = consult("A@\n", {{Key::on_keyread}});
  EXPECT_EQ(r.status, 0);
  for (int row = 1; row <= 20; row++) EXPECT_EQ(rowtext(r.last, row), blank_row) << row;
  EXPECT_EQ(title_column(r.last), 33);
}

TEST(Closing_screen, eighteen_lines_fill_rows_1_to_18) {
  // "R" is 52h, 40h plus 18, the largest count a header may hold.
  std::string data = "AR\n";
  for (int i = 1; i <= 18; i++) data += "line " + std::to_string(i) + "\n";
  Outcome r = consult(data, {{Key::on_keyread}});
  EXPECT_EQ(r.status, 0);
  for (int i = 1; i <= 18; i++) {
    std::string text = "line " + std::to_string(i);
    EXPECT_EQ(rowtext(r.last, i), text + std::string(80 - text.size(), ' '));
  }
  // Row 21 is left out because the title rests there.
  for (int row : {19, 20, 22}) EXPECT_EQ(rowtext(r.last, row), blank_row) << row;
}

// The file holds only record 2 while the cast is always 1.
TEST(Closing_screen, a_message_stands_where_the_interpretation_would) {
  Outcome r = consult("BA\nb\n", {{Key::on_keyread}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rowtext(r.last, 1, 1, 23), "No interpretation found");
  EXPECT_EQ(rowtext(r.last, 2), blank_row);
  EXPECT_EQ(title_column(r.last), 33);
}

// Running out of keys matters only once the scroll is over: all 32 steps are drawn before the wait
// fails.
TEST(Closing_screen, the_end_of_the_keys_ends_the_wait_with_status_4) {
  testing::internal::CaptureStderr();
  Outcome r = consult("AA\nx\n", {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(err, "hexora: keyboard input ended\n");
  EXPECT_EQ(r.pauses.size(), 32u);
}

// The counts come from the scripted keys instead of roll_counts, so the hexagram is not fixed in
// advance. The file therefore holds all 64 records, with number bytes from 41h to 80h, and the
// test accepts any of them.
TEST(Consultation, real_casting_keys_end_to_end) {
  TempDir d;
  std::string data;
  for (int n = 1; n <= 64; n++) data += std::string(1, char(64 + n)) + "A\nhexagram " + std::to_string(n) + "\n";
  d.write("hexora.dat", data);
  Script sc;
  sc.keys = casting_keys();
  sc.keys.push_back({Key::on_keyread});
  Outcome r = run_script(sc);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Please press for six times any key...\n");
  std::string row1 = rowtext(r.last, 1, 1, 12);
  // Asserted before the conversion, since std::stoi throws when no digits follow. A space after a
  // one-digit number does no harm, as stoi stops there.
  ASSERT_EQ(row1.substr(0, 9), "hexagram ");
  int n = std::stoi(row1.substr(9));
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 64);
  EXPECT_EQ(r.mode, 3);
}

}  // namespace
