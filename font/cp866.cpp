// SPDX-License-Identifier: MIT
// The font's code page: CP866 as the program's glyphs draw it, and the way back from a
// character to its code.
#include "cp866.h"

#include "utf8.h"

#include <array>
#include <map>

namespace cp866 {

const char32_t chars[256] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',  // 00h
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',  // 08h
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',  // 10h
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',  // 18h
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',  // 20h
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  // 28h
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',  // 30h
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',  // 38h
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',  // 40h
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',  // 48h
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  // 50h
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',  // 58h
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',  // 60h
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',  // 68h
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',  // 70h
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',  // 78h
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З',  // 80h
    U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',  // 88h
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч',  // 90h
    U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',  // 98h
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з',  // A0h
    U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',  // A8h
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',  // B0h
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // B8h
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',  // C0h
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // C8h
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',  // D0h
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // D8h
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч',  // E0h
    U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',  // E8h
    U'Ё', U'ё', U'╭', U'╮', U'╯', U'╰', U'→', U'←',  // F0h
    U'↑', U'↓', U'÷', U'±', U'№', U'¤', U'■', U'\u00A0',  // F8h
};

namespace {

bool is_control(int code) { return code < 0x20 || code == 0x7F; }

}  // namespace

std::optional<uint8_t> code_of(char32_t c) {
  static const std::map<char32_t, uint8_t> codes = [] {
    std::map<char32_t, uint8_t> m;
    for (int code = 0; code < 256; code++) {
      auto [at, added] = m.emplace(chars[code], uint8_t(code));
      if (!added && is_control(at->second) && !is_control(code)) at->second = uint8_t(code);
    }
    return m;
  }();
  auto at = codes.find(c);
  if (at == codes.end()) return std::nullopt;
  return at->second;
}

const std::string &text(uint8_t code) {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> t;
    for (int c = 0; c < 256; c++) t[c] = utf8::encode(chars[c]);
    return t;
  }();
  return texts[code];
}

std::string to_utf8(std::string_view codes) {
  std::string s;
  for (unsigned char b : codes) s += text(b);
  return s;
}

}  // namespace cp866
