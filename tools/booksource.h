// The UTF-8 source of a book, which people write in an editor, and the data file packed from
// it. A source is lines that end at LF: "#" comment lines before the first record, then the
// records, each a header line "%% N" with the label that follows it, and every line after
// the header up to the next one is a text line of the record. A text line that begins with
// "%%" or "\" has one more "\" before it in the source. Packing writes each header as byte
// 40h + N, byte 40h + its line count and the label as it follows N in the source (" Qian" for
// "%% 1 Qian"), each character as the code whose glyph shows it, and CR LF line ends.
#pragma once

#include "datafile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The code that shows C in a text line: the font's code (cp866::code_of), but none for ◙ and ♪,
// whose codes 0Ah and 0Dh no line can hold (a line ends at LF, and the program drops every CR).
std::optional<uint8_t> text_code(char32_t c);

struct SourceError {
  int line = 0;
  int column = 0;  // 0: none
  std::string text;
};

// The data file packed from source; on any error, none, and every error in errors.
bool pack_source(const std::string &source, std::string &dat, std::vector<SourceError> &errors);

// The source of the data file bytes, as far as the look-up reads it. notes gets every reason,
// with its line in the file, why packing that source would not give back bytes exactly.
std::string unpack_dat(const std::string &bytes, std::vector<DatProblem> &notes);
