// SPDX-License-Identifier: MIT
// The terminal's answers to questions about itself, as they come in on its keyboard: what a
// cursor position report says, and which keystrokes no key makes. Used by the keyboard's
// reader, which never enters such an answer as a key, and by the terminal's probe.
#pragma once

#include <optional>
#include <string_view>

struct CursorReport {
  int row, col;  // from 1
  bool operator==(const CursorReport &) const = default;
};

// A cursor position report, ESC [ row ; col R, or nothing. The F3 key with a modifier sends
// the same bytes in some terminals (Shift-F3: ESC [ 1 ; 2 R), so such a report is one only
// while the terminal owes one.
std::optional<CursorReport> cursor_report(std::string_view reply);

// Whether no key sends a report of this place: F3 with a modifier is ESC [ 1 ; m R, m from 2
// (Shift) to 16 (Shift, Alt, Ctrl and Meta), so any other row or column is an answer.
bool sent_by_no_key(CursorReport r);

// A window report of a size the terminal is asked for: ESC [ 4 ; h ; w t (the text area in
// pixels), 6 (a cell) or 8 (the text area in cells). No key sends one.
bool is_asked_window_report(std::string_view reply);

// The private form, ESC [ ? row ; col R (some terminals add ; page), which no key sends.
std::optional<CursorReport> private_cursor_report(std::string_view reply);

// A device attributes answer: ESC [ ? ... c, ESC [ > ... c or ESC [ = ... c.
bool is_device_attributes(std::string_view reply);

// A window report, ESC [ n ; n ; n t: the cell or text area size asked with ESC [ 16 t,
// 14 t or 18 t.
bool is_window_report(std::string_view reply);

// A kitty graphics answer, ESC _ G ... ESC \.
bool is_graphics_reply(std::string_view reply);

// A graphics attribute answer, ESC [ ? n ; n ... S (xterm's sixel geometry).
bool is_graphics_attributes(std::string_view reply);

// Whether a keystroke as the key decoder cuts it is an answer that no key sends: a device
// attributes answer, a cursor report in the private form or of a place no key sends, a status
// report (ESC [ digits n), a window report of a size, a graphics attribute answer or a kitty
// graphics answer. However late it comes, it is never a key.
bool is_answer_only(std::string_view keystroke);
