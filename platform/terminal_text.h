// The bytes that show each character of the font on one terminal, decided from what is known of
// it: the locale's own character set, how the terminal answered the probe (does it take UTF-8,
// which characters does it draw wider than one cell), and its line-drawing set from terminfo.
// A pure function of these, so every combination can be tried in a table; the terminal back end
// fills in the facts and sends what it gets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <locale.h>
#include <string>
#include <vector>

// How the terminal answered the cursor question asked after a test character.
struct ProbeAnswer {
  bool answered = false;          // a reply came in time
  bool utf8 = false;              // the test character took one column: the terminal reads UTF-8
  std::vector<char32_t> wide;     // characters it draws in more than one column
};

struct TerminalFacts {
  bool locale_utf8 = false;  // the locale's character set is UTF-8
  // The locale's own bytes for a character that its set prints in one column; "" otherwise.
  std::function<std::string(char32_t)> locale_bytes;
  ProbeAnswer probe;
  // The line-drawing set (terminfo acsc, smacs, rmacs); empty when the terminal has none.
  std::string acsc, smacs, rmacs;
};

// One character as the terminal gets it: its bytes, and whether they are meant for the
// line-drawing set (to be sent between smacs and rmacs).
struct CellText {
  std::string bytes;
  bool line_drawing = false;
  bool operator==(const CellText &) const = default;
};

// Whether the terminal reads UTF-8: as it answered, or, without an answer, as the locale says.
bool takes_utf8(const TerminalFacts &facts);

// What shows the character C: itself in UTF-8 where the terminal reads UTF-8 and draws it in
// one column, else in the locale's set, else from the line-drawing set, else an ASCII
// look-alike, else "?". Never a control byte, never a character wider than one cell.
CellText text_of(char32_t c, const TerminalFacts &facts);

// text_of for every code of the font.
std::array<CellText, 256> texts_of_font(const TerminalFacts &facts);

// The VT100 line-drawing character ('q' for a horizontal line...) that stands for C, or 0.
char line_drawing_of(char32_t c);

// The ASCII character that looks like C, or 0.
char ascii_look_alike(char32_t c);

// The bytes of C in the character set of LOC when that set has C, decodes them back to C and
// prints it in one column; "" otherwise.
std::string locale_bytes(locale_t loc, char32_t c);

// Whether the character set of LOC is UTF-8.
bool locale_is_utf8(locale_t loc);
