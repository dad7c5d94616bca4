// SPDX-License-Identifier: MIT
// UTF-8, both ways: the one codec of the terminal, the key decoder, the window's console and
// the data file tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// The UTF-8 of C; "?" for a control character (C0, DEL, C1), a surrogate or a value beyond
// Unicode, so no control byte can come from it.
std::string encode(char32_t c);

// The bytes of the character that LEAD begins when it begins one of two bytes or more (C2h to
// F4h): 2, 3 or 4; otherwise 0.
int lead_length(uint8_t lead);

// Whether B may follow the bytes of an unfinished character (lead byte first): the second
// byte's range excludes overlong forms, surrogates and values beyond Unicode.
bool continues(std::string_view sofar, uint8_t b);

// Decodes one character from S at I and moves I past it; none, with I unmoved, where S holds
// no well-formed UTF-8 there (a stray byte, an overlong form, a surrogate, past U+10FFFF, a
// character cut short).
std::optional<char32_t> decode(std::string_view s, size_t &i);

}  // namespace utf8
