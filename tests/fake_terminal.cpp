// SPDX-License-Identifier: MIT
// The test terminal: a VT100-like cell grid with the few sequences the back end uses.
#include "fake_terminal.h"

#include <algorithm>
#include <cstdint>

// Plays a terminal in memory: feed cuts the byte stream into escape sequences, control bytes and
// characters, csi carries out the ESC [ sequences, and put writes characters into the grid that
// screen() selects. Answers to questions gather in replies_ until a test collects them with
// take_replies. A sequence or character cut off at the end of one feed waits in pending_ for the
// next. Both grids start blank, and alt_ is copied from main_, so main_ must stay declared first.
FakeTerminal::FakeTerminal(Options o)
    : o_(o), main_(o.height, std::vector<std::string>(o.width, " ")), alt_(main_) {}

std::string FakeTerminal::take_replies() {
  std::string r;
  r.swap(replies_);
  return r;
}

bool FakeTerminal::blank() const {
  for (const auto &row : screen())
    for (const std::string &c : row)
      if (c != " ") return false;
  return true;
}

// LEN counts cells, not characters: the right half of a wide character is an empty string and adds
// nothing.
std::string FakeTerminal::text(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len && c < o_.width; c++) {
    const std::string &ch = cell(row, c);
    s += ch.rfind("acs:", 0) == 0 ? ch.substr(4) : ch;
  }
  return s;
}

void FakeTerminal::answer(const std::string &bytes) {
  if (!o_.answers) return;
  // With a limit of 37, a 35-byte answer leaves room for 2 bytes, so a following ESC [0n is cut to
  // ESC [.
  size_t room = o_.answer_limit < 0 ? bytes.size() : size_t(std::max(o_.answer_limit - answered_, 0));
  replies_ += bytes.substr(0, room);
  answered_ += int(std::min(room, bytes.size()));
}

int FakeTerminal::width_of(const std::string &ch) const {
  if (std::find(o_.wide_chars.begin(), o_.wide_chars.end(), ch) != o_.wide_chars.end()) return 2;
  // The cast matters where char is signed, as a byte beyond ASCII would then be negative and never
  // reach 80h.
  return o_.wide_ambiguous && uint8_t(ch[0]) >= 0x80 && ch != "\u00A2" ? 2 : 1;
}

void FakeTerminal::line_feed() {
  if (row_ + 1 < o_.height) {
    row_++;
    return;
  }
  // On the bottom row the cursor stays and the top row is dropped, which keeps the grid's height
  // constant.
  scrolls_++;
  Grid &g = screen();
  g.erase(g.begin());
  g.push_back(std::vector<std::string>(o_.width, " "));
}

void FakeTerminal::put(const std::string &ch, int width) {
  // The wrap is delayed: a character in column 79 of 80 leaves the cursor there, and the next one
  // moves to a new line first. So filling the bottom right cell does not scroll by itself. A wide
  // character with one column left wraps at once.
  if (pending_wrap_ || (width == 2 && col_ + 1 >= o_.width && margins_)) {
    pending_wrap_ = false;
    col_ = 0;
    line_feed();
  }
  // Taken after the wrap, which may change the row or scroll the grid.
  auto &line = screen()[row_];
  if (insert_) {
    line.insert(line.begin() + col_, width, " ");
    line.resize(o_.width);
  }
  line[col_] = ch;
  if (width == 2 && col_ + 1 < o_.width) line[col_ + 1] = "";
  col_ += width;
  if (col_ >= o_.width) {
    col_ = o_.width - 1;
    if (margins_) pending_wrap_ = true;
  }
}

// The last row is included but TO_COL is not; rows between the first and last are cleared whole.
void FakeTerminal::erase(int from_row, int from_col, int to_row, int to_col) {
  for (int r = from_row; r <= to_row; r++)
    for (int c = r == from_row ? from_col : 0; c < (r == to_row ? to_col : o_.width); c++)
      screen()[r][c] = " ";
}

void FakeTerminal::csi(const std::string &p, char final) {
  std::vector<int> n;
  bool priv = !p.empty() && p[0] == '?';
  size_t i = priv ? 1 : 0;
  // Running to i == size makes an empty string yield one parameter, 0, and "5;" yield 5 and 0.
  while (i <= p.size()) {
    size_t semi = p.find(';', i);
    if (semi == std::string::npos) semi = p.size();
    std::string part = p.substr(i, semi - i);
    n.push_back(part.empty() ? 0 : std::stoi(part));
    i = semi + 1;
  }
  // A zero counts as absent, so ESC [H and ESC [0;0H both go to the top left cell.
  auto arg = [&](size_t k, int def) { return k < n.size() && n[k] ? n[k] : def; };
  pending_wrap_ = false;
  auto &line = screen()[row_];
  switch (final) {
  case 'H':
  case 'f':
    row_ = std::clamp(arg(0, 1), 1, o_.height) - 1;
    col_ = std::clamp(arg(1, 1), 1, o_.width) - 1;
    break;
  case 'P':
    // Every cell removed is matched by a blank at the right end, so the row keeps its width.
    for (int k = 0; k < arg(0, 1); k++) {
      line.erase(line.begin() + col_);
      line.push_back(" ");
    }
    break;
  case '@':
    for (int k = 0; k < arg(0, 1); k++) {
      line.insert(line.begin() + col_, " ");
      line.pop_back();
    }
    break;
  case 'L': {
    Grid &g = screen();
    for (int k = 0; k < arg(0, 1); k++) {
      g.insert(g.begin() + row_, std::vector<std::string>(o_.width, " "));
      g.pop_back();
    }
    col_ = 0;
    break;
  }
  case 'J':
    if (arg(0, 0) == 2)
      erase(0, 0, o_.height - 1, o_.width);
    else
      erase(row_, col_, o_.height - 1, o_.width);
    break;
  case 'K': erase(row_, col_, row_, o_.width); break;
  case 't':
    if (!priv && n.size() == 1 && n[0] == 16 && !o_.cell_report.empty()) answer(o_.cell_report);
    break;
  case 'n':
    if (arg(0, 0) == 5 && !priv) {
      status_questions_++;
      answer("\x1B[0n");
    }
    if (arg(0, 0) == 6 && (!priv || o_.private_reports)) {
      // Counted before answer() decides whether to reply, so a silent terminal still records the
      // question. Rows and columns are reported from 1: row_ 0, col_ 2 gives ESC [1;3R.
      questions_++;
      answer(std::string("\x1B[") + (priv ? "?" : "") + std::to_string(row_ + 1) + ";" +
             std::to_string(col_ + 1) + "R");
    }
    break;
  case 'c':
    if (!priv && arg(0, 0) == 0) {
      attribute_questions_++;
      answer("\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c");  // xterm's, 35 bytes
    }
    break;
  case 'h':
  case 'l':
    for (int m : n) {
      bool on = final == 'h';
      if (priv && m == 7) margins_ = on;
      if (priv && m == 25) cursor_shown_ = on;
      // Acting on a change alone keeps a repeated switch-on from wiping the alternate screen.
      if (priv && m == 1049 && o_.alternate_screen && alternate_ != on) {
        alternate_ = on;
        if (on) alt_.assign(o_.height, std::vector<std::string>(o_.width, " "));
      }
      if (!priv && m == 4) insert_ = on;
    }
    break;
  default: break;  // attributes, window operations and the rest change no cell
  }
}

void FakeTerminal::feed(const std::string &bytes) {
  std::string s = pending_ + bytes;
  pending_.clear();
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    if (b == 0x1B) {
      // Leaving the loop with i still on the ESC saves the whole sequence: "ESC [1" and then
      // "0;5H" move to row 10, column 5.
      if (i + 1 >= s.size()) break;
      char k = s[i + 1];
      if (k == '[') {
        size_t end = i + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) end++;
        if (end >= s.size()) break;
        csi(s.substr(i + 2, end - i - 2), s[end]);
        i = end + 1;
      } else if (k == '_') {
        // An application program command: the kitty graphics protocol's, to its ESC \.
        size_t end = s.find("\x1B\\", i + 2);
        if (end == std::string::npos) break;
        std::string command = s.substr(i + 2, end - i - 2);
        if (command.rfind("G", 0) == 0) {
          // Commas at both ends let a key match whole wherever it stands: "Ga=q,i=31;" becomes
          // ",a=q,i=31,".
          std::string keys = "," + command.substr(1, command.find(';') - 1) + ",";
          if (keys.find(",a=q,") != std::string::npos && o_.kitty) answer("\x1B_Gi=31;OK\x1B\\");
          if (keys.find(",a=T,") != std::string::npos) kitty_images_++;
        }
        i = end + 2;
      } else if (k == '(' || k == ')') {
        if (i + 2 >= s.size()) break;
        (k == '(' ? g0_graphics_ : g1_graphics_) = s[i + 2] == '0';
        i += 3;
      } else {
        i += 2;  // keypad modes, saved cursor and the like
      }
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b == 0x0E || b == 0x0F) shifted_out_ = b == 0x0E;
      if (b == '\r') col_ = 0, pending_wrap_ = false;
      // A line feed keeps the column; going to column 0 takes a carriage return.
      if (b == '\n') line_feed();
      if (b == '\b' && col_ > 0) col_--;
      i++;
      continue;
    }
    if (!o_.utf8 && b >= 0x80 && b < 0xA0) {
      c1_bytes_++;
      if (o_.c1_controls && b == 0x9A) replies_ += "\x1B[?64;1;2;6;9;15;18;21;22c";
      i++;
      continue;
    }
    size_t n = 1;
    if (o_.utf8 && b >= 0xC0) {
      // The lead byte gives the length: C2h means 2 bytes, E2h 3 and F0h 4.
      n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (i + n > s.size()) break;
    }
    std::string ch = s.substr(i, n);
    bool graphics = shifted_out_ ? g1_graphics_ : g0_graphics_;
    if (graphics && b >= 0x60 && b < 0x7F)
      put("acs:" + ch, o_.wide_ambiguous ? 2 : 1);  // as xterm draws them, in Unicode
    else
      put(ch, width_of(ch));
    i += n;
  }
  // Empty when everything was consumed, since i then equals the size.
  pending_ = s.substr(i);
}
