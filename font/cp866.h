// SPDX-License-Identifier: MIT
// The font's code page: the Unicode character that the glyph of each code shows (CP866, with
// the program's own glyphs at F2h-FBh), and the code that shows a character. The terminal, the
// window's console, the data file tool and the tests read the font's characters from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp866 {

// The character each glyph shows. 00h and 20h both show U+0020. The arrows ↑ ↓ → ← show
// twice: at 18h-1Bh among the PC symbols and at F6h-F9h as the program's own arrows.
extern const char32_t chars[256];

// The code that shows C: for a character shown twice, the code that is no control (00h-1Fh,
// 7Fh): 20h for the space, F6h-F9h for the arrows. None for a character the font lacks.
std::optional<uint8_t> code_of(char32_t c);

// The UTF-8 of the character that CODE shows ("?" for none that may reach a terminal).
const std::string &text(uint8_t code);

// A string of codes as UTF-8, each code as the character its glyph shows.
std::string to_utf8(std::string_view codes);

}  // namespace cp866
