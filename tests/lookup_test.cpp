// The interpretation look-up: small data files, their bytes spelled out, with the requested
// number and the lines the look-up leaves.
#include "HEXORA.h"
#include "machine.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::string_literals;

namespace {

const std::string NOTFOUND = "No interpretation found";
const std::string BAD = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Error in database file";
const std::string NOCLOSE = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Unable to close database file";

int16_t ASKED;

struct LOOKUP {
  int STATUS;
  std::vector<std::string> ROWS;  // rows 0 to SN - 1 of TEXT, up to their NUL
  std::string ERR;
};

LOOKUP LOOK_UP(const std::string &FILE, int16_t NUM, const char *NAME = "hexora.dat") {
  TEMPDIR D;
  D.WRITE(NAME, FILE);
  ASKED = NUM;
  testing::internal::CaptureStderr();
  RUN R = RUN_SCRIPT(SCRIPT{}, [] { SFILE(ASKED); });
  LOOKUP L{R.STATUS, {}, testing::internal::GetCapturedStderr()};
  for (int K = 0; K < SN; K++) {
    EXPECT_NE(memchr(TEXT[K], 0, 80), nullptr) << "row " << K << " is not terminated";
    L.ROWS.push_back(reinterpret_cast<const char *>(TEXT[K]));
  }
  return L;
}

std::string LONG(int N, char C = 'x') { return std::string(size_t(N), C); }

struct CASE {
  const char *NAME;
  std::string FILE;
  int16_t NUM;
  std::vector<std::string> ROWS;
};

TEST(Look_up, table_of_data_files) {
  const std::string TWO_THEN_ONE = "BA\nsecond\nAB\none\ntwo\n";
  const CASE CASES[] = {
      {"records of 2 then 1: 1", TWO_THEN_ONE, 1, {"one", "two"}},
      {"records of 2 then 1: 2", TWO_THEN_ONE, 2, {"second"}},
      {"records of 2 then 1: 3", TWO_THEN_ONE, 3, {NOTFOUND}},
      {"two records with one number: the first", "AA\nfirst\nAA\nlater\n", 1, {"first"}},
      {"a count of 0", "C@\nAA\nx\n", 3, {}},
      {"a count of 0 then the next header", "C@\nAA\nx\n", 1, {"x"}},
      {"a record numbered 0 is never found", "@A\nzero\n", 1, {NOTFOUND}},
      {"an empty file", "", 1, {NOTFOUND}},
      {"a last line without LF", "AB\none\ntwo", 1, {"one", "two"}},
      {"a last line without LF, record missing", "AB\none\ntwo", 2, {NOTFOUND}},
      {"CR LF line ends", "BA\r\nsecond\r\nAB\r\none\r\ntwo\r\n", 1, {"one", "two"}},
      {"a CR inside a line vanishes", "AA\nc\ra\rt\n", 1, {"cat"}},
      {"1Ah before a record ends the file", "BA\nb\n\x1A" "AA\na\n", 1, {NOTFOUND}},
      {"1Ah inside the record's line", "AA\nab\x1A" "cd\n", 1, {"ab"}},
      {"count byte 53h before the record", "BS\nx\nAA\na\n", 1, {BAD}},
      {"count byte 53h after the record", "AA\na\nBS\nx\n", 1, {"a"}},
      {"number byte 81h before the record", "\x81" "A\nx\nAA\na\n", 1, {BAD}},
      {"number byte 81h after the record", "AA\na\n\x81" "A\nx\n", 1, {"a"}},
      {"number byte 3Fh before the record", "?A\nx\nAA\na\n", 1, {BAD}},
      {"number byte 3Fh after the record", "AA\na\n?A\nx\n", 1, {"a"}},
      {"count byte below 40h", "A?\nx\n", 1, {BAD}},
      {"an empty line where a header belongs", "BA\nb\n\nAA\na\n", 1, {BAD}},
      {"a header's tail is ignored", "AB Qian, the Creative \xFE\nl1\nl2\n", 1, {"l1", "l2"}},
      {"an LF taken as the count byte is out of range", "B\nAA\na\n", 1, {BAD}},
      {"64 found by 80h", "\x80" "A\nsixty-four\n", 64, {"sixty-four"}},
      {"63 by 7Fh with no lines", "\x7F@\n", 63, {}},
      {"a record cut short by the end", "AD\none\ntwo", 1, {"one", "two", "", ""}},
      {"a header cut short by the end", "AA", 1, {NOTFOUND}},
      {"a header without its LF", "BA\nb\nAA", 1, {NOTFOUND}},
      {"eighteen lines", "AR\n1\n" + std::string(17, '\n'), 1,
       {"1", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
      {"a line of 79 bytes", "AA\n" + LONG(79) + "\n", 1, {LONG(79)}},
      {"longer lines keep 79 bytes, and the next line reads as usual",
       "AC\n" + LONG(80, 'a') + "\n" + LONG(300, 'b') + "\nend\nBA\nb\n", 1,
       {LONG(79, 'a'), LONG(79, 'b'), "end"}},
      {"a long line in a record that does not match", "BA\n" + LONG(500) + "\nAA\na\n", 1, {"a"}},
      {"a NUL inside a line ends the shown text", "AA\nab\0cd\n"s, 1, {"ab"}},
  };
  for (const CASE &C : CASES) {
    LOOKUP L = LOOK_UP(C.FILE, C.NUM);
    EXPECT_EQ(L.STATUS, 0) << C.NAME;
    EXPECT_EQ(L.ROWS, C.ROWS) << C.NAME;
  }
}

TEST(Look_up, the_bytes_after_a_NUL_are_stored_in_the_row) {
  LOOK_UP("AA\nab\0cd\n"s, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(TEXT[0]), 6), "ab\0cd\0"s);
}

TEST(Look_up, upper_case_name_from_a_DOS_disk) {
  EXPECT_EQ(LOOK_UP("AA\nfound\n", 1, "HEXORA.DAT").ROWS, std::vector<std::string>{"found"});
  EXPECT_EQ(LOOK_UP("AA\nfound\n", 1, "Hexora.Dat").ROWS, std::vector<std::string>{"found"});
}

TEST(Look_up, a_failed_close_after_damage_adds_its_line) {
  FAIL_NEXT_CLOSE = true;
  EXPECT_EQ(LOOK_UP("BS\n", 1).ROWS, (std::vector<std::string>{BAD, NOCLOSE}));
  FAIL_NEXT_CLOSE = true;
  EXPECT_EQ(LOOK_UP("AA\nok\n", 1).ROWS, std::vector<std::string>{"ok"}) << "ignored when found";
  FAIL_NEXT_CLOSE = true;
  EXPECT_EQ(LOOK_UP("", 1).ROWS, std::vector<std::string>{NOTFOUND}) << "ignored when missing";
  FAIL_NEXT_CLOSE = false;
}

TEST(Look_up, a_failed_read_stops_with_the_damage_message) {
  TEMPDIR D;
  D.WRITE("hexora.dat", "AA\nfound\n");
  ASKED = 1;
  FAIL_DATA_READS = true;
  RUN R = RUN_SCRIPT(SCRIPT{}, [] { SFILE(ASKED); });
  FAIL_DATA_READS = false;
  EXPECT_EQ(R.STATUS, 0);
  ASSERT_EQ(SN, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(TEXT[0])), BAD);
}

TEST(Look_up, the_current_directory_wins_over_the_installed_one) {
  TEMPDIR INSTALLED;
  INSTALLED.WRITE("hexora.dat", "AA\ninstalled\n");
  std::string DIR = INSTALLED.PATH;
  {
    TEMPDIR HERE;
    PC_DATADIR = DIR;
    ASKED = 1;
    RUN_SCRIPT(SCRIPT{}, [] { SFILE(ASKED); });
    EXPECT_STREQ(reinterpret_cast<char *>(TEXT[0]), "installed");
    HERE.WRITE("hexora.dat", "AA\nhere\n");
    RUN_SCRIPT(SCRIPT{}, [] { SFILE(ASKED); });
    EXPECT_STREQ(reinterpret_cast<char *>(TEXT[0]), "here");
    PC_DATADIR.clear();
  }
}

// The data file missing: the message on row 1 over the banner, one key, the mode back, 3.
TEST(Missing_file, one_key_then_status_3) {
  TEMPDIR D;
  ROLL_COUNTS = {0, 0, 0, 0, 0, 0};
  SCRIPT SC;
  SC.KEYS = {{KEY::ON_KEYREAD}};
  testing::internal::CaptureStderr();
  RUN R = RUN_SCRIPT(SC);
  std::string ERR = testing::internal::GetCapturedStderr();
  EXPECT_EQ(R.STATUS, 3);
  EXPECT_EQ(R.MODE, 3);
  EXPECT_EQ(R.MODESETS, (std::vector<uint8_t>{6, 3}));
  EXPECT_EQ(ROWTEXT(R.LAST, 1), "Unable to open data file" + std::string(56, ' '));
  EXPECT_EQ(ROWTEXT(R.LAST, 23, 1, 2), "\xC9\xCD") << "the banner stays";
  EXPECT_TRUE(R.PAUSES.empty()) << "no marquee";
  EXPECT_EQ(ERR.find('\n'), ERR.size() - 1) << "one line: " << ERR;
  EXPECT_NE(ERR.find(D.PATH), std::string::npos) << ERR;
  EXPECT_NE(ERR.find("hexora.dat"), std::string::npos) << ERR;
}

TEST(Missing_file, a_key_pending_from_the_casting_ends_the_wait_at_once) {
  TEMPDIR D;
  ROLL_COUNTS = {0, 0, 0, 0, 0, 0};
  SCRIPT SC;
  SC.KEYS = {{KEY::ON_GRAPHICS, 0, 'q'}};
  testing::internal::CaptureStderr();
  RUN R = RUN_SCRIPT(SC);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(R.STATUS, 3) << "the script holds no other key: a wait for one would end with 4";
  EXPECT_EQ(R.KEYS_LEFT, 0);
}

TEST(Missing_file, the_stderr_line_names_both_places_tried) {
  TEMPDIR INSTALLED;
  std::string DIR = INSTALLED.PATH;
  TEMPDIR HERE;
  PC_DATADIR = DIR;
  SCRIPT SC;
  SC.KEYS = {{KEY::ON_KEYREAD}};
  testing::internal::CaptureStderr();
  RUN R = RUN_SCRIPT(SC, [] { SFILE(1); });
  std::string ERR = testing::internal::GetCapturedStderr();
  PC_DATADIR.clear();
  EXPECT_EQ(R.STATUS, 3);
  EXPECT_NE(ERR.find(HERE.PATH), std::string::npos) << ERR;
  EXPECT_NE(ERR.find(DIR), std::string::npos) << ERR;
}

}  // namespace
