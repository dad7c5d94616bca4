// SPDX-License-Identifier: MIT
// The interpretation look-up: small data files, their bytes spelled out, with the requested
// number and the lines the look-up leaves.
#include "HEXORA.h"
#include "machine.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::string_literals;

namespace {

// The look-up leaves its messages in TEXT like the lines of a record, so the tests compare each
// one as a whole row; a changed word or FEh byte fails them.
const std::string not_found = "No interpretation found";
const std::string bad = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Error in database file";
const std::string no_close = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Unable to close database file";

// Kept at namespace scope so that the lambdas handed to run_script can read it without a capture.
// It has to be set before the run starts.
int16_t asked;

struct Lookup {
  int status;
  std::vector<std::string> rows;  // rows 0 to SN - 1 of TEXT, up to their NUL
  std::string err;
};

// Runs SFILE alone on a file of exactly these bytes, then copies the result out of the globals SN
// and TEXT, which the next run overwrites.
Lookup look_up(const std::string &bytes, int16_t num, const char *name = "hexora.dat") {
  TempDir d;
  d.write(name, bytes);
  asked = num;
  testing::internal::CaptureStderr();
  Outcome r = run_script(Script{}, [] { SFILE(asked); });
  // Ends the capture begun above. GoogleTest allows one capture of standard error at a time, so
  // each start needs its own end before the next look-up.
  Lookup l{r.status, {}, testing::internal::GetCapturedStderr()};
  for (int k = 0; k < SN; k++) {
    // A row is 80 bytes: at most 79 of text and the NUL. The search stays inside the row, while
    // the copy below stops at the first NUL.
    EXPECT_NE(memchr(TEXT[k], 0, 80), nullptr) << "row " << k << " is not terminated";
    l.rows.push_back(reinterpret_cast<const char *>(TEXT[k]));
  }
  return l;
}

std::string long_row(int n, char c = 'x') { return std::string(size_t(n), c); }

struct Case {
  const char *name;
  std::string bytes;
  int16_t num;
  std::vector<std::string> rows;
};

// Some literals are split in two, as in "\x1A" "AA", because a hex escape takes in every hex digit
// that follows it and would swallow the start of the header.
TEST(Look_up, table_of_data_files) {
  // A header is a number byte and a count byte, each 40h plus its value. "BA" is record 2 with 1
  // line and "AB" is record 1 with 2 lines, so the search for 1 has to step over one line of text
  // to reach the second header.
  const std::string two_then_one = "BA\nsecond\nAB\none\ntwo\n";
  // Number bytes run from 40h to 80h (0 to 64) and count bytes from 40h to 52h (0 to 18). Headers
  // are checked only as the search reaches them: damage before the wanted record gives the damage
  // message, damage after it goes unseen. The count in the header settles how many rows are left,
  // so "AD" with two lines before the end of the file still gives four rows, the last two empty.
  const Case cases[] = {
      {"records of 2 then 1: 1", two_then_one, 1, {"one", "two"}},
      {"records of 2 then 1: 2", two_then_one, 2, {"second"}},
      {"records of 2 then 1: 3", two_then_one, 3, {not_found}},
      {"two records with one number: the first", "AA\nfirst\nAA\nlater\n", 1, {"first"}},
      {"a count of 0", "C@\nAA\nx\n", 3, {}},
      {"a count of 0 then the next header", "C@\nAA\nx\n", 1, {"x"}},
      {"a record numbered 0 is never found", "@A\nzero\n", 1, {not_found}},
      {"an empty file", "", 1, {not_found}},
      {"a last line without LF", "AB\none\ntwo", 1, {"one", "two"}},
      {"a last line without LF, record missing", "AB\none\ntwo", 2, {not_found}},
      {"CR LF line ends", "BA\r\nsecond\r\nAB\r\none\r\ntwo\r\n", 1, {"one", "two"}},
      {"a CR inside a line vanishes", "AA\nc\ra\rt\n", 1, {"cat"}},
      {"1Ah before a record ends the file", "BA\nb\n\x1A" "AA\na\n", 1, {not_found}},
      {"1Ah inside the record's line", "AA\nab\x1A" "cd\n", 1, {"ab"}},
      {"count byte 53h before the record", "BS\nx\nAA\na\n", 1, {bad}},
      {"count byte 53h after the record", "AA\na\nBS\nx\n", 1, {"a"}},
      {"number byte 81h before the record", "\x81" "A\nx\nAA\na\n", 1, {bad}},
      {"number byte 81h after the record", "AA\na\n\x81" "A\nx\n", 1, {"a"}},
      {"number byte 3Fh before the record", "?A\nx\nAA\na\n", 1, {bad}},
      {"number byte 3Fh after the record", "AA\na\n?A\nx\n", 1, {"a"}},
      {"count byte below 40h", "A?\nx\n", 1, {bad}},
      {"an empty line where a header belongs", "BA\nb\n\nAA\na\n", 1, {bad}},
      {"a header's tail is ignored", "AB Qian, the Creative \xFE\nl1\nl2\n", 1, {"l1", "l2"}},
      {"an LF taken as the count byte is out of range", "B\nAA\na\n", 1, {bad}},
      {"64 found by 80h", "\x80" "A\nsixty-four\n", 64, {"sixty-four"}},
      {"63 by 7Fh with no lines", "\x7F@\n", 63, {}},
      {"a record cut short by the end", "AD\none\ntwo", 1, {"one", "two", "", ""}},
      {"a header cut short by the end", "AA", 1, {not_found}},
      {"a header without its LF", "BA\nb\nAA", 1, {not_found}},
      {"eighteen lines", "AR\n1\n" + std::string(17, '\n'), 1,
       {"1", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
      {"a line of 79 bytes", "AA\n" + long_row(79) + "\n", 1, {long_row(79)}},
      {"longer lines keep 79 bytes, and the next line reads as usual",
       "AC\n" + long_row(80, 'a') + "\n" + long_row(300, 'b') + "\nend\nBA\nb\n", 1,
       {long_row(79, 'a'), long_row(79, 'b'), "end"}},
      {"a long line in a record that does not match", "BA\n" + long_row(500) + "\nAA\na\n", 1, {"a"}},
      {"a NUL inside a line ends the shown text", "AA\nab\0cd\n"s, 1, {"ab"}},
  };
  for (const Case &c : cases) {
    Lookup l = look_up(c.bytes, c.num);
    // A missing record or a damaged file is no failure of the run: the message takes the place of
    // the text and the status stays 0.
    EXPECT_EQ(l.status, 0) << c.name;
    EXPECT_EQ(l.rows, c.rows) << c.name;
  }
}

// The table sees only "ab", since its rows are copied up to the NUL. Here six bytes of the row are
// compared, with the s suffix keeping the NUL inside both literals.
TEST(Look_up, the_bytes_after_a_NUL_are_stored_in_the_row) {
  look_up("AA\nab\0cd\n"s, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(TEXT[0]), 6), "ab\0cd\0"s);
}

TEST(Look_up, upper_case_name_from_a_DOS_disk) {
  EXPECT_EQ(look_up("AA\nfound\n", 1, "HEXORA.DAT").rows, std::vector<std::string>{"found"});
  EXPECT_EQ(look_up("AA\nfound\n", 1, "Hexora.Dat").rows, std::vector<std::string>{"found"});
}

// The close decides nothing about the text unless the file was already found damaged; only then
// does its message follow as a second row. The flag is set again before each look-up.
TEST(Look_up, a_failed_close_after_damage_adds_its_line) {
  fail_next_close = true;
  EXPECT_EQ(look_up("BS\n", 1).rows, (std::vector<std::string>{bad, no_close}));
  fail_next_close = true;
  EXPECT_EQ(look_up("AA\nok\n", 1).rows, std::vector<std::string>{"ok"}) << "ignored when found";
  fail_next_close = true;
  EXPECT_EQ(look_up("", 1).rows, std::vector<std::string>{not_found}) << "ignored when missing";
  // Later tests count on closes that succeed, so the flag must not outlive this one.
  fail_next_close = false;
}

// The screen keeps the damage message; standard error says why, and the status is that of a
// data file that cannot be read.
TEST(Look_up, a_failed_read_stops_with_the_damage_message_and_status_3) {
  TempDir d;
  d.write("hexora.dat", "AA\nfound\n");
  asked = 1;
  fail_data_reads = true;
  testing::internal::CaptureStderr();
  Outcome r = run_script(Script{}, [] { SFILE(asked); });
  std::string err = testing::internal::GetCapturedStderr();
  // Cleared ahead of the checks, because a failing ASSERT leaves the test at once and would hand
  // the flag on to the tests after it.
  fail_data_reads = false;
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(err, "hexora: cannot read ./hexora.dat: Input/output error\n");
  // One row only: the read error adds nothing below the damage message, and TEXT[0] is certain to
  // belong to this run.
  ASSERT_EQ(SN, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(TEXT[0])), bad);
  r = run_script(Script{}, [] { SFILE(asked); });
  EXPECT_EQ(r.status, 0) << "the next run's reads do not fail";
}

TEST(Look_up, a_failed_close_is_said_on_standard_error) {
  fail_next_close = true;
  Lookup l = look_up("AA\nok\n", 1);
  EXPECT_EQ(l.err, "hexora: cannot close ./hexora.dat: Input/output error\n");
  EXPECT_EQ(l.status, 0) << "the record was read whole";
}

// A book named on the command line stands for hexora.dat, wherever one is; its line file is the
// one beside it by its name; and one that is gone by the look-up is said as a data file is.
TEST(Named_book, wins_over_the_current_directory_and_brings_its_line_file) {
  TempDir books;
  books.write("mine.dat", "AA\nnamed\n");
  books.write("mine.lin", "AAA\nits own line\n");  // the text of the bottom line of 1
  books.write("hexora.lin", "AAA\nnot this one\n");
  {
    TempDir here;
    here.write("hexora.dat", "AA\nhere\n");
    here.write("hexora.lin", "AAA\nnot this one either\n");
    PC_BOOK = books.path + "/mine.dat";
    Outcome r = run_script(Script{}, [] {
      SFILE(1);
      LFILE(1);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_STREQ(reinterpret_cast<char *>(TEXT[0]), "named");
    EXPECT_EQ(LFOUND, 1);
    // LN and LTEXT are indexed by place, 1 being the bottom line, and LTEXT then by row. The row
    // count is asserted first, so a stale or empty row is never compared.
    ASSERT_EQ(LN[1], 1);
    EXPECT_STREQ(reinterpret_cast<char *>(LTEXT[1][0]), "its own line") << "mine.lin, not a hexora.lin";

    // A named book that is missing is not replaced by the hexora.dat lying in the current
    // directory: the run reports the missing path and ends with 3.
    PC_BOOK = books.path + "/gone.dat";
    Script sc;
    // The failed open waits for a key before it ends; with no key in the script the status would
    // be 4 instead of 3.
    sc.keys = {{Key::on_keyread}};
    testing::internal::CaptureStderr();
    r = run_script(sc, [] { SFILE(1); });
    std::string err = testing::internal::GetCapturedStderr();
    PC_BOOK.clear();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(err, "hexora: cannot open " + books.path + "/gone.dat: No such file or directory\n");
  }
}

// The first run finds no hexora.dat in the current directory and falls back to PC_DATADIR. The
// second differs only in the file written in between, so the change of text comes from the search
// order alone.
TEST(Look_up, the_current_directory_wins_over_the_installed_one) {
  TempDir installed;
  installed.write("hexora.dat", "AA\ninstalled\n");
  std::string dir = installed.path;
  {
    TempDir here;
    PC_DATADIR = dir;
    asked = 1;
    run_script(Script{}, [] { SFILE(asked); });
    EXPECT_STREQ(reinterpret_cast<char *>(TEXT[0]), "installed");
    here.write("hexora.dat", "AA\nhere\n");
    run_script(Script{}, [] { SFILE(asked); });
    EXPECT_STREQ(reinterpret_cast<char *>(TEXT[0]), "here");
    PC_DATADIR.clear();
  }
}

// The data file missing: the message on row 1 over the banner, one key, the mode back, 3.
TEST(Missing_file, one_key_then_status_3) {
  TempDir d;
  roll_counts = {0, 0, 0, 0, 0, 0};
  Script sc;
  sc.keys = {{Key::on_keyread}};
  testing::internal::CaptureStderr();
  Outcome r = run_script(sc);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.modesets, (std::vector<uint8_t>{6, 3}));
  // The message is 24 characters long and the other 56 columns must be blank, which makes up the
  // row of 80.
  EXPECT_EQ(rowtext(r.last, 1), "Unable to open data file" + std::string(56, ' '));
  EXPECT_EQ(rowtext(r.last, 23, 1, 2), "\xC9\xCD") << "the banner stays";
  EXPECT_TRUE(r.pauses.empty()) << "no marquee";
  // If nothing was written, both sides would be npos and this would hold, so the two searches
  // below are also what proves that there is a message.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_NE(err.find(d.path), std::string::npos) << err;
  EXPECT_NE(err.find("hexora.dat"), std::string::npos) << err;
}

// The key arrives before the file is looked for and is still there when the message waits: this
// path does not flush the keyboard, unlike the way to the closing screen.
TEST(Missing_file, a_key_pending_from_the_casting_ends_the_wait_at_once) {
  TempDir d;
  roll_counts = {0, 0, 0, 0, 0, 0};
  Script sc;
  sc.keys = {{Key::on_graphics, 0, 'q'}};
  testing::internal::CaptureStderr();
  Outcome r = run_script(sc);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 3) << "the script holds no other key: a wait for one would end with 4";
  EXPECT_EQ(r.keys_left, 0);
}

// Neither directory holds a data file, so the search goes through both before it gives up, and the
// message has to name each.
TEST(Missing_file, the_stderr_line_names_both_places_tried) {
  TempDir installed;
  std::string dir = installed.path;
  TempDir here;
  PC_DATADIR = dir;
  Script sc;
  sc.keys = {{Key::on_keyread}};
  testing::internal::CaptureStderr();
  Outcome r = run_script(sc, [] { SFILE(1); });
  std::string err = testing::internal::GetCapturedStderr();
  PC_DATADIR.clear();
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(err.find(here.path), std::string::npos) << err;
  EXPECT_NE(err.find(dir), std::string::npos) << err;
}

}  // namespace
