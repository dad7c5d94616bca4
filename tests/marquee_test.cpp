// The closing screen on the virtual clock: the interpretation rows, the title marquee of
// row 21 and the closing key.
#include "HEXORA.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

namespace {

const std::string TITLE = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";
const std::string BLANK_ROW(80, ' ');

// The column where row 21 shows the title during a pause, or 0 when it shows none.
int TITLE_COLUMN(const SCREEN &V) {
  std::string ROW = ROWTEXT(V, 21);
  size_t AT = ROW.find(TITLE);
  return AT == std::string::npos ? 0 : int(AT) + 1;
}

// A consultation that always casts hexagram 1, on a data file with that record.
RUN CONSULT(const std::string &DATA, std::vector<KEY> CLOSING) {
  TEMPDIR D;
  D.WRITE("hexora.dat", DATA);
  ROLL_COUNTS = {0, 0, 0, 0, 0, 0};
  SCRIPT SC;
  SC.KEYS = CLOSING;
  return RUN_SCRIPT(SC);
}

TEST(Marquee, scrolls_from_column_64_to_33_one_step_each_125_ms) {
  RUN R = CONSULT("AA\nthe one line\n", {{KEY::ON_KEYREAD}});
  ASSERT_EQ(R.STATUS, 0);
  ASSERT_EQ(R.PAUSES.size(), 32u);
  for (int I = 0; I < 32; I++) {
    EXPECT_EQ(R.PAUSES[I].CLOCK, uint32_t(125 * I));
    EXPECT_EQ(R.PAUSES[I].MS, 125);
    EXPECT_EQ(TITLE_COLUMN(R.PAUSES[I].SHOWN), 64 - I) << "step " << I;
  }
  std::string ROW = ROWTEXT(R.LAST, 21);
  EXPECT_EQ(ROW, std::string(32, ' ') + TITLE + std::string(31, ' ')) << "rests on 33 to 49";
  EXPECT_EQ(ROWTEXT(R.LAST, 22), BLANK_ROW) << "the first step's blank fell on row 22";
  EXPECT_EQ(R.MODESETS, (std::vector<uint8_t>{6, 3}));
  EXPECT_EQ(R.KEYS_LEFT, 0);
}

TEST(Marquee, the_first_step_puts_the_title_on_columns_64_to_80) {
  RUN R = CONSULT("AA\nx\n", {{KEY::ON_KEYREAD}});
  ASSERT_FALSE(R.PAUSES.empty());
  EXPECT_EQ(ROWTEXT(R.PAUSES[0].SHOWN, 21, 64, 17), TITLE);
  EXPECT_EQ(ROWTEXT(R.PAUSES[0].SHOWN, 22, 1, 1), " ");
}

TEST(Marquee, a_key_during_the_scroll_stops_it_where_it_stands_and_ends_the_wait) {
  RUN R = CONSULT("AA\nx\n", {{KEY::AT_CLOCK, 1000}});
  EXPECT_EQ(R.STATUS, 0) << "that one key also closed the screen";
  // Drawn at 64 down to 57: the key came at 1000 ms, as the eighth pause ended.
  ASSERT_EQ(R.PAUSES.size(), 8u);
  EXPECT_EQ(TITLE_COLUMN(R.LAST), 57);
  EXPECT_EQ(R.KEYS_LEFT, 0);
}

TEST(Marquee, a_key_pending_at_the_start_draws_nothing) {
  SCRIPT SC;
  SC.KEYS_WAITING = {'k'};
  RUN R = RUN_SCRIPT(SC, [] { WAIT_KEY(); });
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_TRUE(R.PAUSES.empty());
  EXPECT_EQ(ROWTEXT(R.LAST, 21), BLANK_ROW);
  EXPECT_EQ(R.KEYS_LEFT, 0);
}

TEST(Marquee, keys_from_before_the_flush_neither_shorten_it_nor_close_the_screen) {
  RUN R = CONSULT("AA\nx\n", {{KEY::ON_GRAPHICS, 0, 'a'}, {KEY::ON_GRAPHICS, 0, 'b'},
                              {KEY::ON_KEYREAD}});
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.PAUSES.size(), 32u);
  EXPECT_EQ(TITLE_COLUMN(R.LAST), 33);
}

TEST(Closing_screen, no_lines_leave_rows_1_to_20_blank) {
  RUN R = CONSULT("A@\n", {{KEY::ON_KEYREAD}});
  EXPECT_EQ(R.STATUS, 0);
  for (int ROW = 1; ROW <= 20; ROW++) EXPECT_EQ(ROWTEXT(R.LAST, ROW), BLANK_ROW) << ROW;
  EXPECT_EQ(TITLE_COLUMN(R.LAST), 33);
}

TEST(Closing_screen, eighteen_lines_fill_rows_1_to_18) {
  std::string DATA = "AR\n";
  for (int I = 1; I <= 18; I++) DATA += "line " + std::to_string(I) + "\n";
  RUN R = CONSULT(DATA, {{KEY::ON_KEYREAD}});
  EXPECT_EQ(R.STATUS, 0);
  for (int I = 1; I <= 18; I++) {
    std::string TEXT = "line " + std::to_string(I);
    EXPECT_EQ(ROWTEXT(R.LAST, I), TEXT + std::string(80 - TEXT.size(), ' '));
  }
  for (int ROW : {19, 20, 22}) EXPECT_EQ(ROWTEXT(R.LAST, ROW), BLANK_ROW) << ROW;
}

TEST(Closing_screen, a_message_stands_where_the_interpretation_would) {
  RUN R = CONSULT("BA\nb\n", {{KEY::ON_KEYREAD}});
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(ROWTEXT(R.LAST, 1, 1, 23), "No interpretation found");
  EXPECT_EQ(ROWTEXT(R.LAST, 2), BLANK_ROW);
  EXPECT_EQ(TITLE_COLUMN(R.LAST), 33);
}

TEST(Closing_screen, the_end_of_the_keys_ends_the_wait_with_status_4) {
  testing::internal::CaptureStderr();
  RUN R = CONSULT("AA\nx\n", {});
  std::string ERR = testing::internal::GetCapturedStderr();
  EXPECT_EQ(R.STATUS, 4);
  EXPECT_EQ(ERR, "hexora: keyboard input ended\n");
  EXPECT_EQ(R.PAUSES.size(), 32u);
}

TEST(Consultation, real_casting_keys_end_to_end) {
  TEMPDIR D;
  std::string DATA;
  for (int N = 1; N <= 64; N++) DATA += std::string(1, char(64 + N)) + "A\nhexagram " + std::to_string(N) + "\n";
  D.WRITE("hexora.dat", DATA);
  SCRIPT SC;
  SC.KEYS = CASTING_KEYS();
  SC.KEYS.push_back({KEY::ON_KEYREAD});
  RUN R = RUN_SCRIPT(SC);
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, "Please press for six times any key...\n");
  std::string ROW1 = ROWTEXT(R.LAST, 1, 1, 12);
  ASSERT_EQ(ROW1.substr(0, 9), "hexagram ");
  int N = std::stoi(ROW1.substr(9));
  EXPECT_GE(N, 1);
  EXPECT_LE(N, 64);
  EXPECT_EQ(R.MODE, 3);
}

}  // namespace
