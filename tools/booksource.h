// SPDX-License-Identifier: MIT
// The UTF-8 source of a book, which people write in an editor, and the data file packed from
// it. A source is lines that end at LF: "#" comment lines before the first record, then the
// records, each a header line "%% N" (N in decimal, then the line's end or a space and a label)
// and every line after the header up to the next one as a text line of the record. A text line
// that begins with "%%" or "\" has one more "\" before it in the source. Packing writes each
// header as byte 40h + N, byte 40h + its line count and the label as it follows N in the
// source (" Qian" for "%% 1 Qian"), each character as the code whose glyph shows it, and CR LF
// line ends.
#pragma once

#include "datafile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest book: a record for each number 0 to 64 with 18 lines of 79 characters, its labels
// aside. As a data file: two header bytes and every line ended by CR LF. As a source: a header
// "%% 64", and each line an escape, 79 characters of three bytes of UTF-8 (the most a character
// of the font takes), every line ended by CR LF.
constexpr size_t dat_largest_file = (dat_hexagrams + 1) * (4 + dat_max_lines * (dat_shown_bytes + 2));
constexpr size_t dat_largest_source = (dat_hexagrams + 1) * (7 + dat_max_lines * (1 + 3 * dat_shown_bytes + 2));
// The most bytes that hexora-dat takes of a source, of a data file to unpack, and of anything
// on standard input: a round 1 MiB, the largest book three times over, with room for its
// labels and comments. A larger input is no book, and is refused rather than held.
constexpr size_t dat_input_limit = size_t(1) << 20;
static_assert(dat_input_limit >= 3 * dat_largest_source && dat_input_limit >= 3 * dat_largest_file);

// The code that shows C in a text line: the font's code (cp866::code_of), but none for ◙ and ♪,
// whose codes 0Ah and 0Dh no line can hold (a line ends at LF, and the program drops every CR).
std::optional<uint8_t> text_code(char32_t c);

struct SourceError {
  int line = 0;
  int column = 0;  // 0: none
  std::string text;
};

// The hexagram number of a header or of the command line: 0 to 64 in decimal, without a sign,
// a blank or a leading zero; none for anything else.
std::optional<int> hexagram_number(std::string_view s);

// Which wide encoding the first bytes of a source are in ("UTF-16LE", "UTF-32BE", ...): by
// their byte order mark, or else by the NUL bytes that ASCII takes in them. "" for none.
std::string wide_encoding(std::string_view start);

// Packs a source that comes a piece at a time: each error goes to REPORT as it is found, and
// nothing of the source is kept but the line being read and the data file being made, so
// the memory needed is the largest book's, whatever the source holds.
class BookPacker {
public:
  explicit BookPacker(std::function<void(SourceError &&)> report);
  ~BookPacker();
  void feed(std::string_view piece);
  // The end of the source: the data file, or none when there was an error.
  bool finish(std::string &dat);
  // The same, with the line file of the source's line records ("" when it has none).
  bool finish(std::string &dat, std::string &lin);
  size_t errors() const;

private:
  struct State;
  std::unique_ptr<State> s_;
};

// The data file packed from source; on any error, none, and every error in errors.
bool pack_source(const std::string &source, std::string &dat, std::vector<SourceError> &errors);

// The data file and the line file packed from source. A line record's header is "%% N.P"
// alone: the text of place P (1 to 6 from the bottom; 7 for all lines moving in hexagrams 1
// and 2) of hexagram N, or the book's word P (1 to 4) for N 0; one or two text lines follow.
bool pack_book(const std::string &source, std::string &dat, std::string &lin, std::vector<SourceError> &errors);

// The source of the data file bytes, as far as the look-up reads it. notes gets every reason,
// with its line in the file, why packing that source would not give back bytes exactly.
std::string unpack_dat(const std::string &bytes, std::vector<DatProblem> &notes);

// The same with the line file LIN beside it (nullptr: none): its records in the source too,
// the book's words first and each hexagram's texts after its record; lin_notes as notes, for
// the line file.
std::string unpack_book(const std::string &bytes, const std::string *lin, std::vector<DatProblem> &notes,
                        std::vector<DatProblem> &lin_notes);
