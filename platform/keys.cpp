// The key decoder and the reader thread of standard input.
#include "keys.h"

#include "machine.h"
#include "utf8.h"

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint8_t ESC = 0x1B;

// A CSI longer than this is no key's; it ends as one keystroke all the same.
constexpr size_t CSI_MAX = 32;

}  // namespace

std::vector<std::string> KEYDECODER::FEED(std::string_view BYTES) {
  std::vector<std::string> OUT;
  for (char C : BYTES) TAKE(uint8_t(C), OUT);
  return OUT;
}

std::vector<std::string> KEYDECODER::QUIET() {
  std::vector<std::string> OUT;
  if (!PART.empty()) OUT.push_back(std::move(PART));
  PART.clear();
  return OUT;
}

void KEYDECODER::TAKE(uint8_t B, std::vector<std::string> &OUT) {
  auto DONE = [&] {
    OUT.push_back(std::move(PART));
    PART.clear();
  };
  auto ADD_DONE = [&] {
    PART += char(B);
    DONE();
  };
  // What waits is a keystroke of its own, and B begins the next.
  auto CUT = [&] {
    DONE();
    TAKE(B, OUT);
  };

  if (PART.empty()) {
    PART += char(B);
    if (B != ESC && !utf8::lead_length(B)) DONE();
    return;
  }

  size_t START = 0;  // where the UTF-8 character begins: after an ESC, it is ESC and a character
  if (uint8_t(PART[0]) == ESC) {
    if (PART.size() == 1) {
      if (B == ESC) return CUT();
      PART += char(B);
      if (B != '[' && B != 'O' && !utf8::lead_length(B)) DONE();
      return;
    }
    if (PART[1] == '[') {
      // The Linux console's F1-F5 are ESC [ [ and a letter.
      if (PART == "\x1B[[") return B >= 0x20 && B <= 0x7E ? ADD_DONE() : CUT();
      if (PART == "\x1B[" && B == '[') {
        PART += char(B);
        return;
      }
      bool INTERMEDIATE_SEEN = uint8_t(PART.back()) >= 0x20 && uint8_t(PART.back()) <= 0x2F;
      if (B >= 0x40 && B <= 0x7E) return ADD_DONE();
      if ((B >= 0x30 && B <= 0x3F && !INTERMEDIATE_SEEN) || (B >= 0x20 && B <= 0x2F)) {
        PART += char(B);
        if (PART.size() >= CSI_MAX) DONE();
        return;
      }
      return CUT();
    }
    if (PART[1] == 'O') return B >= 0x20 && B <= 0x7E ? ADD_DONE() : CUT();
    START = 1;
  }

  if (!utf8::continues(std::string_view(PART).substr(START), B)) return CUT();
  PART += char(B);
  if (int(PART.size() - START) == utf8::lead_length(uint8_t(PART[START]))) DONE();
}

uint16_t KEYCODE(std::string_view KEY) { return KEY.size() == 1 ? uint8_t(KEY[0]) : 0; }

void KEYBOARD_READ(int FD, void (*ENTERED)()) {
  KEYDECODER D;
  auto ENTER = [&](const std::vector<std::string> &KEYS) {
    for (const std::string &K : KEYS) {
      PC_KEYIN(KEYCODE(K));
      if (ENTERED) ENTERED();
    }
  };
  char BUF[256];
  for (;;) {
    pollfd P{FD, POLLIN, 0};
    int R = poll(&P, 1, D.PENDING() ? KEY_QUIET_MS : -1);
    if (R < 0 && errno == EINTR) continue;
    if (R < 0) break;
    if (R == 0) {
      ENTER(D.QUIET());
      continue;
    }
    ssize_t N = read(FD, BUF, sizeof BUF);
    if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (N <= 0) break;
    ENTER(D.FEED(std::string_view(BUF, size_t(N))));
  }
  ENTER(D.QUIET());
  PC_KEYEND();
  if (ENTERED) ENTERED();
}

void KEYBOARD_START(int FD, void (*ENTERED)()) {
  std::thread([=] {
    KEYBOARD_READ(FD, ENTERED);
    PC_WATCH_ENDED();
  }).detach();
}
