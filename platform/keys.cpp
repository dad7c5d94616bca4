// SPDX-License-Identifier: MIT
// The key decoder and the reader thread of standard input.
#include "keys.h"

#include "machine.h"
#include "replies.h"
#include "tty.h"
#include "utf8.h"

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint8_t esc = 0x1B;

}  // namespace

std::vector<std::string> KeyDecoder::feed(std::string_view bytes) {
  std::vector<std::string> out;
  for (char c : bytes) take(uint8_t(c), out);
  return out;
}

std::vector<std::string> KeyDecoder::quiet() {
  std::vector<std::string> out;
  if (!part.empty()) out.push_back(std::move(part));
  part.clear();
  return out;
}

void KeyDecoder::take(uint8_t b, std::vector<std::string> &out) {
  auto done = [&] {
    out.push_back(std::move(part));
    part.clear();
  };
  auto add_done = [&] {
    part += char(b);
    done();
  };
  // What waits is a keystroke of its own, and B begins the next.
  auto cut = [&] {
    done();
    take(b, out);
  };

  if (part.empty()) {
    part += char(b);
    if (b != esc && !utf8::lead_length(b)) done();
    return;
  }

  size_t start = 0;  // where the UTF-8 character begins: after an ESC, it is ESC and a character
  if (uint8_t(part[0]) == esc) {
    if (part.size() == 1) {
      if (b == esc) return cut();
      part += char(b);
      if (b != '[' && b != 'O' && b != '_' && !utf8::lead_length(b)) done();
      return;
    }
    // ESC _ G begins a kitty graphics answer, one keystroke to its ESC \; ESC _ and anything
    // else is Alt-_ and the next key.
    if (part == "\x1B_") return b == 'G' ? void(part += char(b)) : cut();
    if (part[1] == '_') {
      if (b == '\\' && uint8_t(part.back()) == esc) return add_done();
      if (part.size() < key_kept || b == esc) part += char(b);
      return;
    }
    if (part[1] == '[') {
      // The Linux console's F1-F5 are ESC [ [ and a letter.
      if (part == "\x1B[[") return b >= 0x20 && b <= 0x7E ? add_done() : cut();
      if (part == "\x1B[" && b == '[') {
        part += char(b);
        return;
      }
      bool intermediate_seen = uint8_t(part.back()) >= 0x20 && uint8_t(part.back()) <= 0x2F;
      if (b >= 0x40 && b <= 0x7E) return add_done();
      if ((b >= 0x30 && b <= 0x3F && !intermediate_seen) || (b >= 0x20 && b <= 0x2F)) {
        if (part.size() < key_kept) part += char(b);
        return;
      }
      return cut();
    }
    if (part[1] == 'O') return b >= 0x20 && b <= 0x7E ? add_done() : cut();
    start = 1;
  }

  if (!utf8::continues(std::string_view(part).substr(start), b)) return cut();
  part += char(b);
  if (int(part.size() - start) == utf8::lead_length(uint8_t(part[start]))) done();
}

int KeyDecoder::quiet_ms() const {
  if (part.empty()) return -1;
  bool begun = part.size() >= 3 && uint8_t(part[0]) == esc && (part[1] == '[' || part[1] == '_');
  return begun ? sequence_quiet_ms : key_quiet_ms;
}

uint16_t keycode(std::string_view key) { return key.size() == 1 ? uint8_t(key[0]) : 0; }

void keyboard_read(int fd, void (*entered)(), bool (*replied)(std::string_view)) {
  KeyDecoder d;
  auto enter = [&](const std::vector<std::string> &keys) {
    // Keys on top of unread ones, or several at once: a paste or typing ahead, which the exit
    // waits out so that none of it reaches the shell.
    if (keys.size() > 1 || PC_GETHEAD() != PC_GETTAIL()) tty::input_piling_up();
    for (const std::string &k : keys) {
      bool offered = replied && k.size() >= 2 && k[0] == char(esc) && (k[1] == '[' || k[1] == '_');
      if ((offered && replied(k)) || is_answer_only(k)) continue;
      PC_KEYIN(keycode(k));
      if (entered) entered();
    }
  };
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, d.quiet_ms());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) {
      enter(d.quiet());
      continue;
    }
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    enter(d.feed(std::string_view(buf, size_t(n))));
  }
  enter(d.quiet());
  PC_NO_MORE_KEYS();
  if (entered) entered();
}

void keyboard_start(int fd, void (*entered)(), bool (*replied)(std::string_view)) {
  std::thread([=] {
    keyboard_read(fd, entered, replied);
    PC_END_ON_SPIN();
  }).detach();
}
