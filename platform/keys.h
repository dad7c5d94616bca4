// SPDX-License-Identifier: MIT
// The keyboard of the back ends that read standard input: a pure decoder that cuts bytes into
// keystrokes, and the reader thread, the keyboard interrupt, that enters them into the BIOS
// buffer. Nothing here knows about any display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How long a bare ESC, or any keystroke cut short, waits for the rest before it counts alone.
constexpr int key_quiet_ms = 50;
// How long a CSI sequence begun with a parameter, or a kitty graphics answer, waits for its
// rest: no key sends one slowly, but a terminal's answer across a network may stall in the
// middle, and its tail must not be typed as keys.
constexpr int sequence_quiet_ms = 1000;

// A CSI sequence is one keystroke to its final byte, however long (a terminal's answer may run
// to any length); of a longer one, the bytes beyond this many are dropped, its final kept.
constexpr size_t key_kept = 4096;

// Bytes in, keystrokes out; a keystroke is the bytes one key press sends: one byte, one UTF-8
// character, or one escape sequence (CSI by its grammar, SS3 and one byte, ESC and one
// character). A terminal's kitty graphics answer, ESC _ G to ESC \, is one keystroke too. A
// keystroke split across reads is joined.
class KeyDecoder {
public:
  // The keystrokes that these bytes complete, in order.
  std::vector<std::string> feed(std::string_view bytes);
  // After a quiet of key_quiet_ms, or at the end of input: what waits is one keystroke.
  std::vector<std::string> quiet();
  // True while the bytes of an unfinished keystroke wait.
  bool pending() const { return !part.empty(); }
  // How long what waits may wait for the rest, in milliseconds; -1 when nothing waits.
  int quiet_ms() const;

private:
  void take(uint8_t b, std::vector<std::string> &out);
  std::string part;
};

// The BIOS code of a keystroke: its byte for a one-byte keystroke, else 0.
uint16_t keycode(std::string_view key);

// Reads fd until the end of input, entering each keystroke as it completes and calling entered
// (if given) after each; then reports the end of input. The reader thread's loop, on the
// calling thread. Each CSI sequence and APC string is offered to replied, if given, before it
// is entered: one it takes (an answer the terminal owes) is no keystroke. Answers that no key
// sends (replies.h) are never entered, taken or not.
void keyboard_read(int fd, void (*entered)(), bool (*replied)(std::string_view) = nullptr);

// Starts the reader thread on fd; after the end of input it keeps watch (PC_END_ON_SPIN).
void keyboard_start(int fd, void (*entered)(), bool (*replied)(std::string_view) = nullptr);
