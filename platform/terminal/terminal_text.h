// SPDX-License-Identifier: MIT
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
  bool asked = false;             // the terminal was asked
  bool answered = false;          // a cursor report came: without one, only ASCII is safe
  bool utf8 = false;              // the test character took one column: the terminal reads UTF-8
  std::vector<char32_t> wide;     // characters it draws in more than one column
  std::string wide_line_drawing;  // line-drawing characters (VT100 letters) drawn so
};

// The locale's character set, as far as it tells what the terminal takes.
enum class LocaleSet {
  utf8,   // UTF-8
  ascii,  // ASCII alone (C, POSIX): it names no set, so the terminal is asked whether UTF-8 does
  own,    // a set of its own, 8-bit or multibyte: the terminal is taken to read it
};

struct TerminalFacts {
  LocaleSet locale_set = LocaleSet::ascii;
  // The locale's own bytes for a character that its set prints in one column; "" otherwise.
  std::function<std::string(char32_t)> locale_bytes;
  // The character that the locale shows for one byte from 80h, or 0.
  std::function<char32_t(uint8_t)> locale_char;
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

// Whether the terminal reads UTF-8: as it answered, in a UTF-8 locale and in the C locale (no
// when asked and it did not answer; yes in a UTF-8 locale when it could not be asked); never in
// a locale of another set.
bool takes_utf8(const TerminalFacts &facts);

// Whether the terminal is worth asking: what it answers changes what it is sent.
bool worth_probing(LocaleSet set);

// What shows the character C: itself in UTF-8 where the terminal reads UTF-8 and draws it in
// one column, else in the locale's set, else from the line-drawing set, else an ASCII
// look-alike, else "?". Never a control byte, never a character wider than one cell. A
// terminal asked that never answered gets ASCII alone: any other character may be wide. A
// line-drawing set whose bytes are a PC code page's (80h and up) is used only where the locale
// shows those bytes as the same line pieces.
CellText text_of(char32_t c, const TerminalFacts &facts);

// text_of for every code of the font.
std::array<CellText, 256> texts_of_font(const TerminalFacts &facts);

// The VT100 line-drawing characters that stand for some character, once each.
std::string line_drawing_letters();

// The bytes that draw the VT100 line-drawing characters LETTERS on the terminal of FACTS, the
// set switched in and out; "" when the terminal lacks one of them.
std::string line_drawing_bytes(const TerminalFacts &facts, const std::string &letters);

// The bytes of C in the character set of LOC when that set has C, decodes them back to C and
// prints it in one column; "" otherwise.
std::string locale_bytes(locale_t loc, char32_t c);

// The character that the byte B alone is in the character set of LOC when it prints it in one
// column; 0 otherwise.
char32_t locale_char(locale_t loc, uint8_t b);

// The kind of character set of LOC.
LocaleSet locale_set_of(locale_t loc);
