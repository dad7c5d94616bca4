// The terminal's answers to questions about itself, as they come in on its keyboard: which
// keystrokes are answers rather than keys, and what a cursor position report says. Used by
// the keyboard's reader, which never enters an answer as a key, and by the terminal's probe.
#pragma once

#include <optional>
#include <string_view>

struct CursorReport {
  int row, col;  // from 1
  bool operator==(const CursorReport &) const = default;
};

// A cursor position report, ESC [ row ; col R, or nothing.
std::optional<CursorReport> cursor_report(std::string_view reply);

// Whether a keystroke as the key decoder cuts it is an answer of the terminal rather than a
// key: a cursor position report, a device attributes answer (ESC [ ? ... c, ESC [ > ... c,
// ESC [ = ... c) or a status report (ESC [ digits n). A cursor report looks like the F3 key
// with a modifier in some terminals (ESC [ 1 ; 5 R); such a key is lost, never an answer
// taken for a key.
bool is_terminal_reply(std::string_view keystroke);
