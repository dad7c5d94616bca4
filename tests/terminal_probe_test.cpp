// Tests of the terminal's answers: which keystrokes are answers, what the cursor reports after
// the test characters tell, and their hand-over from the keyboard's reader to the back end.
#include "terminal_probe.h"

#include "cp866.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Reply {
  const char *name;
  const char *bytes;
  bool reply;
};

const Reply replies[] = {
    {"cursor_report", "\x1B[12;40R", true},
    {"cursor_report_top_left", "\x1B[1;1R", true},
    {"device_attributes", "\x1B[?64;1;2;6;9;15;18;21;22c", true},
    {"secondary_device_attributes", "\x1B[>41;379;0c", true},
    {"tertiary_device_attributes", "\x1B[=1c", true},
    {"status_report", "\x1B[0n", true},
    {"arrow", "\x1B[A", false},
    {"control_arrow", "\x1B[1;5C", false},
    {"function_key", "\x1B[15~", false},
    {"paste_start", "\x1B[200~", false},
    {"shift_tab", "\x1B[Z", false},
    {"letter", "c", false},
    {"bare_csi_c", "\x1B[c", false},
    {"report_with_letters", "\x1B[1;xR", false},
    {"report_with_one_number", "\x1B[5R", false},
    {"escape_and_letter", "\x1B" "R", false},
};

void PrintTo(const Reply &r, std::ostream *os) { *os << r.name; }

class Terminal_reply : public testing::TestWithParam<Reply> {};

TEST_P(Terminal_reply, is_told_from_keys) {
  EXPECT_EQ(is_terminal_reply(GetParam().bytes), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Table, Terminal_reply, testing::ValuesIn(replies),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Cursor_report, gives_row_and_column) {
  EXPECT_EQ(cursor_report("\x1B[12;40R"), (CursorReport{12, 40}));
  EXPECT_EQ(cursor_report("\x1B[1;2R"), (CursorReport{1, 2}));
  EXPECT_FALSE(cursor_report("\x1B[?64c"));
  EXPECT_FALSE(cursor_report("\x1B[;2R"));
  EXPECT_FALSE(cursor_report("\x1B[999999;2R")) << "no number overflows";
}

TEST(Probe_questions, send_each_text_from_home_then_ask) {
  EXPECT_EQ(questions({"a", "bc"}, "<H>", "<?>"), "<H>a<?><H>bc<?>");
}

TEST(Probe_questions, the_utf8_test_holds_no_byte_an_8bit_terminal_reads_as_control) {
  // The bytes the probe writes first: each a printable character of an 8-bit set (A0h and
  // up, or ASCII), and together one narrow character in UTF-8.
  std::string bytes = utf8::encode(utf8_test_char);
  ASSERT_GE(bytes.size(), 2u) << "a character that is ASCII tells nothing";
  for (char b : bytes) EXPECT_FALSE(uint8_t(b) >= 0x80 && uint8_t(b) < 0xA0) << int(uint8_t(b));
  for (char b : bytes) EXPECT_GE(uint8_t(b), 0x20);
}

TEST(Probe_questions, width_candidates_are_the_non_ascii_characters_once_each) {
  auto c = width_candidates();
  for (char32_t ch : {U'▄', U'■', U'═', U'К', U'╔'})
    EXPECT_EQ(std::count(c.begin(), c.end(), ch), 1) << uint32_t(ch);
  for (char32_t ch : c) EXPECT_GE(ch, 0x80u);
  EXPECT_EQ(std::count(c.begin(), c.end(), U'↑'), 1) << "the arrows stand twice in the font";
}

TEST(Probe_answers, tell_utf8_and_widths) {
  std::vector<char32_t> cand = {U'▄', U'К', U'Ж'};
  ProbeAnswer none = read_answers({}, cand, "qx", {});
  EXPECT_FALSE(none.answered);

  ProbeAnswer eight = read_answers({{1, 3}}, {}, "qx", {{1, 2}, {1, 2}});
  EXPECT_TRUE(eight.answered);
  EXPECT_FALSE(eight.utf8) << "¢ took two columns: two 8-bit characters";
  EXPECT_EQ(eight.wide_line_drawing, "");

  ProbeAnswer narrow = read_answers({{1, 2}}, cand, "", {{1, 2}, {1, 2}, {1, 2}});
  EXPECT_TRUE(narrow.utf8);
  EXPECT_TRUE(narrow.wide.empty());

  ProbeAnswer wide = read_answers({{1, 2}}, cand, "qx", {{1, 3}, {1, 3}, {1, 2}, {1, 2}, {1, 3}});
  EXPECT_EQ(wide.wide, (std::vector<char32_t>{U'▄', U'К'}));
  EXPECT_EQ(wide.wide_line_drawing, "x") << "the line-drawing set can be wide too";

  ProbeAnswer lost = read_answers({{1, 2}}, cand, "q", {{1, 2}});
  EXPECT_EQ(lost.wide, (std::vector<char32_t>{U'К', U'Ж'})) << "no answer: taken as wide";
  EXPECT_EQ(lost.wide_line_drawing, "q");

  ProbeAnswer wrapped = read_answers({{1, 2}}, cand, "", {{2, 1}, {1, 2}, {1, 2}});
  EXPECT_EQ(wrapped.wide, (std::vector<char32_t>{U'▄'}));
}

TEST(Reply_box, drops_what_nobody_awaits) {
  ReplyBox box;
  EXPECT_FALSE(box.offer("\x1B[1;2R"));
  box.expect(1);
  EXPECT_FALSE(box.offer("\x1B[?64;1c")) << "device attributes are never awaited";
  EXPECT_TRUE(box.offer("\x1B[1;2R"));
  EXPECT_FALSE(box.offer("\x1B[1;3R")) << "one awaited, one taken";
  EXPECT_EQ(box.collect(std::chrono::milliseconds(1)), (std::vector<CursorReport>{{1, 2}}));
}

TEST(Reply_box, collects_from_another_thread_and_gives_up_on_silence) {
  ReplyBox box;
  box.expect(3);
  std::thread reader([&] {
    box.offer("\x1B[1;2R");
    box.offer("\x1B[1;3R");
  });
  auto got = box.collect(std::chrono::milliseconds(300));
  reader.join();
  EXPECT_EQ(got, (std::vector<CursorReport>{{1, 2}, {1, 3}}));
  EXPECT_FALSE(box.offer("\x1B[1;4R")) << "after the collection, a late answer is dropped";
}

}  // namespace
