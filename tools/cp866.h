// The font's codes and the Unicode characters they show, and UTF-8: how the data file tool
// turns CP866 bytes into text and back. Built on FONT_CHARS, so the tool and the screen agree.
#pragma once

#include "cellmap.h"  // UTF8, shared with the terminal

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The character that the glyph of CODE shows.
char32_t FONT_CHAR(uint8_t CODE);

// The code that shows C in a text line. For a character that the font shows twice, the code
// that is no control: 20h for the space, F6h-F9h for the arrows. None for a character the font
// lacks, and for ◙ and ♪, whose codes 0Ah and 0Dh no line can hold (a line ends at LF, and the
// program drops every CR).
std::optional<uint8_t> TEXT_CODE(char32_t C);

// The bytes of a line of codes as UTF-8, each byte as the character its glyph shows.
std::string CODES_TO_UTF8(const std::string &CODES);

// Decodes one character from S at I and moves I past it; none, with I unmoved, where S holds
// no well-formed UTF-8 (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::optional<char32_t> NEXT_UTF8(const std::string &S, size_t &I);
