// SPDX-License-Identifier: MIT
// Terminfo string capabilities: padding, and filling with numbers only where that is safe.
#include "capability.h"

#include <cstring>
#include <term.h>

namespace capability {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool one_of(char c, const char *set) { return c != '\0' && strchr(set, c); }

// Skips up to MAX digits at AT; a longer number is refused, so no width asks for a huge buffer.
bool skip_digits(std::string_view s, size_t &at, size_t max) {
  size_t from = at;
  while (at < s.size() && digit(s[at])) at++;
  return at - from <= max;
}

// A printf-like output directive from AT, just after its %: [:]flags width.precision and one
// of d o x X (s takes a string). A - or + flag needs the colon; without it they are operators.
bool output_directive(std::string_view s, size_t &at) {
  bool colon = s[at] == ':';
  if (colon) at++;
  while (at < s.size() && (s[at] == '#' || s[at] == ' ' || (colon && (s[at] == '-' || s[at] == '+'))))
    at++;
  if (!skip_digits(s, at, 3)) return false;
  if (at < s.size() && s[at] == '.' && !skip_digits(s, ++at, 3)) return false;
  return at < s.size() && one_of(s[at], "doxX");
}

// One directive from AT, just after its %; AT is left on its last character.
bool directive(std::string_view s, size_t &at) {
  if (at >= s.size()) return false;
  char c = s[at];
  if (one_of(c, "%c+-*/m&|^=><AO!~i?te;")) return true;
  if (c == 'p') return ++at < s.size() && s[at] >= '1' && s[at] <= '9';
  if (c == 'P' || c == 'g') {
    if (++at >= s.size()) return false;
    char v = s[at];
    return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z');
  }
  if (c == '\'') return at + 2 < s.size() && s[at + 1] != '\0' && s[at += 2] == '\'';
  if (c == '{') return skip_digits(s, ++at, 9) && at < s.size() && s[at] == '}';
  if (one_of(c, ":# .doxX") || digit(c))
    return output_directive(s, at);
  return false;  // %s and %l take strings; anything else is no directive of the language
}

}  // namespace

std::string without_padding(const char *s) {
  std::string r;
  for (; s && *s; s++) {
    const char *end = s[0] == '$' && s[1] == '<' ? strchr(s, '>') : nullptr;
    if (end)
      s = end;
    else
      r += *s;
  }
  return r;
}

bool takes_only_numbers(std::string_view s) {
  for (size_t at = 0; at < s.size(); at++) {
    if (s[at] == '\0') return false;
    if (s[at] == '%' && !directive(s, ++at)) return false;
  }
  return true;
}

std::string with_numbers(const std::string &s, int p1, int p2) {
  if (!takes_only_numbers(s)) return "";
  return without_padding(tiparm(s.c_str(), p1, p2, 0, 0, 0, 0, 0, 0, 0));
}

}  // namespace capability
