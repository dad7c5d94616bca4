// SPDX-License-Identifier: MIT
// check: a table of broken data files, each with the problems that must be found in it, at
// their lines and columns, and nothing else; clean files pass.
#include "datafile.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Builds data files in memory, runs each through read_dat and check_dat, and compares the problems
// that come back with an expected list. record encodes a single record and book joins a run of
// them, so the line where a spoiled part falls follows from the record numbers around it. The
// comparison goes by index, so the order of the problems counts as well as their content. listed
// prints what was really found when a case fails.
std::string record(int n, const std::vector<std::string> &lines, const std::string &eol = "\r\n") {
  // Both header bytes are 40h plus a value: record(3, {"x"}) begins with 43h 41h, "CA", and n = 64
  // gives 80h. The count byte is taken from lines, so a header built here agrees with its text;
  // cases that need a wrong header spell its bytes out.
  std::string s = std::string(1, char(0x40 + n)) + char(0x40 + lines.size()) + " Name " + std::to_string(n) + eol;
  for (const std::string &l : lines) s += l + eol;
  return s;
}

// Records from to to, one text line each: record N begins on line 2 * (N - from) + 1.
std::string book(int from, int to, const std::string &eol = "\r\n") {
  std::string s;
  for (int n = from; n <= to; n++) s += record(n, {"text of " + std::to_string(n)}, eol);
  return s;
}

// An expected problem. Column 0 goes with a problem of a whole line or record; otherwise columns
// count bytes from 1, so the 07h in "a\x07" is at column 2. The phrase need only occur somewhere
// in the message.
struct Found {
  int line;
  int column;
  std::string phrase;
};

// An empty list of problems means that the file must pass without any.
struct Case {
  const char *name;
  std::string bytes;
  std::vector<Found> problems;
};

std::string listed(const std::vector<DatProblem> &p) {
  std::string s;
  for (const DatProblem &e : p) s += "  " + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.text + "\n";
  return s;
}

// The quotation marks belong to the expected message, which quotes the screen's text.
const std::string fatal = "\"■■■ FATAL ■■■ Error in database file\"";

TEST(Check, finds_each_fault_and_nothing_more) {
  const Case cases[] = {
      {"clean, CR LF", book(1, 64), {}},
      {"clean, LF only", book(1, 64, "\n"), {}},
      {"clean, in reverse order", [] {
         std::string s;
         // book(n, n) is a single record, so this writes record 64 first and record 1 last.
         for (int n = 64; n >= 1; n--) s += book(n, n);
         return s;
       }(),
       {}},
      {"clean, with a record 0 and a DOS end mark", record(0, {"a note"}) + book(1, 64) + "\x1A", {}},
      {"number byte 3Fh before record 3", book(1, 2) + "?A\r\nx\r\n" + book(3, 64),
       {{5, 0,
         "number byte 3Fh is out of range (40h to 80h give hexagrams 0 to 64): the look-up stops here, "
         "and hexagrams 3-64 show " + fatal}}},
      {"count byte 53h: 19 lines", book(1, 10) + "KS\r\n" + book(12, 64),
       {{21, 0, "count byte 53h asks for 19 lines: a record has 18 at most"}}},
      {"count byte below 40h", book(1, 10) + "K?\r\n" + book(12, 64),
       {{21, 0, "count byte 3Fh is out of range"}}},
      {"an empty line between records", book(1, 2) + "\r\n" + book(3, 64),
       {{5, 0, "an empty line where a header belongs: the look-up stops here, and hexagrams 3-64 show"}}},
      {"a header without its count byte", book(1, 2) + "C\r\n" + book(3, 64),
       {{5, 0, "the header line ends before its count byte"}}},
      {"a bad header after all 64", book(1, 64) + "\x81" "A\r\nx\r\n",
       {{129, 0, "the look-up stops here, and nothing after it is ever read"}}},
      {"a line of 80 bytes", record(1, {std::string(80, 'x')}) + book(2, 64),
       {{2, 0, "80 bytes: the screen shows only the first 79"}}},
      {"a control byte past column 79 is not shown", record(1, {std::string(79, 'x') + "\x07"}) + book(2, 64),
       {{2, 0, "80 bytes"}}},
      {"missing records", book(1, 4) + book(6, 59),
       {{116, 0, "no record for hexagrams 5, 60-64: the screen shows \"No interpretation found\""}}},
      {"a duplicate", book(1, 10) + book(3, 3) + book(11, 64),
       {{21, 0, "hexagram 3 again (first at line 5): this record is never shown"}}},
      {"a duplicate's bad bytes are not its problem", book(1, 64) + record(1, {"\x07"}),
       {{129, 0, "hexagram 1 again (first at line 1)"}}},
      {"records after a 1Ah", book(1, 62) + "\x1A" + book(63, 64),
       {{125, 1, "byte 1Ah ends the file here: the 48 bytes after it are never read, records of hexagrams 63, 64 among them"},
        {124, 0, "no record for hexagrams 63, 64"}}},
      {"a 1Ah inside the last record", book(1, 63) + record(64, {"ab\x1A" "cd", "ef"}),
       {{127, 0, "hexagram 64 asks for 2 lines, but the file ends after 1: the rest show empty"},
        {128, 3, "byte 1Ah ends the file here: the 8 bytes after it are never read"}}},
      {"a record cut short by the end", book(1, 63) + "\x80" "C\r\none\r\n",
       {{127, 0, "hexagram 64 asks for 3 lines, but the file ends after 1"}}},
      {"a header cut by the end", book(1, 63) + "\x80" "A",
       {{127, 0, "the file ends inside a header line: the look-up ignores it, and the record of hexagram 64 is lost"},
        {127, 0, "no record for hexagram 64"}}},
      {"bytes the font does not draw as meant", record(1, {"a\x07" "b\x7F\xF8" "c\0\x01"s, "\xF2\xFB\xF1\xFC"}) + book(2, 64),
       {{2, 2, "control byte 07h shows as •"},
        {2, 4, "byte 7Fh (DEL) shows as ⌂"},
        {2, 5, "byte F8h shows as ↑, where CP866 text means °"},
        {2, 7, "byte 00h ends the line on the screen"},
        {3, 1, "byte F2h shows as ╭, where CP866 text means Є"},
        {3, 2, "byte FBh shows as ±, where CP866 text means √"}}},
  };
  for (const Case &c : cases) {
    std::vector<DatProblem> p = check_dat(read_dat(c.bytes));
    // The sizes must match before the loop indexes both lists. A mismatch ends the whole test, so
    // later cases do not run.
    ASSERT_EQ(p.size(), c.problems.size()) << c.name << ":\n" << listed(p);
    for (size_t i = 0; i < p.size(); i++) {
      EXPECT_EQ(p[i].line, c.problems[i].line) << c.name << ":\n" << listed(p);
      EXPECT_EQ(p[i].column, c.problems[i].column) << c.name << ":\n" << listed(p);
      EXPECT_NE(p[i].text.find(c.problems[i].phrase), std::string::npos) << c.name << ":\n" << listed(p);
    }
  }
}

}  // namespace
