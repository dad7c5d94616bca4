// The data file reader against the program's own look-up: for every hexagram number, the
// rows that SFILE leaves in TEXT are the rows LOOK_UP gives, on a table of tricky files and on
// the fuzz seed corpora.
#include "HEXORA.h"
#include "datafile.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::string_literals;

namespace {

int16_t ASKED;

// SFILE may leave bytes of an earlier record after a row's NUL, so each row is compared
// up to and with the NUL that must end it.
void EXPECT_AGREES(const std::string &NAME, const std::string &FILE) {
  TEMPDIR D;
  D.WRITE("hexora.dat", FILE);
  DAT_FILE F = READ_DAT(FILE);
  for (int NUM = 1; NUM <= 64; NUM++) {
    DAT_SHOWN S = LOOK_UP(F, NUM);
    ASKED = int16_t(NUM);
    RUN R = RUN_SCRIPT(SCRIPT{}, [] { SFILE(ASKED); });
    ASSERT_EQ(R.STATUS, 0) << NAME;
    ASSERT_EQ(SN, int(S.ROWS.size())) << NAME << ", hexagram " << NUM;
    for (int K = 0; K < SN; K++)
      ASSERT_EQ(std::string(reinterpret_cast<const char *>(TEXT[K]), S.ROWS[K].size() + 1), S.ROWS[K] + '\0')
          << NAME << ", hexagram " << NUM << ", row " << K;
  }
}

std::string READ(const std::filesystem::path &P) {
  std::ifstream IN(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(IN), std::istreambuf_iterator<char>());
}

TEST(Reader, agrees_with_the_look_up_on_a_table_of_files) {
  const std::pair<const char *, std::string> FILES[] = {
      {"CR LF and LF mixed", "AA\r\none\nBB\ntwo\r\n2b\n"},
      {"a CR inside the header bytes", "A\rB\r\nx\ny\n"},
      {"a lone CR", "\r"},
      {"a lone LF", "\n"},
      {"an empty line after the last record", "AA\na\n\n"},
      {"a CR LF after the last record", "AA\r\na\r\n\r\n"},
      {"a count byte that is the LF, at the end", "AA\na\nB\n"},
      {"a count byte that is the LF, then a record", "B\nAA\na\nCA\nc\n"},
      {"an empty line, then a record", "\nAA\na\n"},
      {"1Ah as the number byte", "AA\na\n\x1A" "A\nb\n"},
      {"1Ah as the count byte", "AA\na\nB\x1A\nb\n"},
      {"1Ah in a header's tail", "AA xy\x1Az\na\n"},
      {"1Ah ends a record early", "AC\none\n\x1Atwo\nthree\n"},
      {"a header line and nothing after it", "AB\n"},
      {"a header, then one empty line", "AB\n\n"},
      {"lines of 79, 80 and 81 bytes", "AC\n" + std::string(79, 'a') + "\n" + std::string(80, 'b') + "\n" +
                                           std::string(81, 'c') + "\n"},
      {"a long line cut by the end", "AA\n" + std::string(200, 'x')},
      {"CRs among the bytes of a long line", "AA\n" + std::string(78, 'a') + "\r\r\rbc\n"},
      {"a NUL inside, then more", "AB\nab\0cd\n\0\n"s},
      {"high bytes in header and text", "\x80\x52\xFF\n" + std::string(18, '\xFE') + "\n" + std::string(17, '\n')},
      {"number byte 40h: record 0", "@A\nzero\nAA\none\n"},
      {"number byte 81h after two records", "AA\na\nBA\nb\n\x81" "A\nc\n"},
      {"count byte 52h: eighteen lines, cut short", "AR\n1\n2\n"},
      {"the same number three times", "CA\nx\nCA\ny\nCA\nz\n"},
  };
  for (const auto &[NAME, FILE] : FILES) EXPECT_AGREES(NAME, FILE);
}

// Each seed is a number byte (hexagram = byte % 64 + 1) and a data file.
TEST(Reader, agrees_with_the_look_up_on_the_fuzz_seeds) {
  int N = 0;
  for (const char *CORPUS : {"lookup", "datafile"}) {
    for (const auto &E : std::filesystem::directory_iterator(std::filesystem::path(CORPUS_DIR) / CORPUS)) {
      std::string SEED = READ(E.path());
      if (SEED.empty()) continue;
      EXPECT_AGREES(E.path().filename().string(), SEED.substr(1));
      N++;
    }
  }
  EXPECT_GE(N, 20) << "the seed corpora are missing";
}

TEST(Reader, records_carry_their_line_numbers) {
  DAT_FILE F = READ_DAT("AB\r\none\r\ntwo\r\nB@ label\r\nC\x41\nthree\n");
  ASSERT_EQ(F.RECORDS.size(), 3u);
  EXPECT_EQ(F.RECORDS[0].LINE, 1);
  EXPECT_EQ(F.RECORDS[1].LINE, 4);
  EXPECT_EQ(F.RECORDS[1].TAIL, " label");
  EXPECT_EQ(F.RECORDS[2].LINE, 5);
  EXPECT_EQ(F.STOP, DAT_FILE::END);
  EXPECT_EQ(F.STOP_LINE, 6);
}

TEST(Reader, where_the_look_up_stops) {
  struct CASE {
    const char *NAME;
    std::string FILE;
    int STOP;
    int LINE;
  };
  const CASE CASES[] = {
      {"the end after a last LF", "AA\na\n", DAT_FILE::END, 2},
      {"the end without a last LF", "AA\na", DAT_FILE::END, 2},
      {"an empty file", "", DAT_FILE::END, 1},
      {"a header out of range", "AA\na\nBS\nb\n", DAT_FILE::BAD_HEADER, 3},
      {"a header cut by the end", "AA\na\nB", DAT_FILE::CUT_HEADER, 3},
      {"a header cut by 1Ah", "AA\na\nBA\x1A\nb\n", DAT_FILE::CUT_HEADER, 3},
  };
  for (const CASE &C : CASES) {
    DAT_FILE F = READ_DAT(C.FILE);
    EXPECT_EQ(F.STOP, C.STOP) << C.NAME;
    EXPECT_EQ(F.STOP_LINE, C.LINE) << C.NAME;
  }
}

TEST(Reader, a_1Ah_byte_is_where_the_file_ends) {
  DAT_FILE F = READ_DAT("AA\r\nab\x1A" "cd\r\nBA\r\nx\r\n");
  EXPECT_EQ(F.MARK_LINE, 2);
  EXPECT_EQ(F.MARK_COLUMN, 3);
  EXPECT_EQ(F.AFTER_MARK, "cd\r\nBA\r\nx\r\n");
  ASSERT_EQ(F.RECORDS.size(), 1u);
  EXPECT_EQ(F.RECORDS[0].LINES, std::vector<std::string>{"ab"});
}

TEST(Reader, number_lists_are_compact) {
  EXPECT_EQ(NUMBER_LIST({}), "");
  EXPECT_EQ(NUMBER_LIST({5}), "5");
  EXPECT_EQ(NUMBER_LIST({1, 2}), "1, 2");
  EXPECT_EQ(NUMBER_LIST({1, 2, 3, 7, 9, 10, 11, 12, 64}), "1-3, 7, 9-12, 64");
}

}  // namespace
