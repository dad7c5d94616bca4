// Asking the terminal what it takes. A test character is written in the top-left cell and the
// cursor position asked for (terminfo u7); the column of the answer tells how many columns the
// terminal drew. First a character whose UTF-8 bytes hold no byte from 80h to 9Fh, which an
// 8-bit terminal could read as a control: one column means the terminal reads UTF-8. Then, on
// such a terminal, each character of the font, and on any that answered, each character of its
// line-drawing set, for those it draws wider than one cell. The terminal's answers come in on
// its keyboard; the keyboard's reader hands them here.
#pragma once

#include "replies.h"
#include "terminal_text.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// How long the terminal has to answer before it counts as one that does not.
constexpr std::chrono::milliseconds probe_patience{100};

// The character that tells UTF-8 from 8-bit: ¢, C2h A2h, narrow in every terminal, and two
// printable characters in every 8-bit set.
constexpr char32_t utf8_test_char = U'\u00A2';

// The characters of the font whose width a terminal may choose: all but ASCII, once each.
std::vector<char32_t> width_candidates();

// The questions: for each text, the cursor sent home, the text, and the cursor question ASK.
std::string questions(const std::vector<std::string> &texts, const std::string &home,
                      const std::string &ask);

// The answers read: the report after the test character, then those after each candidate
// character (asked only of a terminal that reads UTF-8) and each line-drawing letter, in that
// order. A candidate with no report counts as wide, so that a lost answer cannot make a
// column drift.
ProbeAnswer read_answers(const std::vector<CursorReport> &utf8_reports,
                         const std::vector<char32_t> &candidates, const std::string &letters,
                         const std::vector<CursorReport> &width_reports);

// Cursor reports on their way from the reader of the keyboard to the back end that asked.
// Reports that nobody awaits are dropped.
class ReplyBox {
public:
  // COUNT more reports are awaited from now.
  void expect(int count);
  // A reply the key decoder found. True when it was awaited and taken.
  bool offer(std::string_view reply);
  // The reports awaited, as far as they come: each within PATIENCE of the one before. What
  // did not come is no longer awaited.
  std::vector<CursorReport> collect(std::chrono::milliseconds patience);

private:
  std::mutex lock_;
  std::condition_variable arrived_;
  int awaited_ = 0;
  std::vector<CursorReport> reports_;
};
