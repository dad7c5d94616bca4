// SPDX-License-Identifier: MIT
// The choice of bytes for each character of the font on one terminal.
#include "terminal_text.h"

#include "cp866.h"
#include "utf8.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <strings.h>

namespace {

// A character and what stands for it where it cannot be shown.
struct LookAlike {
  char32_t c;
  char line_drawing;  // the VT100 line-drawing character, 0 for none
  char ascii;         // 0 for none
};

// Box pieces by the arms they have, whatever their weight: a double line becomes a single one
// in the line-drawing set, and '=' where it runs across in ASCII.
constexpr LookAlike look_alikes[] = {
    {U'─', 'q', '-'}, {U'═', 'q', '='}, {U'│', 'x', '|'}, {U'║', 'x', '|'},
    {U'┌', 'l', '+'}, {U'╔', 'l', '+'}, {U'╒', 'l', '+'}, {U'╓', 'l', '+'}, {U'╭', 'l', '+'},
    {U'┐', 'k', '+'}, {U'╗', 'k', '+'}, {U'╕', 'k', '+'}, {U'╖', 'k', '+'}, {U'╮', 'k', '+'},
    {U'└', 'm', '+'}, {U'╚', 'm', '+'}, {U'╘', 'm', '+'}, {U'╙', 'm', '+'}, {U'╰', 'm', '+'},
    {U'┘', 'j', '+'}, {U'╝', 'j', '+'}, {U'╛', 'j', '+'}, {U'╜', 'j', '+'}, {U'╯', 'j', '+'},
    {U'├', 't', '+'}, {U'╠', 't', '+'}, {U'╞', 't', '+'}, {U'╟', 't', '+'},
    {U'┤', 'u', '+'}, {U'╣', 'u', '+'}, {U'╡', 'u', '+'}, {U'╢', 'u', '+'},
    {U'┬', 'w', '+'}, {U'╦', 'w', '+'}, {U'╤', 'w', '+'}, {U'╥', 'w', '+'},
    {U'┴', 'v', '+'}, {U'╩', 'v', '+'}, {U'╧', 'v', '+'}, {U'╨', 'v', '+'},
    {U'┼', 'n', '+'}, {U'╬', 'n', '+'}, {U'╪', 'n', '+'}, {U'╫', 'n', '+'},
    // Blocks and shades. A lower half block draws the lines of a figure: as a line it still
    // reads as one, and the lines stay apart.
    {U'░', 'a', '#'}, {U'▒', 'a', '#'}, {U'▓', 'a', '#'}, {U'█', '0', '#'},
    {U'▄', 'q', '-'}, {U'▀', 'q', '-'}, {U'▌', 0, '#'}, {U'▐', 0, '#'}, {U'■', '`', '*'},
    // Arrows and signs.
    {U'→', '+', '>'}, {U'←', ',', '<'}, {U'↑', '-', '^'}, {U'↓', '.', 'v'},
    {U'±', 'g', 0}, {U'•', '~', '*'}, {U'\u00A0', 0, ' '}, {U'№', 0, 'N'},
    // Cyrillic letters drawn like Latin ones.
    {U'А', 0, 'A'}, {U'В', 0, 'B'}, {U'Е', 0, 'E'}, {U'Ё', 0, 'E'}, {U'К', 0, 'K'},
    {U'М', 0, 'M'}, {U'Н', 0, 'H'}, {U'О', 0, 'O'}, {U'Р', 0, 'P'}, {U'С', 0, 'C'},
    {U'Т', 0, 'T'}, {U'Х', 0, 'X'}, {U'а', 0, 'a'}, {U'е', 0, 'e'}, {U'ё', 0, 'e'},
    {U'к', 0, 'k'}, {U'о', 0, 'o'}, {U'р', 0, 'p'}, {U'с', 0, 'c'}, {U'у', 0, 'y'},
    {U'х', 0, 'x'},
};

const LookAlike *look_alike(char32_t c) {
  for (const LookAlike &l : look_alikes)
    if (l.c == c) return &l;
  return nullptr;
}

// The terminal's byte for a VT100 line-drawing character: acsc lists pairs, the VT100 character
// then the terminal's own.
char terminal_line_drawing(const std::string &acsc, char vt100) {
  for (size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (acsc[i] == vt100) return acsc[i + 1];
  return 0;
}

bool printable_ascii(char32_t c) { return c >= 0x20 && c < 0x7F; }

bool unanswered(const TerminalFacts &facts) { return facts.probe.asked && !facts.probe.answered; }

// The terminal's byte for LETTER in its line-drawing set, unless it has none or draws it wide.
// A byte of a PC code page (the console's box pieces) only where the locale shows it as the
// same piece: elsewhere it is a letter of another set. Never a control byte.
std::string line_drawing_byte(const TerminalFacts &facts, char letter) {
  if (facts.smacs.empty() || facts.rmacs.empty() || unanswered(facts)) return "";
  if (facts.probe.wide_line_drawing.find(letter) != std::string::npos) return "";
  uint8_t b = uint8_t(terminal_line_drawing(facts.acsc, letter));
  if (b > 0x20 && b < 0x7F) return std::string(1, char(b));
  if (b < 0xA0 || !facts.locale_char) return "";
  const LookAlike *shown = look_alike(facts.locale_char(b));
  return shown && shown->line_drawing == letter ? std::string(1, char(b)) : "";
}

}  // namespace

bool takes_utf8(const TerminalFacts &facts) {
  switch (facts.locale_set) {
  case LocaleSet::utf8: return facts.probe.asked ? facts.probe.answered && facts.probe.utf8 : true;
  case LocaleSet::ascii: return facts.probe.answered && facts.probe.utf8;
  case LocaleSet::own: return false;
  }
  return false;
}

bool worth_probing(LocaleSet set) { return set != LocaleSet::own; }

CellText text_of(char32_t c, const TerminalFacts &facts) {
  if (printable_ascii(c)) return {std::string(1, char(c))};
  bool wide = std::find(facts.probe.wide.begin(), facts.probe.wide.end(), c) !=
              facts.probe.wide.end();
  if (takes_utf8(facts)) {
    if (!wide) {
      std::string bytes = utf8::encode(c);
      if (bytes != "?") return {bytes};
    }
  } else if (facts.locale_set != LocaleSet::utf8 && !unanswered(facts) && facts.locale_bytes) {
    // The locale's own set; a UTF-8 locale on a terminal that does not read UTF-8 has none to
    // offer.
    std::string bytes = facts.locale_bytes(c);
    if (!bytes.empty()) return {bytes};
  }
  const LookAlike *l = look_alike(c);
  if (l && l->line_drawing) {
    std::string bytes = line_drawing_byte(facts, l->line_drawing);
    if (!bytes.empty()) return {bytes, true};
  }
  if (l && l->ascii) return {std::string(1, l->ascii)};
  return {"?"};
}

std::array<CellText, 256> texts_of_font(const TerminalFacts &facts) {
  std::array<CellText, 256> texts;
  for (int code = 0; code < 256; code++) texts[code] = text_of(cp866::chars[code], facts);
  return texts;
}

std::string line_drawing_letters() {
  std::string letters;
  for (const LookAlike &l : look_alikes)
    if (l.line_drawing && letters.find(l.line_drawing) == std::string::npos)
      letters += l.line_drawing;
  return letters;
}

std::string line_drawing_bytes(const TerminalFacts &facts, const std::string &letters) {
  std::string bytes;
  for (char l : letters) {
    std::string b = line_drawing_byte(facts, l);
    if (b.empty()) return "";
    bytes += b;
  }
  return facts.smacs + bytes + facts.rmacs;
}

std::string locale_bytes(locale_t loc, char32_t c) {
  if (!loc) return "";
  locale_t old = uselocale(loc);
  std::string result;
  char buf[MB_LEN_MAX];
  mbstate_t out{};
  size_t n = wcrtomb(buf, wchar_t(c), &out);
  if (n != size_t(-1) && n > 0 && mbsinit(&out)) {
    wchar_t back = 0;
    mbstate_t in{};
    bool same = mbrtowc(&back, buf, n, &in) == n && char32_t(back) == c;
    if (same && iswprint(wint_t(back)) && wcwidth(back) == 1) result.assign(buf, n);
  }
  uselocale(old);
  return result;
}

char32_t locale_char(locale_t loc, uint8_t b) {
  if (!loc) return 0;
  locale_t old = uselocale(loc);
  wchar_t c = 0;
  mbstate_t in{};
  char byte = char(b);
  bool one = mbrtowc(&c, &byte, 1, &in) == 1 && iswprint(wint_t(c)) && wcwidth(c) == 1;
  uselocale(old);
  return one ? char32_t(c) : 0;
}

LocaleSet locale_set_of(locale_t loc) {
  if (!loc) return LocaleSet::ascii;
  const char *set = nl_langinfo_l(CODESET, loc);
  if (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0) return LocaleSet::utf8;
  if (strcmp(set, "ANSI_X3.4-1968") == 0 || strcasecmp(set, "ASCII") == 0) return LocaleSet::ascii;
  return LocaleSet::own;
}
