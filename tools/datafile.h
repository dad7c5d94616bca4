// The data file as the program reads it: a pure reader that follows the look-up of
// src/HEXORA.cpp step for step (CR bytes dropped, the first 1Ah ends the file, a header line of
// number byte 40h + n and count byte 40h + lines, a line ending at LF and keeping 79 bytes),
// the records it passes with their line numbers, what each hexagram's screen shows, and what
// is wrong with the file. Used by hexora-dat and its tests.
#pragma once

#include <string>
#include <vector>

// The numbers of the file, as the look-up reads them; datafile.cpp checks them against TEXT.
constexpr int dat_bias = 0x40;         // a header is byte 40h + the number, 40h + the count
constexpr int dat_hexagrams = 64;      // numbers 1 to 64 are shown, and 0 is allowed
constexpr int dat_max_lines = 18;      // lines in a record at most
constexpr int dat_shown_bytes = 79;    // bytes of a line that the screen shows

// A byte as the messages write it: "40h".
std::string dat_hex(int b);

struct DatRecord {
  int line = 0;                    // the header's line in the file, from 1
  int number = 0;                  // 0 to 64
  std::string tail;                // the rest of the header line, which the program skips
  std::vector<std::string> lines;  // as many as the header says, whole, without CR bytes
  int present = 0;                 // lines in the file; the rest come empty from its end
};

struct DatFile {
  std::vector<DatRecord> records;  // every record the look-up reads through, in order
  enum { end, bad_header, cut_header } stop = end;
  int stop_line = 1;                // the bad or the cut header, or the file's last line
  int number_byte = -1;             // the bad or cut header's bytes (-1: the end came first)
  int count_byte = -1;
  int mark_line = 0;                // where a 1Ah byte ended the file (0: none did)
  int mark_column = 0;
  std::string after_mark;           // the bytes after that 1Ah
};

DatFile read_dat(const std::string &bytes);

// What the program puts on rows 1 to SN for hexagram num (1 to 64): the record's lines, each
// its first 79 bytes, or one of the program's messages. The rows are CP866 bytes and may hold
// a NUL, where the screen's line ends.
struct DatShown {
  bool found = false;
  std::vector<std::string> rows;
};

DatShown look_up(const DatFile &f, int num);

extern const std::string dat_notfound;  // the program's own messages: "No interpretation found"
extern const std::string dat_badfile;   // "■■■ FATAL ■■■ Error in database file"

// A problem that check reports: its line in the file, its column on the screen (0: none).
struct DatProblem {
  int line = 0;
  int column = 0;
  std::string text;
};

// Everything that makes a screen differ from what the file's writer meant: headers out of
// range, cut-off headers and records, lines over 79 bytes, missing, duplicate and unreachable
// records, and bytes that the font does not draw as CP866 text means them. In line order.
std::vector<DatProblem> check_dat(const DatFile &f);

// In line order, and by column within a line; the order of the rest kept.
void sort_by_place(std::vector<DatProblem> &p);

// Hexagram numbers as "1, 3, 5-9".
std::string number_list(const std::vector<int> &numbers);
