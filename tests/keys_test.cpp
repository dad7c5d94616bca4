// SPDX-License-Identifier: MIT
// Tests of the keyboard of standard input: the decoder's cut of bytes into keystrokes, and the
// reader that enters them into the BIOS buffer and reports the end of input.
#include "keys.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using Strokes = std::vector<std::string>;

// In a row, the bytes of reads joined equal those of keys and late joined. The test checks this
// too, so a new row has to account even for bytes that form no valid sequence.
struct Decoding {
  const char *name;
  Strokes reads;      // what each read returns, in order
  Strokes keys;       // the keystrokes complete as the reads arrive
  Strokes late = {};  // the keystrokes that a quiet completes afterwards
};

// The names become parts of test names, so they have to be unique and of letters, digits and
// underscores. ESC before the letter a is written \033a, since \x1Ba would be read as one longer
// hexadecimal escape; the string with a zero byte is given its length, or it would end there.
static const Decoding decodings[] = {
    {"three_letters_in_one_read", {"abc"}, {"a", "b", "c"}},
    {"control_bytes_are_one_each",
     {std::string("\r\t\x7F\x01\0", 5)},
     {"\r", "\t", "\x7F", "\x01", std::string(1, '\0')}},
    {"utf8_of_two_three_four_bytes", {"Ж€😀"}, {"Ж", "€", "😀"}},
    {"utf8_split_across_reads", {"\xD0", "\x96"}, {"Ж"}},
    {"four_byte_utf8_in_three_reads", {"\xF0\x9F", "\x98", "\x80!"}, {"😀", "!"}},
    {"arrow", {"\x1B[A"}, {"\x1B[A"}},
    {"csi_parameters", {"\x1B[1;5C\x1B[15~\x1B[200~"}, {"\x1B[1;5C", "\x1B[15~", "\x1B[200~"}},
    {"csi_private_parameters", {"\x1B[?1;2c"}, {"\x1B[?1;2c"}},
    {"csi_intermediate_then_final", {"\x1B[5 q"}, {"\x1B[5 q"}},
    {"csi_then_letter", {"\x1B[Ax"}, {"\x1B[A", "x"}},
    {"csi_split_across_reads", {"\x1B[1", "5~"}, {"\x1B[15~"}},
    {"escape_split_from_its_sequence", {"\x1B", "[B"}, {"\x1B[B"}},
    {"ss3_and_one_byte", {"\x1BOP\x1BOA"}, {"\x1BOP", "\x1BOA"}},
    {"escape_and_letter", {"\033a"}, {"\033a"}},
    {"escape_and_utf8_character", {"\x1BЖ"}, {"\x1BЖ"}},
    {"linux_console_function_key", {"\x1B[[A"}, {"\x1B[[A"}},
    {"lone_escape_waits_for_quiet", {"\x1B"}, {}, {"\x1B"}},
    {"escape_escape", {"\x1B\x1B"}, {"\x1B"}, {"\x1B"}},
    {"escape_before_sequence", {"\x1B\x1B[A"}, {"\x1B", "\x1B[A"}},
    {"unfinished_csi_at_quiet", {"\x1B[1;"}, {}, {"\x1B[1;"}},
    {"csi_cut_by_control_byte", {"\x1B[1\rx"}, {"\x1B[1", "\r", "x"}},
    {"csi_parameter_after_intermediate", {"\x1B[ 1"}, {"\x1B[ ", "1"}},
    {"ss3_cut_by_control_byte", {"\x1BO\r"}, {"\x1BO", "\r"}},
    {"stray_continuation_byte", {"\x80\xBF"}, {"\x80", "\xBF"}},
    {"lead_byte_then_ascii", {"\xC3x"}, {"\xC3", "x"}},
    {"overlong_form", {"\xC0\xAF"}, {"\xC0", "\xAF"}},
    {"surrogate", {"\xED\xA0\x80"}, {"\xED", "\xA0", "\x80"}},
    {"beyond_unicode", {"\xF4\x90\x80\x80"}, {"\xF4", "\x90", "\x80", "\x80"}},
    {"bytes_that_begin_nothing", {"\xF5\xFF"}, {"\xF5", "\xFF"}},
    {"latin1_letter_at_the_end", {"caf\xE9"}, {"c", "a", "f"}, {"\xE9"}},
    {"unfinished_utf8_at_quiet", {"\xE2\x82"}, {}, {"\xE2\x82"}},
    {"kitty_graphics_answer", {"\x1B_Gi=31;OK\x1B\\x"}, {"\x1B_Gi=31;OK\x1B\\", "x"}},
    {"kitty_graphics_answer_in_pieces", {"\x1B_", "Gi=31;E", "RROR\x1B", "\\"},
     {"\x1B_Gi=31;ERROR\x1B\\"}},
    {"alt_underscore_and_a_letter", {"\x1B_x"}, {"\x1B_", "x"}},
    {"alt_underscore_alone_at_quiet", {"\x1B_"}, {}, {"\x1B_"}},
    {"kitty_answer_cut_short_at_quiet", {"\x1B_Gi=31"}, {}, {"\x1B_Gi=31"}},
};

static void PrintTo(const Decoding &d, std::ostream *os) { *os << d.name; }

class Key_decoder : public testing::TestWithParam<Decoding> {};

TEST_P(Key_decoder, cuts_keystrokes) {
  const Decoding &c = GetParam();
  KeyDecoder d;
  Strokes got;
  std::string in, out;
  // One decoder takes the reads in turn and carries a cut sequence over: for ESC and then [B, the
  // first feed gives nothing and the second the whole ESC [ B.
  for (const std::string &r : c.reads) {
    for (std::string &k : d.feed(r)) got.push_back(std::move(k));
    in += r;
  }
  EXPECT_EQ(got, c.keys);
  // Asked before quiet(), which hands out what is held and leaves nothing pending.
  EXPECT_EQ(d.pending(), !c.late.empty());
  EXPECT_EQ(d.quiet(), c.late);
  EXPECT_FALSE(d.pending());
  for (const std::string &k : c.keys) out += k;
  for (const std::string &k : c.late) out += k;
  EXPECT_EQ(out, in) << "no byte is lost or made up";
}

INSTANTIATE_TEST_SUITE_P(Table, Key_decoder, testing::ValuesIn(decodings),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Key_decoder_bytes, every_byte_but_escape_below_80h_is_a_keystroke_at_once) {
  for (int b = 0; b < 0x80; b++) {
    if (b == 0x1B) continue;
    KeyDecoder d;
    EXPECT_EQ(d.feed(std::string(1, char(b))), Strokes{std::string(1, char(b))}) << b;
  }
}

TEST(Key_decoder_bytes, every_byte_from_80h_before_a_letter_is_a_keystroke_of_its_own) {
  for (int b = 0x80; b < 0x100; b++) {
    KeyDecoder d;
    // Braces make a string of two characters; parentheses would take the first as a count. The x
    // continues no UTF-8 sequence, so even a lead byte such as C3 is released as a key of its own.
    Strokes got = d.feed(std::string{char(b), 'x'});
    for (std::string &k : d.quiet()) got.push_back(k);
    EXPECT_EQ(got, (Strokes{std::string(1, char(b)), "x"})) << std::hex << b;
  }
}

TEST(Key_decoder_bytes, a_csi_of_any_length_is_one_keystroke_to_its_final_byte) {
  KeyDecoder d;
  std::string attributes = "\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c";
  EXPECT_EQ(d.feed(attributes + "x"), (Strokes{attributes, "x"}));
  Strokes got = d.feed("\x1B[" + std::string(key_kept + 1000, '1'));
  EXPECT_TRUE(got.empty());
  got = d.feed("~x");
  ASSERT_EQ(got.size(), 2u) << "one keystroke, then the letter after it";
  // The one above key_kept is for the final byte, which is kept even when parameters before it are
  // dropped, since it tells what the sequence is.
  EXPECT_LE(got[0].size(), key_kept + 1) << "what is kept of it stays bounded";
  EXPECT_EQ(got[0].back(), '~');
  d.feed("\x1B[" + std::string(key_kept + 1000, '2'));
  EXPECT_EQ(d.quiet().size(), 1u) << "one without a final byte ends at the quiet, as one";
}

TEST(Key_code, is_the_byte_of_a_one_byte_keystroke_else_0) {
  struct Code {
    const char *Key;
    uint16_t Code;
  } table[] = {{"a", 0x61},   {"\r", 0x0D}, {"\x1B", 0x1B}, {"\xE9", 0xE9},
               {"\x1B[A", 0}, {"Ж", 0},     {"\033a", 0}};
  // E9 has to come out as 00E9: where char is signed, widening it without going through an
  // unsigned type would give FFE9.
  for (const Code &c : table) EXPECT_EQ(keycode(c.Key), c.Code) << c.Key;
}

// The reader on a pipe, with the machine of no display and no keys.

static std::atomic<int> entered_calls;
static void count() { entered_calls++; }

struct Pipe {
  int fd[2];
  // GoogleTest's fatal assertions return from the function and cannot be used in a constructor,
  // hence abort.
  Pipe() {
    if (pipe(fd) != 0) abort();
  }
  ~Pipe() {
    close(fd[0]);
    if (fd[1] >= 0) close(fd[1]);
  }
  // A failed assertion leaves send, not the test. Where the reader starts after the sending, the
  // text has to fit the pipe's buffer, or write would wait for a reader that never comes.
  void send(const std::string &s) const {
    ASSERT_EQ(write(fd[1], s.data(), s.size()), ssize_t(s.size()));
  }
  // Closing the writing end gives the reader its end of input once the bytes already sent are
  // read. The -1 keeps the destructor from closing the descriptor again.
  void end() {
    close(fd[1]);
    fd[1] = -1;
  }
};

// Asks before taking, so an empty buffer ends the loop instead of waiting for a key. The list is
// complete once the reader has returned or been joined.
static std::vector<uint16_t> waiting() {
  std::vector<uint16_t> codes;
  while (PC_KBHIT()) codes.push_back(PC_GETKEY());
  return codes;
}

TEST(Key_reader, enters_each_keystroke_and_then_the_end) {
  PC_RESET(3);
  entered_calls = 0;
  Pipe p;
  p.send("ab\x1B[Ac\xD0");
  p.end();
  keyboard_read(p.fd[0], count);
  EXPECT_EQ(waiting(), (std::vector<uint16_t>{'a', 'b', 0, 'c', 0xD0}))
      << "an unfinished keystroke at the end of input is entered as it is";
  EXPECT_FALSE(PC_KEYS_CAN_COME());
  // The keys a, b, the arrow, c and the lone D0 make five, and the end is the sixth.
  EXPECT_EQ(entered_calls, 6) << "once for each keystroke and once for the end";
}

TEST(Key_reader, a_lone_escape_is_entered_after_a_quiet_while_input_stays_open) {
  PC_RESET(3);
  Pipe p;
  // Null for both callbacks is spelled out, since a thread calls through a pointer to the
  // function, which carries no default arguments.
  std::thread reader(keyboard_read, p.fd[0], nullptr, nullptr);
  p.send("\x1B");
  // No deadline to meet: the escape is entered once the reader has heard nothing for a while.
  while (!PC_KBHIT()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(PC_KEYS_CAN_COME());
  EXPECT_EQ(PC_GETKEY(), 0x1B);
  p.send("x");
  p.end();
  // Has to come after end(), as an open pipe would keep the reader waiting, and before waiting(),
  // so that x has been entered.
  reader.join();
  EXPECT_EQ(waiting(), std::vector<uint16_t>{'x'});
  EXPECT_FALSE(PC_KEYS_CAN_COME());
}

// The terminal's answers among the keys: the back end is offered each CSI sequence and keeps
// what it owes; a plain cursor report of a key's shape that it does not take is a key
// (Shift-F3); the answers no key sends (a report off the first row among them) are never
// entered.
static std::vector<std::string> replies_heard;
// Keeps copies, as the view's bytes need not outlive the call. Taking the report 1;2 alone makes
// the expected keys differ from refuse's by one 0.
static bool hear(std::string_view r) {
  replies_heard.emplace_back(r);
  return r == "\x1B[1;2R";
}
static bool refuse(std::string_view) { return false; }

TEST(Key_reader, offers_sequences_to_the_back_end_and_never_enters_answers) {
  // With refuse, a, b and c are keys, ESC [ 1 ; 2 R and the final arrow come as 0, and the four
  // other sequences leave nothing in the buffer.
  const std::string answers =
      "a\x1B[?64;1;2;6;22cb\x1B[1;2Rc\x1B[>41;379;0c\x1B[0n\x1B[12;40R\x1B[A";
  struct Listener {
    bool (*replied)(std::string_view);
    std::vector<uint16_t> keys;
  } listeners[] = {{hear, {'a', 'b', 'c', 0}}, {refuse, {'a', 'b', 0, 'c', 0}},
                   {nullptr, {'a', 'b', 0, 'c', 0}}};
  for (const Listener &l : listeners) {
    PC_RESET(3);
    replies_heard.clear();
    Pipe p;
    p.send(answers);
    p.end();
    keyboard_read(p.fd[0], nullptr, l.replied);
    EXPECT_EQ(waiting(), l.keys);
  }
}

// An answer cut by a stall of the line, longer than a key's pieces ever wait: it is joined,
// and its tail is no keys.
TEST(Key_reader, an_answer_cut_by_a_stall_is_joined_and_no_keys) {
  PC_RESET(3);
  Pipe p;
  std::thread reader(keyboard_read, p.fd[0], nullptr, refuse);
  // Were the pieces not joined, the buffer would hold 0 for this one and then 7, R and x.
  p.send("\x1B[1;1");
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * key_quiet_ms));  // the stall
  p.send("7Rx");
  p.end();
  reader.join();
  EXPECT_EQ(waiting(), std::vector<uint16_t>{'x'}) << "ESC [ 1 ; 17 R whole, which no key sends";
}

TEST(Key_reader, a_long_answer_is_one_unit_and_its_tail_no_keys) {
  std::string da = "\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c";
  // Longer than what is kept, so the digits past the bound have to be dropped and not entered as
  // keys, and the final c still has to mark the whole as an answer.
  std::string huge = "\x1B[?" + std::string(key_kept + 100, '1') + "c";
  for (const std::string &answer : {da, huge}) {
    PC_RESET(3);
    Pipe p;
    p.send(answer + "x");
    p.end();
    keyboard_read(p.fd[0], nullptr, refuse);
    EXPECT_EQ(waiting(), std::vector<uint16_t>{'x'}) << answer.size();
  }
}
