// SPDX-License-Identifier: MIT
// The data file reader against the program's own look-up: for every hexagram number, the
// rows that SFILE leaves in TEXT are the rows look_up gives, on a table of tricky files and on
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

// Writes a data file, lets SFILE look up each hexagram from 1 to 64 in it, and demands the same
// rows from look_up on the same bytes. expect_agrees does this for one file; a table of awkward
// files and the seed corpora feed it. The remaining tests look at what read_dat records besides
// the rows: line numbers, the place and reason of the stop, and the bytes after a 1Ah. asked
// carries the number into the lambda that calls SFILE, which captures nothing, so it is set before
// each run.
int16_t asked;

// SFILE may leave bytes of an earlier record after a row's NUL, so each row is compared
// up to and with the NUL that must end it.
void expect_agrees(const std::string &name, const std::string &bytes) {
  TempDir d;
  d.write("hexora.dat", bytes);
  DatFile f = read_dat(bytes);
  // Number 0 is not asked for. A file with a record 0 tests only that the look-up gets past it to
  // the others.
  for (int num = 1; num <= 64; num++) {
    DatShown s = look_up(f, num);
    asked = int16_t(num);
    Outcome r = run_script(Script{}, [] { SFILE(asked); });
    ASSERT_EQ(r.status, 0) << name;
    // The row counts must agree first, because the loop runs to SN and indexes s.rows with it. A
    // failed ASSERT leaves only this function: the caller goes on to its next file.
    ASSERT_EQ(SN, int(s.rows.size())) << name << ", hexagram " << num;
    for (int k = 0; k < SN; k++)
      ASSERT_EQ(std::string(reinterpret_cast<const char *>(TEXT[k]), s.rows[k].size() + 1), s.rows[k] + '\0')
          << name << ", hexagram " << num << ", row " << k;
  }
}

std::string read_text(const std::filesystem::path &p) {
  // Binary mode keeps CR, LF and 1Ah as they are on platforms that would translate them. A file
  // that cannot be opened gives an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Reader, agrees_with_the_look_up_on_a_table_of_files) {
  // Bytes that contain a NUL need the s suffix, or the string would end there. The row of high
  // bytes is a full record: 80h is hexagram 64 and 52h asks for 18 lines, given as one line of FEh
  // bytes and 17 empty ones.
  const std::pair<const char *, std::string> files[] = {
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
  for (const auto &[name, bytes] : files) expect_agrees(name, bytes);
}

// Each seed is a number byte (hexagram = byte % 64 + 1) and a data file.
TEST(Reader, agrees_with_the_look_up_on_the_fuzz_seeds) {
  int n = 0;
  for (const char *corpus : {"lookup", "datafile"}) {
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::path(CORPUS_DIR) / corpus)) {
      std::string seed = read_text(e.path());
      // An empty seed has no number byte to remove, and substr(1) would throw on it.
      if (seed.empty()) continue;
      // The number byte is dropped rather than used, since expect_agrees tries all 64 numbers
      // anyway.
      expect_agrees(e.path().filename().string(), seed.substr(1));
      n++;
    }
  }
  // Without this, empty corpus directories would let the test pass with nothing compared.
  EXPECT_GE(n, 20) << "the seed corpora are missing";
}

TEST(Reader, records_carry_their_line_numbers) {
  DatFile f = read_dat("AB\r\none\r\ntwo\r\nB@ label\r\nC\x41\nthree\n");
  ASSERT_EQ(f.records.size(), 3u);
  EXPECT_EQ(f.records[0].line, 1);
  EXPECT_EQ(f.records[1].line, 4);
  EXPECT_EQ(f.records[1].tail, " label");
  EXPECT_EQ(f.records[2].line, 5);
  EXPECT_EQ(f.stop, DatFile::end);
  EXPECT_EQ(f.stop_line, 6);
}

TEST(Reader, where_the_look_up_stops) {
  struct Case {
    const char *name;
    std::string bytes;
    int stop;
    int line;
  };
  // At a plain end the line is the last that holds bytes, or 1 for an empty file; otherwise it is
  // the line of the header that stopped the reading. "BS" is out of range because 53h asks for 19
  // lines.
  const Case cases[] = {
      {"the end after a last LF", "AA\na\n", DatFile::end, 2},
      {"the end without a last LF", "AA\na", DatFile::end, 2},
      {"an empty file", "", DatFile::end, 1},
      {"a header out of range", "AA\na\nBS\nb\n", DatFile::bad_header, 3},
      {"a header cut by the end", "AA\na\nB", DatFile::cut_header, 3},
      {"a header cut by 1Ah", "AA\na\nBA\x1A\nb\n", DatFile::cut_header, 3},
  };
  for (const Case &c : cases) {
    DatFile f = read_dat(c.bytes);
    EXPECT_EQ(f.stop, c.stop) << c.name;
    EXPECT_EQ(f.stop_line, c.line) << c.name;
  }
}

TEST(Reader, a_1Ah_byte_is_where_the_file_ends) {
  // "ab" takes columns 1 and 2, so the mark is at column 3. The text before it still counts as the
  // record's line, while "BA" after it does not become a record.
  DatFile f = read_dat("AA\r\nab\x1A" "cd\r\nBA\r\nx\r\n");
  EXPECT_EQ(f.mark_line, 2);
  EXPECT_EQ(f.mark_column, 3);
  EXPECT_EQ(f.after_mark, "cd\r\nBA\r\nx\r\n");
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.records[0].lines, std::vector<std::string>{"ab"});
}

TEST(Reader, number_lists_are_compact) {
  // A dash needs a run of three or more: 1, 2 stays as it is, but 1, 2, 3 becomes 1-3.
  EXPECT_EQ(number_list({}), "");
  EXPECT_EQ(number_list({5}), "5");
  EXPECT_EQ(number_list({1, 2}), "1, 2");
  EXPECT_EQ(number_list({1, 2, 3, 7, 9, 10, 11, 12, 64}), "1-3, 7, 9-12, 64");
}

}  // namespace
