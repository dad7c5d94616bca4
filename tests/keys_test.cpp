// Tests of the keyboard of standard input: the decoder's cut of bytes into keystrokes, and the
// reader that enters them into the BIOS buffer and reports the end of input.
#include "keys.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using STROKES = std::vector<std::string>;

struct DECODING {
  const char *NAME;
  STROKES READS;      // what each read returns, in order
  STROKES KEYS;       // the keystrokes complete as the reads arrive
  STROKES LATE = {};  // the keystrokes that a quiet completes afterwards
};

static const DECODING DECODINGS[] = {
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
};

static void PrintTo(const DECODING &D, std::ostream *OS) { *OS << D.NAME; }

class Key_decoder : public testing::TestWithParam<DECODING> {};

TEST_P(Key_decoder, cuts_keystrokes) {
  const DECODING &C = GetParam();
  KEYDECODER D;
  STROKES GOT;
  std::string IN, OUT;
  for (const std::string &R : C.READS) {
    for (std::string &K : D.FEED(R)) GOT.push_back(std::move(K));
    IN += R;
  }
  EXPECT_EQ(GOT, C.KEYS);
  EXPECT_EQ(D.PENDING(), !C.LATE.empty());
  EXPECT_EQ(D.QUIET(), C.LATE);
  EXPECT_FALSE(D.PENDING());
  for (const std::string &K : C.KEYS) OUT += K;
  for (const std::string &K : C.LATE) OUT += K;
  EXPECT_EQ(OUT, IN) << "no byte is lost or made up";
}

INSTANTIATE_TEST_SUITE_P(Table, Key_decoder, testing::ValuesIn(DECODINGS),
                         [](const auto &I) { return std::string(I.param.NAME); });

TEST(Key_decoder_bytes, every_byte_but_escape_below_80h_is_a_keystroke_at_once) {
  for (int B = 0; B < 0x80; B++) {
    if (B == 0x1B) continue;
    KEYDECODER D;
    EXPECT_EQ(D.FEED(std::string(1, char(B))), STROKES{std::string(1, char(B))}) << B;
  }
}

TEST(Key_decoder_bytes, every_byte_from_80h_before_a_letter_is_a_keystroke_of_its_own) {
  for (int B = 0x80; B < 0x100; B++) {
    KEYDECODER D;
    STROKES GOT = D.FEED(std::string{char(B), 'x'});
    for (std::string &K : D.QUIET()) GOT.push_back(K);
    EXPECT_EQ(GOT, (STROKES{std::string(1, char(B)), "x"})) << std::hex << B;
  }
}

TEST(Key_decoder_bytes, an_endless_csi_still_ends) {
  KEYDECODER D;
  STROKES GOT = D.FEED("\x1B[" + std::string(100, '1'));
  EXPECT_GE(GOT.size(), 3u);
  for (const std::string &K : GOT) EXPECT_LE(K.size(), 32u);
}

TEST(Key_code, is_the_byte_of_a_one_byte_keystroke_else_0) {
  struct CODE {
    const char *KEY;
    uint16_t CODE;
  } TABLE[] = {{"a", 0x61},   {"\r", 0x0D}, {"\x1B", 0x1B}, {"\xE9", 0xE9},
               {"\x1B[A", 0}, {"Ж", 0},     {"\033a", 0}};
  for (const CODE &C : TABLE) EXPECT_EQ(KEYCODE(C.KEY), C.CODE) << C.KEY;
}

// The reader on a pipe, with the machine of the null PC.

static std::atomic<int> ENTERED_CALLS;
static void COUNT() { ENTERED_CALLS++; }

struct PIPE {
  int FD[2];
  PIPE() {
    if (pipe(FD) != 0) abort();
  }
  ~PIPE() {
    close(FD[0]);
    if (FD[1] >= 0) close(FD[1]);
  }
  void SEND(const std::string &S) const {
    ASSERT_EQ(write(FD[1], S.data(), S.size()), ssize_t(S.size()));
  }
  void END() {
    close(FD[1]);
    FD[1] = -1;
  }
};

static std::vector<uint16_t> WAITING() {
  std::vector<uint16_t> CODES;
  while (PC_KBHIT()) CODES.push_back(PC_GETKEY());
  return CODES;
}

TEST(Key_reader, enters_each_keystroke_and_then_the_end) {
  PC_RESET(3);
  ENTERED_CALLS = 0;
  PIPE P;
  P.SEND("ab\x1B[Ac\xD0");
  P.END();
  KEYBOARD_READ(P.FD[0], COUNT);
  EXPECT_EQ(WAITING(), (std::vector<uint16_t>{'a', 'b', 0, 'c', 0xD0}))
      << "an unfinished keystroke at the end of input is entered as it is";
  EXPECT_TRUE(PC_KEYENDED());
  EXPECT_EQ(ENTERED_CALLS, 6) << "once for each keystroke and once for the end";
}

TEST(Key_reader, a_lone_escape_is_entered_after_a_quiet_while_input_stays_open) {
  PC_RESET(3);
  PIPE P;
  std::thread READER(KEYBOARD_READ, P.FD[0], nullptr, nullptr);
  P.SEND("\x1B");
  // No deadline to meet: the escape is entered once the reader has heard nothing for a while.
  while (!PC_KBHIT()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(PC_KEYENDED());
  EXPECT_EQ(PC_GETKEY(), 0x1B);
  P.SEND("x");
  P.END();
  READER.join();
  EXPECT_EQ(WAITING(), std::vector<uint16_t>{'x'});
  EXPECT_TRUE(PC_KEYENDED());
}
