// check: a table of broken data files, each with the problems that must be found in it, at
// their lines and columns, and nothing else; clean files pass.
#include "datafile.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

std::string RECORD(int N, const std::vector<std::string> &LINES, const std::string &EOL = "\r\n") {
  std::string S = std::string(1, char(0x40 + N)) + char(0x40 + LINES.size()) + " Name " + std::to_string(N) + EOL;
  for (const std::string &L : LINES) S += L + EOL;
  return S;
}

// Records FROM to TO, one text line each: record N begins on line 2 * (N - FROM) + 1.
std::string BOOK(int FROM, int TO, const std::string &EOL = "\r\n") {
  std::string S;
  for (int N = FROM; N <= TO; N++) S += RECORD(N, {"text of " + std::to_string(N)}, EOL);
  return S;
}

struct FOUND {
  int LINE;
  int COLUMN;
  std::string PHRASE;
};

struct CASE {
  const char *NAME;
  std::string FILE;
  std::vector<FOUND> PROBLEMS;
};

std::string LISTED(const std::vector<DAT_PROBLEM> &P) {
  std::string S;
  for (const DAT_PROBLEM &E : P) S += "  " + std::to_string(E.LINE) + ":" + std::to_string(E.COLUMN) + ": " + E.TEXT + "\n";
  return S;
}

const std::string FATAL = "\"■■■ FATAL ■■■ Error in database file\"";

TEST(Check, finds_each_fault_and_nothing_more) {
  const CASE CASES[] = {
      {"clean, CR LF", BOOK(1, 64), {}},
      {"clean, LF only", BOOK(1, 64, "\n"), {}},
      {"clean, in reverse order", [] {
         std::string S;
         for (int N = 64; N >= 1; N--) S += BOOK(N, N);
         return S;
       }(),
       {}},
      {"clean, with a record 0 and a DOS end mark", RECORD(0, {"a note"}) + BOOK(1, 64) + "\x1A", {}},
      {"number byte 3Fh before record 3", BOOK(1, 2) + "?A\r\nx\r\n" + BOOK(3, 64),
       {{5, 0,
         "number byte 3Fh is out of range (40h to 80h give hexagrams 0 to 64): the look-up stops here, "
         "and hexagrams 3-64 show " + FATAL}}},
      {"count byte 53h: 19 lines", BOOK(1, 10) + "KS\r\n" + BOOK(12, 64),
       {{21, 0, "count byte 53h asks for 19 lines: a record has 18 at most"}}},
      {"count byte below 40h", BOOK(1, 10) + "K?\r\n" + BOOK(12, 64),
       {{21, 0, "count byte 3Fh is out of range"}}},
      {"an empty line between records", BOOK(1, 2) + "\r\n" + BOOK(3, 64),
       {{5, 0, "an empty line where a header belongs: the look-up stops here, and hexagrams 3-64 show"}}},
      {"a header without its count byte", BOOK(1, 2) + "C\r\n" + BOOK(3, 64),
       {{5, 0, "the header line ends before its count byte"}}},
      {"a bad header after all 64", BOOK(1, 64) + "\x81" "A\r\nx\r\n",
       {{129, 0, "the look-up stops here, and nothing after it is ever read"}}},
      {"a line of 80 bytes", RECORD(1, {std::string(80, 'x')}) + BOOK(2, 64),
       {{2, 0, "80 bytes: the screen shows only the first 79"}}},
      {"a control byte past column 79 is not shown", RECORD(1, {std::string(79, 'x') + "\x07"}) + BOOK(2, 64),
       {{2, 0, "80 bytes"}}},
      {"missing records", BOOK(1, 4) + BOOK(6, 59),
       {{116, 0, "no record for hexagrams 5, 60-64: the screen shows \"No interpretation found\""}}},
      {"a duplicate", BOOK(1, 10) + BOOK(3, 3) + BOOK(11, 64),
       {{21, 0, "hexagram 3 again (first at line 5): this record is never shown"}}},
      {"a duplicate's bad bytes are not its problem", BOOK(1, 64) + RECORD(1, {"\x07"}),
       {{129, 0, "hexagram 1 again (first at line 1)"}}},
      {"records after a 1Ah", BOOK(1, 62) + "\x1A" + BOOK(63, 64),
       {{125, 1, "byte 1Ah ends the file here: the 48 bytes after it are never read, records of hexagrams 63, 64 among them"},
        {124, 0, "no record for hexagrams 63, 64"}}},
      {"a 1Ah inside the last record", BOOK(1, 63) + RECORD(64, {"ab\x1A" "cd", "ef"}),
       {{127, 0, "hexagram 64 asks for 2 lines, but the file ends after 1: the rest show empty"},
        {128, 3, "byte 1Ah ends the file here: the 8 bytes after it are never read"}}},
      {"a record cut short by the end", BOOK(1, 63) + "\x80" "C\r\none\r\n",
       {{127, 0, "hexagram 64 asks for 3 lines, but the file ends after 1"}}},
      {"a header cut by the end", BOOK(1, 63) + "\x80" "A",
       {{127, 0, "the file ends inside a header line: the look-up ignores it, and the record of hexagram 64 is lost"},
        {127, 0, "no record for hexagram 64"}}},
      {"bytes the font does not draw as meant", RECORD(1, {"a\x07" "b\x7F\xF8" "c\0\x01"s, "\xF2\xFB\xF1\xFC"}) + BOOK(2, 64),
       {{2, 2, "control byte 07h shows as •"},
        {2, 4, "byte 7Fh (DEL) shows as ⌂"},
        {2, 5, "byte F8h shows as ↑, where CP866 text means °"},
        {2, 7, "byte 00h ends the line on the screen"},
        {3, 1, "byte F2h shows as ╭, where CP866 text means Є"},
        {3, 2, "byte FBh shows as ±, where CP866 text means √"}}},
  };
  for (const CASE &C : CASES) {
    std::vector<DAT_PROBLEM> P = CHECK_DAT(READ_DAT(C.FILE));
    ASSERT_EQ(P.size(), C.PROBLEMS.size()) << C.NAME << ":\n" << LISTED(P);
    for (size_t I = 0; I < P.size(); I++) {
      EXPECT_EQ(P[I].LINE, C.PROBLEMS[I].LINE) << C.NAME << ":\n" << LISTED(P);
      EXPECT_EQ(P[I].COLUMN, C.PROBLEMS[I].COLUMN) << C.NAME << ":\n" << LISTED(P);
      EXPECT_NE(P[I].TEXT.find(C.PROBLEMS[I].PHRASE), std::string::npos) << C.NAME << ":\n" << LISTED(P);
    }
  }
}

}  // namespace
