// SPDX-License-Identifier: MIT
// The keyboard mode of a terminal on standard input.
#include "tty.h"

#include <atomic>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace tty {

namespace {

// Set once by enter_keyboard_mode, before any thread or handler that reads them.
int keyboard_fd = -1;
termios found, keyboard;

// Keyboard mode is in force. Lock-free, so restore() may run in a signal handler.
std::atomic<bool> in_force{false};

// When input last piled up, in milliseconds of the monotonic clock; 0 for never.
std::atomic<long long> piled_at{0};

long long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool bytes_waiting() {
  int n = 0;
  return ioctl(keyboard_fd, FIONREAD, &n) == 0 && n > 0;
}

// Discards input until the terminal has been quiet for quiet_ms. A terminal emulator writes a
// long paste into the terminal over many milliseconds; what it writes after the modes are put
// back would be read by the shell as commands. The keyboard's reader goes on reading meanwhile
// and marks what it takes; whatever it leaves is flushed here.
void drain_paste() {
  long long start = now_ms();
  for (long long t = start; t - start < max_drain_ms; t = now_ms()) {
    if (bytes_waiting()) {
      tcflush(keyboard_fd, TCIFLUSH);
      piled_at = t;
    } else if (t - piled_at.load() >= quiet_ms) {
      return;
    }
    timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

bool enter_keyboard_mode(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) return false;
  keyboard_fd = fd;
  keyboard = found;
  keyboard.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
  keyboard.c_lflag |= NOFLSH;
  keyboard.c_iflag &= tcflag_t(~IXON);
  keyboard.c_cc[VMIN] = 1;
  keyboard.c_cc[VTIME] = 0;
  resume();
  return true;
}

void restore() {
  if (!in_force.exchange(false)) return;
  if (bytes_waiting() || now_ms() - piled_at.load() < quiet_ms) drain_paste();
  // Not TCSAFLUSH: it waits for the output to drain, which a stopped terminal never does.
  tcflush(keyboard_fd, TCIFLUSH);
  tcsetattr(keyboard_fd, TCSANOW, &found);
}

void input_piling_up() { piled_at = now_ms(); }

void resume() {
  if (keyboard_fd < 0) return;
  in_force = true;
  tcsetattr(keyboard_fd, TCSANOW, &keyboard);
}

}  // namespace tty
