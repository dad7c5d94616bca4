// The data file as the program reads it: a pure reader that follows the look-up of
// src/HEXORA.cpp step for step (CR bytes dropped, the first 1Ah ends the file, a header line of
// number byte 40h + n and count byte 40h + lines, a line ending at LF and keeping 79 bytes),
// the records it passes with their line numbers, what each hexagram's screen shows, and what
// is wrong with the file. Used by hexora-dat and its tests.
#pragma once

#include <string>
#include <vector>

// The numbers of the file, as the look-up reads them; datafile.cpp checks them against TEXT.
constexpr int DAT_BIAS = 0x40;         // a header is byte 40h + the number, 40h + the count
constexpr int DAT_HEXAGRAMS = 64;      // numbers 1 to 64 are shown, and 0 is allowed
constexpr int DAT_MAX_LINES = 18;      // lines in a record at most
constexpr int DAT_SHOWN_BYTES = 79;    // bytes of a line that the screen shows

// A byte as the messages write it: "40h".
std::string DAT_HEX(int B);

struct DAT_RECORD {
  int LINE = 0;                    // the header's line in the file, from 1
  int NUMBER = 0;                  // 0 to 64
  std::string TAIL;                // the rest of the header line, which the program skips
  std::vector<std::string> LINES;  // as many as the header says, whole, without CR bytes
  int PRESENT = 0;                 // lines in the file; the rest come empty from its end
};

struct DAT_FILE {
  std::vector<DAT_RECORD> RECORDS;  // every record the look-up reads through, in order
  enum { END, BAD_HEADER, CUT_HEADER } STOP = END;
  int STOP_LINE = 1;                // the bad or the cut header, or the file's last line
  int NUMBER_BYTE = -1;             // the bad or cut header's bytes (-1: the end came first)
  int COUNT_BYTE = -1;
  int MARK_LINE = 0;                // where a 1Ah byte ended the file (0: none did)
  int MARK_COLUMN = 0;
  std::string AFTER_MARK;           // the bytes after that 1Ah
};

DAT_FILE READ_DAT(const std::string &BYTES);

// What the program puts on rows 1 to SN for hexagram NUM (1 to 64): the record's lines, each
// its first 79 bytes, or one of the program's messages. The rows are CP866 bytes and may hold
// a NUL, where the screen's line ends.
struct DAT_SHOWN {
  bool FOUND = false;
  std::vector<std::string> ROWS;
};

DAT_SHOWN LOOK_UP(const DAT_FILE &F, int NUM);

extern const std::string DAT_NOTFOUND;  // the program's own messages: "No interpretation found"
extern const std::string DAT_BADFILE;   // "■■■ FATAL ■■■ Error in database file"

// A problem that check reports: its line in the file, its column on the screen (0: none).
struct DAT_PROBLEM {
  int LINE = 0;
  int COLUMN = 0;
  std::string TEXT;
};

// Everything that makes a screen differ from what the file's writer meant: headers out of
// range, cut-off headers and records, lines over 79 bytes, missing, duplicate and unreachable
// records, and bytes that the font does not draw as CP866 text means them. In line order.
std::vector<DAT_PROBLEM> CHECK_DAT(const DAT_FILE &F);

// In line order, and by column within a line; the order of the rest kept.
void SORT_BY_PLACE(std::vector<DAT_PROBLEM> &P);

// Hexagram numbers as "1, 3, 5-9".
std::string NUMBER_LIST(const std::vector<int> &NUMBERS);
