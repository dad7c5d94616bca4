// SPDX-License-Identifier: MIT
// The line file beside a data file (hexora.lin beside hexora.dat): the texts of the moving
// lines and the book's own words for their screen, read as LFILE in src/HEXORA.cpp reads it.
// CR bytes are dropped and the first 1Ah ends the file, as in the data file. A record is a
// header line, byte 40h + the hexagram (0 for the book's words), 40h + the place and 40h + the
// count of its text lines, then those lines. The places are 1 to 6 from the bottom, 7 for the
// text of all six lines moving (hexagrams 1 and 2 only); the words are 1 the heading of the
// moving lines, 2 the words for no line moving, 3 the heading of the relating hexagram, 4 the
// words for a line without text. Used by hexora-dat and its tests.
#pragma once

#include "datafile.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr int lin_max_place = 7;     // a header's place byte is 40h + 0 to 7
constexpr int lin_max_lines = 2;     // a record's text lines, at most
constexpr int lin_words = 4;         // the book's words: 0.1 to 0.4
constexpr int lin_shown_bytes = 66;  // a text stands from column 14 to column 79
// Every record a whole book holds: six places of each hexagram, the two seventh texts, the words.
constexpr int lin_book_texts = dat_hexagrams * 6 + 2;
constexpr int lin_book_records = lin_book_texts + lin_words;

struct LinRecord {
  int line = 0;      // the header's line in the file, from 1
  int number = 0;    // 0 to 64
  int place = 0;     // 0 to 7
  std::string tail;  // the header's bytes after its three, which the program skips
  std::vector<std::string> lines;
  int present = 0;   // lines in the file; the rest come empty from its end
};

struct LinFile {
  std::vector<LinRecord> records;
  enum { end, bad_header, cut_header } stop = end;
  int stop_line = 0;
  int mark_line = 0;  // where a 1Ah ended the file (0: none did)
};

LinFile read_lin(const std::string &bytes);

// The line file beside the data file PATH: its name with .lin for .dat (.LIN for .DAT), or
// .lin added; "" for standard input, "-".
std::string lin_name(const std::string &path);

// "41.3", and back: the hexagram and place of a record key (numbers as hexagram_number takes them).
std::string lin_key(int number, int place);
std::optional<std::pair<int, int>> lin_key_of(std::string_view s);

// Whether a book has a record of that key, and how many text lines it may hold: 2 for the
// texts and the words for no line moving, 1 for the other words, 0 for no such record.
int lin_lines_allowed(int number, int place);

// The record of a key, the first in the file, or none.
const LinRecord *lin_find(const LinFile &f, int number, int place);

// What would go wrong on the screen of the moving lines, in line order: bad and cut headers,
// records no screen shows, duplicates, empty or long records, bytes the font does not draw as
// the text means them, and the records missing from a whole book: every one, where the file
// holds a line text; else the words, since a book without line texts is one.
std::vector<DatProblem> check_lin(const LinFile &f);
