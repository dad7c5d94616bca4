// SPDX-License-Identifier: MIT
// The data file as the program reads it: a pure reader that follows the look-up of
// src/HEXORA.cpp step for step (CR bytes dropped, the first 1Ah ends the file, a header line of
// number byte 40h + n and count byte 40h + lines, a line ending at LF and keeping 79 bytes),
// the records it passes with their line numbers, what each hexagram's screen shows, and what
// is wrong with the file. Used by hexora-dat and its tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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
  std::vector<std::string> lines;  // as many as the header says, without CR bytes
  std::vector<size_t> lengths;     // each line's whole length, when lines keep only its start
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
  std::string after_mark;           // the bytes after that 1Ah (as many as are kept)
  size_t after_mark_size = 0;       // how many bytes came after it
  bool after_mark_text = false;     // some of them are not 1Ah
  std::vector<int> hidden;          // the hexagrams whose records stand after it, in order
};

// The bytes of a data file, a piece at a time: a string, or a stream read as it goes, so
// that a huge file needs no more memory than a small one.
class DatBytes {
public:
  explicit DatBytes(const std::string &bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  // A stream, of which at most LIMIT bytes are read: past them the bytes end, and over_limit().
  explicit DatBytes(std::FILE *stream, size_t limit = SIZE_MAX) : stream_(stream), left_(limit) {}
  // 0 to 255, or -1 at the end or on a failed read.
  int next() { return at_ < end_ && !watch_ ? uint8_t(*at_++) : next_piece(); }
  bool failed() const { return failed_; }  // a read of the stream failed
  bool over_limit() const { return over_; }  // the stream held more than its limit
  // From now on, each byte that next() gives is shown to WATCH too (nullptr: no more).
  void watch(std::function<void(uint8_t)> watch) { watch_ = std::move(watch); }

private:
  int next_piece();
  const char *at_ = nullptr, *end_ = nullptr;  // the bytes at hand
  std::FILE *stream_ = nullptr;                 // the rest, if any
  std::string piece_;
  size_t left_ = SIZE_MAX;  // bytes of the stream still to be taken
  bool failed_ = false;
  bool over_ = false;
  std::function<void(uint8_t)> watch_;
};

DatFile read_dat(const std::string &bytes);

// read_dat a record at a time: each record goes to EACH, which says whether to go on, and is
// not kept. Lines, header tails and the bytes after a 1Ah keep their first KEEP bytes.
DatFile read_dat(DatBytes &bytes, size_t keep, const std::function<bool(DatRecord &&)> &each);

// What the program puts on rows 1 to SN for hexagram num (1 to 64): the record's lines, each
// its first 79 bytes, or one of the program's messages. The rows are CP866 bytes and may hold
// a NUL, where the screen's line ends.
struct DatShown {
  bool found = false;
  std::vector<std::string> rows;
};

DatShown look_up(const DatFile &f, int num);
// The same, reading BYTES only up to the record found.
DatShown look_up(DatBytes &bytes, int num);

extern const std::string dat_notfound;  // the program's own messages: "No interpretation found"
extern const std::string dat_badfile;   // "■■■ FATAL ■■■ Error in database file"
extern const std::string dat_nolines;   // "No line texts found"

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

// check_dat a record at a time, in the same order: the problems of each record as it comes,
// then those of the file's end. Keeps one line number for each hexagram, nothing more.
class DatChecker {
public:
  std::vector<DatProblem> record(const DatRecord &rec);
  std::vector<DatProblem> end(const DatFile &f) const;
  size_t records() const { return records_; }

private:
  std::vector<int> first_ = std::vector<int>(dat_hexagrams + 1);  // a record's line, 0: none yet
  size_t records_ = 0;
};

// What is wrong with byte B on the screen, or "" (a control byte, DEL, 00h, the font's own
// glyphs where CP866 text means other characters).
std::string dat_byte_problem(unsigned char b);

// In line order, and by column within a line; the order of the rest kept.
void sort_by_place(std::vector<DatProblem> &p);

// Hexagram numbers as "1, 3, 5-9".
std::string number_list(const std::vector<int> &numbers);
