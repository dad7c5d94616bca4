// The keyboard of the back ends that read standard input: a pure decoder that cuts bytes into
// keystrokes, and the reader thread, the keyboard interrupt, that enters them into the BIOS
// buffer. Nothing here knows about any display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How long a bare ESC, or any keystroke cut short, waits for the rest before it counts alone.
constexpr int KEY_QUIET_MS = 50;

// Bytes in, keystrokes out; a keystroke is the bytes one key press sends: one byte, one UTF-8
// character, or one escape sequence (CSI by its grammar, SS3 and one byte, ESC and one
// character). A keystroke split across reads is joined.
class KEYDECODER {
public:
  // The keystrokes that these bytes complete, in order.
  std::vector<std::string> FEED(std::string_view BYTES);
  // After a quiet of KEY_QUIET_MS, or at the end of input: what waits is one keystroke.
  std::vector<std::string> QUIET();
  // True while the bytes of an unfinished keystroke wait.
  bool PENDING() const { return !PART.empty(); }

private:
  void TAKE(uint8_t B, std::vector<std::string> &OUT);
  std::string PART;
};

// The BIOS code of a keystroke: its byte for a one-byte keystroke, else 0.
uint16_t KEYCODE(std::string_view KEY);

// Reads FD until the end of input, entering each keystroke as it completes and calling ENTERED
// (if given) after each; then reports the end of input. The reader thread's loop, on the
// calling thread.
void KEYBOARD_READ(int FD, void (*ENTERED)());

// Starts the reader thread on FD; after the end of input it keeps watch (PC_WATCH_ENDED).
void KEYBOARD_START(int FD, void (*ENTERED)());
