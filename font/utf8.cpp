// SPDX-License-Identifier: MIT
// UTF-8, both ways.
#include "utf8.h"

namespace utf8 {

std::string encode(char32_t c) {
  bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
  bool no_char = (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF;
  if (control || no_char) return "?";
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    // Shift binds tighter than OR, so the high bits join the lead mark: U+0416 gives 10h and 16h,
    // hence D0h 96h.
    s += char(0xC0 | c >> 6);
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | c >> 12);
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | c >> 18);
    s += char(0x80 | (c >> 12 & 0x3F));
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

int lead_length(uint8_t lead) {
  // C0h and C1h are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool continues(std::string_view sofar, uint8_t b) {
  // Only the second byte's range depends on the lead. An empty sofar would fall through to
  // sofar[0], so it must hold the lead.
  if (sofar.size() > 1) return b >= 0x80 && b <= 0xBF;
  switch (uint8_t(sofar[0])) {
  case 0xE0: return b >= 0xA0 && b <= 0xBF;
  case 0xED: return b >= 0x80 && b <= 0x9F;
  case 0xF0: return b >= 0x90 && b <= 0xBF;
  case 0xF4: return b >= 0x80 && b <= 0x8F;
  default: return b >= 0x80 && b <= 0xBF;
  }
}

std::optional<char32_t> decode(std::string_view s, size_t &i) {
  // The caller keeps i below s.size().
  uint8_t b = uint8_t(s[i]);
  if (b < 0x80) {
    i++;
    return b;
  }
  size_t n = size_t(lead_length(b));
  // This length check keeps s[i + k] in bounds below.
  if (n == 0 || s.size() - i < n) return std::nullopt;
  for (size_t k = 1; k < n; k++)
    if (!continues(s.substr(i, k), uint8_t(s[i + k]))) return std::nullopt;
  // The mask drops the length bits: for n = 3 it is 0Fh, so E2h leaves 2.
  char32_t c = b & (0x7F >> n);
  for (size_t k = 1; k < n; k++) c = c << 6 | (uint8_t(s[i + k]) & 0x3F);
  i += n;
  return c;
}

}  // namespace utf8
