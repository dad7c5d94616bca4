// SPDX-License-Identifier: MIT
// Tests of the terminal's answers: which keystrokes no key makes, what the cursor reports after
// the runs of characters tell, and the hand-over from the keyboard's reader to the back end,
// where a cursor report is one only while the terminal owes one.
#include "terminal_probe.h"

#include "cp866.h"
#include "fake_terminal.h"
#include "keys.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One row of the table below. The name becomes part of a test's name, so it must be unique and
// hold only letters, digits and underscores, which is all that GoogleTest accepts there.
struct Reply {
  const char *name;
  const char *bytes;
  // False covers two kinds of input: what a key can send, and malformed sequences that merely
  // resemble an answer.
  bool answer_only;
};

const Reply replies[] = {
    {"device_attributes", "\x1B[?64;1;2;6;9;15;18;21;22c", true},
    {"xterm_device_attributes_of_35_bytes", "\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c", true},
    {"secondary_device_attributes", "\x1B[>41;379;0c", true},
    {"tertiary_device_attributes", "\x1B[=1c", true},
    {"status_report", "\x1B[0n", true},
    {"private_cursor_report", "\x1B[?12;40R", true},
    {"private_cursor_report_with_page", "\x1B[?12;40;1R", true},
    {"plain_cursor_report_is_shift_f3_too", "\x1B[1;2R", false},
    {"plain_cursor_report_is_meta_ctrl_alt_shift_f3_too", "\x1B[1;16R", false},
    {"plain_cursor_report_off_the_first_row", "\x1B[12;40R", true},
    {"plain_cursor_report_of_no_modifier", "\x1B[1;1R", true},
    {"plain_cursor_report_past_every_modifier", "\x1B[1;17R", true},
    {"plain_cursor_report_of_the_second_row", "\x1B[2;5R", true},
    {"arrow", "\x1B[A", false},
    {"control_arrow", "\x1B[1;5C", false},
    {"function_key", "\x1B[15~", false},
    {"paste_start", "\x1B[200~", false},
    {"shift_tab", "\x1B[Z", false},
    {"letter", "c", false},
    {"bare_csi_c", "\x1B[c", false},
    {"private_report_with_letters", "\x1B[?1;xR", false},
    {"escape_and_letter", "\x1B" "R", false},
    {"kitty_graphics_answer", "\x1B_Gi=31;OK\x1B\\", true},
    {"sixel_geometry", "\x1B[?2;0;800;480S", true},
    {"cell_size_report", "\x1B[6;20;10t", true},
    {"text_area_report", "\x1B[4;500;800t", true},
    {"text_area_in_cells_report", "\x1B[8;25;80t", true},
    {"window_report_of_another_kind", "\x1B[3;20;10t", false},
    {"window_report_of_one_number", "\x1B[6t", false},
    {"alt_underscore", "\x1B_", false},
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const Reply &r, std::ostream *os) { *os << r.name; }

class Terminal_reply : public testing::TestWithParam<Reply> {};

TEST_P(Terminal_reply, is_answer_only_when_no_key_sends_it) {
  EXPECT_EQ(is_answer_only(GetParam().bytes), GetParam().answer_only);
}

INSTANTIATE_TEST_SUITE_P(Table, Terminal_reply, testing::ValuesIn(replies),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Cursor_report, gives_row_and_column_in_either_form) {
  EXPECT_EQ(cursor_report("\x1B[12;40R"), (CursorReport{12, 40}));
  EXPECT_EQ(cursor_report("\x1B[1;2R"), (CursorReport{1, 2}));
  EXPECT_FALSE(cursor_report("\x1B[?1;2R")) << "the private form is not the plain one";
  EXPECT_FALSE(cursor_report("\x1B[1;2;1R")) << "a page only in the private form";
  EXPECT_FALSE(cursor_report("\x1B[?64c"));
  // An empty number is refused, not read as zero or as a default of 1.
  EXPECT_FALSE(cursor_report("\x1B[;2R"));
  EXPECT_FALSE(cursor_report("\x1B[999999;2R")) << "no number overflows";
  EXPECT_EQ(private_cursor_report("\x1B[?1;17R"), (CursorReport{1, 17}));
  EXPECT_EQ(private_cursor_report("\x1B[?1;17;1R"), (CursorReport{1, 17}));
  EXPECT_FALSE(private_cursor_report("\x1B[1;17R"));
  // A semicolon promises a page number, so the private form with nothing after it is malformed,
  // although the page as a whole may be left out.
  EXPECT_FALSE(private_cursor_report("\x1B[?1;17;R"));
}

TEST(Probe_questions, the_utf8_test_holds_no_byte_an_8bit_terminal_reads_as_control) {
  // The bytes the probe writes first: each a printable character of an 8-bit set (A0h and
  // up, or ASCII), and together one narrow character in UTF-8.
  std::string bytes = utf8::encode(utf8_test_char);
  // The probe tells the two kinds of terminal apart by how far the cursor moves: one column where
  // the bytes are read as UTF-8, one for each byte in an 8-bit set. With a single byte both would
  // move alike.
  ASSERT_GE(bytes.size(), 2u) << "a character that is ASCII tells nothing";
  for (char b : bytes) EXPECT_FALSE(uint8_t(b) >= 0x80 && uint8_t(b) < 0xA0) << int(uint8_t(b));
  for (char b : bytes) EXPECT_GE(uint8_t(b), 0x20);
}

TEST(Probe_questions, width_candidates_are_the_non_ascii_characters_once_each) {
  auto c = width_candidates();
  for (char32_t ch : {U'▄', U'■', U'═', U'К', U'╔'})
    EXPECT_EQ(std::count(c.begin(), c.end(), ch), 1) << uint32_t(ch);
  // ASCII is left out of the candidates, so the widths of plain letters are never asked for.
  for (char32_t ch : c) EXPECT_GE(ch, 0x80u);
  EXPECT_EQ(std::count(c.begin(), c.end(), U'↑'), 1) << "the arrows stand twice in the font";
}

TEST(Probe_questions, runs_hold_neighbours_in_unicode_and_no_more_than_asked) {
  // The input is out of order on purpose. By code point it is 0410, 0411, 0412, 041A, 2550, 2554,
  // and cutting that into pairs gives the three runs expected, the second one bridging the gap
  // between 0412 and 041A.
  auto runs = runs_of({U'К', U'═', U'А', U'Б', U'В', U'╔'}, false, 2);
  std::vector<Question> want = {{{U'А', U'Б'}}, {{U'В', U'К'}}, {{U'═', U'╔'}}};
  EXPECT_EQ(runs, want);
  auto letters = runs_of({'q', 'x', 'l'}, true, 16);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_TRUE(letters[0].line_drawing);
  EXPECT_TRUE(runs_of({}, false, 16).empty());
}

TEST(Probe_questions, the_font_is_asked_in_a_few_runs) {
  auto runs = runs_of(width_candidates(), false, 16);
  // About 150 characters in runs of 16 need at least ten runs; the bound of 20 leaves room for the
  // font to grow but fails if the runs become much shorter.
  EXPECT_LE(runs.size(), 20u) << "the font's characters, some 150, in runs of up to 16";
  size_t all = 0;
  for (const Question &q : runs) all += q.chars.size();
  // The totals must agree, so that cutting into runs neither drops a character nor asks for one
  // twice.
  EXPECT_EQ(all, width_candidates().size());
}

TEST(Probe_answers, the_column_after_a_run_tells_its_width) {
  Question three{{U'А', U'Б', U'В'}};
  // A run starts in column 1, so three narrow characters leave the cursor in column 4 and three
  // wide ones in 1 + 2 * 3 = 7. Any other column, a cursor that has moved to the next row, or no
  // report at all proves neither width and counts as mixed.
  struct Case {
    std::optional<CursorReport> report;
    RunWidth want;
  } cases[] = {
      {CursorReport{1, 4}, RunWidth::narrow}, {CursorReport{1, 7}, RunWidth::wide},
      {CursorReport{1, 5}, RunWidth::mixed},  {CursorReport{1, 3}, RunWidth::mixed},
      {CursorReport{2, 1}, RunWidth::mixed},  {std::nullopt, RunWidth::mixed},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run_width(three, c.report), c.want) << (c.report ? c.report->col : 0);
  EXPECT_EQ(run_width({{U'А'}}, CursorReport{1, 3}), RunWidth::wide);
}

TEST(Probe_patience, follows_the_round_trip_within_bounds) {
  EXPECT_EQ(patience_for(0ms), patience_floor) << "a near terminal is waited for through a stall";
  EXPECT_EQ(patience_for(150ms), patience_floor);
  EXPECT_EQ(patience_for(1s), 4s);
  EXPECT_EQ(patience_for(10s), answer_bound);
  EXPECT_GE(patience_floor, 3s) << "a stall of a few seconds is held";
  EXPECT_GT(first_answer_bound, 5s) << "a round trip of 5 s is waited for";
  EXPECT_GT(probe_bound, 2 * 5s) << "two rounds at that distance";
}

TEST(Reply_box, takes_a_plain_report_only_while_one_is_owed) {
  ReplyBox box;
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "nothing asked: Shift-F3 is a key";
  box.asked(1);
  EXPECT_TRUE(box.offer("\x1B[1;2R"));
  EXPECT_FALSE(box.offer("\x1B[A")) << "an arrow is a key even then";
  EXPECT_TRUE(box.offer("\x1B[?1;3R"));
  EXPECT_TRUE(box.offer("\x1B[?64;1c"));
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "the round is answered: a key again";
  Round r = box.collect(1ms, 1ms);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.reports, (std::vector<Report>{{{1, 2}, false}, {{1, 3}, true}}));
}

TEST(Reply_box, keeps_the_other_answers_of_the_round_for_the_back_end) {
  ReplyBox box;
  EXPECT_FALSE(box.offer("\x1B[6;20;10t")) << "nothing asked";
  box.asked(0);
  for (const char *a : {"\x1B_Gi=31;OK\x1B\\", "\x1B[6;20;10t", "\x1B[?1;2R", "\x1B[4;500;800t",
                        "\x1B[?62;4c"})
    EXPECT_TRUE(box.offer(a)) << a;
  Round r = box.collect(1ms, 1ms);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.others, (std::vector<std::string>{"\x1B_Gi=31;OK\x1B\\", "\x1B[6;20;10t",
                                                 "\x1B[4;500;800t", "\x1B[?62;4c"}));
  box.asked(0);
  EXPECT_TRUE(box.collect(1ms, 1ms).others.empty()) << "each round its own";
}

TEST(Reply_box, asked_in_the_private_form_takes_no_plain_report) {
  ReplyBox box;
  box.asked(0);
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "Shift-F3 during the probe";
  EXPECT_TRUE(box.offer("\x1B[?1;17R"));
  EXPECT_TRUE(box.offer("\x1B[?1;2c"));
  EXPECT_EQ(box.collect(1ms, 1ms).reports, (std::vector<Report>{{{1, 17}, true}}));
}

TEST(Reply_box, collects_from_another_thread_until_the_attributes_come) {
  ReplyBox box;
  box.asked(2);
  std::thread reader([&] {
    for (const char *a : {"\x1B[1;2R", "\x1B[1;3R", "\x1B[?1;2c"}) {
      std::this_thread::sleep_for(20ms);
      box.offer(a);
    }
  });
  Round r = box.collect(5s, 5s);
  reader.join();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.reports.size(), 2u);
  EXPECT_GE(r.first_answer, 15ms) << "the first answer's round trip";
}

TEST(Reply_box, a_round_left_incomplete_takes_its_late_answers_and_the_exit_waits_for_them) {
  ReplyBox box;
  box.asked(2);
  EXPECT_TRUE(box.offer("\x1B[1;2R"));
  EXPECT_TRUE(box.offer("\x1B[")) << "an answer cut short is no key";
  Round r = box.collect(1ms, 10ms);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.reports.size(), 1u);
  EXPECT_TRUE(box.offer("\x1B[1;3R")) << "late, but still owed";
  std::thread late([&] {
    std::this_thread::sleep_for(30ms);
    box.offer("\x1B[?1;2c");
  });
  box.settle();
  late.join();
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "the attributes came: nothing owed any more";
}

// A round asked again for its unanswered questions: the reports that come next answer them,
// whether late ones of the first asking or those of the second, and the round is complete at
// the first device attributes; what the other asking sends after it is owed, never a key.
TEST(Reply_box, a_round_asked_again_is_complete_at_its_first_attributes) {
  for (bool first_asking_late : {true, false}) {
    ReplyBox box;
    box.asked(3);
    EXPECT_TRUE(box.offer("\x1B[5;2R"));
    Round r = box.collect(1ms, 1ms);
    ASSERT_FALSE(r.complete);
    box.again(2);
    if (first_asking_late) {  // a stall: the first asking's own answers come late, then the second's
      for (const char *a : {"\x1B[5;3R", "\x1B[5;4R", "\x1B[?62c"}) EXPECT_TRUE(box.offer(a)) << a;
    } else {  // the first asking's answers were lost: only the second's come
      for (const char *a : {"\x1B[5;3R", "\x1B[5;4R"}) EXPECT_TRUE(box.offer(a)) << a;
    }
    Round more = box.collect(5s, 50ms);  // the lost case ends by its patience
    EXPECT_TRUE(more.complete || !first_asking_late);
    EXPECT_EQ(more.reports, (std::vector<Report>{{{5, 3}, false}, {{5, 4}, false}}));
    if (first_asking_late) {
      EXPECT_TRUE(box.offer("\x1B[5;3R")) << "the second asking's answers are owed";
      EXPECT_TRUE(box.offer("\x1B[5;4R"));
    }
    EXPECT_TRUE(box.offer("\x1B[?62c"));
    if (first_asking_late) {
      EXPECT_FALSE(box.offer("\x1B[1;2R")) << "all answered: Shift-F3 is a key again";
    }
  }
}

TEST(Reply_box, a_terminal_that_never_answers_is_forgotten_by_the_exit) {
  ReplyBox box;
  box.asked(1);
  EXPECT_TRUE(box.collect(1ms, 1ms).reports.empty());
  box.settle();  // returns, though nothing ever comes
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "after the exit's wait, Shift-F3 is a key again";
}

// What is owed, by count: a round that asked one plain cursor question takes one report of a
// key's shape, and the rest are keys; a report that no key sends is an answer however many.
TEST(Reply_box, takes_as_many_key_shaped_reports_as_were_asked) {
  ReplyBox box;
  box.asked(1);
  EXPECT_TRUE(box.offer("\x1B[1;2R"));
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "one was asked: the second is Shift-F3";
  EXPECT_TRUE(box.offer("\x1B[1;40R")) << "no key sends it";
  EXPECT_TRUE(box.offer("\x1B[?1;3R"));
  Round r = box.collect(1ms, 1ms);
  EXPECT_EQ(r.reports.size(), 3u);
}

// Asked on the line below the prompt, the reports tell its row: from then on a report of a
// key's shape on the first row is that key, while the round still owes reports.
TEST(Reply_box, a_key_shaped_report_off_the_rounds_row_is_a_key) {
  ReplyBox box;
  box.asked(3);
  EXPECT_TRUE(box.offer("\x1B[1;2R")) << "before any report, it may be the first";
  ReplyBox below;
  below.asked(3);
  EXPECT_TRUE(below.offer("\x1B[7;2R"));
  EXPECT_FALSE(below.offer("\x1B[1;2R")) << "Shift-F3 while the round is answered on row 7";
  EXPECT_TRUE(below.offer("\x1B[7;5R"));
  EXPECT_EQ(below.collect(1ms, 1ms).reports.size(), 2u);
}

// A terminal that floods: what a round keeps stays within its caps, and the round ends at its
// deadline though the reports never stop.
TEST(Reply_box, a_flood_of_answers_is_kept_within_its_caps) {
  ReplyBox box;
  box.asked(1);
  for (int i = 0; i < 100000; i++) {
    EXPECT_TRUE(box.offer("\x1B[12;40R"));
    EXPECT_TRUE(box.offer("\x1B[6;20;10t"));
    EXPECT_TRUE(box.offer("\x1B_Gi=31;OK\x1B\\"));
  }
  Round r = box.collect(1ms, 1ms);
  EXPECT_EQ(r.reports.size(), kept_reports);
  size_t bytes = 0;
  for (const std::string &o : r.others) bytes += o.size();
  EXPECT_LE(bytes, kept_bytes);
  EXPECT_GT(bytes, kept_bytes / 2) << "what fits is kept";
}

TEST(Reply_box, a_flood_of_reports_moves_no_deadline) {
  ReplyBox box;
  box.asked(0);
  std::atomic<bool> done{false};
  std::thread flood([&] {
    while (!done) box.offer("\x1B[12;40R");
  });
  // The patience would last while reports come; the round ends at its own end regardless.
  Round r = box.collect(10s, 10s, ReplyBox::Clock::now() + 50ms);
  done = true;
  flood.join();
  EXPECT_FALSE(r.complete);
  EXPECT_FALSE(r.reports.empty());
  EXPECT_LE(r.reports.size(), kept_reports);
}

// At the end, a status request goes out behind what is owed: the exit waits for its answer,
// which comes after all the others (of those the kernel dropped at a Ctrl-C, none comes).
TEST(Reply_box, closing_waits_for_the_status_answer_behind_every_owed_one) {
  ReplyBox box;
  EXPECT_EQ(box.closing(), "") << "nothing owed: nothing asked";
  box.asked(2);
  EXPECT_TRUE(box.offer("\x1B[1;2R"));
  box.collect(1ms, 1ms);
  EXPECT_EQ(box.closing(), ask_status);
  std::atomic<bool> status_sent{false};
  std::thread terminal([&] {
    EXPECT_TRUE(box.offer("\x1B[?64;1c"));
    status_sent = true;
    EXPECT_TRUE(box.offer(status_ok));
  });
  box.settle();
  terminal.join();
  EXPECT_TRUE(status_sent) << "the device attributes did not end the wait";
  EXPECT_FALSE(box.offer(status_ok)) << "nothing owed any more";
  ReplyBox silent;
  silent.asked(1);
  silent.collect(1ms, 1ms);
  EXPECT_EQ(silent.closing(), "") << "a round given up on before any answer: no status asked";
}

// The end while a round is under way: its answers are due a round trip after its questions
// (or, where none has come yet, within the first answer's bound), so no status is asked and
// the exit waits for the answers themselves, taking them, never as keys; a terminal that
// answers no more is waited for no longer than the round trip tells.
TEST(Reply_box, the_end_in_a_round_under_way_waits_for_its_own_answers) {
  for (bool answered_before : {false, true}) {
    ReplyBox box;
    box.asked(2);
    if (answered_before) {
      EXPECT_TRUE(box.offer("\x1B[1;2R"));
    }
    std::thread end([&] { box.stop(); });
    box.collect(100s, 100s);  // returns only by the stop
    end.join();
    EXPECT_EQ(box.closing(), "") << answered_before << ": the owed answers are due, no status";
    std::atomic<int> taken{0};
    std::thread terminal([&] {
      if (answered_before) return;  // the rest is lost: the round trip bounds the wait
      for (const char *a : {"\x1B[1;2R", "\x1B[1;3R", "\x1B[?64;1c"}) {
        taken++;
        EXPECT_TRUE(box.offer(a)) << a;
      }
    });
    box.settle();
    if (!answered_before) {
      EXPECT_EQ(taken, 3) << "only the last answer ends the wait";
    }
    terminal.join();
    EXPECT_FALSE(box.offer("\x1B[1;2R")) << answered_before << ": after the wait, Shift-F3 is a key";
  }
}

TEST(Reply_box, stopped_it_returns_at_once_and_asks_nothing_more) {
  ReplyBox box;
  box.asked(1);
  std::thread end([&] { box.stop(); });
  Round r = box.collect(100s, 100s);  // returns only by the stop
  end.join();
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(box.offer("\x1B[1;2R")) << "what was owed stays owed, for the exit";
  box.asked(1);
  EXPECT_TRUE(box.offer("\x1B[?64;1c"));
  EXPECT_FALSE(box.offer("\x1B[1;2R")) << "no round was asked after the stop";
}

// The probe against the test terminal: each round's bytes carried out by it, its answers cut
// into keystrokes as the keyboard's reader cuts them. The probe writes on the terminal's row 5,
// as on the line below the prompt, and erases what it wrote.
struct Probed {
  ProbeAnswer answer;
  int rounds = 0;
  std::string sent;
  size_t letters = 0;  // of the line-drawing set, those the terminal has
  bool line_blank = false;  // row 5 holds nothing of the probe afterwards
};

const ProbeLine line_below = {"\r\x1B[8m", "\x1B[K", "\x1B[m"};

Probed probe_on(FakeTerminal::Options o, bool reads_acs = true,
                LocaleSet locale = LocaleSet::utf8) {
  FakeTerminal term(o);
  term.feed("\x1B[5;1H");
  TerminalFacts facts;
  facts.locale_set = locale;
  if (reads_acs) {
    facts.smacs = "\x1B(0";
    facts.rmacs = "\x1B(B";
    facts.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  }
  Probed p;
  for (char l : line_drawing_letters())
    p.letters += !line_drawing_bytes(facts, std::string(1, l)).empty();
  auto ask = [&](const std::vector<std::string> &texts, bool private_form,
                 std::chrono::milliseconds, std::chrono::milliseconds) {
    p.rounds++;
    std::string bytes = round_bytes(texts, private_form ? ask_private : "\x1B[6n", line_below);
    p.sent += bytes;
    term.feed(bytes);
    KeyDecoder d;
    std::vector<std::string> keys = d.feed(term.take_replies());
    for (std::string &k : d.quiet()) keys.push_back(k);
    Round r;
    for (const std::string &k : keys) {
      if (is_device_attributes(k)) r.complete = true;
      if (auto at = private_cursor_report(k)) r.reports.push_back({*at, true});
      if (auto at = cursor_report(k)) r.reports.push_back({*at, false});
    }
    return r;
  };
  p.answer = probe_terminal(ask, facts, o.width);
  p.line_blank = term.text(4, 0, o.width) == std::string(size_t(o.width), ' ');
  return p;
}

// For comparing lists whatever their order; duplicates are kept, so a character reported twice
// still fails the comparison.
std::vector<char32_t> sorted(std::vector<char32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Probe_terminal, a_utf8_terminal_in_a_utf8_locale_is_asked_in_one_round) {
  Probed p = probe_on({});
  EXPECT_EQ(p.rounds, 1);
  EXPECT_TRUE(p.answer.answered);
  EXPECT_TRUE(p.answer.utf8);
  EXPECT_TRUE(p.answer.wide.empty());
  EXPECT_EQ(p.answer.wide_line_drawing, "");
  EXPECT_TRUE(p.line_blank) << "the test characters are erased";
  EXPECT_LT(p.sent.size(), 700u) << "few bytes for a slow line";
}

TEST(Probe_terminal, in_the_c_locale_the_font_waits_for_the_utf8_test) {
  Probed p = probe_on({}, true, LocaleSet::ascii);
  EXPECT_EQ(p.rounds, 2);
  EXPECT_TRUE(p.answer.utf8);
  EXPECT_TRUE(p.answer.wide.empty());
  EXPECT_TRUE(p.line_blank);
  size_t first = p.sent.find("\x1B[c");
  for (size_t i = 0; i < first; i++)
    EXPECT_FALSE(uint8_t(p.sent[i]) >= 0x80 && uint8_t(p.sent[i]) < 0xA0)
        << "no byte an 8-bit terminal reads as a control before the test is answered";
}

TEST(Probe_terminal, a_terminal_that_draws_all_wide_needs_no_second_round) {
  FakeTerminal::Options o;
  o.wide_ambiguous = true;
  Probed p = probe_on(o);
  EXPECT_EQ(p.rounds, 1);
  EXPECT_EQ(sorted(p.answer.wide), sorted(width_candidates()));
  EXPECT_EQ(p.answer.wide_line_drawing.size(), p.letters);
  EXPECT_TRUE(p.line_blank);
}

TEST(Probe_terminal, a_mixed_run_is_asked_again_one_character_at_a_time) {
  FakeTerminal::Options o;
  o.wide_chars = {"▄", "К"};
  Probed p = probe_on(o);
  EXPECT_EQ(p.rounds, 2);
  EXPECT_EQ(sorted(p.answer.wide), (std::vector<char32_t>{U'К', U'▄'}));
  EXPECT_EQ(p.answer.wide_line_drawing, "");
  EXPECT_TRUE(p.line_blank);
}

TEST(Probe_terminal, an_8bit_terminal_is_asked_only_its_line_drawing_set) {
  FakeTerminal::Options o;
  o.utf8 = false;
  Probed p = probe_on(o, true, LocaleSet::ascii);
  EXPECT_EQ(p.rounds, 1);
  EXPECT_FALSE(p.answer.utf8);
  EXPECT_EQ(p.answer.wide_line_drawing, "");
  for (size_t i = p.sent.rfind("\xC2\xA2") + 2; i < p.sent.size(); i++)
    EXPECT_LT(uint8_t(p.sent[i]), 0x80) << "no character of the font after the test";
  Probed bare = probe_on(o, false, LocaleSet::ascii);
  EXPECT_EQ(bare.rounds, 1) << "nothing more to ask";
  // In a UTF-8 locale the font went with the test, and its answers are not taken.
  Probed utf8_locale = probe_on(o);
  EXPECT_EQ(utf8_locale.rounds, 1);
  EXPECT_FALSE(utf8_locale.answer.utf8);
}

TEST(Probe_terminal, a_silent_terminal_is_asked_once) {
  FakeTerminal::Options o;
  o.answers = false;
  Probed p = probe_on(o);
  EXPECT_EQ(p.rounds, 1);
  EXPECT_TRUE(p.answer.asked);
  EXPECT_FALSE(p.answer.answered);
}

TEST(Probe_terminal, a_terminal_that_answers_part_keeps_what_it_measured) {
  FakeTerminal::Options o;
  o.answer_limit = 100;  // the test, the line-drawing set and a few runs of the font
  Probed p = probe_on(o);
  EXPECT_EQ(p.rounds, 1) << "no round after one left incomplete";
  EXPECT_TRUE(p.answer.utf8);
  auto all = width_candidates();
  EXPECT_FALSE(p.answer.wide.empty()) << "what was not measured counts as wide";
  EXPECT_LT(p.answer.wide.size(), all.size()) << "what was measured is kept";
  EXPECT_EQ(p.answer.wide_line_drawing, "") << "the line-drawing set comes first and was answered";
}

TEST(Probe_terminal, asks_in_the_private_form_where_it_is_answered) {
  FakeTerminal::Options o;
  o.private_reports = true;
  o.wide_chars = {"К"};  // a mixed run: a second round
  Probed p = probe_on(o);
  ASSERT_EQ(p.rounds, 2);
  std::string later = p.sent.substr(p.sent.find("\x1B[c") + 3);
  EXPECT_EQ(later.find("\x1B[6n"), std::string::npos);
  EXPECT_NE(later.find("\x1B[?6n"), std::string::npos);
  EXPECT_EQ(p.answer.wide, std::vector<char32_t>{U'К'});
  FakeTerminal::Options plain_o;
  plain_o.wide_chars = {"К"};
  Probed plain = probe_on(plain_o);
  ASSERT_EQ(plain.rounds, 2);
  later = plain.sent.substr(plain.sent.find("\x1B[c") + 3);
  EXPECT_EQ(later.find("\x1B[?6n"), std::string::npos) << "where it is not, the plain one";
  EXPECT_EQ(plain.answer.wide, std::vector<char32_t>{U'К'});
}

TEST(Probe_terminal, a_narrow_terminal_gets_short_runs_that_never_reach_its_edge) {
  FakeTerminal::Options o;
  o.width = 9;
  o.wide_ambiguous = true;
  Probed p = probe_on(o);
  EXPECT_EQ(p.rounds, 1);
  EXPECT_EQ(sorted(p.answer.wide), sorted(width_candidates()));
  EXPECT_TRUE(p.line_blank);
}

}  // namespace
