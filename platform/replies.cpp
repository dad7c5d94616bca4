// SPDX-License-Identifier: MIT
// The grammar of the terminal's answers.
#include "replies.h"

#include <string>

namespace {

// The parameters of a CSI sequence ESC [ ... FINAL: what stands between, or nothing when
// S is no such sequence.
std::optional<std::string_view> csi_parameters(std::string_view s, char final) {
  // The size is tested first, so the indexing below stays in range. The result is a view into S
  // and lives no longer than its bytes: ESC [ 5 ; 10 R gives "5;10".
  if (s.size() < 3 || s[0] != '\x1B' || s[1] != '[' || s.back() != final) return std::nullopt;
  return s.substr(2, s.size() - 3);
}

// True for an empty S as well, so a caller that needs at least one character tests for that
// itself.
bool all_digits_and(std::string_view s, std::string_view others) {
  for (char c : s)
    if (!(c >= '0' && c <= '9') && others.find(c) == std::string_view::npos) return false;
  return true;
}

std::optional<int> number(std::string_view s) {
  // Five digits at most keep the value within 99999, so the sum below cannot overflow an int.
  if (s.empty() || s.size() > 5 || !all_digits_and(s, "")) return std::nullopt;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// "row;col", or "row;col;page" where PAGE_ALLOWED.
std::optional<CursorReport> position(std::string_view p, bool page_allowed) {
  size_t semi = p.find(';');
  if (semi == std::string_view::npos) return std::nullopt;
  std::string_view rest = p.substr(semi + 1);
  // In "5;10;1" the rest is "10;1": the page "1" must be a number but is then dropped, leaving
  // "10" as the column. A fourth field fails, because number() takes no semicolon.
  size_t page = rest.find(';');
  if (page != std::string_view::npos) {
    if (!page_allowed || !number(rest.substr(page + 1))) return std::nullopt;
    rest = rest.substr(0, page);
  }
  auto row = number(p.substr(0, semi)), col = number(rest);
  if (!row || !col) return std::nullopt;
  return CursorReport{*row, *col};
}

}  // namespace

std::optional<CursorReport> cursor_report(std::string_view reply) {
  auto p = csi_parameters(reply, 'R');
  if (!p) return std::nullopt;
  return position(*p, false);
}

std::optional<CursorReport> private_cursor_report(std::string_view reply) {
  auto p = csi_parameters(reply, 'R');
  // The question mark is required here and cut off below; cursor_report() refuses it, since it is
  // no digit, so no reply passes as both forms.
  if (!p || p->empty() || (*p)[0] != '?') return std::nullopt;
  return position(p->substr(1), true);
}

bool is_device_attributes(std::string_view reply) {
  auto p = csi_parameters(reply, 'c');
  // One of the three marks must come first, but nothing need follow it: ESC [ > c passes, while
  // ESC [ c does not.
  return p && !p->empty() && std::string_view("?>=").find((*p)[0]) != std::string_view::npos &&
         all_digits_and(p->substr(1), ";");
}

bool is_window_report(std::string_view reply) {
  auto p = csi_parameters(reply, 't');
  return p && !p->empty() && all_digits_and(*p, ";");
}

bool is_graphics_reply(std::string_view reply) {
  // Only the two ends are compared; whatever stands between them, even nothing, is accepted.
  return reply.size() >= 5 && reply.substr(0, 3) == "\x1B_G" && reply.substr(reply.size() - 2) == "\x1B\\";
}

bool is_graphics_attributes(std::string_view reply) {
  auto p = csi_parameters(reply, 'S');
  return p && p->size() > 1 && (*p)[0] == '?' && all_digits_and(p->substr(1), ";");
}

// Place 1;1 counts as an answer too, since the modified F3 key starts at column 2.
bool sent_by_no_key(CursorReport r) { return r.row != 1 || r.col < 2 || r.col > 16; }

bool is_asked_window_report(std::string_view reply) {
  auto p = csi_parameters(reply, 't');
  // The shortest body, such as "4;1;1", has five characters, so both indexed characters exist. The
  // semicolon in second place keeps out longer first numbers such as 48.
  if (!p || p->size() < 5 || std::string_view("468").find((*p)[0]) == std::string_view::npos ||
      (*p)[1] != ';')
    return false;
  std::string_view sizes = p->substr(2);
  // For "8;24;80" the sizes are "24;80", and both halves must be numbers; a third size would leave
  // a semicolon in the second half and fail.
  size_t semi = sizes.find(';');
  return semi != std::string_view::npos && number(sizes.substr(0, semi)) &&
         number(sizes.substr(semi + 1));
}

bool is_answer_only(std::string_view keystroke) {
  if (is_device_attributes(keystroke) || private_cursor_report(keystroke)) return true;
  if (is_graphics_reply(keystroke) || is_graphics_attributes(keystroke)) return true;
  // A report that F3 could also have sent, such as ESC [ 1 ; 2 R, is not claimed here and ends as
  // false: only a caller that knows whether a report is owed can tell the two apart.
  if (auto r = cursor_report(keystroke); r && sent_by_no_key(*r)) return true;
  if (is_asked_window_report(keystroke)) return true;
  // The status report needs at least one digit: ESC [ 0 n passes, while ESC [ n and forms with a
  // semicolon do not.
  auto p = csi_parameters(keystroke, 'n');
  return p && !p->empty() && all_digits_and(*p, "");
}
